#pragma once

#include <QList>
#include <QStringList>
#include <QVariant>

namespace data {
class Dataset;
}

namespace r08 {

// The rows of a dataset as they were read, kept after the dataset is closed or
// opened again on other parameters.
struct DatasetRows {
    QStringList fields;
    QList<QVariantList> rows;

    static DatasetRows of(const data::Dataset& dataset);
    // The column of a field (any letter case), -1 when there is none.
    int column(const QString& field) const;
    // The value of a field in a row; null when the field is missing.
    QVariant value(int row, const QString& field) const;
};

}  // namespace r08
