#pragma once

#include <QString>
#include <QStringList>

#include "Dialect.h"

namespace data {

// A statement whose :NAME parameters were turned into the dialect's positional
// markers. A name that occurs several times (in any letter case) is one
// parameter with one marker.
struct PositionalStatement {
    QString text;
    QStringList names;  // distinct names, by first occurrence; marker n is names[n - 1]
};

// Finds :NAME outside string literals, quoted identifiers and comments; "::"
// (a cast) is not a parameter. A colon followed by a letter inside a comment
// gets a blank after it, so that no driver takes it for a parameter either.
PositionalStatement toPositional(const QString& sql, const Dialect& dialect);

}  // namespace data
