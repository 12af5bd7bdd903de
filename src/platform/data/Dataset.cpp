/*
 * Holds a fetched result in memory as fields plus rows, with one cursor through which the field
 * accessors read. Opening has the source fill the rows, then activate() puts the cursor on the
 * first one. A Field stores just its column position, so what it returns changes as the cursor
 * moves. Each row therefore has to be as wide as the field list, which the filling methods see to.
 */
#include "Dataset.h"

#include "Error.h"
#include "Query.h"

namespace data {

Field::Field(Dataset* owner, int index, QString name, QMetaType type, int size, int precision, int scale)
    : m_owner(owner),
      m_index(index),
      m_name(std::move(name)),
      m_type(type),
      m_size(size),
      m_precision(precision),
      m_scale(scale) {}

QVariant Field::value() const {
    if (!m_owner || m_owner->m_row < 0) {
        // A null that still carries the column's type, so callers can ask for it without a current
        // row.
        return QVariant(m_type);
    }
    return m_owner->value(m_owner->m_row, m_index);
}

void Field::setValue(const QVariant& value) {
    if (!m_owner || m_owner->m_row < 0) {
        throw Error(QStringLiteral("Cannot edit field '%1': the dataset has no current row").arg(m_name));
    }
    m_owner->setValue(m_owner->m_row, m_index, value);
}

QString Field::asString() const {
    const QVariant v = value();
    if (v.isNull()) {
        return QString();
    }
    if (v.typeId() == QMetaType::Double) {
        // Fifteen digits hide binary rounding: 0.1 + 0.2 reads "0.3", not "0.30000000000000004".
        return QString::number(v.toDouble(), 'g', 15);
    }
    return v.toString();
}

double Field::asFloat() const {
    return value().toDouble();
}
int Field::asInteger() const {
    return value().toInt();
}
QDateTime Field::asDateTime() const {
    const QVariant v = value();
    return v.typeId() == QMetaType::QDate ? v.toDate().startOfDay() : v.toDateTime();
}

void Dataset::open() {
    if (m_active) {
        return;
    }
    if (!m_source) {
        throw Error(QStringLiteral("Missing data provider or data packet"));
    }
    m_source->fetchInto(*this);
    activate();
}

void Dataset::close() {
    m_active = false;
    // The fields outlive the rows, so a refresh can find them again in defineFields().
    clearRows();
}

void Dataset::clearRows() {
    m_rows.clear();
    m_row = -1;
    m_bof = m_eof = true;
}

Field* Dataset::findField(const QString& name) {
    // Report items ask for the same few names on every row: remember where each was found.
    if (const auto it = m_lookup.constFind(name); it != m_lookup.constEnd()) {
        return m_fields[size_t(*it)].get();
    }
    for (auto& f : m_fields) {
        if (f->name().compare(name, Qt::CaseInsensitive) == 0) {
            // Keyed by the spelling asked for, so "Id" and "ID" get an entry each; a miss is not
            // remembered.
            m_lookup.insert(name, f->index());
            return f.get();
        }
    }
    return nullptr;
}

Field& Dataset::fieldByName(const QString& name) {
    if (Field* f = findField(name)) {
        return *f;
    }
    throw Error(QStringLiteral("Field '%1' not found").arg(name));
}

void Dataset::setRow(int row) {
    if (m_rows.empty()) {
        return;
    }
    // Clamped: with 3 rows, 7 goes to row 2 and -4 to row 0.
    m_row = qBound(0, row, recordCount() - 1);
    m_bof = m_eof = false;
}

void Dataset::first() {
    m_row = m_rows.empty() ? -1 : 0;
    m_bof = true;
    m_eof = m_rows.empty();
}

void Dataset::last() {
    m_row = recordCount() - 1;
    m_eof = true;
    m_bof = m_rows.empty();
}

void Dataset::next() {
    m_bof = false;
    if (m_row + 1 < recordCount()) {
        ++m_row;
        m_eof = false;
    } else {
        // The cursor stays on the last row; eof() turns true only on the step past it, so a loop
        // until eof() visits that row too.
        m_eof = true;
    }
}

void Dataset::prior() {
    m_eof = false;
    if (m_row > 0) {
        --m_row;
        m_bof = false;
    } else {
        m_bof = true;
    }
}

void Dataset::defineFields(const QList<FieldDef>& defs) {
    clearRows();
    // Count and names, in order, decide. On a match the Field objects survive; otherwise they are
    // destroyed, and pointers to them with them.
    bool same = int(defs.size()) == fieldCount();
    for (int i = 0; same && i < fieldCount(); ++i) {
        same = m_fields[size_t(i)]->name().compare(defs.at(i).name, Qt::CaseInsensitive) == 0;
    }
    if (same) {
        return;
    }
    m_fields.clear();
    m_lookup.clear();
    ++m_fieldsVersion;
    for (const FieldDef& d : defs) {
        m_fields.push_back(std::make_unique<Field>(this, int(m_fields.size()), d.name, d.type, d.size,
                                                   d.precision, d.scale));
    }
}

Field& Dataset::addField(const QString& name, QMetaType type, int size) {
    m_lookup.clear();
    ++m_fieldsVersion;
    m_fields.push_back(std::make_unique<Field>(this, int(m_fields.size()), name, type, size));
    for (auto& r : m_rows) {
        // Existing rows grow by a typed null to keep their width.
        r.append(QVariant(type));
    }
    return *m_fields.back();
}

void Dataset::appendRow(QList<QVariant> values) {
    // With 3 fields, 2 values gain an invalid QVariant and 5 lose their last two. The cursor does
    // not move.
    values.resize(fieldCount());
    m_rows.push_back(std::move(values));
}

std::vector<QList<QVariant>> Dataset::takeRows() {
    // Must precede close(), which clears the rows.
    std::vector<QList<QVariant>> rows = std::move(m_rows);
    close();
    return rows;
}

void Dataset::activate() {
    m_active = true;
    first();
}

}  // namespace data
