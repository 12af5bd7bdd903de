/*
 * Converts a tagged value to the QVariant that a statement binds, with the kind, not the
 * QVariant's own type, choosing the conversion.
 */
#include "TaggedValue.h"

QVariant TaggedValue::boundValue() const {
    switch (m_kind) {
        case Kind::Int16:
        case Kind::Int32:
        case Kind::UInt8:
            return QVariant(m_value.toInt());
        case Kind::Float32:
        case Kind::Float64:
            return QVariant(m_value.toDouble());
        case Kind::Currency: {
            // Exact decimal text: four decimals survive where a double would round.
            const qint64 v = m_value.toLongLong();
            // Negated as unsigned, because the lowest qint64 has no positive counterpart.
            const quint64 a = v < 0 ? quint64(0) - quint64(v) : quint64(v);
            // The sign is written apart, since a zero whole part would lose it: -50 gives 0 and
            // 0050, so "-0.0050".
            return QVariant(QStringLiteral("%1%2.%3")
                                .arg(v < 0 ? QStringLiteral("-") : QString())
                                .arg(a / 10000)
                                .arg(a % 10000, 4, 10, QLatin1Char('0')));
        }
        case Kind::DateTime:
            return QVariant(m_value.toDateTime());
        case Kind::AnsiText:
            return QVariant(QString::fromLocal8Bit(m_value.toByteArray()));
        case Kind::UnicodeText:
            return QVariant(m_value.toString());
        default:
            return m_value;
    }
}
