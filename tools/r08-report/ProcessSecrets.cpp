/*
 * Hands a secret taken earlier to Qt code, copying its bytes before esquecer drops the source.
 */
#include "ProcessSecrets.h"

namespace r08report::segredos {

std::optional<QByteArray> doAmbiente(Segredo segredo) {
    size_t size = 0;
    const char* value = tomado(segredo, &size);
    if (!value) {
        return std::nullopt;
    }
    QByteArray copy(value, qsizetype(size));
    esquecer(segredo);
    return copy;
}

}  // namespace r08report::segredos
