// The shared query routines on the real server.
#include <QBuffer>
#include <QImage>

#include <gtest/gtest.h>

#include <functional>

#include "Dataset.h"
#include "Error.h"
#include "GTestQt.h"
#include "ModuleSession.h"
#include "Query.h"
#include "U_ZANTO7.h"

namespace {

// Joins a key's values into one line, taking from each row the first column that is not null.
// Numbers come first in ascending order, then dates, then texts, because nulls sort last. With no
// rows STRING_AGG gives null, which reads as an empty string.
QString scratch(int key) {
    data::Query q(mainConnection());
    q.setSql(
        QStringLiteral(
            "SELECT STRING_AGG(COALESCE(numero::text, to_char(data, 'YYYY-MM-DD HH24:MI:SS'), caracter), "
            "'|' ORDER BY numero, data, caracter) FROM ZANTO.CLAUSULA_IN WHERE CHAVE = %1")
            .arg(key));
    return q.scalar().toString();
}

TEST(SharedRoutinesTest, InsertNamesTheColumnByTheValuesKind) {
    ModuleSession session;
    DeleteClausulaIn(1);
    // The values go in out of order; the expected text follows the numeric order, 2.5, 7, 12,
    // 12.3456, 15, so it also shows that they were stored as numbers and not as text.
    InsertClausulaIn(1, TaggedValue::int32(12));
    InsertClausulaIn(1, TaggedValue::int16(15));
    InsertClausulaIn(1, TaggedValue::currency(123456));  // 12.3456
    InsertClausulaIn(1, TaggedValue::float64(2.5));
    InsertClausulaIn(1, TaggedValue(TaggedValue::Kind::UInt8, QVariant(7)));
    EXPECT_EQ(scratch(1), QStringLiteral("2.5|7|12|12.3456|15"));

    DeleteClausulaIn(3);
    InsertClausulaIn(3, TaggedValue::text(QStringLiteral("UE")));
    InsertClausulaIn(3, TaggedValue(TaggedValue::Kind::AnsiText, QByteArray("CHI")));
    InsertClausulaIn(3, TaggedValue::dateTime(QDateTime(QDate(2026, 12, 14), QTime(10, 30))));
    EXPECT_EQ(scratch(3), QStringLiteral("2026-12-14 10:30:00|CHI|UE"));

    DeleteClausulaIn(1);
    EXPECT_EQ(scratch(1), QString());
    // Key 3 must survive the deletion of key 1.
    EXPECT_EQ(scratch(3), QStringLiteral("2026-12-14 10:30:00|CHI|UE"));

    // Several keys in one statement: the keys named, and no other.
    InsertClausulaIn(1, TaggedValue::int32(1));
    // Key 4 is the witness: it is left out of the list below and has to keep its row.
    InsertClausulaIn(4, TaggedValue::int32(4));
    DeleteClausulaIn(mainConnection(), QList<int>{1, 3});
    EXPECT_EQ(scratch(1), QString());
    EXPECT_EQ(scratch(3), QString());
    EXPECT_EQ(scratch(4), QStringLiteral("4"));
    // The other tests here clear just keys 1 and 3, so this one removes its own row.
    DeleteClausulaIn(4);
}

TEST(SharedRoutinesTest, InvalidKindsNeverReachTheDatabase) {
    ModuleSession session;  // not connected: any statement would connect first
    using K = TaggedValue::Kind;
    for (K kind : {K::Empty, K::Null, K::Boolean, K::Int8, K::UInt16, K::UInt32, K::Int64, K::UInt64,
                   K::OleText, K::Array, K::Reference}) {
        try {
            // The value is the same 1 for all these kinds, so the kind alone causes the refusal.
            InsertClausulaIn(1, TaggedValue(kind, QVariant(1)));
            FAIL() << "kind " << int(kind) << " was accepted";
        } catch (const data::Error& e) {
            EXPECT_EQ(e.message(), QStringLiteral("Tipo de dado inválido!"));
        }
    }
    // Still closed, so the kind was checked before a statement was sent.
    EXPECT_FALSE(session.connection().connected());
}

// Every row of a key as the database holds it, sorted: the column it went to and its exact value.
QStringList scratchRows(int key) {
    data::Query q(mainConnection());
    // The letter marks the column, so a number 7 (N7) and a text 7 (C7) differ. An empty text
    // would read as C and a row with three nulls as -, which keeps those two apart as well.
    q.setSql(QStringLiteral("SELECT COALESCE('N' || numero::text, 'D' || data::text, 'C' || caracter, '-') AS v "
                            "FROM ZANTO.CLAUSULA_IN WHERE CHAVE = %1")
                 .arg(key));
    data::Dataset rows;
    q.fetchInto(rows);
    QStringList values;
    for (rows.first(); !rows.eof(); rows.next()) {
        values.append(rows.field(0).asString());
    }
    // The query sets no order, so sorting is what makes two keys comparable. Duplicates stay in
    // the list and count.
    values.sort();
    return values;
}

TEST(SharedRoutinesTest, AWholeListWritesTheRowsOfOneInsertPerValue) {
    ModuleSession session;
    // Values whose text a list could garble: separators, quotes, escapes, blanks, a word that reads
    // as null, line breaks, and numbers and times that round.
    const QList<TaggedValue> values{
        TaggedValue::text(QStringLiteral("UE")),
        TaggedValue::text(QStringLiteral("a,b")),
        TaggedValue::text(QStringLiteral("{x}")),
        TaggedValue::text(QStringLiteral("\"aspas\" e 'apóstrofo'")),
        TaggedValue::text(QStringLiteral("barra \\ invertida \\")),
        TaggedValue::text(QStringLiteral("  brancos  ")),
        TaggedValue::text(QString()),
        TaggedValue::text(QStringLiteral("")),
        TaggedValue(TaggedValue::Kind::AnsiText, QByteArray()),
        TaggedValue::text(QStringLiteral("NULL")),
        TaggedValue::text(QStringLiteral("linha\nquebrada\u2028")),
        TaggedValue(TaggedValue::Kind::AnsiText, QByteArray("CHI")),
        TaggedValue::int32(12),
        TaggedValue::int32(-2147483647 - 1),
        TaggedValue::int16(15),
        TaggedValue::currency(123456),
        TaggedValue::currency(-5),
        TaggedValue::float64(2.5),
        TaggedValue::float64(0.1),
        TaggedValue::float64(1e-7),
        TaggedValue::float64(123456789012345678.0),
        TaggedValue(TaggedValue::Kind::Float32, QVariant(float(0.3f))),
        TaggedValue(TaggedValue::Kind::UInt8, QVariant(7)),
        TaggedValue::dateTime(QDateTime(QDate(2026, 12, 14), QTime(10, 30))),
        TaggedValue::dateTime(QDateTime(QDate(2026, 12, 14), QTime(23, 59, 59, 600))),
        TaggedValue::dateTime(QDateTime(QDate(1900, 1, 1), QTime(0, 0))),
        TaggedValue::dateTime(QDateTime()),
    };
    DeleteClausulaIn(1);
    // Key 1 is the reference, written one value at a time; key 3 gets the same values in one call.
    for (const TaggedValue& value : values) {
        InsertClausulaIn(1, value);
    }
    DeleteClausulaIn(3);
    InsertClausulaInLista(3, values);
    const QStringList oneByOne = scratchRows(1);
    // Without the size check, a value dropped by both routes would go unnoticed, since the two
    // lists would still be equal.
    EXPECT_EQ(oneByOne.size(), values.size());
    EXPECT_EQ(scratchRows(3), oneByOne);

    // A list longer than one statement carries arrives whole.
    QList<TaggedValue> longLines;
    for (int i = 0; i < 2500; ++i) {
        // The number at the end makes each text distinct, as in xxx...x7, while the padding brings
        // it to 4000 characters, the longest the column takes (4001 fails in a later test).
        // Together they come to ten million characters.
        longLines.append(TaggedValue::text(QString::number(i).rightJustified(4000, u'x')));
    }
    DeleteClausulaIn(3);
    InsertClausulaInLista(3, longLines);
    data::Query count(mainConnection());
    // DISTINCT reveals a text that was repeated in place of another, which a plain count would
    // miss.
    count.setSql(QStringLiteral("SELECT COUNT(DISTINCT caracter) FROM ZANTO.CLAUSULA_IN WHERE CHAVE = 3"));
    EXPECT_EQ(count.scalar().toInt(), 2500);
    // An empty list writes nothing.
    DeleteClausulaIn(3);
    InsertClausulaInLista(3, {});
    EXPECT_TRUE(scratchRows(3).isEmpty());
}

TEST(SharedRoutinesTest, AListWithAValueThatNamesNoColumnSendsNothing) {
    ModuleSession session;  // not connected: any statement would connect first
    try {
        // The valid value stands first on purpose: the whole list has to be checked before the
        // first row goes out, or part of it would be written.
        InsertClausulaInLista(1, {TaggedValue::int32(1), TaggedValue::boolean(true)});
        FAIL() << "the list was accepted";
    } catch (const data::Error& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Tipo de dado inválido!"));
    }
    EXPECT_FALSE(session.connection().connected());
}

TEST(SharedRoutinesTest, AListTextOverTheColumnsLengthFailsAsOneInsertDoes) {
    ModuleSession session;
    const TaggedValue tooLong = TaggedValue::text(QString(4001, u'U'));
    // Turns the outcome into text: the SQL state of a database error, or "none" when the insert
    // succeeds, so a missing error shows up as a plain mismatch. Other exceptions pass through and
    // fail the test.
    const auto errorOf = [](const std::function<void()>& insert) {
        try {
            insert();
        } catch (const data::DatabaseError& e) {
            return e.sqlState();
        }
        return QStringLiteral("none");
    };
    EXPECT_EQ(errorOf([&] { InsertClausulaIn(3, tooLong); }), QStringLiteral("22001"));
    // The short text comes first, so the error must surface even when the over-long value is not
    // at the head of the list.
    EXPECT_EQ(errorOf([&] { InsertClausulaInLista(3, {TaggedValue::text(QStringLiteral("UE")), tooLong}); }),
              QStringLiteral("22001"));
}

TEST(SharedRoutinesTest, ServerClockIsTheServersLocalTimeToTheSecond) {
    ModuleSession session;
    const QDateTime server = GetDataServidor();
    // The time must arrive with its fraction cut to whole seconds.
    EXPECT_EQ(server.time().msec(), 0);
    // Allows for a slow call in either direction. A server answering in another time zone would be
    // off by far more than five seconds.
    EXPECT_LT(qAbs(server.secsTo(QDateTime::currentDateTime())), 5);
}

// Stores one company for each logo case: 1 has a real 8 by 4 bitmap, 2 has a null, and 3 has four
// bytes that are expected to yield no image. Company 4 gets no row, which is the fourth case.
class LogoTest : public ::testing::Test {
protected:
    void SetUp() override {
        testdb::Connection admin;
        testdb::truncatePlant(admin);
        QImage image(8, 4, QImage::Format_RGB32);
        image.fill(Qt::darkGreen);
        // The buffer writes straight into m_bitmap, so the bytes are there for the insert once
        // save returns.
        QBuffer buffer(&m_bitmap);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "BMP");
        // The bytes travel as hexadecimal text in a bytea literal, which keeps binary data out of
        // the SQL string.
        admin.exec(QStringLiteral("INSERT INTO zanto_fis.empresa (codigo_empresa, logotipo) VALUES "
                                  "(1, '\\x%1'), (2, NULL), (3, '\\x00112233')")
                       .arg(QString::fromLatin1(m_bitmap.toHex())));
    }
    QByteArray m_bitmap;
};

TEST_F(LogoTest, CompanyLogoOrNothing) {
    struct Case {
        const char* company;
        bool hasLogo;
    } cases[] = {{"1", true}, {"2", false}, {"3", false}, {"4", false}};
    for (const Case& c : cases) {
        // The company given here decides whose logo is fetched. The session ends with the loop
        // pass, before the next one takes over the global pointer.
        ModuleSession session(QString::fromLatin1(c.company));
        const QImage logo = GetLogotipoEmpresa();
        EXPECT_EQ(!logo.isNull(), c.hasLogo) << c.company;
        if (c.hasLogo) {
            EXPECT_EQ(logo.size(), QSize(8, 4));
        }
    }
    // A database error is swallowed too.
    ModuleSession broken;
    // The wrong password makes the connect inside GetLogotipoEmpresa fail; the caller must get a
    // null image instead of an exception.
    broken.connection().setPassword(QStringLiteral("wrong"));
    EXPECT_TRUE(GetLogotipoEmpresa().isNull());
}

}  // namespace
