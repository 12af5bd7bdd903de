// The entry type, the kind enumeration and the ordered map.
#include <memory>
#include <stdexcept>
#include <type_traits>
#include <utility>

#include <gtest/gtest.h>

#include "DeDadosParaJSON.h"
#include "GTestQt.h"

namespace {

using enum TJSONTipoCampo;

// Pins down the three building blocks of the field maps: the kind enumeration with its numbers and
// names, the entry that ties a data set column to an API field, and the map that holds entries in
// order. The map takes ownership of its entries, keys them by column name, accepts equal keys and
// is searched by key or read by position. The tests work on local objects, so they need no
// start-up step and can run in any order.
TEST(JSONTipoCampo, OrdinalsFollowTheDeclaredOrder) {
    EXPECT_EQ(static_cast<int>(tpString), 0);
    EXPECT_EQ(static_cast<int>(tpNumeric), 1);
    EXPECT_EQ(static_cast<int>(tpInteger), 2);
    EXPECT_EQ(static_cast<int>(tpBoolean), 3);
    EXPECT_EQ(static_cast<int>(tpDate), 4);
    EXPECT_EQ(static_cast<int>(tpDateTime), 5);
    EXPECT_EQ(static_cast<int>(tpMoney), 6);
}

TEST(JSONTipoCampo, NamesAreTheSpecificationNames) {
    EXPECT_EQ(nomeTipoCampo(tpString), QStringLiteral("tpString"));
    EXPECT_EQ(nomeTipoCampo(tpNumeric), QStringLiteral("tpNumeric"));
    EXPECT_EQ(nomeTipoCampo(tpInteger), QStringLiteral("tpInteger"));
    EXPECT_EQ(nomeTipoCampo(tpBoolean), QStringLiteral("tpBoolean"));
    EXPECT_EQ(nomeTipoCampo(tpDate), QStringLiteral("tpDate"));
    EXPECT_EQ(nomeTipoCampo(tpDateTime), QStringLiteral("tpDateTime"));
    EXPECT_EQ(nomeTipoCampo(tpMoney), QStringLiteral("tpMoney"));
    // 7 is one past tpMoney, the last enumerator checked here. A value outside the enumeration
    // gives an empty name.
    EXPECT_TRUE(nomeTipoCampo(static_cast<TJSONTipoCampo>(7)).isEmpty());
}

TEST(DeDadosParaJSON, ConstructorTakesColumnFieldAndKindInThatOrder) {
    // Column and field are both strings, so swapped arguments would still compile; the different
    // values here would expose that.
    const TDeDadosParaJSON e(QStringLiteral("PESO"), QStringLiteral("in_peso"), tpNumeric);
    EXPECT_EQ(e.NomeColunaDataSet(), QStringLiteral("PESO"));
    EXPECT_EQ(e.NomeColunaAPI(), QStringLiteral("in_peso"));
    EXPECT_EQ(e.TipoDoCampoJSON(), tpNumeric);
}

TEST(DeDadosParaJSON, SettersOnlyStoreTheNewValue) {
    TDeDadosParaJSON e(QStringLiteral("A"), QStringLiteral("b"), tpString);
    e.setNomeColunaDataSet(QStringLiteral("C"));
    EXPECT_EQ(e.NomeColunaDataSet(), QStringLiteral("C"));
    // After each change another property is read too, to show that a setter leaves the rest alone.
    EXPECT_EQ(e.NomeColunaAPI(), QStringLiteral("b"));
    // A null string is accepted and stored as an empty name, without an error.
    e.setNomeColunaAPI(QString());
    EXPECT_TRUE(e.NomeColunaAPI().isEmpty());
    e.setTipoDoCampoJSON(tpMoney);
    EXPECT_EQ(e.TipoDoCampoJSON(), tpMoney);
    EXPECT_EQ(e.NomeColunaDataSet(), QStringLiteral("C"));
}

TEST(MapaDadosParaJSON, KeepsInsertionOrderAndEqualKeys) {
    TMapaDadosParaJSON m;
    EXPECT_TRUE(m.isEmpty());
    // Z goes in before A so that a sorted container would fail, and the blank key sits at
    // positions 1 and 3 so that equal keys are not neighbours.
    m.adicionar(QStringLiteral("Z"), QStringLiteral("z"), tpString);
    m.adicionar(QStringLiteral(" "), QStringLiteral("um"), tpString);
    m.adicionar(QStringLiteral("A"), QStringLiteral("a"), tpInteger);
    m.adicionar(QStringLiteral(" "), QStringLiteral("dois"), tpDate);
    ASSERT_EQ(m.count(), 4);
    EXPECT_EQ(m.chave(0), QStringLiteral("Z"));
    EXPECT_EQ(m.chave(2), QStringLiteral("A"));
    EXPECT_EQ(m.quantas(QStringLiteral(" ")), 2);
    // With equal keys the earliest entry wins: "um" was added before "dois". The full list further
    // down keeps that same order.
    EXPECT_EQ(m.primeira(QStringLiteral(" "))->NomeColunaAPI(), QStringLiteral("um"));
    const auto brancos = m.todas(QStringLiteral(" "));
    ASSERT_EQ(brancos.size(), 2);
    EXPECT_EQ(brancos[1]->NomeColunaAPI(), QStringLiteral("dois"));
    // An unknown key is not an error: the single lookup gives null, the list is empty and the
    // count is 0. Callers must test the pointer before using it.
    EXPECT_EQ(m.primeira(QStringLiteral("nada")), nullptr);
    EXPECT_TRUE(m.todas(QStringLiteral("nada")).isEmpty());
    EXPECT_EQ(m.quantas(QStringLiteral("nada")), 0);
}

TEST(MapaDadosParaJSON, KeyIsTheColumnNameAtInsertion) {
    TMapaDadosParaJSON m;
    auto e = std::make_unique<TDeDadosParaJSON>(QStringLiteral("COL"), QStringLiteral("campo"), tpString);
    // The address has to be taken before the move, which leaves e null. Comparing it later shows
    // that the entry was not copied.
    const TDeDadosParaJSON* bruto = e.get();
    m.adicionar(std::move(e));
    EXPECT_EQ(m.chave(0), QStringLiteral("COL"));
    EXPECT_EQ(&m.entrada(0), bruto) << "the map owns the very entry it was given";
}

TEST(MapaDadosParaJSON, RefusesAMissingEntryAndBadPositions) {
    TMapaDadosParaJSON m;
    EXPECT_THROW(m.adicionar(std::unique_ptr<TDeDadosParaJSON>()), std::invalid_argument);
    // The refused entry leaves no trace, so the count stays 0 and position 0 is still out of
    // range.
    EXPECT_EQ(m.count(), 0);
    EXPECT_THROW((void)m.chave(0), std::out_of_range);
    m.adicionar(QStringLiteral("A"), QStringLiteral("a"), tpString);
    // With one entry the valid range is just position 0, so 1 and -1 test both ends. The void
    // casts mark the results as deliberately unused.
    EXPECT_THROW((void)m.entrada(1), std::out_of_range);
    EXPECT_THROW((void)m.entrada(-1), std::out_of_range);
}

TEST(MapaDadosParaJSON, ClearDestroysAllEntries) {
    TMapaDadosParaJSON m;
    m.adicionar(QStringLiteral("A"), QStringLiteral("a"), tpString);
    m.adicionar(QStringLiteral("B"), QStringLiteral("b"), tpString);
    m.limpar();
    EXPECT_TRUE(m.isEmpty());
    EXPECT_EQ(m.primeira(QStringLiteral("A")), nullptr);
    // Clearing an empty map is allowed and changes nothing.
    m.limpar();
    EXPECT_EQ(m.count(), 0);
}

TEST(MapaDadosParaJSON, IsMoveOnly) {
    // Checked by the compiler: making the map copyable would stop the build rather than fail a
    // test at run time.
    static_assert(!std::is_copy_constructible_v<TMapaDadosParaJSON>);
    static_assert(!std::is_copy_assignable_v<TMapaDadosParaJSON>);
    TMapaDadosParaJSON a;
    a.adicionar(QStringLiteral("A"), QStringLiteral("a"), tpString);
    TMapaDadosParaJSON b(std::move(a));
    // The moved-from map is not examined, so nothing is promised here about its contents.
    EXPECT_EQ(b.count(), 1);
}

}  // namespace
