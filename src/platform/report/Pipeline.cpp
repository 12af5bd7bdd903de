/*
 * Finds fields by name and reads their values in the current row. The base class scans the list of
 * names at every lookup; the in-memory pipeline answers from a hash that is rebuilt whenever its
 * fields are replaced.
 */
#include "Pipeline.h"

namespace report {

int Pipeline::fieldIndex(const QString& name) const {
    const QStringList names = fieldNames();
    for (int i = 0; i < names.size(); ++i) {
        if (names.at(i).compare(name, Qt::CaseInsensitive) == 0) {
            return i;
        }
    }
    return -1;
}

QVariant Pipeline::value(const QString& field) const {
    const int index = fieldIndex(field);
    return index < 0 ? QVariant() : value(index);
}

MemoryPipeline::MemoryPipeline(QStringList fields, std::vector<QList<QVariant>> rows) {
    setData(std::move(fields), std::move(rows));
}

void MemoryPipeline::setData(QStringList fields, std::vector<QList<QVariant>> rows) {
    m_fields = std::move(fields);
    // A new version tells readers that kept a field's position to look it up again; replacing rows
    // alone leaves positions valid.
    ++m_fieldsVersion;
    m_index.clear();
    // Keyed as written too: items name their fields as the data does, found without lowering.
    for (int i = 0; i < m_fields.size(); ++i) {
        // Names differing only in case share this key and the last one keeps it: with "Total" at 0
        // and "TOTAL" at 1, "total" finds 1.
        m_index.insert(m_fields.at(i).toLower(), i);
        m_index.insert(m_fields.at(i), i);
    }
    setRows(std::move(rows));
}

void MemoryPipeline::setRows(std::vector<QList<QVariant>> rows) {
    m_rows = std::move(rows);
    m_row = 0;
}

int MemoryPipeline::fieldIndex(const QString& name) const {
    if (const auto it = m_index.constFind(name); it != m_index.constEnd()) {
        return *it;
    }
    const auto it = m_index.constFind(name.toLower());
    return it == m_index.constEnd() ? -1 : *it;
}

void MemoryPipeline::setCurrentRow(int row) {
    // rowCount() itself is allowed, as the past-the-end position eof() tests for: with 3 rows, 5
    // becomes 3.
    m_row = qBound(0, row, rowCount());
}

QVariant MemoryPipeline::value(int field) const {
    if (m_row < 0 || m_row >= rowCount()) {
        return {};
    }
    const QList<QVariant>& row = m_rows[size_t(m_row)];
    // A row shorter than the field list gives null for the fields it lacks.
    return field >= 0 && field < row.size() ? row.at(field) : QVariant();
}

}  // namespace report
