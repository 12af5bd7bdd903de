/*
 * Chooses the type in which a result column is delivered and converts its values to it. Rules are
 * tried in order against the column's kind, precision and scale, and the kind's default applies
 * when none fits. The choice is made once per column, then the conversion runs on each value with
 * that type, going through text for numbers because decimals arrive that way.
 */
#include "TypeMap.h"

#include <QDateTime>

namespace data {

namespace {

// A negative bound is open: with bounds -1 and 9 both 0 and 9 pass, and 10 does not.
bool within(int value, int lo, int hi) {
    return (lo < 0 || value >= lo) && (hi < 0 || value <= hi);
}

}  // namespace

QMetaType TypeMap::targetType(const ColumnType& column) const {
    for (const MapRule& rule : m_rules) {
        if (rule.kind != column.kind) {
            continue;
        }
        // A column of unknown precision (-1) matches only a rule that sets no precision bound;
        // scale follows the same pattern.
        const bool precisionOk =
            (rule.minPrecision < 0 && rule.maxPrecision < 0) ||
            (column.precision >= 0 && within(column.precision, rule.minPrecision, rule.maxPrecision));
        const bool scaleOk = (rule.minScale < 0 && rule.maxScale < 0) ||
                             (column.scale >= 0 && within(column.scale, rule.minScale, rule.maxScale));
        if (precisionOk && scaleOk) {
            return QMetaType(rule.target);
        }
    }
    return defaultType(column);
}

// Exact decimals default to 64-bit floating point; everything else to what the driver gives.
QMetaType TypeMap::defaultType(const ColumnType& column) {
    switch (column.kind) {
        case ColumnType::Kind::FormattedDecimal:
        case ColumnType::Kind::Decimal:
        case ColumnType::Kind::Float:
            return QMetaType(QMetaType::Double);
        case ColumnType::Kind::DateTime:
            return QMetaType(QMetaType::QDateTime);
        default:
            return column.nativeType;
    }
}

QVariant TypeMap::convert(const QVariant& raw, QMetaType target) const {
    if (raw.isNull()) {
        // A null keeps the target type, so the column stays uniform.
        return QVariant(target);
    }
    switch (target.id()) {
        case QMetaType::SChar:
            return QVariant::fromValue<signed char>(static_cast<signed char>(raw.toString().toInt()));
        case QMetaType::Short:
            return QVariant::fromValue<short>(static_cast<short>(raw.toString().toInt()));
        case QMetaType::Int:
            // toInt gives 0 for text that is not a whole number, such as 12.50, so integer targets
            // suit columns of scale 0.
            return QVariant(raw.toString().toInt());
        case QMetaType::LongLong:
            return QVariant(raw.toString().toLongLong());
        case QMetaType::Double:
            return QVariant(raw.toString().toDouble());
        case QMetaType::QDateTime:
            if (raw.typeId() == QMetaType::QDate) {
                // A plain date becomes the first moment of that day in local time.
                return QVariant(raw.toDate().startOfDay());
            }
            return QVariant(raw.toDateTime());
        default: {
            QVariant v = raw;
            // A value that cannot be converted to the target is passed on in its own type.
            if (v.metaType() != target && v.canConvert(target)) {
                v.convert(target);
            }
            return v;
        }
    }
}

}  // namespace data
