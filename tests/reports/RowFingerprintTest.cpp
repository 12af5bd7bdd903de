// The row digest writes each value with its type: a value equal to the one above it in its
// column but written otherwise (one instant in two offsets, 1 as int and as long) keeps its
// own bytes, and the digest is the SHA-256 of exactly those bytes.
#include <QCryptographicHash>
#include <QDateTime>
#include <QTimeZone>

#include <gtest/gtest.h>

#include "GTestQt.h"
#include "RowFingerprint.h"

namespace {

struct Case {
    const char* name;
    QVariant above;
    QVariant below;
    QByteArray aboveBytes;
    QByteArray belowBytes;
};

TEST(RowFingerprintTest, EachValueIsWrittenWithItsOwnBytes) {
    const QDateTime utc(QDate(2026, 12, 15), QTime(10, 0), QTimeZone::utc());
    const QDateTime plusOne = utc.toOffsetFromUtc(3600);
    const Case cases[] = {
        {"zero and negative zero", 0.0, -0.0, "6:0", "6:0"},
        {"one instant in two offsets", utc, plusOne, "16:2026-12-15T10:00:00.000+00:00",
         "16:2026-12-15T11:00:00.000+01:00"},
        {"one instant as UTC and in the UTC zone", QDateTime(utc.date(), utc.time(), Qt::UTC), utc,
         "16:2026-12-15T10:00:00.000Z", "16:2026-12-15T10:00:00.000+00:00"},
        {"the same text", QStringLiteral("Câmara 1"), QStringLiteral("Câmara 1"), "10:Câmara 1",
         "10:Câmara 1"},
        {"a null and a zero", QVariant(QMetaType(QMetaType::Double)), 0.0, "6:null", "6:0"},
        {"one as int and as long", 1, qlonglong(1), "2:1", "4:1"},
        {"the same number", 1.5, 1.5, "6:1.5", "6:1.5"},
        {"two values never set", QVariant(), QVariant(), "0:null", "0:null"},
    };
    for (const Case& c : cases) {
        r08::DatasetRows rows;
        rows.fields = {QStringLiteral("V")};
        rows.rows = {{c.above}, {c.below}};
        r08::RowFingerprint print;
        print.add(rows);
        const QByteArray bytes = QByteArray("\x1dV\x1f") + "\x1e" + c.aboveBytes + "\x1f" + "\x1e" + c.belowBytes + "\x1f";
        EXPECT_EQ(print.hex(), QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex()))
            << c.name;
    }
}

}  // namespace
