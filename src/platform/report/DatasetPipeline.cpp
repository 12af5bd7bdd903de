/*
 * Presents a dataset's rows and fields to a report, reading the position from the dataset on each
 * call and storing none, so both move together.
 */
#include "report/DatasetPipeline.h"

#include "Dataset.h"

namespace report {

QStringList DatasetPipeline::fieldNames() const {
    QStringList names;
    for (int i = 0; i < m_dataset.fieldCount(); ++i) {
        names << m_dataset.field(i).name();
    }
    return names;
}

int DatasetPipeline::fieldIndex(const QString& name) const {
    const data::Field* f = m_dataset.findField(name);
    return f ? f->index() : -1;
}

quint64 DatasetPipeline::fieldsVersion() const {
    return m_dataset.fieldsVersion();
}

int DatasetPipeline::rowCount() const {
    return m_dataset.active() ? m_dataset.recordCount() : 0;
}

int DatasetPipeline::currentRow() const {
    // The end is reported as rowCount(), the number that setCurrentRow turns back into the
    // dataset's end.
    return m_dataset.eof() ? rowCount() : m_dataset.row();
}

void DatasetPipeline::setCurrentRow(int row) {
    if (row >= rowCount()) {
        m_dataset.last();  // at the end: eof
    } else {
        m_dataset.setRow(qMax(0, row));
    }
}

QVariant DatasetPipeline::value(int field) const {
    // Past the end, before the first row or for an unknown field (fieldIndex gives -1) the value
    // is invalid.
    if (m_dataset.eof() || m_dataset.row() < 0 || field < 0 || field >= m_dataset.fieldCount()) {
        return QVariant();
    }
    return m_dataset.value(m_dataset.row(), field);
}

}  // namespace report
