#pragma once

// The plant's demo database (its demo days), reached with the test login.
#include <QString>

#include "TestDatabase.h"

inline QString plantConnectionText() {
    const QString plant = qEnvironmentVariable("R08_PLANT_DB");
    QString text = testdb::connectionText();
    return text.replace(QLatin1Char('/') + testdb::settings().database + QStringLiteral("\r\n"),
                        QLatin1Char('/') + plant + QStringLiteral("\r\n"));
}
