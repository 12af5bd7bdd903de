// The shared query routines on the real server.
#include <QBuffer>
#include <QImage>

#include <gtest/gtest.h>

#include "Error.h"
#include "GTestQt.h"
#include "ModuleSession.h"
#include "Query.h"
#include "U_ZANTO7.h"

namespace {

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
    EXPECT_EQ(scratch(3), QStringLiteral("2026-12-14 10:30:00|CHI|UE"));
}

TEST(SharedRoutinesTest, InvalidKindsNeverReachTheDatabase) {
    ModuleSession session;  // not connected: any statement would connect first
    using K = TaggedValue::Kind;
    for (K kind : {K::Empty, K::Null, K::Boolean, K::Int8, K::UInt16, K::UInt32, K::Int64, K::UInt64,
                   K::OleText, K::Array, K::Reference}) {
        try {
            InsertClausulaIn(1, TaggedValue(kind, QVariant(1)));
            FAIL() << "kind " << int(kind) << " was accepted";
        } catch (const data::Error& e) {
            EXPECT_EQ(e.message(), QStringLiteral("Tipo de dado inválido!"));
        }
    }
    EXPECT_FALSE(session.connection().connected());
}

TEST(SharedRoutinesTest, ServerClockIsTheServersLocalTimeToTheSecond) {
    ModuleSession session;
    const QDateTime server = GetDataServidor();
    EXPECT_EQ(server.time().msec(), 0);
    EXPECT_LT(qAbs(server.secsTo(QDateTime::currentDateTime())), 5);
}

class LogoTest : public ::testing::Test {
protected:
    void SetUp() override {
        testdb::Connection admin;
        testdb::truncatePlant(admin);
        QImage image(8, 4, QImage::Format_RGB32);
        image.fill(Qt::darkGreen);
        QBuffer buffer(&m_bitmap);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "BMP");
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
        ModuleSession session(QString::fromLatin1(c.company));
        const QImage logo = GetLogotipoEmpresa();
        EXPECT_EQ(!logo.isNull(), c.hasLogo) << c.company;
        if (c.hasLogo) {
            EXPECT_EQ(logo.size(), QSize(8, 4));
        }
    }
    // A database error is swallowed too.
    ModuleSession broken;
    broken.connection().setPassword(QStringLiteral("wrong"));
    EXPECT_TRUE(GetLogotipoEmpresa().isNull());
}

}  // namespace
