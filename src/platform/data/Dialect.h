#pragma once

#include <QString>
#include <QStringList>

namespace data {

// The few places where statement text depends on the SQL dialect. Statements
// are written once and ask the dialect for these pieces; another database is
// one more Dialect value.
struct Dialect {
    QString name;
    // Expression of the server's local date and time, to the second.
    QString serverClock;
    // What follows the select list of a one-row query that reads no table.
    QString fromNoTable;
    // Expression of the login of the session (unchanged by an enabled role).
    QString sessionUser;
    // Comma-joining string aggregate over a text expression.
    QString (*stringAgg)(const QString& textExpression);
    // Statement that calls a stored routine with the given argument list.
    QString (*callRoutine)(const QString& routine, const QString& arguments);
    // Statement that enables a role for the session (cannot be prepared).
    QString (*enableRole)(const QString& role);
    // Name of the routine of a package.
    QString (*packageRoutine)(const QString& schema, const QString& package, const QString& routine);
    // Marker of the n-th (1-based) positional parameter.
    QString (*parameterMarker)(int n);
    // What follows a LIKE pattern so that only % and _ are special in it.
    QString likeWithoutEscape;
    // Joins texts as the plant's || does: a null part counts as an empty text.
    QString (*concat)(const QStringList& parts);
    // A number as text the way the plant's TO_CHAR writes it: no trailing zeros
    // after the decimal point.
    QString (*numberToText)(const QString& numberExpression);
    // Characters of a text from a 1-based position; a start of 0 counts as 1, as
    // in the plant's SUBSTR.
    QString (*substring)(const QString& textExpression, int start, int length);
    // Join of the one row that a table function gives for each row of the
    // tables before it (its arguments may read them).
    QString (*joinRowFunction)(const QString& call, const QString& alias);
    // A list of texts as one parameter value (a null QString stands for NULL), and the rows that
    // parameter gives back in a FROM clause (one text column): a whole list in one statement.
    QString (*textList)(const QStringList& texts);
    QString (*textListRows)(const QString& parameter, const QString& alias, const QString& column);
};

const Dialect& postgresDialect();
// The dialect of the database the module works against.
const Dialect& moduleDialect();

}  // namespace data
