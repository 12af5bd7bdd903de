#pragma once

#include <QDate>
#include <QLocale>
#include <QString>

namespace core {

// The process-wide regional format settings the module's texts follow. Number
// separators come from the default QLocale (the host sets it; the plant's
// machines are Brazilian Portuguese); the module sets only the short date format.
struct FormatSettings {
    QString shortDateFormat = QStringLiteral("dd/MM/yyyy");

    static FormatSettings& instance();

    QString formatDate(const QDate& date) const { return date.toString(shortDateFormat); }
    // Text to number with the regional decimal separator; group separators,
    // other separators and trailing garbage are not numbers.
    static bool toFloat(const QString& text, double* value);
};

}  // namespace core
