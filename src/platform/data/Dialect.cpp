/*
 * Builds the one dialect value that the module's statements ask for their PostgreSQL pieces. Fixed
 * fragments are plain strings, while pieces that take arguments are captureless lambdas stored as
 * function pointers. They return text to be spliced into a statement, except for the text list,
 * whose result is a parameter value that the matching FROM clause casts back to an array.
 */
#include "Dialect.h"

namespace data {

const Dialect& postgresDialect() {
    // Built on the first call and kept until the program ends, so callers may hold the reference.
    static const Dialect d{
        QStringLiteral("PostgreSQL"),
        QStringLiteral("LOCALTIMESTAMP(0)"),
        QString(),
        QStringLiteral("SESSION_USER"),
        [](const QString& e) { return QStringLiteral("STRING_AGG(%1, ',')").arg(e); },
        [](const QString& routine, const QString& args) {
            return QStringLiteral("SELECT %1(%2)").arg(routine, args);
        },
        [](const QString& role) { return QStringLiteral("SET ROLE %1").arg(role); },
        // Packages become a name prefix: SCHEMA.PACKAGE.ROUTINE is SCHEMA.PACKAGE__ROUTINE.
        [](const QString& schema, const QString& package, const QString& routine) {
            return QStringLiteral("%1.%2__%3").arg(schema, package, routine);
        },
        [](int n) { return QStringLiteral("$%1").arg(n); },
        // A backslash is this server's default LIKE escape; the plant's searches have none.
        QStringLiteral(" ESCAPE ''"),
        [](const QStringList& parts) {
            // CONCAT skips null arguments, whereas || would make the whole result null.
            return QStringLiteral("CONCAT(%1)").arg(parts.join(QStringLiteral(", ")));
        },
        [](const QString& e) { return QStringLiteral("CAST(TRIM_SCALE(%1) AS VARCHAR)").arg(e); },
        [](const QString& e, int start, int length) {
            // Starts below 1 are raised to 1, since the server would count the positions before
            // the text against the length.
            return QStringLiteral("SUBSTR(%1, %2, %3)").arg(e).arg(qMax(start, 1)).arg(length);
        },
        [](const QString& call, const QString& alias) {
            return QStringLiteral("CROSS JOIN LATERAL %1 %2").arg(call, alias);
        },
        // An array literal with every text quoted (blanks and separators kept, "NULL" a word) and a
        // null QString as NULL.
        [](const QStringList& texts) {
            QString literal = QStringLiteral("{");
            for (qsizetype i = 0; i < texts.size(); ++i) {
                literal += i ? QStringLiteral(",") : QString();
                // Tested before quoting: a null gives a bare NULL, while an empty but non-null
                // text gives "".
                if (texts.at(i).isNull()) {
                    literal += QStringLiteral("NULL");
                    continue;
                }
                QString element = texts.at(i);
                // Backslashes are doubled first; the other order would double the ones just put
                // before quotes. The text a"b becomes "a\"b" in the literal.
                element.replace(u'\\', QStringLiteral("\\\\")).replace(u'"', QStringLiteral("\\\""));
                literal += u'"' + element + u'"';
            }
            return literal + u'}';
        },
        [](const QString& parameter, const QString& alias, const QString& column) {
            return QStringLiteral("UNNEST(CAST(%1 AS TEXT[])) AS %2(%3)").arg(parameter, alias, column);
        },
    };
    return d;
}

const Dialect& moduleDialect() {
    return postgresDialect();
}

}  // namespace data
