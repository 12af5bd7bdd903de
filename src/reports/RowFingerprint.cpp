#include "RowFingerprint.h"

#include <QDateTime>

namespace r08 {

namespace {

// Separators that no value of the plant's texts contains (ASCII unit, record and group separators).
constexpr char kUnit = '\x1f';
constexpr char kRecord = '\x1e';
constexpr char kGroup = '\x1d';

// A value with its type, appended to a row's bytes.
void appendCanonical(QByteArray& out, const QVariant& value) {
    out += QByteArray::number(value.metaType().id());
    out += ':';
    if (value.isNull()) {
        out += "null";
        return;
    }
    switch (value.metaType().id()) {
        case QMetaType::Double:
        case QMetaType::Float:
            out += QByteArray::number(value.toDouble(), 'g', 17);
            return;
        case QMetaType::QDateTime:
            out += value.toDateTime().toString(Qt::ISODateWithMs).toUtf8();
            return;
        case QMetaType::QByteArray:
            out += QCryptographicHash::hash(value.toByteArray(), QCryptographicHash::Sha256).toHex();
            return;
        case QMetaType::QString:
            out += static_cast<const QString*>(value.constData())->toUtf8();
            return;
        default:
            out += value.toString().toUtf8();
            return;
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
    // A row's bytes go to the digest at once: the same bytes as cell by cell.
    QByteArray bytes;
    for (const QVariantList& row : dataset.rows) {
        bytes.clear();
        bytes += kRecord;
        for (int f : counted) {
            appendCanonical(bytes, row.at(f));
            bytes += kUnit;
        }
        m_hash.addData(bytes);
    }
}

QString RowFingerprint::hex() const {
    return QString::fromLatin1(m_hash.result().toHex());
}

}  // namespace r08
