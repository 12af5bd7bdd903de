/*
 * Builds the lookup dialogs' SQL as a list of lines and edits that list in place. The outer
 * statement functions wrap the caller's query and leave two comment markers below it; spliceWhere
 * and spliceOrderBy later find those markers and replace the lines that follow, so a search or an
 * ordering can change repeatedly without any parsing of SQL. whereLine supplies the condition,
 * joining a column expression to the comparison made by Predicado.
 */
#include "LookupSql.h"

#include "Dialect.h"
#include "Error.h"

namespace lookup {

namespace {

bool isLikeOperator(const QString& op) {
    return op == QLatin1String("Contendo") || op == QLatin1String("Iniciado") ||
           op == QLatin1String("Finalizado");
}

// Searches from the end, because the caller's query stands above the outer markers and may hold
// the same marker text itself. Gives -1 when no line contains the marker.
qsizetype lastLineContaining(const QStringList& lines, const QString& marker) {
    for (qsizetype i = lines.size() - 1; i >= 0; --i) {
        if (lines.at(i).contains(marker)) {
            return i;
        }
    }
    return -1;
}

// The column as text, as LIKE and the case functions need it for any column type.
QString asText(const QString& column) {
    return QStringLiteral("CAST(%1 AS TEXT)").arg(column);
}

}  // namespace

QStringList operators() {
    return {QStringLiteral("Iniciado"), QStringLiteral("Finalizado"), QStringLiteral("Contendo"),
            QStringLiteral("="),        QStringLiteral("<"),          QStringLiteral("<="),
            QStringLiteral(">"),        QStringLiteral(">="),         QStringLiteral("<>")};
}

QString quoteLiteral(const QString& text) {
    QString doubled = text;
    doubled.replace(u'\'', QStringLiteral("''"));
    return u'\'' + doubled + u'\'';
}

QString quoteIdentifier(const QString& name) {
    QString doubled = name;
    doubled.replace(u'"', QStringLiteral("\"\""));
    return u'"' + doubled + u'"';
}

QString trimBlanks(const QString& text) {
    qsizetype begin = 0;
    qsizetype end = text.size();
    // The limit takes in tabs and line breaks as well as spaces, while a no-break space (U+00A0)
    // lies above it and stays. Text made only of blanks ends with begin equal to end and gives an
    // empty string.
    while (begin < end && text.at(begin).unicode() <= u' ') {
        ++begin;
    }
    while (end > begin && text.at(end - 1).unicode() <= u' ') {
        --end;
    }
    return text.mid(begin, end - begin);
}

QString Predicado(const QString& operador, const QString& valor) {
    const QString value = trimBlanks(valor);
    if (operador == QLatin1String("Contendo")) {
        // Both arguments go into one arg call, which substitutes them in a single pass. Searching
        // for 2 gives the literal '%2%', and in chained calls its %2 would be taken for the second
        // placeholder.
        return QStringLiteral("LIKE %1%2 ").arg(quoteLiteral(u'%' + value + u'%'), data::moduleDialect().likeWithoutEscape);
    }
    if (operador == QLatin1String("Iniciado")) {
        return QStringLiteral("LIKE %1%2 ").arg(quoteLiteral(value + u'%'), data::moduleDialect().likeWithoutEscape);
    }
    if (operador == QLatin1String("Finalizado")) {
        return QStringLiteral("LIKE %1%2 ").arg(quoteLiteral(u'%' + value), data::moduleDialect().likeWithoutEscape);
    }
    // The operator is spliced as it is: only the list's own operators may come here.
    if (!operators().contains(operador)) {
        throw data::Error(QStringLiteral("Operador de pesquisa inválido: %1").arg(operador));
    }
    return QStringLiteral("%1 %2 ").arg(operador, quoteLiteral(value));
}

// For the field Nome, Upper, "Iniciado" and the text ab, the line starts WHERE Upper(CAST("Nome"
// AS TEXT)) LIKE 'AB%'. With Upper or Lower the column is text for the comparison operators too,
// so 10 comes before 9 there.
QString whereLine(const QString& field, LetterCase letterCase, const QString& operador, const QString& text) {
    const QString column = quoteIdentifier(field);
    QString expression;
    QString value;
    switch (letterCase) {
        case LetterCase::Upper:
            expression = QStringLiteral("Upper(%1)").arg(asText(column));
            value = text.toUpper();
            break;
        case LetterCase::Lower:
            expression = QStringLiteral("Lower(%1)").arg(asText(column));
            value = text.toLower();
            break;
        case LetterCase::Identical:
            // The comparison operators compare in the column's own type (numbers as
            // numbers, dates as dates); LIKE needs the column as text.
            expression = isLikeOperator(operador) ? asText(column) : column;
            value = text;
            break;
    }
    return QStringLiteral("WHERE %1 %2").arg(expression, Predicado(operador, value));
}

QStringList outerStatementReport(const QString& sql) {
    return {QStringLiteral("SELECT T.*  FROM ("), sql, QStringLiteral(") T "), kWhereMarker, kOrderByMarker};
}

QStringList outerStatementSingle(const QString& sql, const QString& orderField) {
    // The inline view needs an alias on this server.
    QStringList lines{QStringLiteral("SELECT * FROM ("), sql, QStringLiteral(") T"), kWhereMarker,
                      kOrderByMarker};
    const QString order = orderField.trimmed();
    if (!order.isEmpty()) {
        lines.append(QStringLiteral("ORDER BY ") + quoteIdentifier(order));
    }
    return lines;
}

void spliceWhere(QStringList& lines, const QString& where) {
    const qsizetype w = lastLineContaining(lines, kWhereMarker);
    const qsizetype o = lastLineContaining(lines, kOrderByMarker);
    // Since w is not negative past the first test, o < w also catches a missing ORDER BY marker
    // (-1).
    if (w < 0 || o < w) {
        throw data::Error(
            QStringLiteral("A consulta de pesquisa não tem as marcas das cláusulas WHERE e ORDER BY."));
    }
    lines.remove(w, o - w);
    lines.insert(w, kWhereMarker);
    lines.insert(w + 1, where);
}

void spliceOrderBy(QStringList& lines, const QString& field) {
    const qsizetype o = lastLineContaining(lines, kOrderByMarker);
    if (o < 0) {
        throw data::Error(QStringLiteral("A consulta de pesquisa não tem a marca da cláusula ORDER BY."));
    }
    // Everything from the marker down goes, including an activeFlagLine condition placed after it;
    // a caller that still wants that condition has to insert it again before the ordering line.
    lines.remove(o, lines.size() - o);
    lines.append(kOrderByMarker);
    lines.append(QStringLiteral("ORDER BY ") + quoteIdentifier(field));
}

// Neither flag set gives the same empty line as both set. The condition starts with AND, so a
// WHERE line has to stand before it, kWholeListWhere if there is no search.
QString activeFlagLine(const QString& field, bool ativos, bool inativos) {
    if (ativos && !inativos) {
        return QStringLiteral(" AND %1 = 1 ").arg(quoteIdentifier(field));
    }
    if (inativos && !ativos) {
        return QStringLiteral(" AND %1 = 0 ").arg(quoteIdentifier(field));
    }
    return QString();
}

}  // namespace lookup
