#pragma once

#include <QAbstractTableModel>
#include <QList>
#include <QString>
#include <QVariant>

namespace data {
class Dataset;
}

namespace ui {

// A table model over an in-memory dataset, for the data grids. Each model column
// shows one field (or nothing while unbound); a check-box column reads and writes
// its field as 1 / 0 in the dataset's rows, which is the only edit it allows.
// Whoever refreshes the dataset wraps the refresh in beginDatasetReset() /
// endDatasetReset(), so that the views never see rows that are gone. A refresh
// is announced as rows removed and inserted, not as a model reset, so that the
// views keep their column set-up (hidden columns, widths).
class DatasetModel : public QAbstractTableModel {
    Q_OBJECT
public:
    struct Column {
        int field = -1;  // -1: not bound
        QString title;
        bool checkBox = false;
        Qt::Alignment titleAlignment = Qt::AlignLeft | Qt::AlignVCenter;
        friend bool operator==(const Column&, const Column&) = default;
    };

    explicit DatasetModel(data::Dataset& dataset, QObject* parent = nullptr);

    data::Dataset& dataset() const { return m_dataset; }

    // A fixed set of columns, each bound and titled separately (no change when equal).
    void setColumns(const QList<Column>& columns);
    const Column& column(int index) const { return m_columns.at(index); }
    void setColumnField(int column, int field);
    void setColumnTitle(int column, const QString& title);
    // One column per field of the dataset, titled with the field's label.
    void bindAllFields();

    void beginDatasetReset();
    void endDatasetReset();
    // A row's values changed in the dataset (ticks set in code).
    void rowsChanged();

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // The text a grid shows for a value: numbers without thousand separators and
    // with the regional decimal separator, dates in the short date format (with
    // the time when it is not midnight), null as empty.
    static QString displayText(const QVariant& value);

private:
    data::Dataset& m_dataset;
    QList<Column> m_columns;
    int m_rows = 0;  // rows the views were told about
};

}  // namespace ui
