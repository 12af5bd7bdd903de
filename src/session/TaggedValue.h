#pragma once

#include <QDateTime>
#include <QString>
#include <QVariant>

// A value that carries its kind, as the scratch-table insert receives it. The
// kinds are those a caller can hand over; only some of them name a column.
class TaggedValue {
public:
    enum class Kind {
        Empty,
        Null,
        Boolean,
        Int8,
        UInt8,
        Int16,
        UInt16,
        Int32,
        UInt32,
        Int64,
        UInt64,
        Float32,
        Float64,
        Currency,  // 64-bit fixed point with four decimals
        DateTime,
        AnsiText,     // 8-bit text
        UnicodeText,  // UTF-16 text
        OleText,
        Array,
        Reference,
    };

    TaggedValue() = default;
    TaggedValue(Kind kind, QVariant value) : m_kind(kind), m_value(std::move(value)) {}

    static TaggedValue int16(qint16 v) { return {Kind::Int16, QVariant::fromValue(v)}; }
    static TaggedValue int32(qint32 v) { return {Kind::Int32, QVariant(v)}; }
    static TaggedValue float64(double v) { return {Kind::Float64, QVariant(v)}; }
    // Currency from its count of ten-thousandths (12.5 is 125000).
    static TaggedValue currency(qint64 tenThousandths) { return {Kind::Currency, QVariant(tenThousandths)}; }
    static TaggedValue dateTime(const QDateTime& v) { return {Kind::DateTime, QVariant(v)}; }
    static TaggedValue text(const QString& v) { return {Kind::UnicodeText, QVariant(v)}; }
    static TaggedValue boolean(bool v) { return {Kind::Boolean, QVariant(v)}; }
    static TaggedValue int64(qint64 v) { return {Kind::Int64, QVariant(v)}; }

    Kind kind() const { return m_kind; }
    const QVariant& value() const { return m_value; }

    // The value as the database receives it (currency as a decimal number).
    QVariant boundValue() const;

private:
    Kind m_kind = Kind::Empty;
    QVariant m_value;
};
