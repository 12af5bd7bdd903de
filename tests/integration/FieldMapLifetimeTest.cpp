// The maps are built once at start-up and released at unload.
#include <array>

#include <gtest/gtest.h>

#include "GTestQt.h"
#include "MapeamentoDadosParaJSON.h"

namespace {

// Calls the create and release functions of the shared JSON field maps in different orders and
// checks the state after each. The fixture releases the maps before a test and builds them again
// after it, so no test depends on the one before. Two helpers describe the states: totalEntradas
// adds up the entries, counting a missing map as zero, and gives 87 for a complete set, while
// esperarTodosVazios expects null from the lookup by enumerator and from the named accessors
// alike.
qsizetype totalEntradas() {
    qsizetype total = 0;
    for (TMapaJSON qual : TodosOsMapasJSON) {
        if (const TMapaDadosParaJSON* m = MapaDadosParaJSON(qual)) {
            total += m->count();
        }
    }
    return total;
}

void esperarTodosVazios() {
    EXPECT_FALSE(MapeamentosDadosParaJSONCriados());
    for (TMapaJSON qual : TodosOsMapasJSON) {
        EXPECT_EQ(MapaDadosParaJSON(qual), nullptr) << nomeMapaJSON(qual).toStdString();
    }
    EXPECT_EQ(MapaEscalaAbate(), nullptr);
    EXPECT_EQ(MapaNotaFiscalProdutor(), nullptr);
    EXPECT_EQ(MapaCarcaca(), nullptr);
    EXPECT_EQ(MapaPesagemLote(), nullptr);
    EXPECT_EQ(MapaPesagem(), nullptr);
    EXPECT_EQ(MapaCarcacaLote(), nullptr);
    EXPECT_EQ(MapaFornecedorLote(), nullptr);
    EXPECT_EQ(MapaMeiaCarcaca(), nullptr);
}

// Every test starts from the released state and leaves the maps built, as the
// other test files expect after start-up.
class FieldMapLifetime : public ::testing::Test {
protected:
    void SetUp() override { LiberarMapeamentosDadosParaJSON(); }
    // GoogleTest calls this even after a fatal assertion in the body. Most tests arrive here with
    // the maps already built, which relies on a second build changing nothing.
    void TearDown() override { CriarMapeamentosDadosParaJSON(); }
};

TEST_F(FieldMapLifetime, BeforeStartUpNoMapExists) {
    esperarTodosVazios();
}

TEST_F(FieldMapLifetime, StartUpBuildsAllEightMaps) {
    CriarMapeamentosDadosParaJSON();
    EXPECT_TRUE(MapeamentosDadosParaJSONCriados());
    for (TMapaJSON qual : TodosOsMapasJSON) {
        EXPECT_NE(MapaDadosParaJSON(qual), nullptr) << nomeMapaJSON(qual).toStdString();
    }
    EXPECT_EQ(totalEntradas(), 87);
}

TEST_F(FieldMapLifetime, BuildingTwiceDoesNotDuplicateOrReplace) {
    CriarMapeamentosDadosParaJSON();
    std::array<const TMapaDadosParaJSON*, 8> antes{};
    std::array<const TDeDadosParaJSON*, 8> primeiras{};
    for (std::size_t i = 0; i < antes.size(); ++i) {
        antes[i] = MapaDadosParaJSON(TodosOsMapasJSON[i]);
        // The address of the first entry is kept as well, because a map object could stay in place
        // while its contents were rebuilt.
        primeiras[i] = &antes[i]->entrada(0);
    }

    CriarMapeamentosDadosParaJSON();
    EXPECT_EQ(totalEntradas(), 87);
    EXPECT_EQ(MapaEscalaAbate()->count(), 36);
    EXPECT_EQ(MapaEscalaAbate()->quantas(QStringLiteral("DATA_ABATE")), 1);
    // Five entries share the blank key, so a repeated key is normal here. Exact counts are what
    // reveal a second build that appended: 5 would become 10, and DATA_ABATE 2.
    EXPECT_EQ(MapaEscalaAbate()->quantas(QStringLiteral(" ")), 5);
    for (std::size_t i = 0; i < antes.size(); ++i) {
        EXPECT_EQ(MapaDadosParaJSON(TodosOsMapasJSON[i]), antes[i]) << "the same map object";
        EXPECT_EQ(&MapaDadosParaJSON(TodosOsMapasJSON[i])->entrada(0), primeiras[i]) << "the same entries";
    }
}

TEST_F(FieldMapLifetime, ReleaseEmptiesEveryVariable) {
    CriarMapeamentosDadosParaJSON();
    LiberarMapeamentosDadosParaJSON();
    esperarTodosVazios();
    EXPECT_EQ(totalEntradas(), 0);
}

TEST_F(FieldMapLifetime, ReleasingTwiceDoesNothing) {
    CriarMapeamentosDadosParaJSON();
    LiberarMapeamentosDadosParaJSON();
    LiberarMapeamentosDadosParaJSON();
    esperarTodosVazios();
}

TEST_F(FieldMapLifetime, ReleaseWithoutBuildDoesNothing) {
    LiberarMapeamentosDadosParaJSON();
    esperarTodosVazios();
}

TEST_F(FieldMapLifetime, BuildingAfterReleaseGivesFreshCompleteMaps) {
    CriarMapeamentosDadosParaJSON();
    LiberarMapeamentosDadosParaJSON();
    CriarMapeamentosDadosParaJSON();
    EXPECT_TRUE(MapeamentosDadosParaJSONCriados());
    EXPECT_EQ(totalEntradas(), 87);
    ASSERT_NE(MapaMeiaCarcaca(), nullptr);
    // Checks the content of one entry, since a matching total would not show that the rebuilt
    // names are right.
    EXPECT_EQ(MapaMeiaCarcaca()->entrada(3).NomeColunaAPI(), QStringLiteral("in_nr_lado"));
}

TEST_F(FieldMapLifetime, ManyCyclesKeepTheCounts) {
    for (int ciclo = 0; ciclo < 100; ++ciclo) {
        CriarMapeamentosDadosParaJSON();
        // The second call in each cycle must add nothing, or the total would exceed 87. The fatal
        // assertions stop the loop at the first bad cycle.
        CriarMapeamentosDadosParaJSON();
        ASSERT_EQ(totalEntradas(), 87) << "cycle " << ciclo;
        LiberarMapeamentosDadosParaJSON();
        ASSERT_EQ(totalEntradas(), 0) << "cycle " << ciclo;
    }
}

}  // namespace
