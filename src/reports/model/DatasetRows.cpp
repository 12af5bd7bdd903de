#include "DatasetRows.h"

#include "Dataset.h"

namespace r08 {

DatasetRows DatasetRows::of(const data::Dataset& dataset) {
    DatasetRows out;
    for (int f = 0; f < dataset.fieldCount(); ++f) {
        out.fields.append(dataset.field(f).name());
    }
    out.rows.reserve(dataset.recordCount());
    // The dataset's own rows, shared rather than copied: a large day's halves are held once.
    for (int row = 0; row < dataset.recordCount(); ++row) {
        out.rows.append(dataset.values(row));
    }
    return out;
}

int DatasetRows::column(const QString& field) const {
    for (int f = 0; f < fields.size(); ++f) {
        if (fields.at(f).compare(field, Qt::CaseInsensitive) == 0) {
            return f;
        }
    }
    return -1;
}

QVariant DatasetRows::value(int row, const QString& field) const {
    const int f = column(field);
    return f < 0 ? QVariant() : rows.at(row).at(f);
}

}  // namespace r08
