// No printed value on top of another, and none out of its box, on any page: the
// engine's page check over every page of the plant's demo days (the demo day and
// the large day, line 1) in both versions, and over a day whose values push
// every cell that can grow (lots of one to six digits in one chamber, the longest
// captions and descriptions the plant schema holds, a 160-character chamber filter).
#include <memory>

#include <QStringList>

#include <gtest/gtest.h>

#include "GTestQt.h"
#include "ModuleSession.h"
#include "R08Generation.h"
#include "report/Document.h"
#include "report/PageCheck.h"

namespace {

// The faults of a report generated on a screen, described for the test's message.
QStringList faultsOf(int versao, data::Connection& connection, const r08::Screen& tela, int* pages) {
    const std::optional<r08::Result> result = r08::Generation::of(versao, connection)->run(tela);
    EXPECT_TRUE(result) << "nothing to print";
    if (!result) {
        return {};
    }
    const report::Document& document = *result->document;
    *pages = document.pageCount();
    QStringList out;
    for (const report::PageFault& fault : report::checkPages(document)) {
        out << report::describe(fault);
    }
    return out;
}

QString firstOf(const QStringList& faults) {
    return faults.mid(0, 10).join(u'\n');
}

struct DemoCase {
    const char* day;
    int versao;
};

class DemoDayPages : public ::testing::TestWithParam<DemoCase> {};

TEST_P(DemoDayPages, HoldNoTextOverAnotherNorOutOfItsBox) {
    ModuleSession session;
    ASSERT_TRUE(useDemoPlantDatabase(session.connection())) << "R08_PLANT_DB names no demo database";
    r08::Screen tela;
    tela.linha = 1;
    tela.dataAbate = QDate::fromString(QString::fromLatin1(GetParam().day), QStringLiteral("dd/MM/yyyy"));
    int pages = 0;
    const QStringList faults = faultsOf(GetParam().versao, session.connection(), tela, &pages);
    EXPECT_GT(pages, 1);
    EXPECT_EQ(faults.size(), 0) << pages << " pages; first faults:\n" << firstOf(faults).toStdString();
}

INSTANTIATE_TEST_SUITE_P(Days, DemoDayPages,
                         ::testing::Values(DemoCase{"14/12/2026", 7}, DemoCase{"14/12/2026", 6},
                                           DemoCase{"15/12/2026", 7}, DemoCase{"15/12/2026", 6}),
                         [](const ::testing::TestParamInfo<DemoCase>& info) {
                             return QStringLiteral("%1_v%2")
                                 .arg(QString::fromLatin1(info.param.day).left(2))
                                 .arg(info.param.versao)
                                 .toStdString();
                         });

// Line 10 on 14/12/2026: chamber 100102 holds lots 1, 22, 333, 4444, 55555 and
// 666666 (a half each), under a 60-character caption, on a line of a 60-character
// description; lot 4444's carcass has no SISBOV, only its 20-character ear tag;
// every lot goes to a destination of a 76-character description.
void loadPushingDay() {
    testdb::Connection admin;
    testdb::truncatePlant(admin);
    const QString sixty = QStringLiteral("Resfriamento de carcaças para exportação com trilhos duplos.");
    const QString seventySix =
        QStringLiteral("Exportação para a União Europeia com rastreabilidade individual e cota Hilto");
    admin.exec(QStringLiteral(R"sql(
INSERT INTO zanto_fis.empresa (codigo_empresa, sif, cidade, uf) VALUES (1, '1234', 'Campo Grande', 'MS');
INSERT INTO zanto.usuario_empresa VALUES ('%1', 1);
INSERT INTO zanto_pec.parametros VALUES (1, 1, 1);
INSERT INTO zanto_pcp.linha_producao (id_linha_producao, codigo_empresa, descricao, ativa, tipo_processo, sif,
  local_producao) VALUES (10, 1, '%2', 1, 'M', '1234', 'Campo Grande - MS');
INSERT INTO zanto_mat.almoxarifado VALUES (1, 1, 'Matriz');
INSERT INTO zanto_mat.camara VALUES (1, 100102, 9999, '%2', 1, 'C');
INSERT INTO zanto_mat.endereco_almoxarifado VALUES (11, 1, 1, 'e1');
INSERT INTO zanto_pec.historico_abertura_camara VALUES (1, 1, DATE '2026-12-14', NULL, 1);
INSERT INTO zanto_pec.destino_abate (id_destino_abate, sigla, descricao, tipo_destino, prioridade, limite_ph) VALUES
  (1, 'UEHIL', '%3', 'P', 1, 5.8);
INSERT INTO zanto_pec.tipificacao_gado VALUES (1, 'N', 'Normal', 0, NULL);
INSERT INTO zanto_pec.ordem_compra_gado VALUES (1, 1, 10);
INSERT INTO zanto_pec.dia (id_dia, numero_dia) VALUES (1, '105001000185');
INSERT INTO zanto_pec.lote_abate (id_lote_abate, id_ordem_compra_gado, sequencia, data, id_destino_abate)
  SELECT s, 1, s, DATE '2026-12-14', 1 FROM unnest(ARRAY[1, 22, 333, 4444, 55555, 666666]) s;
INSERT INTO zanto_pec.registro_abate (id_registro_abate, id_lote_abate, codigo_empresa, data_abate, sequencia_abate,
  numero_brinco, id_dia, id_tipificacao, id_tipificacao_b, id_endereco_almoxarifado, procedencia_camara,
  procedencia_camara_b, resultado_classificacao)
  SELECT s, s, 1, DATE '2026-12-14', s, CASE WHEN s = 4444 THEN 'BR0123456789ABCDEFGH' ELSE 'B' || s END,
         CASE WHEN s = 4444 THEN NULL ELSE 1 END, 1, 1, 11, 1, 1, 'EX'
    FROM unnest(ARRAY[1, 22, 333, 4444, 55555, 666666]) s;
INSERT INTO zanto_pec.registro_abate_destino SELECT s, 'A', 1 FROM unnest(ARRAY[1, 22, 333, 4444, 55555, 666666]) s;
)sql")
                   .arg(testdb::settings().login, sixty, seventySix));
}

class PushingDayPages : public ::testing::TestWithParam<int> {
protected:
    static void SetUpTestSuite() { loadPushingDay(); }
};

TEST_P(PushingDayPages, HoldNoTextOverAnotherNorOutOfItsBox) {
    ModuleSession session;
    r08::Screen tela;
    tela.linha = 10;
    tela.dataAbate = QDate(2026, 12, 14);
    // 23 chamber codes, 160 characters in the header's filter text.
    QStringList camaras{QStringLiteral("100102")};
    for (int i = 1; i <= 22; ++i) {
        camaras << QString::number(900000 + i);
    }
    ASSERT_EQ(camaras.join(u',').size(), 160);
    tela.camaras = camaras.join(u'\n');
    int pages = 0;
    const QStringList faults = faultsOf(GetParam(), session.connection(), tela, &pages);
    EXPECT_GT(pages, 1);
    EXPECT_EQ(faults.size(), 0) << pages << " pages; first faults:\n" << firstOf(faults).toStdString();
}

INSTANTIATE_TEST_SUITE_P(Versions, PushingDayPages, ::testing::Values(7, 6),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return "v" + std::to_string(info.param);
                         });

}  // namespace
