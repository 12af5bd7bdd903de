#pragma once

#include <QList>
#include <QMetaType>
#include <QVariant>

namespace data {

// What the server says about a result column, in the terms the mapping rules use.
struct ColumnType {
    enum class Kind {
        FormattedDecimal,  // exact decimal with a fractional part (scale > 0) or unknown scale
        Decimal,           // exact decimal without fractional part (scale 0, precision known)
        DateTime,          // date, timestamp
        Integer,           // binary integers
        Float,
        Text,
        Boolean,
        Binary,
        Other,
    };
    Kind kind = Kind::Other;
    int precision = -1;  // -1 when the server does not say
    int scale = -1;
    QMetaType nativeType;  // what the driver would deliver
};

// One rule: columns of a kind whose precision and scale lie in the bounds are
// delivered as target. A bound of -1 means any value.
struct MapRule {
    ColumnType::Kind kind;
    int minPrecision = -1;
    int maxPrecision = -1;
    int minScale = -1;
    int maxScale = -1;
    QMetaType::Type target;
};

// The connection's type-mapping rules. The first matching rule decides; a
// column no rule covers keeps the default type of its kind.
class TypeMap {
public:
    TypeMap() = default;
    explicit TypeMap(QList<MapRule> rules) : m_rules(std::move(rules)) {}

    QMetaType targetType(const ColumnType& column) const;
    // Converts a value as the driver delivered it (decimals as exact text) to the target type.
    QVariant convert(const QVariant& raw, QMetaType target) const;

    static QMetaType defaultType(const ColumnType& column);

private:
    QList<MapRule> m_rules;
};

}  // namespace data
