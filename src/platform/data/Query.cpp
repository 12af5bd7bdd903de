/*
 * Runs one statement on the shared connection and turns its result into a dataset. Text is
 * collected as lines, parsed into positional form when parameters are first needed, and prepared
 * on the first run that has any. Changing the text drops both the parsed and the prepared form, so
 * parameters have to be set after the text is complete. Results pass through the connection's type
 * map value by value, and failures leave through one routine that hands the driver's error to the
 * connection.
 */
#include "Query.h"

#include <algorithm>

#include <QSqlField>
#include <QSqlRecord>

#include "Dataset.h"
#include "Error.h"

namespace data {

namespace {

// PostgreSQL type ids of the columns the type map distinguishes.
constexpr int kNumericOid = 1700;
constexpr int kDateOid = 1082;
constexpr int kTimestampOid = 1114;
constexpr int kTimestampTzOid = 1184;

// The server's type id decides first, for decimals and dates; the remaining columns go by the type
// the driver reports.
ColumnType describe(const QSqlField& f) {
    ColumnType c;
    c.nativeType = f.metaType();
    switch (f.typeID()) {
        case kNumericOid:
            // The driver gives precision as length and scale as precision; -1 when unconstrained.
            c.precision = f.length() >= 0 ? int(f.length()) : -1;
            // NUMERIC(10,2) gives precision 10, scale 2 and FormattedDecimal; NUMERIC(8,0) gives
            // 8, 0 and Decimal.
            c.scale = f.length() >= 0 ? int(f.precision()) : -1;
            c.kind = c.scale == 0 ? ColumnType::Kind::Decimal : ColumnType::Kind::FormattedDecimal;
            // An unconstrained NUMERIC is reported as precision 0 and scale 0 but stays
            // FormattedDecimal, since its values may have fractions. With 0 instead of -1 it can
            // also match mapping rules that set only an upper bound.
            if (c.precision < 0) {
                c.precision = 0;
                c.scale = 0;
                c.kind = ColumnType::Kind::FormattedDecimal;
            }
            return c;
        case kDateOid:
        case kTimestampOid:
        case kTimestampTzOid:
            c.kind = ColumnType::Kind::DateTime;
            return c;
        default:
            break;
    }
    switch (f.metaType().id()) {
        case QMetaType::Int:
        case QMetaType::LongLong:
        case QMetaType::Short:
            c.kind = ColumnType::Kind::Integer;
            break;
        case QMetaType::Double:
            c.kind = ColumnType::Kind::Float;
            break;
        case QMetaType::QString:
            c.kind = ColumnType::Kind::Text;
            c.precision = int(f.length());
            break;
        case QMetaType::Bool:
            c.kind = ColumnType::Kind::Boolean;
            break;
        case QMetaType::QByteArray:
            c.kind = ColumnType::Kind::Binary;
            break;
        default:
            c.kind = ColumnType::Kind::Other;
    }
    return c;
}

// libpq takes statements and values as C strings, so a NUL character would cut
// them short: user text that holds one is refused before anything is sent.
void rejectNulCharacters(const PositionalStatement& statement, const QList<QVariant>& values) {
    bool nul = statement.text.contains(QChar(u'\0'));
    for (const QVariant& value : values) {
        // Only string values are examined; a byte array may hold zero bytes.
        nul = nul || (value.typeId() == QMetaType::QString && value.toString().contains(QChar(u'\0')));
    }
    if (nul) {
        throw Error(
            QStringLiteral("O texto informado contém o caractere nulo (código 0), que o banco de dados "
                           "não aceita. Retire-o e tente de novo."));
    }
}

}  // namespace

void Query::clear() {
    m_lines.clear();
    m_statement.reset();
    m_values.clear();
    m_query.reset();
}

void Query::addLine(const QString& line) {
    m_lines.append(line);
    // The values go with the parsed statement: the next use parses again and starts with an empty
    // value list.
    m_statement.reset();
    m_query.reset();
}

void Query::setSql(const QString& text) {
    clear();
    m_lines = text.split(u'\n');
}

const PositionalStatement& Query::statement() {
    if (!m_statement) {
        m_statement = toPositional(sql(), m_connection.dialect());
        // One slot per distinct name, in marker order. A parameter that is not set stays an
        // invalid QVariant, which is bound as NULL.
        m_values = QList<QVariant>(m_statement->names.size());
    }
    return *m_statement;
}

void Query::setParam(const QString& name, const QVariant& value) {
    const PositionalStatement& s = statement();
    for (qsizetype i = 0; i < s.names.size(); ++i) {
        if (s.names.at(i).compare(name, Qt::CaseInsensitive) == 0) {
            // The value stays after a run, so a repeated execution needs to set only what changes.
            m_values[i] = value;
            return;
        }
    }
    throw Error(QStringLiteral("Parameter '%1' not found").arg(name));
}

bool Query::hasParam(const QString& name) {
    const PositionalStatement& s = statement();
    return std::any_of(s.names.begin(), s.names.end(),
                       [&](const QString& n) { return n.compare(name, Qt::CaseInsensitive) == 0; });
}

void Query::raise() {
    // Copied before the reset, which destroys the query that holds the error. With the query gone,
    // the next run prepares from scratch.
    const QSqlError error = m_query->lastError();
    m_query.reset();
    m_connection.raise(error);
}

void Query::run() {
    const PositionalStatement& s = statement();
    rejectNulCharacters(s, m_values);
    // Obtained before the generation is compared, because this call may open the session.
    QSqlDatabase& db = m_connection.database();
    const bool prepared = !s.names.isEmpty();
    // A prepared query is reused only within the session that prepared it. A statement without
    // parameters gets a new query on each run.
    if (!prepared || !m_query || m_preparedGeneration != m_connection.generation()) {
        m_query.emplace(db);
        // Rows are read once in order, so the driver need not keep them for moving back; this has
        // to be set before the statement is prepared or executed.
        m_query->setForwardOnly(true);
        // Decimals arrive as exact text; the type map converts them.
        m_query->setNumericalPrecisionPolicy(QSql::HighPrecision);
        if (prepared && !m_query->prepare(s.text)) {
            raise();
        }
        m_preparedGeneration = m_connection.generation();
    }
    for (qsizetype i = 0; prepared && i < m_values.size(); ++i) {
        // Bind positions count from 0 while markers count from 1: value 0 belongs to $1.
        m_query->bindValue(int(i), m_values.at(i));
    }
    if (!(prepared ? m_query->exec() : m_query->exec(s.text))) {
        raise();
    }
}

void Query::execSql() {
    run();
    // Releases the result but keeps the prepared statement for another run.
    m_query->finish();
}

void Query::fetchInto(Dataset& target) {
    run();
    const QSqlRecord record = m_query->record();
    const TypeMap& map = m_connection.typeMap();
    QList<FieldDef> defs;
    QList<QMetaType> targets;
    for (int i = 0; i < record.count(); ++i) {
        const QSqlField f = record.field(i);
        const ColumnType column = describe(f);
        const QMetaType type = map.targetType(column);
        targets.append(type);
        // Only text columns carry a field size; the others get -1 there.
        defs.append(FieldDef{f.name(), type, column.kind == ColumnType::Kind::Text ? column.precision : -1,
                             column.precision, column.scale});
    }
    target.defineFields(defs);
    while (m_query->next()) {
        QList<QVariant> row;
        row.reserve(record.count());
        for (int i = 0; i < record.count(); ++i) {
            row.append(map.convert(m_query->value(i), targets.at(i)));
        }
        target.appendRow(std::move(row));
    }
    // next() returns false both at the end and on a failure, so the error has to be checked before
    // the result counts as complete. After a failure the target keeps the rows read so far and is
    // not activated here.
    if (m_query->lastError().isValid()) {
        raise();
    }
    m_query->finish();
    target.activate();
}

QVariant Query::scalar() {
    Dataset result;
    fetchInto(result);
    // The whole result is fetched even though one value is used, so the statement should return
    // few rows.
    return result.isEmpty() ? QVariant() : result.value(0, 0);
}

}  // namespace data
