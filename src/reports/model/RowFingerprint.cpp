#include "RowFingerprint.h"

#include <charconv>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include <QCryptographicHash>
#include <QDateTime>

#include <openssl/evp.h>

namespace r08 {

namespace {

// Separators that no value of the plant's texts contains (ASCII unit, record and group separators).
constexpr char kUnit = '\x1f';
constexpr char kRecord = '\x1e';
constexpr char kGroup = '\x1d';

// A value with its type, in place of what out held.
void writeCanonical(std::string& out, const QVariant& value) {
    const auto append = [&out](const QByteArray& bytes) { out.append(bytes.constData(), size_t(bytes.size())); };
    char type[16];
    const auto end = std::to_chars(type, type + sizeof type, value.metaType().id()).ptr;
    out.assign(type, end);
    out += ':';
    if (value.isNull()) {
        out += "null";
        return;
    }
    switch (value.metaType().id()) {
        case QMetaType::Double:
        case QMetaType::Float:
            append(QByteArray::number(value.toDouble(), 'g', 17));
            return;
        case QMetaType::QDateTime:
            append(value.toDateTime().toString(Qt::ISODateWithMs).toUtf8());
            return;
        case QMetaType::QByteArray:
            append(QCryptographicHash::hash(value.toByteArray(), QCryptographicHash::Sha256).toHex());
            return;
        case QMetaType::QString:
            append(static_cast<const QString*>(value.constData())->toUtf8());
            return;
        default:
            append(value.toString().toUtf8());
            return;
    }
}

// Whether b writes the bytes a wrote, told without writing it: a day's rows repeat their
// dates, codes, counts and texts from one row to the next. Only where the bytes follow from
// the compared value alone (a double by its bits: 0 and -0 are written apart).
bool writesSame(const QVariant& a, const QVariant& b) {
    if (a.metaType() != b.metaType()) {
        return false;
    }
    const bool nullA = a.isNull();
    if (nullA != b.isNull()) {
        return false;
    }
    if (nullA) {
        return true;
    }
    switch (a.metaType().id()) {
        case QMetaType::Double:
            return std::memcmp(a.constData(), b.constData(), sizeof(double)) == 0;
        case QMetaType::QDateTime: {
            const auto& x = *static_cast<const QDateTime*>(a.constData());
            const auto& y = *static_cast<const QDateTime*>(b.constData());
            return x == y && x.timeSpec() == y.timeSpec() && x.offsetFromUtc() == y.offsetFromUtc();
        }
        case QMetaType::QString:
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Bool:
        case QMetaType::QDate:
        case QMetaType::QByteArray:
            return a == b;
        default:
            return false;
    }
}

}  // namespace

class RowFingerprint::Sha256 {
public:
    Sha256() : m_context(EVP_MD_CTX_new()) {
        if (!m_context || EVP_DigestInit_ex(m_context, EVP_sha256(), nullptr) != 1) {
            throw std::runtime_error("SHA-256 unavailable");
        }
    }
    ~Sha256() { EVP_MD_CTX_free(m_context); }
    Sha256(const Sha256&) = delete;
    Sha256& operator=(const Sha256&) = delete;

    void addData(QByteArrayView bytes) { EVP_DigestUpdate(m_context, bytes.data(), size_t(bytes.size())); }

    // The digest of what was added so far; more may be added after.
    QByteArray result() const {
        EVP_MD_CTX* copy = EVP_MD_CTX_new();
        unsigned char digest[EVP_MAX_MD_SIZE];
        unsigned int size = 0;
        const bool done = copy && EVP_MD_CTX_copy_ex(copy, m_context) == 1 &&
                          EVP_DigestFinal_ex(copy, digest, &size) == 1;
        EVP_MD_CTX_free(copy);
        if (!done) {
            throw std::runtime_error("SHA-256 unavailable");
        }
        return QByteArray(reinterpret_cast<const char*>(digest), int(size));
    }

private:
    EVP_MD_CTX* m_context;
};

RowFingerprint::~RowFingerprint() = default;

RowFingerprint::RowFingerprint(const QStringList& leftOut) : m_hash(std::make_unique<Sha256>()) {
    for (const QString& name : leftOut) {
        m_leftOut.insert(name.toUpper());
    }
}

QList<int> RowFingerprint::startDataset(const DatasetRows& dataset) {
    QList<int> counted;
    for (int f = 0; f < dataset.fields.size(); ++f) {
        if (!m_leftOut.contains(dataset.fields.at(f).toUpper())) {
            counted.append(f);
        }
    }
    m_hash->addData(QByteArrayView(&kGroup, 1));
    for (int f : counted) {
        m_hash->addData(dataset.fields.at(f).toUtf8());
        m_hash->addData(QByteArrayView(&kUnit, 1));
    }
    return counted;
}

void RowFingerprint::add(const DatasetRows& dataset) {
    add(dataset, {this});
}

void RowFingerprint::add(const DatasetRows& dataset, std::initializer_list<RowFingerprint*> prints) {
    std::vector<QList<int>> counted;
    std::vector<bool> needed(size_t(dataset.fields.size()), false);
    for (RowFingerprint* print : prints) {
        counted.push_back(print->startDataset(dataset));
        for (int f : counted.back()) {
            needed[size_t(f)] = true;
        }
    }
    // Each value is written once, and a value that writes what the one above it wrote keeps its
    // bytes; each digest takes a row's bytes at once, the same bytes as value by value.
    struct Column {
        std::string bytes;
        QVariant value;
        bool written = false;
    };
    std::vector<Column> columns(needed.size());
    std::string bytes;
    for (const QVariantList& row : dataset.rows) {
        for (size_t f = 0; f < needed.size(); ++f) {
            Column& c = columns[f];
            const QVariant& value = row.at(qsizetype(f));
            if (needed[f] && !(c.written && writesSame(c.value, value))) {
                writeCanonical(c.bytes, value);
                c.value = value;
                c.written = true;
            }
        }
        size_t p = 0;
        for (RowFingerprint* print : prints) {
            bytes.clear();  // keeps its capacity
            bytes += kRecord;
            for (int f : counted[p++]) {
                bytes += columns[size_t(f)].bytes;
                bytes += kUnit;
            }
            print->m_hash->addData(QByteArrayView(bytes.data(), qsizetype(bytes.size())));
        }
    }
}

QString RowFingerprint::hex() const {
    return QString::fromLatin1(m_hash->result().toHex());
}

}  // namespace r08
