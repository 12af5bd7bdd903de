#include "RowFingerprint.h"

#include <QDateTime>

namespace r08 {

namespace {

// Separators that no value of the plant's texts contains (ASCII unit, record and group separators).
constexpr char kUnit = '\x1f';
constexpr char kRecord = '\x1e';
constexpr char kGroup = '\x1d';

QByteArray canonical(const QVariant& value) {
    QByteArray out = QByteArray::number(value.metaType().id()) + ':';
    if (value.isNull()) {
        return out + "null";
    }
    switch (value.metaType().id()) {
        case QMetaType::Double:
        case QMetaType::Float:
            return out + QByteArray::number(value.toDouble(), 'g', 17);
        case QMetaType::QDateTime:
            return out + value.toDateTime().toString(Qt::ISODateWithMs).toUtf8();
        case QMetaType::QByteArray:
            return out + QCryptographicHash::hash(value.toByteArray(), QCryptographicHash::Sha256).toHex();
        default:
            return out + value.toString().toUtf8();
    }
}

}  // namespace

RowFingerprint::RowFingerprint(const QStringList& leftOut) {
    for (const QString& name : leftOut) {
        m_leftOut.insert(name.toUpper());
    }
}

void RowFingerprint::add(const DatasetRows& dataset) {
    QList<int> counted;
    for (int f = 0; f < dataset.fields.size(); ++f) {
        if (!m_leftOut.contains(dataset.fields.at(f).toUpper())) {
            counted.append(f);
        }
    }
    m_hash.addData(QByteArrayView(&kGroup, 1));
    for (int f : counted) {
        m_hash.addData(dataset.fields.at(f).toUtf8());
        m_hash.addData(QByteArrayView(&kUnit, 1));
    }
    for (const QVariantList& row : dataset.rows) {
        m_hash.addData(QByteArrayView(&kRecord, 1));
        for (int f : counted) {
            m_hash.addData(canonical(row.at(f)));
            m_hash.addData(QByteArrayView(&kUnit, 1));
        }
    }
}

QString RowFingerprint::hex() const {
    return QString::fromLatin1(m_hash.result().toHex());
}

}  // namespace r08
