// The contents of the eight traceability field maps after start-up.
#include <iterator>
#include <ostream>
#include <stdexcept>

#include <QSet>
#include <QString>

#include <gtest/gtest.h>

#include "GTestQt.h"
#include "MapeamentoDadosParaJSON.h"

namespace {

// Checks the column-to-JSON-field maps against rows written out by hand: sizes, build order,
// positions, keys, fields and kinds. Both fixtures call CriarMapeamentosDadosParaJSON in SetUp,
// and the maps it builds live outside the fixtures, so tests only read them. A test reaches a map
// by its enum value through mapa(), or by its named accessor. Expected rows are counted from 1 and
// become indexes by subtracting 1. The last tests walk whole maps to check rules on keys, fields
// and kinds that a list of sample rows could not prove.
class FieldMaps : public ::testing::Test {
protected:
    // Runs before each test, so one process may call the build many times. The exact row counts
    // below hold only if a repeated call does not append the rows again.
    void SetUp() override { CriarMapeamentosDadosParaJSON(); }
};

// Turns a null map into an exception, which GoogleTest reports as a failure of the running test.
// ASSERT_NE cannot do this here, since it needs a function returning void; returning a reference
// lets callers use the map inside an expression.
const TMapaDadosParaJSON& mapa(TMapaJSON qual) {
    const TMapaDadosParaJSON* m = MapaDadosParaJSON(qual);
    if (m == nullptr) {
        throw std::logic_error("map not built");
    }
    return *m;
}

TEST_F(FieldMaps, EachMapHoldsTheRowsOfItsTable) {
    struct {
        TMapaJSON qual;
        const char* nome;
        qsizetype linhas;
    } const esperado[] = {
        {TMapaJSON::EscalaAbate, "MapaEscalaAbate", 36},
        {TMapaJSON::NotaFiscalProdutor, "MapaNotaFiscalProdutor", 3},
        {TMapaJSON::Carcaca, "MapaCarcaca", 23},
        {TMapaJSON::PesagemLote, "MapaPesagemLote", 5},
        {TMapaJSON::Pesagem, "MapaPesagem", 4},
        {TMapaJSON::CarcacaLote, "MapaCarcacaLote", 4},
        {TMapaJSON::FornecedorLote, "MapaFornecedorLote", 8},
        {TMapaJSON::MeiaCarcaca, "MapaMeiaCarcaca", 4},
    };
    ASSERT_EQ(std::size(esperado), TodosOsMapasJSON.size());
    qsizetype total = 0;
    for (std::size_t i = 0; i < std::size(esperado); ++i) {
        SCOPED_TRACE(esperado[i].nome);
        // Position counts as well as content: entry i of the list must be line i of the table, so
        // reordering the list fails here even when each map has the right size.
        EXPECT_EQ(TodosOsMapasJSON[i], esperado[i].qual) << "build order";
        EXPECT_EQ(nomeMapaJSON(esperado[i].qual), QString::fromLatin1(esperado[i].nome));
        EXPECT_EQ(mapa(esperado[i].qual).count(), esperado[i].linhas);
        total += mapa(esperado[i].qual).count();
    }
    // 36 + 3 + 23 + 5 + 4 + 4 + 8 + 4 = 87. A line added to one map must change both its own count
    // above and this sum.
    EXPECT_EQ(total, 87);
}

// Each named accessor reaches its own map: its size and its first and last rows, as the tables have them.
TEST_F(FieldMaps, NamedAccessorsReachTheirOwnMaps) {
    struct {
        const char* nome;
        // Taken from the accessor when the test body runs, after SetUp. Making this table static
        // at file level would read the accessors before the maps are built.
        const TMapaDadosParaJSON* mapa;
        qsizetype linhas;
        const char* primeiraColuna;
        const char* primeiroCampo;
        const char* ultimaColuna;
        const char* ultimoCampo;
    } const esperado[] = {
        {"MapaEscalaAbate", MapaEscalaAbate(), 36, "NUMERO_ORDEM_PRODUCAO", "nr_op", "NUMERO_MONITORAMENTO_TAC",
         "id_monitoramento"},
        {"MapaNotaFiscalProdutor", MapaNotaFiscalProdutor(), 3, "CHAVE_ACESSO", "chave", "SERIE", "serie"},
        {"MapaCarcaca", MapaCarcaca(), 23, "id_acabamento", "in_id_acabamento", "cod_barra_ind",
         "in_cod_barra_ind"},
        {"MapaPesagemLote", MapaPesagemLote(), 5, "DATA_ABATE", "in_dt_abate", "ID_LOTE_ECOTRACE",
         "in_nr_lote_abate"},
        {"MapaPesagem", MapaPesagem(), 4, "DATA_ABATE", "in_dt_abate", "PESO", "in_peso"},
        {"MapaCarcacaLote", MapaCarcacaLote(), 4, "DATA_ABATE", "in_dt_abate", "ID_LOTE_ECOTRACE",
         "in_nr_lote_abate"},
        {"MapaFornecedorLote", MapaFornecedorLote(), 8, "data_abate", "v_dt_abate", "id_escala_abate",
         "v_nr_escala_abate"},
        {"MapaMeiaCarcaca", MapaMeiaCarcaca(), 4, "dt_abate", "in_dt_abate", "nr_lado", "in_nr_lado"},
    };
    for (const auto& e : esperado) {
        SCOPED_TRACE(e.nome);
        // A failed ASSERT leaves the whole test, not just this turn of the loop, so the maps after
        // it stay unchecked; the trace names the one that stopped it.
        ASSERT_NE(e.mapa, nullptr);
        // The size is settled before the last row is read: with 36 rows that is entrada(35), which
        // a shorter map would not have.
        ASSERT_EQ(e.mapa->count(), e.linhas);
        EXPECT_EQ(e.mapa->entrada(0).NomeColunaDataSet(), QString::fromLatin1(e.primeiraColuna));
        EXPECT_EQ(e.mapa->entrada(0).NomeColunaAPI(), QString::fromLatin1(e.primeiroCampo));
        EXPECT_EQ(e.mapa->entrada(e.linhas - 1).NomeColunaDataSet(), QString::fromLatin1(e.ultimaColuna));
        EXPECT_EQ(e.mapa->entrada(e.linhas - 1).NomeColunaAPI(), QString::fromLatin1(e.ultimoCampo));
    }
}

// Representative rows of every map: position (1-based, as in the tables), dataset column, JSON field, kind.
struct Linha {
    TMapaJSON qual;
    int linha;
    // Literals and enum values only, because the parameters are made when the tests are
    // registered, before a SetUp has built the maps.
    const char* coluna;
    const char* campo;
    TJSONTipoCampo tipo;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Linha. A
// failing parameter then reads as MapaCarcaca row 4 "data_abate" instead of a dump of bytes.
void PrintTo(const Linha& l, std::ostream* os) {
    *os << nomeMapaJSON(l.qual).toStdString() << " row " << l.linha << " \"" << l.coluna << '"';
}

// Makes each Linha a test of its own, so a wrong row does not hide the others. It is separate from
// FieldMaps because TEST_P needs a fixture with a parameter.
class FieldMapRow : public ::testing::TestWithParam<Linha> {
protected:
    void SetUp() override { CriarMapeamentosDadosParaJSON(); }
};

// Goes by position and not by key, because the blank key stands in five rows of MapaEscalaAbate
// and a look-up would reach only the first.
TEST_P(FieldMapRow, HasItsColumnFieldAndKindAtItsPosition) {
    const Linha& l = GetParam();
    const TMapaDadosParaJSON& m = mapa(l.qual);
    // Keeps the index below inside the map. Only the upper end is checked, so a Linha must not
    // give a row below 1.
    ASSERT_LE(l.linha, m.count());
    // Row 7 of the table is index 6 of the map.
    const qsizetype i = l.linha - 1;
    EXPECT_EQ(m.chave(i), QString::fromLatin1(l.coluna));
    EXPECT_EQ(m.entrada(i).NomeColunaDataSet(), QString::fromLatin1(l.coluna));
    EXPECT_EQ(m.entrada(i).NomeColunaAPI(), QString::fromLatin1(l.campo));
    // The message adds the name of the kind actually found, which is easier to read than the
    // printed enum value.
    EXPECT_EQ(m.entrada(i).TipoDoCampoJSON(), l.tipo)
        << nomeTipoCampo(m.entrada(i).TipoDoCampoJSON()).toStdString();
}

using enum TJSONTipoCampo;
using M = TMapaJSON;

// Holds the first and last row of each map, so a row lost or added in between shifts the last one
// and fails. GoogleTest numbers the tests by their place in this list; a line inserted in the
// middle renumbers those after it.
INSTANTIATE_TEST_SUITE_P(
    Part5_1, FieldMapRow,
    ::testing::Values(
        // MapaEscalaAbate
        Linha{M::EscalaAbate, 1, "NUMERO_ORDEM_PRODUCAO", "nr_op", tpString},
        Linha{M::EscalaAbate, 2, "DATA_ABATE", "dt_abate", tpDate},
        Linha{M::EscalaAbate, 7, " ", "faz_num_lar_lau", tpString},
        Linha{M::EscalaAbate, 17, "SEQUENCIA", "nr_escala_abate", tpString},
        Linha{M::EscalaAbate, 21, "QUANTIDADE", "qtde", tpInteger},
        Linha{M::EscalaAbate, 29, "DATA_NASCIMENTO_FORNECEDOR", "prod_dt_nascimento", tpDate},
        Linha{M::EscalaAbate, 35, " ", "dt_alteracao_escala", tpDate},
        Linha{M::EscalaAbate, 36, "NUMERO_MONITORAMENTO_TAC", "id_monitoramento", tpString},
        // MapaNotaFiscalProdutor
        Linha{M::NotaFiscalProdutor, 1, "CHAVE_ACESSO", "chave", tpString},
        Linha{M::NotaFiscalProdutor, 2, "NUMERO_NOTA_FISCAL_PRODUTOR", "numero", tpString},
        Linha{M::NotaFiscalProdutor, 3, "SERIE", "serie", tpString},
        // MapaCarcaca
        Linha{M::Carcaca, 1, "id_acabamento", "in_id_acabamento", tpInteger},
        Linha{M::Carcaca, 3, "id_contusao", "in_flag_contusao", tpInteger},
        Linha{M::Carcaca, 4, "data_abate", "in_dt_abate", tpDate},
        Linha{M::Carcaca, 6, "id_destino_mercado", "in_id_destino_mercado", tpNumeric},
        Linha{M::Carcaca, 9, "id_escala_abate", "in_nr_escala_abate", tpInteger},
        Linha{M::Carcaca, 10, "id_empresa_abate", "in_id_empresa_abate", tpString},
        Linha{M::Carcaca, 21, "peso", "in_peso", tpNumeric},
        Linha{M::Carcaca, 22, "in_dif", "in_dif", tpString},
        Linha{M::Carcaca, 23, "cod_barra_ind", "in_cod_barra_ind", tpString},
        // MapaPesagemLote
        Linha{M::PesagemLote, 1, "DATA_ABATE", "in_dt_abate", tpDate},
        Linha{M::PesagemLote, 3, "CARCACA", "in_nr_banda", tpInteger},
        Linha{M::PesagemLote, 4, "PESO", "in_peso", tpNumeric},
        Linha{M::PesagemLote, 5, "ID_LOTE_ECOTRACE", "in_nr_lote_abate", tpString},
        // MapaPesagem
        Linha{M::Pesagem, 1, "DATA_ABATE", "in_dt_abate", tpDate},
        Linha{M::Pesagem, 2, "SEQUENCIA", "in_nr_sequencial", tpInteger},
        Linha{M::Pesagem, 4, "PESO", "in_peso", tpNumeric},
        // MapaCarcacaLote
        Linha{M::CarcacaLote, 1, "DATA_ABATE", "in_dt_abate", tpDate},
        Linha{M::CarcacaLote, 3, "CARCACA", "in_nr_banda", tpInteger},
        Linha{M::CarcacaLote, 4, "ID_LOTE_ECOTRACE", "in_nr_lote_abate", tpString},
        // MapaFornecedorLote
        Linha{M::FornecedorLote, 1, "data_abate", "v_dt_abate", tpDate},
        Linha{M::FornecedorLote, 4, "forn_nfs", "v_forn_nfes", tpString},
        Linha{M::FornecedorLote, 6, "nr_sequencial", "v_nr_sequencial", tpInteger},
        Linha{M::FornecedorLote, 8, "id_escala_abate", "v_nr_escala_abate", tpInteger},
        // MapaMeiaCarcaca
        Linha{M::MeiaCarcaca, 1, "dt_abate", "in_dt_abate", tpDate},
        Linha{M::MeiaCarcaca, 3, "nr_lote_abate", "in_nr_lote_abate", tpString},
        Linha{M::MeiaCarcaca, 4, "nr_lado", "in_nr_lado", tpInteger}));

// The key alone does not decide the field: DATA_ABATE gives dt_abate in MapaEscalaAbate but
// in_dt_abate in MapaPesagemLote. A caller has to choose the map first.
TEST_F(FieldMaps, TheSameKeyNamesDifferentFieldsInDifferentMaps) {
    const TDeDadosParaJSON* escala = MapaEscalaAbate()->primeira(QStringLiteral("DATA_ABATE"));
    ASSERT_NE(escala, nullptr);
    EXPECT_EQ(escala->NomeColunaAPI(), QStringLiteral("dt_abate"));
    EXPECT_EQ(escala->TipoDoCampoJSON(), tpDate);

    const TDeDadosParaJSON* pesagem = MapaPesagemLote()->primeira(QStringLiteral("DATA_ABATE"));
    ASSERT_NE(pesagem, nullptr);
    EXPECT_EQ(pesagem->NomeColunaAPI(), QStringLiteral("in_dt_abate"));
    EXPECT_EQ(pesagem->TipoDoCampoJSON(), tpDate);
}

TEST_F(FieldMaps, KeysMatchExactlyAndCaseSensitively) {
    // MapaCarcaca writes its columns in lower case; the upper-case name is not there.
    EXPECT_NE(MapaCarcaca()->primeira(QStringLiteral("data_abate")), nullptr);
    // A key that is absent gives a null pointer, so callers must test the result of primeira
    // before using it.
    EXPECT_EQ(MapaCarcaca()->primeira(QStringLiteral("DATA_ABATE")), nullptr);
    EXPECT_EQ(MapaEscalaAbate()->primeira(QStringLiteral("data_abate")), nullptr);
    // One trailing blank is enough to miss. Keys are not trimmed, which also keeps the key of a
    // single blank apart from the empty one.
    EXPECT_EQ(MapaEscalaAbate()->primeira(QStringLiteral("DATA_ABATE ")), nullptr);
    EXPECT_EQ(MapaEscalaAbate()->primeira(QString()), nullptr) << "the blank key is one blank, not empty";
}

// The column already begins with in_ and its field gets no second prefix, unlike peso, which gives
// in_peso in the same map.
TEST_F(FieldMaps, InDifMapsToTheFieldOfTheSameName) {
    const TDeDadosParaJSON* e = MapaCarcaca()->primeira(QStringLiteral("in_dif"));
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->NomeColunaAPI(), QStringLiteral("in_dif"));
    EXPECT_EQ(e->TipoDoCampoJSON(), tpString);
}

// Rows 7, 8, 9, 11 and 35 share the key of one blank, so the map must keep duplicates in table
// order. A container that overwrites equal keys would leave one of the five fields.
TEST_F(FieldMaps, FiveBlankKeysKeepTheirOwnFieldsAndPositions) {
    const TMapaDadosParaJSON& m = *MapaEscalaAbate();
    const QString branco = QStringLiteral(" ");
    EXPECT_EQ(m.quantas(branco), 5);

    const struct {
        int linha;
        const char* campo;
        TJSONTipoCampo tipo;
    } brancos[] = {{7, "faz_num_lar_lau", tpString},
                   {8, "faz_num_licenca_ambiental", tpString},
                   {9, "faz_num_licenca_operacao", tpString},
                   {11, "faz_num_sisbov", tpString},
                   {35, "dt_alteracao_escala", tpDate}};
    const QList<const TDeDadosParaJSON*> todas = m.todas(branco);
    // Must hold before the loop, which indexes todas with the positions of brancos.
    ASSERT_EQ(todas.size(), 5);
    for (std::size_t k = 0; k < std::size(brancos); ++k) {
        const qsizetype i = brancos[k].linha - 1;
        EXPECT_EQ(m.chave(i), branco) << "row " << brancos[k].linha;
        // Compares addresses, not contents: todas has to point at the map's own entries. For k = 3
        // this pairs row 11, index 10, with todas[3].
        EXPECT_EQ(&m.entrada(i), todas[static_cast<qsizetype>(k)]) << "map order";
        EXPECT_EQ(m.entrada(i).NomeColunaAPI(), QString::fromLatin1(brancos[k].campo));
        EXPECT_EQ(m.entrada(i).TipoDoCampoJSON(), brancos[k].tipo);
    }
    // A look-up by the blank key finds the first of them.
    EXPECT_EQ(m.primeira(branco), &m.entrada(6));
}

TEST_F(FieldMaps, EveryKeyIsItsEntrysColumnAndOnlyTheBlankRepeats) {
    for (TMapaJSON qual : TodosOsMapasJSON) {
        SCOPED_TRACE(nomeMapaJSON(qual).toStdString());
        const TMapaDadosParaJSON& m = mapa(qual);
        // Both sets start empty for each map, since keys such as DATA_ABATE and fields such as
        // in_dt_abate rightly occur in several maps.
        QSet<QString> chaves;
        QSet<QString> campos;
        for (qsizetype i = 0; i < m.count(); ++i) {
            EXPECT_EQ(m.chave(i), m.entrada(i).NomeColunaDataSet()) << "row " << i + 1;
            EXPECT_FALSE(m.entrada(i).NomeColunaAPI().isEmpty()) << "row " << i + 1;
            if (m.chave(i) != QStringLiteral(" ")) {
                // Looked up before it is inserted; the other way round each key would count as its
                // own repeat.
                EXPECT_FALSE(chaves.contains(m.chave(i))) << "repeated key " << m.chave(i).toStdString();
                chaves.insert(m.chave(i));
            }
            // Fields get no exemption for the blank key, because the field name is what tells
            // those five rows apart.
            EXPECT_FALSE(campos.contains(m.entrada(i).NomeColunaAPI()))
                << "repeated JSON field " << m.entrada(i).NomeColunaAPI().toStdString();
            campos.insert(m.entrada(i).NomeColunaAPI());
        }
    }
}

// Set equality works both ways: it fails when a row brings in a fifth kind and also when one of
// the four is no longer used.
TEST_F(FieldMaps, OnlyFourKindsAreUsed) {
    QSet<TJSONTipoCampo> usados;
    for (TMapaJSON qual : TodosOsMapasJSON) {
        const TMapaDadosParaJSON& m = mapa(qual);
        for (qsizetype i = 0; i < m.count(); ++i) {
            usados.insert(m.entrada(i).TipoDoCampoJSON());
        }
    }
    // The extra parentheses keep the commas in the braces from being read as further macro
    // arguments.
    EXPECT_EQ(usados, (QSet<TJSONTipoCampo>{tpString, tpNumeric, tpInteger, tpDate}));
}

}  // namespace
