#pragma once

#include <optional>

#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariant>

#include "Connection.h"
#include "NamedParameters.h"

namespace data {

class Dataset;

// A statement on the module's connection, made for one routine and released at
// its end. Its text is built line by line; :NAME parameters are matched without
// regard to letter case and a name used several times takes one value. A
// statement without parameters runs unprepared (SET ROLE cannot be prepared);
// one with parameters is prepared once per text and session and executed with
// bound values. Text with a NUL character is refused before anything is sent.
class Query {
public:
    explicit Query(Connection& connection) : m_connection(connection) {}
    Query(const Query&) = delete;
    Query& operator=(const Query&) = delete;

    Connection& connection() const { return m_connection; }

    // The statement text, as lines.
    void clear();
    void addLine(const QString& line);
    void setSql(const QString& text);
    QString sql() const { return m_lines.join(u'\n'); }

    // Parameter values; the type of the QVariant is the type bound. A name the
    // statement does not use raises "Parameter '%s' not found".
    void setParam(const QString& name, const QVariant& value);
    // Whether the statement has a parameter of that name (any letter case).
    bool hasParam(const QString& name);

    // Runs a statement that returns no rows.
    void execSql();
    // Runs the statement and fetches the whole result into the dataset, with the
    // connection's type map applied to every value.
    void fetchInto(Dataset& target);
    // Convenience: the first column of the first row (null when there is none).
    QVariant scalar();

private:
    void run();
    [[noreturn]] void raise();
    const PositionalStatement& statement();

    Connection& m_connection;
    QStringList m_lines;
    std::optional<PositionalStatement> m_statement;
    QList<QVariant> m_values;  // by position of m_statement->names
    std::optional<QSqlQuery> m_query;
    quint64 m_preparedGeneration = 0;
};

}  // namespace data
