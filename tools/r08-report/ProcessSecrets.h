#pragma once

#include <optional>

#include <QByteArray>

#include "EarlySecrets.h"

namespace r08report::segredos {

// The variable as protegerProcesso took it (once: the copy is wiped as it is handed over);
// none when it was not set.
std::optional<QByteArray> doAmbiente(Segredo segredo);

}  // namespace r08report::segredos
