#pragma once

#include <QString>

namespace r08report {

// The connection text carries the database password. A file of --conexao that other users may
// read is refused, as ssh refuses such a key (UsageError); one its group may read is let through
// with the warning returned (empty when only its owner reads it). Standard input ("-") and a
// file that cannot be examined are left to the reader, which names what is wrong.
QString avisoDoModoDaConexao(const QString& path);

}  // namespace r08report
