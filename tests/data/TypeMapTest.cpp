// The session's type map on values that the real server returns.
#include <gtest/gtest.h>

#include "Dataset.h"
#include "GTestQt.h"
#include "Query.h"
#include "TestConnection.h"
#include "U_Global_Library.h"

namespace {

TEST(TypeMapTest, ValuesArriveInTheMappedTypes) {
    data::Connection connection;
    useTestDatabase(connection);
    // The map is set on the connection before the query runs on it.
    connection.setTypeMap(TGlobal_Library::sessionTypeMap());

    data::Query query(connection);
    // The numeric columns probe precision and scale: (2,0), (4,0) and (8,0) must arrive as signed
    // char, short and int, while nine digits, a scale of 2 or no declared precision give double.
    query.setSql(QStringLiteral(
        "SELECT 7::numeric(2,0) AS p2, 1234::numeric(4,0) AS p4, 99999999::numeric(8,0) AS p8, "
        "123456789::numeric(9,0) AS p9, 5.80::numeric(4,2) AS ph, 12::numeric AS free, "
        "DATE '2026-12-14' AS d, TIMESTAMP '2026-12-15 06:30:00' AS ts, 'Câmara'::varchar(20) AS t, "
        "42::integer AS i"));
    data::Dataset ds;
    query.fetchInto(ds);

    // A DATE has no time of day, so it is expected as a QDateTime at midnight.
    struct Case {
        const char* field;
        QMetaType::Type type;
        QVariant value;
    } cases[] = {
        {"p2", QMetaType::SChar, QVariant::fromValue<signed char>(7)},
        {"p4", QMetaType::Short, QVariant::fromValue<short>(1234)},
        {"p8", QMetaType::Int, 99999999},
        {"p9", QMetaType::Double, 123456789.0},  // no rule: the default type of decimals
        {"ph", QMetaType::Double, 5.8},
        {"free", QMetaType::Double, 12.0},
        {"d", QMetaType::QDateTime, QDateTime(QDate(2026, 12, 14), QTime(0, 0))},
        {"ts", QMetaType::QDateTime, QDateTime(QDate(2026, 12, 15), QTime(6, 30))},
        {"t", QMetaType::QString, QStringLiteral("Câmara")},
        {"i", QMetaType::Int, 42},
    };
    for (const Case& c : cases) {
        const data::Field& f = ds.fieldByName(QLatin1String(c.field));
        // The type is checked apart from the value because QVariant compares numbers across types:
        // an int 7 equals a signed char 7 and would hide a wrong mapping.
        EXPECT_EQ(f.type().id(), int(c.type)) << c.field;
        EXPECT_EQ(f.value(), c.value) << c.field;
    }
}

}  // namespace
