#pragma once

#include <QString>
#include <QStringList>

// The statements of the lookup dialogs, as lists of lines: the outer statement
// around the caller's query, the comment markers between which a search condition
// is spliced, the ordering line, and the search predicate. Typed text reaches the
// statement only as a string literal (single quotes doubled) and a field name only
// as a quoted identifier (double quotes doubled), so nothing typed can change the
// statement's structure.
namespace lookup {

inline const QString kWhereMarker = QStringLiteral("/* Clausula WHERE */");
inline const QString kOrderByMarker = QStringLiteral("/* Clausula ORDER BY */");

// The search operators, in the order of the operator list.
QStringList operators();

enum class LetterCase {
    Upper,      // "&Maiúsculas": column and text compared in capitals
    Lower,      // "Mi&núsculas": both in small letters
    Identical,  // "&Idêntico": as they are
};
// 'text' with every single quote doubled.
QString quoteLiteral(const QString& text);
// "name" with every double quote doubled.
QString quoteIdentifier(const QString& name);

// Removes leading and trailing blanks and control characters.
QString trimBlanks(const QString& text);

// The comparison that follows the column expression: LIKE with % for "Contendo",
// "Iniciado" and "Finalizado", the operator and a literal otherwise. The value is
// trimmed; % and _ keep their LIKE meaning. An operator outside the list raises.
QString Predicado(const QString& operador, const QString& valor);

// The line "WHERE <column expression> <predicate>" for a search on a field. In
// capitals or small letters the text changes case like the database's Upper and
// Lower do, accented letters included.
QString whereLine(const QString& field, LetterCase letterCase, const QString& operador, const QString& text);

// The WHERE line that lists every row (the active-flag condition may follow it).
inline const QString kWholeListWhere = QStringLiteral("WHERE 1 = 1 ");

// The five lines of the multi-selection dialog's statement.
QStringList outerStatementReport(const QString& sql);
// The lines of the single-selection dialog's statement, with the ordering line
// when an order field is given.
QStringList outerStatementSingle(const QString& sql, const QString& orderField);

// Replaces whatever lies between the last WHERE marker and the last ORDER BY
// marker by `where`. Raises when a marker is missing.
void spliceWhere(QStringList& lines, const QString& where);
// Replaces the last ORDER BY marker and everything after it by the marker and an
// ordering by the field, ascending.
void spliceOrderBy(QStringList& lines, const QString& field);

// The condition on the active flag after the ORDER BY marker (still part of the
// WHERE clause, the markers being comments): only active rows, only inactive
// rows, or an empty line when both are wanted. `field` is the flag's field name.
QString activeFlagLine(const QString& field, bool ativos, bool inativos);

}  // namespace lookup
