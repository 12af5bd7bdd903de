/*
 * Holds the one settings object and parses numbers by the default QLocale: in Brazilian Portuguese
 * "1,5" gives 1.5 and "1.234,5" is refused.
 */
#include "FormatSettings.h"

namespace core {

FormatSettings& FormatSettings::instance() {
    static FormatSettings settings;
    return settings;
}

bool FormatSettings::toFloat(const QString& text, double* value) {
    QLocale locale;
    locale.setNumberOptions(QLocale::RejectGroupSeparator);
    bool ok = false;
    const double v = locale.toDouble(text.trimmed(), &ok);
    if (ok && value) {
        *value = v;
    }
    return ok;
}

}  // namespace core
