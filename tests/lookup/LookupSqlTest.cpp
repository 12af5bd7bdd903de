// The lookup statements as lines: the search predicate, the quoting of typed text
// and field names, and the splicing between the markers.
#include <gtest/gtest.h>

#include "Error.h"
#include "GTestQt.h"
#include "LookupSql.h"

namespace {

// Compares the SQL text of the lookup with exact strings, without a database. The text a user
// types becomes a quoted predicate, the predicate follows the quoted field in a WHERE line, and
// that line is put under a marker comment in the outer statement. Trailing blanks belong to the
// expected strings.
TEST(LookupSqlTest, PredicadoWritesTheValueAsALiteral) {
    const struct {
        QString op;
        QString value;
        QString predicate;
    } cases[] = {
        {"Contendo", "abc", "LIKE '%abc%' ESCAPE '' "},
        {"Iniciado", "  abc ", "LIKE 'abc%' ESCAPE '' "},
        {"Finalizado", "abc", "LIKE '%abc' ESCAPE '' "},
        {"=", "D'Ouro", "= 'D''Ouro' "},
        {"<>", "x", "<> 'x' "},
        {">=", "5", ">= '5' "},
        {"Contendo", "", "LIKE '%%' ESCAPE '' "},
        {"Contendo", "'; DROP TABLE t; --", "LIKE '%''; DROP TABLE t; --%' ESCAPE '' "},
        {"Contendo", "50%_a", "LIKE '%50%_a%' ESCAPE '' "},
        {"Finalizado", "a\\", "LIKE '%a\\' ESCAPE '' "},
    };
    // The quote in D'Ouro is doubled and the blanks around "  abc " are dropped. In PostgreSQL,
    // ESCAPE '' turns the escape character of LIKE off, so a backslash matches itself, even at the
    // end of a pattern; % and _ pass through unchanged.
    for (const auto& c : cases) {
        EXPECT_EQ(lookup::Predicado(c.op, c.value), c.predicate)
            << c.op.toStdString() << " " << c.value.toStdString();
    }
    // An operator that is not recognised throws instead of being written into the statement.
    EXPECT_THROW(lookup::Predicado(QStringLiteral("= 1 OR 1 ="), QStringLiteral("x")), data::Error);
}

TEST(LookupSqlTest, WhereLineByLetterCase) {
    using lookup::LetterCase;
    const struct {
        LetterCase mode;
        QString op;
        QString text;
        QString line;
    } cases[] = {
        {LetterCase::Upper, "Contendo", "câmara a",
         "WHERE Upper(CAST(\"Descrição\" AS TEXT)) LIKE '%CÂMARA A%' ESCAPE '' "},
        {LetterCase::Lower, "Iniciado", "CÂMARA A",
         "WHERE Lower(CAST(\"Descrição\" AS TEXT)) LIKE 'câmara a%' ESCAPE '' "},
        {LetterCase::Identical, "Contendo", "Câmara", "WHERE CAST(\"Descrição\" AS TEXT) LIKE '%Câmara%' ESCAPE '' "},
        {LetterCase::Identical, "=", "Câmara", "WHERE \"Descrição\" = 'Câmara' "},
    };
    // The typed text is converted here and the field by the database, so both sides meet in one
    // letter case, accents included. LIKE needs the cast to text; the = case compares the field as
    // it is.
    for (const auto& c : cases) {
        EXPECT_EQ(lookup::whereLine(QStringLiteral("Descrição"), c.mode, c.op, c.text), c.line);
    }
    EXPECT_EQ(lookup::whereLine(QStringLiteral("a\"b"), LetterCase::Identical, QStringLiteral("="),
                                QStringLiteral("1")),
              QStringLiteral("WHERE \"a\"\"b\" = '1' "));
}

TEST(LookupSqlTest, OuterStatementsAndSplices) {
    QStringList lines = lookup::outerStatementReport(QStringLiteral("SELECT 0 SEL, 1 K"));
    EXPECT_EQ(lines, QStringList({"SELECT T.*  FROM (", "SELECT 0 SEL, 1 K", ") T ", "/* Clausula WHERE */",
                                  "/* Clausula ORDER BY */"}));
    lookup::spliceWhere(lines, QStringLiteral("WHERE a"));
    // Replaces the line the first call put under the marker, so repeated searches leave one WHERE.
    lookup::spliceWhere(lines, QStringLiteral("WHERE b"));
    // Appended last, yet it still extends the WHERE clause, because the ORDER BY marker before it
    // is only an SQL comment.
    lines.append(lookup::activeFlagLine(QStringLiteral("ativo"), true, false));
    EXPECT_EQ(lines, QStringList({"SELECT T.*  FROM (", "SELECT 0 SEL, 1 K", ") T ", "/* Clausula WHERE */",
                                  "WHERE b", "/* Clausula ORDER BY */", " AND \"ativo\" = 1 "}));

    QStringList single = lookup::outerStatementSingle(QStringLiteral("SELECT 1 K"), QStringLiteral(" Nome "));
    EXPECT_EQ(single.last(), QStringLiteral("ORDER BY \"Nome\""));
    lookup::spliceWhere(single, QStringLiteral("WHERE x"));
    lookup::spliceOrderBy(single, QStringLiteral("Có\"digo"));
    // Replaces WHERE x and leaves the ORDER BY line below alone, though the lines have moved since
    // the statement was made.
    lookup::spliceWhere(single, QStringLiteral("WHERE y"));
    EXPECT_EQ(single, QStringList({"SELECT * FROM (", "SELECT 1 K", ") T", "/* Clausula WHERE */", "WHERE y",
                                   "/* Clausula ORDER BY */", "ORDER BY \"Có\"\"digo\""}));
    // Without a sort field only the five fixed lines remain, ending at the ORDER BY marker.
    EXPECT_EQ(lookup::outerStatementSingle(QStringLiteral("SELECT 1 K"), QString()).size(), 5);

    EXPECT_EQ(lookup::activeFlagLine(QStringLiteral("ATIVO"), false, true),
              QStringLiteral(" AND \"ATIVO\" = 0 "));
    // With both states wanted there is nothing to restrict, so the line is empty.
    EXPECT_EQ(lookup::activeFlagLine(QStringLiteral("ATIVO"), true, true), QString());
    QStringList broken{QStringLiteral("SELECT 1")};
    EXPECT_THROW(lookup::spliceWhere(broken, QStringLiteral("WHERE x")), data::Error);
}

}  // namespace
