/*
 * Holds the rows of eight field maps as compile-time tables and turns them into map objects on
 * request. CriarMapeamentosDadosParaJSON walks kLinhas, has criarMapa convert each table into a
 * TMapaDadosParaJSON, and stores the results in g_mapas, the one piece of shared state. The
 * accessors only read g_mapas, so they return null before the build and after
 * LiberarMapeamentosDadosParaJSON. The TMapaJSON value serves as the index into the row tables,
 * the names and the built maps, so these arrays must keep the same order as the enum.
 */
#include "MapeamentoDadosParaJSON.h"

#include <cstddef>
#include <iterator>
#include <memory>
#include <span>
#include <utility>

namespace {

// One row of a map: dataset column, JSON field, kind.
struct Linha {
    // Both pointers refer to string literals, which live for the whole program, so a row owns
    // nothing and can be constexpr. QString copies are made only when a map is built.
    const char* colunaDataSet;
    const char* campoAPI;
    // The kind belongs to the row, not to the column. SEQUENCIA, for example, is tpString in
    // kMapaEscalaAbate but tpInteger in kMapaPesagemLote, so a kind must not be carried over from
    // one map to another.
    TJSONTipoCampo tipo;
};

// MapaEscalaAbate: 36 rows; the dataset column " " (a single blank) marks a JSON field no column feeds.
constexpr Linha kMapaEscalaAbate[] = {
    {"NUMERO_ORDEM_PRODUCAO", "nr_op", TJSONTipoCampo::tpString},                  // 1
    {"DATA_ABATE", "dt_abate", TJSONTipoCampo::tpDate},                            // 2
    {"CNPJ_FRIGORIFICO", "cnpj_emp_destino", TJSONTipoCampo::tpString},            // 3
    {"PROPRIEDADE_RURAL", "faz_nome", TJSONTipoCampo::tpString},                   // 4
    {"NUMERO_CAR", "faz_num_car", TJSONTipoCampo::tpString},                       // 5
    {"INCRA", "faz_num_incra", TJSONTipoCampo::tpString},                          // 6
    {" ", "faz_num_lar_lau", TJSONTipoCampo::tpString},                            // 7
    {" ", "faz_num_licenca_ambiental", TJSONTipoCampo::tpString},                  // 8
    {" ", "faz_num_licenca_operacao", TJSONTipoCampo::tpString},                   // 9
    {"NIRF", "faz_num_nirf", TJSONTipoCampo::tpString},                            // 10
    {" ", "faz_num_sisbov", TJSONTipoCampo::tpString},                             // 11
    {"PROPRIEDADE_ENDERECO", "faz_endereco", TJSONTipoCampo::tpString},            // 12
    {"PROPRIEDADE_CIDADE", "faz_cidade", TJSONTipoCampo::tpString},                // 13
    {"PROPRIEDADE_ESTADO", "faz_estado", TJSONTipoCampo::tpString},                // 14
    {"PROPRIEDADE_CEP", "faz_cep", TJSONTipoCampo::tpString},                      // 15
    {"ID_LOTE_ECOTRACE", "nr_lote_abate", TJSONTipoCampo::tpString},               // 16
    {"SEQUENCIA", "nr_escala_abate", TJSONTipoCampo::tpString},                    // 17
    {"SEQUENCIA_INICIAL_LOTE", "nr_seq_abate", TJSONTipoCampo::tpString},          // 18
    {"CURRAIS", "nr_currais", TJSONTipoCampo::tpString},                           // 19
    {"SIGLA", "mercado", TJSONTipoCampo::tpString},                                // 20
    {"QUANTIDADE", "qtde", TJSONTipoCampo::tpInteger},                             // 21
    {"ESPECIE", "tipo_animal", TJSONTipoCampo::tpString},                          // 22
    {"GTAS", "gtas", TJSONTipoCampo::tpString},                                    // 23
    {"NOME_PRODUTOR", "prod_nome_razaosocial", TJSONTipoCampo::tpString},          // 24
    {"CNPJ_PROPRIEDADE", "prod_cpf_cnpj", TJSONTipoCampo::tpString},               // 25
    {"INSCRICAO_PRODUTOR", "prod_num_ie", TJSONTipoCampo::tpString},               // 26
    {"NUMERO_RG", "prod_rg", TJSONTipoCampo::tpString},                            // 27
    {"RG_ORGAO_EMISSOR", "prod_rg_orgaoemissor", TJSONTipoCampo::tpString},        // 28
    {"DATA_NASCIMENTO_FORNECEDOR", "prod_dt_nascimento", TJSONTipoCampo::tpDate},  // 29
    {"ENDERECO", "prod_endereco", TJSONTipoCampo::tpString},                       // 30
    {"CIDADE", "prod_cidade", TJSONTipoCampo::tpString},                           // 31
    {"UF", "prod_estado", TJSONTipoCampo::tpString},                               // 32
    {"CEP", "prod_cep", TJSONTipoCampo::tpString},                                 // 33
    {"E_MAIL", "prod_email", TJSONTipoCampo::tpString},                            // 34
    {" ", "dt_alteracao_escala", TJSONTipoCampo::tpDate},                          // 35
    {"NUMERO_MONITORAMENTO_TAC", "id_monitoramento", TJSONTipoCampo::tpString},    // 36
};
// Pins the row count, so a row added or lost by accident stops the build; a deliberate change must
// update this number too. Five of the 36 rows (7, 8, 9, 11 and 35) have the blank column, so
// quantas(" ") gives 5 on the built map, and primeira(" ") gives row 7, faz_num_lar_lau.
static_assert(std::size(kMapaEscalaAbate) == 36);

// MapaNotaFiscalProdutor: 3 rows.
constexpr Linha kMapaNotaFiscalProdutor[] = {
    {"CHAVE_ACESSO", "chave", TJSONTipoCampo::tpString},                  // 1
    {"NUMERO_NOTA_FISCAL_PRODUTOR", "numero", TJSONTipoCampo::tpString},  // 2
    {"SERIE", "serie", TJSONTipoCampo::tpString},                         // 3
};
// Row order here becomes pair order in the map, so row 1 is found at index 0 and row 3 at index 2.
static_assert(std::size(kMapaNotaFiscalProdutor) == 3);

// MapaCarcaca: 23 rows.
constexpr Linha kMapaCarcaca[] = {
    {"id_acabamento", "in_id_acabamento", TJSONTipoCampo::tpInteger},                // 1
    {"id_conformacao", "in_id_conformacao", TJSONTipoCampo::tpInteger},              // 2
    {"id_contusao", "in_flag_contusao", TJSONTipoCampo::tpInteger},                  // 3
    {"data_abate", "in_dt_abate", TJSONTipoCampo::tpDate},                           // 4
    {"id_destino_abate", "in_id_destino_abate", TJSONTipoCampo::tpInteger},          // 5
    {"id_destino_mercado", "in_id_destino_mercado", TJSONTipoCampo::tpNumeric},      // 6
    {"st_genero_animal", "in_st_genero_animal", TJSONTipoCampo::tpString},           // 7
    {"st_forn_cpf_cnpj", "in_st_forn_cpf_cnpj", TJSONTipoCampo::tpString},           // 8
    {"id_escala_abate", "in_nr_escala_abate", TJSONTipoCampo::tpInteger},            // 9
    {"id_empresa_abate", "in_id_empresa_abate", TJSONTipoCampo::tpString},           // 10
    {"st_forn_ie", "in_st_forn_ie", TJSONTipoCampo::tpString},                       // 11
    {"id_status_integracao", "in_id_status_integracao", TJSONTipoCampo::tpInteger},  // 12
    {"nr_banda", "in_nr_banda", TJSONTipoCampo::tpInteger},                          // 13
    {"id_maturidade", "in_id_maturidade", TJSONTipoCampo::tpInteger},                // 14
    {"nr_lote_abate", "in_nr_lote_abate", TJSONTipoCampo::tpString},                 // 15
    {"id_raca", "in_id_raca", TJSONTipoCampo::tpInteger},                            // 16
    {"nr_sequencial", "in_nr_sequencial", TJSONTipoCampo::tpInteger},                // 17
    {"nr_sequencial_final", "in_nr_sequencial_final", TJSONTipoCampo::tpInteger},    // 18
    {"st_sisbov", "in_st_sisbov", TJSONTipoCampo::tpString},                         // 19
    {"st_chip", "in_st_chip", TJSONTipoCampo::tpString},                             // 20
    {"peso", "in_peso", TJSONTipoCampo::tpNumeric},                                  // 21
    {"in_dif", "in_dif", TJSONTipoCampo::tpString},                                  // 22
    {"cod_barra_ind", "in_cod_barra_ind", TJSONTipoCampo::tpString},                 // 23
};
// Most fields above are the column name with "in_" in front, but rows 3, 4, 9 and 22 break the
// pattern: id_contusao feeds in_flag_contusao, data_abate feeds in_dt_abate, id_escala_abate feeds
// in_nr_escala_abate, and in_dif keeps its name. Field names therefore have to be looked up, not
// derived from the column.
static_assert(std::size(kMapaCarcaca) == 23);

// MapaPesagemLote: 5 rows.
constexpr Linha kMapaPesagemLote[] = {
    {"DATA_ABATE", "in_dt_abate", TJSONTipoCampo::tpDate},               // 1
    {"SEQUENCIA", "in_nr_sequencial", TJSONTipoCampo::tpInteger},        // 2
    {"CARCACA", "in_nr_banda", TJSONTipoCampo::tpInteger},               // 3
    {"PESO", "in_peso", TJSONTipoCampo::tpNumeric},                      // 4
    {"ID_LOTE_ECOTRACE", "in_nr_lote_abate", TJSONTipoCampo::tpString},  // 5
};
// The lot row comes last, after the weight, so it sits at index 4 of the built map.
static_assert(std::size(kMapaPesagemLote) == 5);

// MapaPesagem: 4 rows.
constexpr Linha kMapaPesagem[] = {
    {"DATA_ABATE", "in_dt_abate", TJSONTipoCampo::tpDate},         // 1
    {"SEQUENCIA", "in_nr_sequencial", TJSONTipoCampo::tpInteger},  // 2
    {"CARCACA", "in_nr_banda", TJSONTipoCampo::tpInteger},         // 3
    {"PESO", "in_peso", TJSONTipoCampo::tpNumeric},                // 4
};
// These four rows equal the first four of kMapaPesagemLote; a change to a shared column or field
// has to be made in both tables.
static_assert(std::size(kMapaPesagem) == 4);

// MapaCarcacaLote: 4 rows.
constexpr Linha kMapaCarcacaLote[] = {
    {"DATA_ABATE", "in_dt_abate", TJSONTipoCampo::tpDate},               // 1
    {"SEQUENCIA", "in_nr_sequencial", TJSONTipoCampo::tpInteger},        // 2
    {"CARCACA", "in_nr_banda", TJSONTipoCampo::tpInteger},               // 3
    {"ID_LOTE_ECOTRACE", "in_nr_lote_abate", TJSONTipoCampo::tpString},  // 4
};
// Same rows as kMapaPesagemLote without PESO, which moves ID_LOTE_ECOTRACE from index 4 to index
// 3. Code that goes by position cannot treat the two maps alike.
static_assert(std::size(kMapaCarcacaLote) == 4);

// MapaFornecedorLote: 8 rows.
constexpr Linha kMapaFornecedorLote[] = {
    {"data_abate", "v_dt_abate", TJSONTipoCampo::tpDate},                         // 1
    {"st_forn_cpf_cnpj", "v_forn_cpf_cnpj", TJSONTipoCampo::tpString},            // 2
    {"st_forn_ie", "v_forn_ie", TJSONTipoCampo::tpString},                        // 3
    {"forn_nfs", "v_forn_nfes", TJSONTipoCampo::tpString},                        // 4
    {"nr_lote_abate", "v_nr_lote_abate", TJSONTipoCampo::tpString},               // 5
    {"nr_sequencial", "v_nr_sequencial", TJSONTipoCampo::tpInteger},              // 6
    {"nr_sequencial_final", "v_nr_sequencial_final", TJSONTipoCampo::tpInteger},  // 7
    {"id_escala_abate", "v_nr_escala_abate", TJSONTipoCampo::tpInteger},          // 8
};
// Columns are in lower case here, and keys are compared case-sensitively: primeira("DATA_ABATE")
// finds nothing in this map, while primeira("data_abate") finds row 1. The fields start with "v_"
// instead of the "in_" used by the carcass and weighing tables.
static_assert(std::size(kMapaFornecedorLote) == 8);

// MapaMeiaCarcaca: 4 rows.
constexpr Linha kMapaMeiaCarcaca[] = {
    {"dt_abate", "in_dt_abate", TJSONTipoCampo::tpDate},               // 1
    {"nr_sequencial", "in_nr_sequencial", TJSONTipoCampo::tpInteger},  // 2
    {"nr_lote_abate", "in_nr_lote_abate", TJSONTipoCampo::tpString},   // 3
    {"nr_lado", "in_nr_lado", TJSONTipoCampo::tpInteger},              // 4
};
// The date column is dt_abate here, not data_abate as in kMapaCarcaca, although both feed
// in_dt_abate.
static_assert(std::size(kMapaMeiaCarcaca) == 4);

// The rows of each map, indexed by TMapaJSON.
constexpr std::array<std::span<const Linha>, 8> kLinhas = {
    std::span<const Linha>(kMapaEscalaAbate),    std::span<const Linha>(kMapaNotaFiscalProdutor),
    std::span<const Linha>(kMapaCarcaca),        std::span<const Linha>(kMapaPesagemLote),
    std::span<const Linha>(kMapaPesagem),        std::span<const Linha>(kMapaCarcacaLote),
    std::span<const Linha>(kMapaFornecedorLote), std::span<const Linha>(kMapaMeiaCarcaca),
};

// Names in TMapaJSON order, matching kLinhas position by position. The compiler checks only that
// there are no more than eight, so swapping two names would go unnoticed and label the wrong map.
constexpr std::array<const char*, 8> kNomes = {
    "MapaEscalaAbate", "MapaNotaFiscalProdutor", "MapaCarcaca",        "MapaPesagemLote",
    "MapaPesagem",     "MapaCarcacaLote",        "MapaFornecedorLote", "MapaMeiaCarcaca",
};

// The enumerators have no explicit values, so they run from 0 (EscalaAbate) to 7 (MeiaCarcaca). A
// negative value cast into the enum becomes a very large size_t, which is why callers need to test
// only the upper bound.
constexpr std::size_t indice(TMapaJSON qual) {
    return static_cast<std::size_t>(qual);
}

// The module-wide map variables; empty when the maps are not built. Static
// destruction releases whatever is left when the process ends.
std::array<std::unique_ptr<TMapaDadosParaJSON>, 8> g_mapas;

// Builds one map in row order and hands its ownership to the caller. If an allocation throws
// midway, the local unique_ptr destroys the partly filled map.
std::unique_ptr<TMapaDadosParaJSON> criarMapa(std::span<const Linha> linhas) {
    auto mapa = std::make_unique<TMapaDadosParaJSON>();
    for (const Linha& l : linhas) {
        // A blank column is added like any other key, so rows without a feeding column keep their
        // place and are not dropped.
        mapa->adicionar(QString::fromLatin1(l.colunaDataSet), QString::fromLatin1(l.campoAPI), l.tipo);
    }
    return mapa;
}

}  // namespace

