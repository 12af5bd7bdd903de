/*
 * Copies the text character by character, replacing those that breaksTheLine picks out with hex
 * escapes. A backslash already in the text stays as it is, so the result is for reading, not for
 * converting back.
 */
#include "OneLineText.h"

namespace core {

bool breaksTheLine(QChar c, Tabs tabs) {
    if (c == u'\t') {
        return tabs == Tabs::Escape;
    }
    return c.category() == QChar::Other_Control || c.category() == QChar::Separator_Line ||
           c.category() == QChar::Separator_Paragraph;
}

QString oneLine(const QString& text, Tabs tabs) {
    QString shown;
    shown.reserve(text.size());
    for (const QChar c : text) {
        if (!breaksTheLine(c, tabs)) {
            shown += c;
        } else if (c.unicode() > 0xff) {
            // Control characters all lie below 0x100, so only the two separators need four digits;
            // a newline becomes \x0a.
            shown += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
        } else {
            shown += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
        }
    }
    return shown;
}

}  // namespace core
