/*
 * Presents a dataset's records to Qt views through a list of columns, each naming a field by
 * index. The views learn of rows only through m_rows, which stays 0 until endDatasetReset() first
 * announces the records, so a refresh must run between beginDatasetReset() and endDatasetReset().
 * Cell values are read from the dataset on demand, after row and field are checked against its
 * current size. Ticks go back into it through setData().
 */
#include "DatasetModel.h"

#include <QDateTime>
#include <QLocale>

#include "Dataset.h"
#include "FormatSettings.h"

namespace ui {

DatasetModel::DatasetModel(data::Dataset& dataset, QObject* parent)
    : QAbstractTableModel(parent), m_dataset(dataset) {}

void DatasetModel::setColumns(const QList<Column>& columns) {
    // An equal set is skipped because a model reset makes views drop their selection and column
    // set-up.
    if (columns == m_columns) {
        return;
    }
    beginResetModel();
    m_columns = columns;
    endResetModel();
}

// The column must exist already. With no rows there is no cell to announce, and index(-1, column)
// would be invalid.
void DatasetModel::setColumnField(int column, int field) {
    m_columns[column].field = field;
    if (rowCount() > 0) {
        emit dataChanged(index(0, column), index(rowCount() - 1, column));
    }
}

void DatasetModel::setColumnTitle(int column, const QString& title) {
    m_columns[column].title = title;
    emit headerDataChanged(Qt::Horizontal, column, column);
}

void DatasetModel::bindAllFields() {
    QList<Column> columns;
    for (int i = 0; i < m_dataset.fieldCount(); ++i) {
        columns.append(Column{i, m_dataset.field(i).displayLabel()});
    }
    setColumns(columns);
}

void DatasetModel::beginDatasetReset() {
    if (m_rows > 0) {
        // With 3 old records rows 0 to 2 are removed, and 5 new ones later come in as rows 0 to 4.
        // m_rows changes between the begin and end calls, where Qt expects rowCount() to change.
        beginRemoveRows(QModelIndex(), 0, m_rows - 1);
        m_rows = 0;
        endRemoveRows();
    }
}

void DatasetModel::endDatasetReset() {
    const int rows = m_dataset.active() ? m_dataset.recordCount() : 0;
    if (rows > 0) {
        beginInsertRows(QModelIndex(), 0, rows - 1);
        m_rows = rows;
        endInsertRows();
    }
}

void DatasetModel::rowsChanged() {
    if (rowCount() > 0 && columnCount() > 0) {
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
    }
}

int DatasetModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : m_rows;
}

int DatasetModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_columns.size());
}

QVariant DatasetModel::data(const QModelIndex& index, int role) const {
    // m_rows is what the views know and recordCount() what the dataset holds; the two can differ
    // during a refresh, so a row must lie within both.
    if (!index.isValid() || index.row() >= m_rows || index.row() >= m_dataset.recordCount()) {
        return {};
    }
    const Column& c = m_columns.at(index.column());
    if (c.field < 0 || c.field >= m_dataset.fieldCount()) {
        return {};
    }
    const QVariant value = m_dataset.value(index.row(), c.field);
    if (c.checkBox) {
        if (role == Qt::CheckStateRole) {
            // Only 1 is a tick: null, 0 and 2 all show as unchecked. Other roles get nothing, so
            // no text appears beside the box.
            return !value.isNull() && value.toInt() == 1 ? Qt::Checked : Qt::Unchecked;
        }
        return {};
    }
    if (role == Qt::DisplayRole) {
        return displayText(value);
    }
    if (role == Qt::EditRole) {
        return value;
    }
    return {};
}

bool DatasetModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!index.isValid() || role != Qt::CheckStateRole || index.row() >= m_dataset.recordCount()) {
        return false;
    }
    const Column& c = m_columns.at(index.column());
    if (!c.checkBox || c.field < 0 || c.field >= m_dataset.fieldCount()) {
        return false;
    }
    const bool checked = value.toInt() == Qt::Checked;
    m_dataset.setValue(index.row(), c.field, QVariant(checked ? 1 : 0));
    // The whole row is announced, since another column may show the same field.
    emit dataChanged(this->index(index.row(), 0), this->index(index.row(), columnCount() - 1));
    return true;
}

Qt::ItemFlags DatasetModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) {
        return Qt::NoItemFlags;
    }
    // ItemIsEditable is left out, so views open no editor on a cell.
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (m_columns.at(index.column()).checkBox) {
        f |= Qt::ItemIsUserCheckable;
    }
    return f;
}

QVariant DatasetModel::headerData(int section, Qt::Orientation orientation, int role) const {
    // Row headers come from the base class, which numbers them from 1.
    if (orientation != Qt::Horizontal || section < 0 || section >= columnCount()) {
        return QAbstractTableModel::headerData(section, orientation, role);
    }
    if (role == Qt::DisplayRole) {
        return m_columns.at(section).title;
    }
    if (role == Qt::TextAlignmentRole) {
        return QVariant::fromValue(m_columns.at(section).titleAlignment);
    }
    return {};
}

QString DatasetModel::displayText(const QVariant& value) {
    if (value.isNull() || !value.isValid()) {
        return QString();
    }
    switch (value.typeId()) {
        case QMetaType::SChar:
        case QMetaType::UChar:
        case QMetaType::Char:
        case QMetaType::Short:
        case QMetaType::UShort:
        case QMetaType::Int:
        case QMetaType::Long:
        case QMetaType::LongLong:
            // The character types are listed with the integers so that a char of 65 shows as 65,
            // not as a letter.
            return QString::number(value.toLongLong());
        case QMetaType::UInt:
        case QMetaType::ULong:
        case QMetaType::ULongLong:
            return QString::number(value.toULongLong());
        case QMetaType::Double:
        case QMetaType::Float: {
            QLocale locale;
            locale.setNumberOptions(QLocale::OmitGroupSeparator);
            // Fifteen digits hide binary rounding: 0.1 + 0.2 shows as 0.3, with the locale's
            // decimal separator. From 1e15 up the 'g' format switches to an exponent.
            return locale.toString(value.toDouble(), 'g', 15);
        }
        case QMetaType::QDate:
            return core::FormatSettings::instance().formatDate(value.toDate());
        case QMetaType::QDateTime: {
            const QDateTime dt = value.toDateTime();
            QString text = core::FormatSettings::instance().formatDate(dt.date());
            if (dt.time() != QTime(0, 0)) {
                text += dt.time().toString(QStringLiteral(" HH:mm:ss"));
            }
            return text;
        }
        case QMetaType::QByteArray:
            return QStringLiteral("(BLOB)");
        default:
            return value.toString();
    }
}

}  // namespace ui