// Works whether or not the maps are built, since it reads only the constant table. A value outside
// the enum gives a null string.
QString nomeMapaJSON(TMapaJSON qual) {
    const std::size_t i = indice(qual);
    return i < kNomes.size() ? QString::fromLatin1(kNomes[i]) : QString();
}

void CriarMapeamentosDadosParaJSON() {
    // Without this check a second call would replace the maps and leave pointers already handed
    // out by the accessors dangling.
    if (MapeamentosDadosParaJSONCriados()) {
        return;
    }
    // Built aside first, then published together: all eight or none.
    std::array<std::unique_ptr<TMapaDadosParaJSON>, 8> novos;
    for (std::size_t i = 0; i < novos.size(); ++i) {
        // If this throws, novos destroys the maps finished so far and g_mapas has not been
        // touched.
        novos[i] = criarMapa(kLinhas[i]);
    }
    // Moves eight pointers, which cannot throw, so publication is not interrupted halfway.
    g_mapas = std::move(novos);
}

// Pointers obtained earlier from the accessors, and entries reached through them, are invalid
// after this call.
void LiberarMapeamentosDadosParaJSON() {
    for (auto& mapa : g_mapas) {
        // Slots already empty are skipped, which makes a repeated call harmless.
        if (mapa) {
            // The variable is emptied before its map is destroyed.
            std::unique_ptr<TMapaDadosParaJSON> liberar = std::move(mapa);
            // Entries go first; the map object itself follows when liberar leaves scope at the end
            // of this pass. Its destructor calls limpar again, which then finds an empty list.
            liberar->limpar();
        }
    }
}

