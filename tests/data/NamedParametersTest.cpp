/*
 * Checks how named SQL parameters are rewritten into the numbered markers of the PostgreSQL
 * dialect. All cases run through one parameterized test, which compares both the new text and the
 * list of names.
 */
#include <gtest/gtest.h>

#include "GTestQt.h"
#include "NamedParameters.h"

namespace {

// names has one entry per distinct parameter in order of first use, so its first entry belongs to
// $1. The spelling of the first use is kept, as with filtrar before FILTRAR.
struct Case {
    const char* sql;
    const char* text;
    QStringList names;
};

class NamedParametersTest : public ::testing::TestWithParam<Case> {};

TEST_P(NamedParametersTest, BecomeDialectMarkers) {
    const Case& c = GetParam();
    const data::PositionalStatement s = data::toPositional(QString::fromUtf8(c.sql), data::postgresDialect());
    EXPECT_EQ(s.text, QString::fromUtf8(c.text));
    EXPECT_EQ(s.names, c.names);
}

// Casts, string literals and quoted identifiers keep their colons. In the x::text case only :y
// counts, so it becomes $1.
INSTANTIATE_TEST_SUITE_P(
    Cases, NamedParametersTest,
    ::testing::Values(Case{"SELECT 1", "SELECT 1", {}},
                      Case{"WHERE a = :Chave", "WHERE a = $1", {QStringLiteral("Chave")}},
                      // One name in any letter case is one parameter.
                      Case{"WHERE (:filtrar = 1 AND x) OR :FILTRAR = 0 AND d = :data",
                           "WHERE ($1 = 1 AND x) OR $1 = 0 AND d = $2",
                           {QStringLiteral("filtrar"), QStringLiteral("data")}},
                      Case{"SELECT x::text, ':no' AS \"a:b\" FROM t WHERE y = :y",
                           "SELECT x::text, ':no' AS \"a:b\" FROM t WHERE y = $1",
                           {QStringLiteral("y")}},
                      Case{"SELECT 'it''s :x' FROM t", "SELECT 'it''s :x' FROM t", {}},
                      // A colon word in a comment is neither ours nor the driver's parameter.
                      Case{"/*PRG#8425 :nota*/ SELECT :a -- fim :b\n, 2",
                           "/*PRG#8425 : nota*/ SELECT $1 -- fim : b\n, 2",
                           {QStringLiteral("a")}},
                      Case{"VALUES ( :CHAVE , :DADOS )",
                           "VALUES ( $1 , $2 )",
                           {QStringLiteral("CHAVE"), QStringLiteral("DADOS")}}));

}  // namespace
