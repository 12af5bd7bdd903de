/*
 * Reads the host's NAME=VALUE text into the fields of a ConnectionText. The 8-bit overload decodes
 * the text, a null pointer counting as empty text, and hands it to the QString overload, which
 * does the parsing.
 */
#include "ConnectionText.h"

#include <QRegularExpression>
#include <QStringList>

ConnectionText ConnectionText::parse(const char* nativeText) {
    return parse(nativeText ? QString::fromLocal8Bit(nativeText) : QString());
}

ConnectionText ConnectionText::parse(const QString& text) {
    // CR LF is tried first so that the pair counts as one break, not two.
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\n|\r"));
    const QStringList lines = text.split(lineBreak);
    auto value = [&lines](QLatin1String key) {
        for (const QString& line : lines) {
            const qsizetype eq = line.indexOf(u'=');
            if (eq >= 0 && QStringView(line).left(eq).compare(key, Qt::CaseInsensitive) == 0) {
                return line.mid(eq + 1);
            }
        }
        return QString();
    };
    ConnectionText c;
    c.serverName = value(QLatin1String("SERVER NAME"));
    c.userName = value(QLatin1String("USER NAME"));
    c.password = value(QLatin1String("PASSWORD"));
    c.defaultCompany = value(QLatin1String("DEFAULT COMPANY"));
    return c;
}
