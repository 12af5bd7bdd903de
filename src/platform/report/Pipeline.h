#pragma once

#include <vector>

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace report {

// The report's view of one data source: named fields and rows with a current
// row. The engine moves the current row while it traverses the report that
// the pipeline feeds; items read the current row of whatever pipeline they
// name. A before-print handler may reload a pipeline's source (reopen its
// dataset, replace its rows): a report that traverses the pipeline reads the
// row count afresh when it starts, and items read values at the moment they
// print.
class Pipeline {
public:
    virtual ~Pipeline() = default;

    virtual QStringList fieldNames() const = 0;
    // Field position by name, ignoring letter case; -1 when there is no such field.
    virtual int fieldIndex(const QString& name) const;
    // Changes whenever the fields may have changed, so that a reader keeps a field's position
    // until then; 0: unknown (looked for at every read).
    virtual quint64 fieldsVersion() const { return 0; }
    virtual int rowCount() const = 0;
    // The current row, 0-based; rowCount() when past the end.
    virtual int currentRow() const = 0;
    virtual void setCurrentRow(int row) = 0;
    // Value of a field in the current row; null when there is no current row.
    virtual QVariant value(int field) const = 0;

    QVariant value(const QString& field) const;
    void first() { setCurrentRow(0); }
    void next() { setCurrentRow(currentRow() + 1); }
    bool eof() const { return currentRow() >= rowCount(); }
};

// A pipeline over rows held in memory, for reports fed by the program itself
// (the sample, tests) and as the simplest source to adapt others to.
class MemoryPipeline : public Pipeline {
public:
    MemoryPipeline() = default;
    explicit MemoryPipeline(QStringList fields, std::vector<QList<QVariant>> rows = {});

    // Replaces fields and rows and moves to the first row (what reopening a dataset does).
    void setData(QStringList fields, std::vector<QList<QVariant>> rows);
    void setRows(std::vector<QList<QVariant>> rows);
    void appendRow(QList<QVariant> row) { m_rows.push_back(std::move(row)); }
    const std::vector<QList<QVariant>>& rows() const { return m_rows; }

    QStringList fieldNames() const override { return m_fields; }
    int fieldIndex(const QString& name) const override;
    quint64 fieldsVersion() const override { return m_fieldsVersion; }
    int rowCount() const override { return int(m_rows.size()); }
    int currentRow() const override { return m_row; }
    void setCurrentRow(int row) override;
    using Pipeline::value;
    QVariant value(int field) const override;

private:
    QStringList m_fields;
    QHash<QString, int> m_index;  // name, lower-case and as written, to position
    std::vector<QList<QVariant>> m_rows;
    int m_row = 0;
    quint64 m_fieldsVersion = 1;
};

}  // namespace report