// One empty slot is enough for false, so during a release the answer is already false once the
// first map has been taken out.
bool MapeamentosDadosParaJSONCriados() {
    for (const auto& mapa : g_mapas) {
        if (!mapa) {
            return false;
        }
    }
    return true;
}

// The pointer is borrowed: g_mapas keeps ownership. Callers should ask again after a release and
// rebuild, because the new maps are different objects. A value outside the enum also gives null.
const TMapaDadosParaJSON* MapaDadosParaJSON(TMapaJSON qual) {
    const std::size_t i = indice(qual);
    return i < g_mapas.size() ? g_mapas[i].get() : nullptr;
}

// This and the named accessors below go through MapaDadosParaJSON, so their result must be checked
// for null in the same way.
const TMapaDadosParaJSON* MapaEscalaAbate() {
    return MapaDadosParaJSON(TMapaJSON::EscalaAbate);
}
const TMapaDadosParaJSON* MapaNotaFiscalProdutor() {
    return MapaDadosParaJSON(TMapaJSON::NotaFiscalProdutor);
}
const TMapaDadosParaJSON* MapaCarcaca() {
    return MapaDadosParaJSON(TMapaJSON::Carcaca);
}
const TMapaDadosParaJSON* MapaPesagemLote() {
    return MapaDadosParaJSON(TMapaJSON::PesagemLote);
}
const TMapaDadosParaJSON* MapaPesagem() {
    return MapaDadosParaJSON(TMapaJSON::Pesagem);
}
const TMapaDadosParaJSON* MapaCarcacaLote() {
    return MapaDadosParaJSON(TMapaJSON::CarcacaLote);
}
const TMapaDadosParaJSON* MapaFornecedorLote() {
    return MapaDadosParaJSON(TMapaJSON::FornecedorLote);
}
const TMapaDadosParaJSON* MapaMeiaCarcaca() {
    return MapaDadosParaJSON(TMapaJSON::MeiaCarcaca);
}
