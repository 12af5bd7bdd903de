#pragma once

#include <QString>
#include <QVariant>

namespace report {

// Turns a field value into the text a report item prints. Display formats are
// written the way the report designer writes them: date and time patterns such
// as "dd/mm/yyyy hh:nn" (m after an hour means minutes) and number patterns such
// as "#,0;-#,0" (sections for positive;negative;zero, "," groups thousands,
// "." marks decimals). Separators follow the default QLocale; null values print
// as nothing, and so do zeros when blankWhenZero is set.
QString formatValue(const QVariant& value, const QString& displayFormat = {}, bool blankWhenZero = false);

QString formatDateTime(const QDateTime& moment, const QString& pattern);
QString formatNumber(double value, const QString& pattern);

}  // namespace report
