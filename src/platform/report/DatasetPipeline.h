#pragma once

#include "report/Pipeline.h"

namespace data {
class Dataset;
}

namespace report {

// A pipeline over one of the module's in-memory datasets. It shares the
// dataset's cursor, as a report pipeline over a client dataset does: the
// report's traversal moves the dataset, and a handler that reopens or walks
// the dataset moves the pipeline. Past the last row is the dataset's end.
class DatasetPipeline : public Pipeline {
public:
    explicit DatasetPipeline(data::Dataset& dataset) : m_dataset(dataset) {}

    data::Dataset& dataset() const { return m_dataset; }

    QStringList fieldNames() const override;
    int fieldIndex(const QString& name) const override;
    quint64 fieldsVersion() const override;
    int rowCount() const override;
    int currentRow() const override;
    void setCurrentRow(int row) override;
    using Pipeline::value;
    QVariant value(int field) const override;

private:
    data::Dataset& m_dataset;
};

}  // namespace report
