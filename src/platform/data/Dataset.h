#pragma once

#include <memory>
#include <vector>

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QMetaType>
#include <QString>
#include <QVariant>

namespace data {

class Dataset;
class Query;

// Provider flags of a field: how changes to it would be written back.
enum class ProviderFlag { InUpdate = 0x1, InWhere = 0x2, InKey = 0x4, Hidden = 0x8 };
Q_DECLARE_FLAGS(ProviderFlags, ProviderFlag)
Q_DECLARE_OPERATORS_FOR_FLAGS(ProviderFlags)

// Name and type of a column, as a result or a caller defines it.
struct FieldDef {
    QString name;
    QMetaType type;
    int size = -1;
    int precision = -1;
    int scale = -1;
};

// One column of an in-memory dataset. Its value accessors read the dataset's current row.
class Field {
public:
    Field(Dataset* owner, int index, QString name, QMetaType type, int size = -1, int precision = -1,
          int scale = -1);

    const QString& name() const { return m_name; }
    int index() const { return m_index; }
    QMetaType type() const { return m_type; }
    int size() const { return m_size; }
    int precision() const { return m_precision; }
    int scale() const { return m_scale; }

    ProviderFlags providerFlags() const { return m_flags; }
    void setProviderFlags(ProviderFlags flags) { m_flags = flags; }
    bool required() const { return m_required; }
    void setRequired(bool required) { m_required = required; }
    bool visible() const { return m_visible; }
    void setVisible(bool visible) { m_visible = visible; }
    QString displayLabel() const { return m_displayLabel.isEmpty() ? m_name : m_displayLabel; }
    void setDisplayLabel(const QString& label) { m_displayLabel = label; }

    QVariant value() const;
    void setValue(const QVariant& value);
    bool isNull() const { return value().isNull(); }
    QString asString() const;
    double asFloat() const;
    int asInteger() const;
    QDateTime asDateTime() const;

private:
    Dataset* m_owner;
    int m_index;
    QString m_name;
    QMetaType m_type;
    int m_size;
    int m_precision;
    int m_scale;
    ProviderFlags m_flags = ProviderFlag::InUpdate | ProviderFlag::InWhere;
    bool m_required = false;
    bool m_visible = true;
    QString m_displayLabel;
};

// A whole query result held in memory: ordered fields, rows, a current row.
// Opening runs its source statement and fetches every row; refreshing is close
// and open. Rows can be edited in memory (nothing is written back).
class Dataset {
public:
    Dataset() = default;
    explicit Dataset(Query* source) : m_source(source) {}
    Dataset(const Dataset&) = delete;
    Dataset& operator=(const Dataset&) = delete;

    void setSource(Query* source) { m_source = source; }
    Query* source() const { return m_source; }

    void open();
    void close();
    bool active() const { return m_active; }

    // Fields. Lookup by name ignores letter case; fieldByName raises "Field '%s' not found".
    int fieldCount() const { return int(m_fields.size()); }
    Field& field(int index) { return *m_fields.at(size_t(index)); }
    const Field& field(int index) const { return *m_fields.at(size_t(index)); }
    Field* findField(const QString& name);
    Field& fieldByName(const QString& name);
    // Changes each time the fields are made anew.
    quint64 fieldsVersion() const { return m_fieldsVersion; }

    // Rows and navigation; on an empty dataset bof() and eof() are both true.
    int recordCount() const { return int(m_rows.size()); }
    bool isEmpty() const { return m_rows.empty(); }
    int row() const { return m_row; }  // 0-based current row, -1 when empty
    void setRow(int row);
    void first();
    void last();
    void next();
    void prior();
    bool eof() const { return m_eof; }
    bool bof() const { return m_bof; }

    QVariant value(int row, int column) const { return m_rows.at(size_t(row)).at(column); }
    // A row's values, shared: a copy costs no memory until one side changes.
    const QList<QVariant>& values(int row) const { return m_rows.at(size_t(row)); }
    void setValue(int row, int column, const QVariant& value) { m_rows.at(size_t(row))[column] = value; }

    // Filling without a source (used by the data layer and by in-memory-only datasets).
    // Fields whose names match the current ones keep their settings (flags, labels,
    // visibility), as persistent fields do across a refresh.
    void defineFields(const QList<FieldDef>& defs);
    Field& addField(const QString& name, QMetaType type, int size = -1);
    void appendRow(QList<QVariant> values);
    // Hands every row over, not copied, and closes the dataset.
    std::vector<QList<QVariant>> takeRows();
    void activate();

private:
    friend class Field;
    void clearRows();

    Query* m_source = nullptr;
    std::vector<std::unique_ptr<Field>> m_fields;
    QHash<QString, int> m_lookup;  // names as asked, to field positions
    quint64 m_fieldsVersion = 1;
    std::vector<QList<QVariant>> m_rows;
    bool m_active = false;
    int m_row = -1;
    bool m_bof = true;
    bool m_eof = true;
};

}  // namespace data
