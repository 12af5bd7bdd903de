// The datasets of report R08 on a small slaughter day of the test database.
//
// Company 1 classifies by band, company 2 does not. Day 14/12/2026, line 1
// (company 1), lots 1 (destination UE) and 2 (CHI):
//   carcass 1 (lot 1): half A in chamber 1 stored for UE, finally classified CHI,
//     anomaly NR at a point of order 3; half B in chamber 2 stored for CHI,
//     anomaly NE at the chamber's point (order 7); classified "EX".
//   carcass 2 (lot 1): typification sent to rendering on side A; half B without
//     an address of its own; anomaly NR at a point the view does not list on
//     side A, an "OK" on side B; no classification result.
//   carcass 3 (lot 2): both halves in chamber 10, destination of the lot; seven
//     anomalies "OK" on side A, an NR after the chamber (order 8) on side B;
//     classified "NR" with reason HEM.
//   carcasses 4 and 5 hang in an inactive chamber and in a tunnel.
// Line 2 (company 2), carcass 6 in chamber 20, anomaly NE at order 3.
// Chamber 1 was opened twice that day; chamber 10 was not opened.
#include <algorithm>

#include <QStringList>

#include <gtest/gtest.h>

#include "Error.h"
#include "GTestQt.h"
#include "ModuleSession.h"
#include "R08Datasets.h"
#include "R08FixtureDay.h"
#include "U_ZANTO7.h"

namespace {

// The screen's flags with the chamber filter on: key 1 narrows the chambers when it lists any.
r08::Filtros filtros(int procedencia, int lote) {
    return {qint16(procedencia), qint16(lote), 1};
}

const QDate kDia(2026, 12, 14);

const char* const kFixture = R"SQL(
INSERT INTO zanto_fis.empresa (codigo_empresa, razao_social, sif, cidade, uf) VALUES
  (1, 'Matriz', '1234', 'Campo Grande', 'MS'), (2, 'Filial', NULL, 'Araguaína', 'TO'), (3, 'Outra', '9', 'X', 'GO');
INSERT INTO zanto.usuario_empresa (usuario, codigo_empresa) VALUES (:'login', 1), (:'login', 2);
INSERT INTO zanto_pec.parametros (codigo_empresa, data_emissao_relatorio, utiliza_desclassificacao_banda) VALUES
  (1, 1, 1), (2, 0, 0);
INSERT INTO zanto_pcp.linha_producao (id_linha_producao, codigo_empresa, descricao, ativa, tipo_processo, sif, local_producao) VALUES
  (1, 1, 'Abate', 1, 'M', '1234', 'Campo Grande - MS'), (2, 2, 'Abate Norte', 1, 'M', NULL, NULL),
  (3, 1, 'Desossa', 1, 'D', NULL, NULL), (4, 1, 'Antiga', 0, 'M', NULL, NULL), (5, 3, 'Outra', 1, 'M', NULL, NULL),
  (6, 2, 'Abate Centro', 1, 'M', NULL, NULL);
INSERT INTO zanto_mat.almoxarifado (codigo_almoxarifado, codigo_empresa) VALUES (10, 1), (20, 2);
INSERT INTO zanto_mat.camara (id_camara, codigo_camara, numero_camara, descricao, ativo, tipo_camara) VALUES
  (1, 101, 1, 'Câmara 1', 1, 'C'), (2, 102, 2, 'Câmara 2', 1, 'C'), (10, 110, 10, 'Câmara 10', 1, 'C'),
  (5, 105, 5, 'Inativa', 0, 'C'), (6, 106, 6, 'Túnel', 1, 'T'), (20, 120, 20, 'Norte', 1, 'C');
INSERT INTO zanto_mat.endereco_almoxarifado (id_endereco_almoxarifado, codigo_almoxarifado, id_camara)
  SELECT id_camara * 10 + k, CASE WHEN id_camara = 20 THEN 20 ELSE 10 END, id_camara
    FROM zanto_mat.camara, generate_series(1, 2) k;
INSERT INTO zanto_pec.historico_abertura_camara VALUES
  (1, 1, '2026-12-14', '2026-12-14 23:30', 1), (2, 1, '2026-12-14', NULL, 0),
  (3, 2, '2026-12-14', '2026-12-15 07:00', 1), (4, 20, '2026-12-14', NULL, 1), (5, 2, '2026-12-13', NULL, 0);
INSERT INTO zanto_pec.destino_abate (id_destino_abate, sigla, descricao, tipo_destino, prioridade, limite_ph) VALUES
  (1, 'UE', 'União Europeia', 'P', 1, 5.80), (2, 'CHI', 'China', 'P', 2, 6.00), (3, 'MI', 'Mercado Interno', 'P', 3, NULL),
  (4, 'ARAB', 'Árabes', 'H', 4, 6.00);
INSERT INTO zanto_pec.ordem_compra_gado VALUES (1, 1, 1), (2, 2, 2);
INSERT INTO zanto_pec.lote_abate (id_lote_abate, id_ordem_compra_gado, sequencia, data, id_destino_abate) VALUES
  (1, 1, 1, '2026-12-14', 1), (2, 1, 2, '2026-12-14', 2), (3, 2, 1, '2026-12-14', 3);
INSERT INTO zanto_pec.dia VALUES (1, '111', 0), (3, '333', 1), (6, '666', 0);
INSERT INTO zanto_pec.tipificacao_gado (id_tipificacao_gado, graxaria, motivo_desclassificacao) VALUES
  (1, 0, NULL), (2, 1, 'GRAX');
INSERT INTO zanto_pec.motivo_desclassificacao (codigo, sigla, descricao) VALUES
  (1, 'HEM', 'Hematoma'), (2, 'CON', 'Contusão'), (3, 'ABC', 'Abscesso'), (4, 'FRA', 'Fratura'), (5, 'PH', 'pH alto');
INSERT INTO zanto_pec.motivo_desclassificacao (codigo, descricao)
  SELECT 100000 + k, 'Longa ' || k FROM generate_series(1, 7) k;
INSERT INTO zanto_pec.ponto_controle VALUES
  ('ESF', 'Esfola', 3, 1), ('CAM', 'Câmara', 7, 1), ('EXP', 'Expedição', 8, 1), ('OLD', 'Antigo', 2, 0);
INSERT INTO zanto_pec.registro_abate (id_registro_abate, id_lote_abate, codigo_empresa, data_abate, sequencia_abate,
    numero_brinco, id_dia, id_tipificacao, id_tipificacao_b, id_endereco_almoxarifado, id_endereco_almoxarifado_b,
    procedencia_camara, procedencia_camara_b, procedencia_classfinal, procedencia_classfinal_b,
    motivo_desclassificacao, resultado_classificacao) VALUES
  (1, 1, 1, '2026-12-14', 1, 'BR1', 1, 1, 1, 11, 21, 1, 2, 2, NULL, NULL, 'EX'),
  (2, 1, 1, '2026-12-14', 2, 'BR2', NULL, 2, 1, 12, NULL, NULL, NULL, 3, NULL, NULL, NULL),
  (3, 2, 1, '2026-12-14', 3, 'BR3', 3, 1, 1, 101, 102, NULL, NULL, NULL, NULL, 'HEM', 'NR'),
  (4, 1, 1, '2026-12-14', 4, 'BR4', NULL, 1, 1, 51, NULL, NULL, NULL, NULL, NULL, NULL, 'EX'),
  (5, 1, 1, '2026-12-14', 5, 'BR5', NULL, 1, 1, 61, NULL, NULL, NULL, NULL, NULL, NULL, 'EX'),
  (6, 3, 2, '2026-12-14', 1, 'BR6', 6, 1, 1, 201, 202, NULL, NULL, NULL, NULL, NULL, 'EX');
INSERT INTO zanto_pec.registro_abate_destino VALUES (1, 'A', 1), (1, 'A', 2), (1, 'B', 3), (6, 'AB', 1);
INSERT INTO zanto_pec.historico_anomalia VALUES
  (1, 1, 'A', 'ESF', 1, 'NR'), (2, 1, 'B', 'CAM', 2, 'NE'), (3, 2, 'A', 'XXX', 3, 'NR'), (4, 2, 'B', 'ESF', 4, 'OK'),
  (5, 3, 'B', 'EXP', 5, 'NR'), (6, 6, 'AB', 'ESF', 5, 'NE'), (7, 4, 'A', 'OLD', 1, 'NR');
INSERT INTO zanto_pec.historico_anomalia
  SELECT 100 + k, 3, 'A', 'ESF', 100000 + k, 'OK' FROM generate_series(1, 7) k;
)SQL";

class R08DatasetsTest : public ::testing::Test {
protected:
    void SetUp() override {
        testdb::Connection admin;
        testdb::truncatePlant(admin);
        QString fixture = QString::fromUtf8(kFixture);
        fixture.replace(QStringLiteral(":'login'"), QStringLiteral("'%1'").arg(testdb::settings().login));
        admin.exec(fixture);
        m_datasets = std::make_unique<R08Datasets>(mainConnection());
    }
    void TearDown() override { m_datasets.reset(); }

    // Rewrites a scratch key from a list of values, as the report window does.
    static void chave(int key, const QList<TaggedValue>& values) {
        DeleteClausulaIn(key);
        for (const TaggedValue& v : values) {
            InsertClausulaIn(key, v);
        }
    }

    // A value as the tests write it: numbers as numbers, dates in ISO form.
    static QString texto(const data::Field& field) {
        const QVariant v = field.value();
        if (v.isNull()) {
            return QStringLiteral("null");
        }
        switch (v.typeId()) {
            case QMetaType::SChar:
            case QMetaType::Short:
            case QMetaType::Int:
                return QString::number(field.asInteger());
            case QMetaType::QDateTime:
                return v.toDateTime().toString(Qt::ISODate);
            default:
                return field.asString();
        }
    }

    // Every row of the dataset as "value|value|...", for the named fields.
    static QStringList linhas(data::Dataset& ds, const QStringList& fields) {
        QStringList out;
        for (int r = 0; r < ds.recordCount(); ++r) {
            ds.setRow(r);
            QStringList values;
            for (const QString& f : fields) {
                values << texto(ds.fieldByName(f));
            }
            out << values.join(u'|');
        }
        return out;
    }

    // Opens the master list and, for each of its chambers, the lots and halves.
    struct Camara {
        QString camara;
        QStringList lotes;
        QStringList metades;
    };
    QList<Camara> gerar(double linha, int filtrarProcedencia, int filtrarLote, const QStringList& campos) {
        R08Datasets& r = *m_datasets;
        r.abrirRelatorio(linha, kDia, filtros(filtrarProcedencia, filtrarLote));
        QList<Camara> out;
        for (int row = 0; row < r.cds_Relatorio.recordCount(); ++row) {
            r.cds_Relatorio.setRow(row);
            r.abrirCamara(filtros(filtrarProcedencia, filtrarLote));
            out.append({r.cds_Relatorio.fieldByName(QStringLiteral("CAMARA")).asString(),
                        linhas(r.cds_lotes, {QStringLiteral("LOTE")}), linhas(r.cds_classificado, campos)});
        }
        return out;
    }

    ModuleSession m_session;
    std::unique_ptr<R08Datasets> m_datasets;
};

TEST_F(R08DatasetsTest, MasterListHasOneRowPerActiveCoolingChamberWithHalvesOfTheDay) {
    chave(1, {});
    R08Datasets& r = *m_datasets;
    r.abrirRelatorio(1, kDia, filtros(0, 0));
    // Chamber 2 holds only the B half of carcass 1; chamber 1 was opened twice and
    // shows the opening that sorts first by its closing (an open one by the server's
    // clock); chamber 10 has no opening. The inactive chamber and the tunnel are left out.
    EXPECT_EQ(linhas(r.cds_Relatorio, {QStringLiteral("CAMARA"), QStringLiteral("NUMERO_CAMARA"),
                                       QStringLiteral("DATA_FECHAMENTO_CAMARA"),
                                       QStringLiteral("DESC_MATURACAO"), QStringLiteral("TOTAL_CAMARA")}),
              (QStringList{QStringLiteral("1 - Câmara 1|1|2026-12-14T23:30:00|MATURAÇÃO|3"),
                           QStringLiteral("2 - Câmara 2|2|2026-12-15T07:00:00|MATURAÇÃO|1"),
                           QStringLiteral("10 - Câmara 10|10|null|SEM MATURAÇÃO|2")}));
    r.cds_Relatorio.first();
    EXPECT_EQ(r.cds_Relatorio.fieldByName(QStringLiteral("SIF")).asString(),
              QStringLiteral("Serviço de Inspeção Federal - 1234 - Campo Grande - MS"));
    EXPECT_EQ(r.cds_Relatorio.fieldByName(QStringLiteral("DESCRICAO_LINHA")).asString(),
              QStringLiteral("1 - Abate"));
    EXPECT_EQ(r.cds_Relatorio.fieldByName(QStringLiteral("TOTAL_ABATIDO")).asFloat(),
              2.0);  // carcasses 1 and 3
    EXPECT_EQ(r.cds_Relatorio.fieldByName(QStringLiteral("DATA_ABATE")).asDateTime().date(), kDia);
    EXPECT_EQ(r.cds_Relatorio.fieldByName(QStringLiteral("USUARIO")).asString(), testdb::settings().login);
    EXPECT_EQ(r.cds_Relatorio.fieldByName(QStringLiteral("DescricaofiltroCamara")).asString(),
              QStringLiteral("<Todas>"));
    // An open chamber sorts and groups by the server's clock.
    EXPECT_FALSE(r.cds_Relatorio.fieldByName(QStringLiteral("DATA")).isNull());

    // Company 2: no SIF of the line, so the company's SIF and its city.
    r.abrirRelatorio(2, kDia, filtros(0, 0));
    ASSERT_EQ(r.cds_Relatorio.recordCount(), 1);
    EXPECT_EQ(r.cds_Relatorio.fieldByName(QStringLiteral("SIF")).asString(),
              QStringLiteral("Serviço de Inspeção Federal -  - Araguaína-TO"));
}

TEST_F(R08DatasetsTest, ChamberFilterTakesTheChosenCodesAndPrintsThem) {
    struct Case {
        QList<TaggedValue> codes;
        QStringList camaras;
        QString texto;
    } cases[] = {
        {{TaggedValue::int32(102), TaggedValue::int32(999)},
         {QStringLiteral("2 - Câmara 2")},
         QStringLiteral("102,999")},
        {{TaggedValue::int32(999)}, {}, QStringLiteral("999")},
        // Chosen but inactive, or not a cooling chamber.
        {{TaggedValue::int32(105), TaggedValue::int32(106)}, {}, QStringLiteral("105,106")},
    };
    R08Datasets& r = *m_datasets;
    for (const Case& c : cases) {
        chave(1, c.codes);
        r.abrirRelatorio(1, kDia, filtros(0, 0));
        EXPECT_EQ(linhas(r.cds_Relatorio, {QStringLiteral("CAMARA")}), c.camaras) << c.texto.toStdString();
        r.abrirResumo(1, kDia, filtros(0, 0));
        QStringList resumo = linhas(r.cds_Resumo, {QStringLiteral("CAMARA")});
        resumo.removeDuplicates();
        EXPECT_EQ(resumo, c.camaras) << c.texto.toStdString();
    }

    // The header's text is cut at 160 characters.
    QList<TaggedValue> many;
    QStringList joined;
    for (int i = 0; i < 30; ++i) {
        many << TaggedValue::int32(100000 + i);
        joined << QString::number(100000 + i);
    }
    many << TaggedValue::int32(102);
    chave(1, many);
    r.abrirRelatorio(1, kDia, filtros(0, 0));
    ASSERT_EQ(r.cds_Relatorio.recordCount(), 1);
    EXPECT_EQ(r.cds_Relatorio.fieldByName(QStringLiteral("DESCRICAOFILTROCAMARA")).asString(),
              joined.join(u',').left(160));
}

const QStringList kCamposMetade = {
    QStringLiteral("BANDA"),           QStringLiteral("TIPO"),       QStringLiteral("SEQ_LOTE"),
    QStringLiteral("SEQUENCIA_ABATE"), QStringLiteral("NUMERO_DIA"), QStringLiteral("DESCLASSIFICADO"),
    QStringLiteral("CLASSIFICACAO"),   QStringLiteral("STATUS"),     QStringLiteral("ANOMALIAS"),
    QStringLiteral("MOTIVO"),          QStringLiteral("GRAXARIA"),   QStringLiteral("TOTAL_CAMARA")};

TEST_F(R08DatasetsTest, HalvesAndLotsOfEachChamberForABandCompany) {
    chave(1, {});
    const QList<Camara> camaras = gerar(1, 0, 0, kCamposMetade);
    ASSERT_EQ(camaras.size(), 3);

    // Half A non-conforming by an anomaly before the chamber and at a point the
    // view does not list; half B of carcass 2 hangs with its half A.
    EXPECT_EQ(camaras[0].metades,
              (QStringList{
                  QStringLiteral("A|Carcaças não Conforme|1|1|111|0|UE|UE,CHI|1|null|0|3"),
                  QStringLiteral("A|Carcaças não Conforme|1|2|BR2|null|MI|GRAX|3|null|1|3"),
                  QStringLiteral("B|Carcaças Conforme|1|2|BR2|null|UE|null|4|null|0|3"),
              }));
    // Carcass 2 has no classification result: no lot of its own.
    EXPECT_EQ(camaras[0].lotes, QStringList{QStringLiteral("1")});

    // Half B of carcass 1 in another chamber, stored for another destination; an
    // anomaly at the chamber's point leaves it conforming.
    EXPECT_EQ(camaras[1].metades,
              QStringList{QStringLiteral("B|Carcaças Conforme|1|1|111|0|CHI|MI|2|null|0|1")});
    EXPECT_EQ(camaras[1].lotes, QStringList{QStringLiteral("1")});

    // An anomaly after the chamber does not count; the anomaly text is cut at 40.
    EXPECT_EQ(camaras[2].metades, (QStringList{
                                      QStringLiteral("A|Carcaças Conforme|2|3|333|1|CHI|null|"
                                                     "100001,100002,100003,100004,100005,10000|NR|0|2"),
                                      QStringLiteral("B|Carcaças Conforme|2|3|333|1|CHI|null|null|NR|0|2"),
                                  }));
    EXPECT_EQ(camaras[2].lotes, QStringList{QStringLiteral("2")});

    m_datasets->cds_classificado.first();
    EXPECT_EQ(m_datasets->cds_classificado.fieldByName(QStringLiteral("USUARIO")).asString(),
              testdb::settings().login);
    EXPECT_EQ(m_datasets->cds_classificado.fieldByName(QStringLiteral("ID_DESTINO_ABATE")).asInteger(), 2);
}

TEST_F(R08DatasetsTest, ACompanyWithoutBandsListsWholeCarcasses) {
    chave(1, {});
    const QList<Camara> camaras = gerar(2, 0, 0, kCamposMetade);
    ASSERT_EQ(camaras.size(), 1);
    EXPECT_EQ(camaras[0].camara, QStringLiteral("20 - Norte"));
    EXPECT_EQ(camaras[0].metades,
              QStringList{QStringLiteral("AB|Carcaças não Conforme|1|1|666|0|MI|UE|5|null|0|1")});
    EXPECT_EQ(camaras[0].lotes, QStringList{QStringLiteral("1")});
}

TEST_F(R08DatasetsTest, DestinationAndLotFilters) {
    chave(1, {});
    const QStringList campos = {QStringLiteral("BANDA"), QStringLiteral("SEQUENCIA_ABATE"),
                                QStringLiteral("CLASSIFICACAO")};
    struct Case {
        const char* name;
        QList<TaggedValue> destinos;
        QList<TaggedValue> lotes;
        QStringList camaras;  // "camara: lots / halves"
        QStringList resumo;
    } cases[] = {
        // The halves and the summary read the chamber's destination, the lots the
        // final classification: half B of carcass 1 lies in chamber 2 for CHI but
        // its final destination is the lot's (UE).
        {"CHI",
         {TaggedValue::text(QStringLiteral("CHI"))},
         {},
         {QStringLiteral("2 - Câmara 2: / B|1|CHI"), QStringLiteral("10 - Câmara 10:2 / A|3|CHI,B|3|CHI")},
         {QStringLiteral("10 - Câmara 10|CHI|2"), QStringLiteral("2 - Câmara 2|CHI|1")}},
        // Stored as typed: a leading blank matches nothing.
        {"blank", {TaggedValue::text(QStringLiteral(" UE"))}, {}, {}, {}},
        {"lot 2",
         {},
         {TaggedValue::int32(2)},
         {QStringLiteral("10 - Câmara 10:2 / A|3|CHI,B|3|CHI")},
         {QStringLiteral("10 - Câmara 10|CHI|2")}},
        {"UE and lot 1",
         {TaggedValue::text(QStringLiteral("UE"))},
         {TaggedValue::int32(1)},
         {QStringLiteral("1 - Câmara 1: / A|1|UE,B|2|UE")},
         {QStringLiteral("1 - Câmara 1|UE|2")}},
    };
    for (const Case& c : cases) {
        chave(3, c.destinos);
        chave(4, c.lotes);
        const int fp = c.destinos.isEmpty() ? 0 : 1;
        const int fl = c.lotes.isEmpty() ? 0 : 1;
        QStringList got;
        for (const Camara& camara : gerar(1, fp, fl, campos)) {
            got << QStringLiteral("%1:%2 / %3")
                       .arg(camara.camara, camara.lotes.join(u','), camara.metades.join(u','));
        }
        EXPECT_EQ(got, c.camaras) << c.name;
        m_datasets->abrirResumo(1, kDia, filtros(fp, fl));
        QStringList resumo;
        data::Dataset& ds = m_datasets->cds_Resumo;
        for (int row = 0; row < ds.recordCount(); ++row) {
            ds.setRow(row);
            const QString key = ds.fieldByName(QStringLiteral("CAMARA")).asString() + u'|' +
                                ds.fieldByName(QStringLiteral("CLASSIFICACAO_RASTREABILIDADE")).asString();
            const int total = ds.fieldByName(QStringLiteral("TOTAL_CAMARA")).asInteger();
            if (!resumo.isEmpty() && resumo.last().startsWith(key + u'|')) {
                resumo.last() = key + u'|' + QString::number(resumo.last().section(u'|', 2).toInt() + total);
            } else {
                resumo << key + u'|' + QString::number(total);
            }
        }
        EXPECT_EQ(resumo, c.resumo) << c.name;
    }
}

TEST_F(R08DatasetsTest, SummaryCountsHalvesByChamberTextDestinationStatusAndAnomalies) {
    chave(1, {});
    R08Datasets& r = *m_datasets;
    r.abrirResumo(1, kDia, filtros(0, 0));
    EXPECT_EQ(linhas(r.cds_Resumo,
                     {QStringLiteral("CAMARA"), QStringLiteral("CLASSIFICACAO_RASTREABILIDADE"),
                      QStringLiteral("STATUS"), QStringLiteral("ANOMALIAS"), QStringLiteral("CLASSIFICADOS"),
                      QStringLiteral("DESCLASSIFICADOS"), QStringLiteral("TOTAL_CAMARA")}),
              (QStringList{
                  QStringLiteral("1 - Câmara 1|MI|GRAX|3|0|1|1"),
                  QStringLiteral("1 - Câmara 1|UE|UE,CHI|1|0|1|1"),
                  QStringLiteral("1 - Câmara 1|UE|null|4|1|0|1"),
                  // Text order: "10 - ..." before "2 - ...".
                  QStringLiteral("10 - Câmara 10|CHI|null|100001,100002,100003,100004,100005,10000|1|0|1"),
                  QStringLiteral("10 - Câmara 10|CHI|null|null|1|0|1"),
                  QStringLiteral("2 - Câmara 2|CHI|MI|2|1|0|1"),
              }));
}

TEST_F(R08DatasetsTest, LegendsReadScratchKeysFiveAndSix) {
    R08Datasets& r = *m_datasets;
    chave(5, {TaggedValue::text(QStringLiteral("MI")), TaggedValue::text(QStringLiteral("ARAB")),
              TaggedValue::text(QStringLiteral("UE")), TaggedValue::text(QStringLiteral("XX"))});
    chave(6, {TaggedValue::int32(3), TaggedValue::int32(1), TaggedValue::int32(77)});
    r.abrirLegendas();
    const QStringList campos = {QStringLiteral("CLASSIFICACAO_RASTREABILIDADE"), QStringLiteral("DESCRICAO"),
                                QStringLiteral("PH"), QStringLiteral("LIMITE_PH")};
    EXPECT_EQ(linhas(r.cds_Legenda, campos), (QStringList{QStringLiteral("UE|UE - União Europeia|<= 5.8|5.8"),
                                                          QStringLiteral("MI|MI - Mercado Interno|<= |null"),
                                                          QStringLiteral("ARAB|ARAB - Árabes|<= 6|6")}));
    EXPECT_EQ(linhas(r.cds_LegendaAnomalias, {QStringLiteral("CODIGO"), QStringLiteral("DESCRICAO")}),
              (QStringList{QStringLiteral("1|1 - Hematoma"), QStringLiteral("3|3 - Abscesso")}));

    // Version 6: destinations of type P only.
    r.setLegendaSomenteTipoP(true);
    r.abrirLegendas();
    EXPECT_EQ(linhas(r.cds_Legenda, {QStringLiteral("CLASSIFICACAO_RASTREABILIDADE")}),
              (QStringList{QStringLiteral("UE"), QStringLiteral("MI")}));
}

TEST_F(R08DatasetsTest, LinesOfTheCompaniesTheLoginMaySeeSessionCompanyFirst) {
    R08Datasets& r = *m_datasets;
    r.abrirLinhas();
    EXPECT_EQ(linhas(r.cds_LinhaProducao, {QStringLiteral("ID_LINHA_PRODUCAO"),
                                           QStringLiteral("CODIGO_EMPRESA"), QStringLiteral("DESCRICAO")}),
              (QStringList{QStringLiteral("1|1|Abate"), QStringLiteral("6|2|Abate Centro"),
                           QStringLiteral("2|2|Abate Norte")}));

    data::Query settings(mainConnection());
    settings.setSql(r08sql::parametrosEmpresa(true));
    settings.setParam(QStringLiteral("CODIGO_EMPRESA"), 1.0);
    data::Dataset ds;
    settings.fetchInto(ds);
    EXPECT_EQ(linhas(ds, {QStringLiteral("DATA_EMISSAO_RELATORIO"),
                          QStringLiteral("UTILIZA_DESCLASSIFICACAO_BANDA")}),
              QStringList{QStringLiteral("1|1")});
}

TEST_F(R08DatasetsTest, PickersOfferWhatIsNotChosenYet) {
    auto codes = [](const QString& sql) {
        data::Query q(mainConnection());
        q.setSql(sql);
        data::Dataset ds;
        q.fetchInto(ds);
        QStringList out;
        for (int row = 0; row < ds.recordCount(); ++row) {
            out << ds.value(row, 1).toString();
        }
        return out;
    };
    chave(1, {TaggedValue::int32(102)});
    // Chambers of type C of the company with an opening on the day.
    EXPECT_EQ(codes(r08sql::pickerCamara(QStringLiteral("1"), kDia)), QStringList{QStringLiteral("101")});
    chave(3, {TaggedValue::text(QStringLiteral("CHI"))});
    EXPECT_EQ(codes(r08sql::pickerDestino()), (QStringList{QStringLiteral("UE"), QStringLiteral("MI")}));
    chave(4, {TaggedValue::int32(2)});
    EXPECT_EQ(codes(r08sql::pickerLote(QStringLiteral("1"), QStringLiteral("14/12/2026"))),
              QStringList{QStringLiteral("1")});
}

TEST(R08PickerSql, OnlyANumberAndAWellFormedDateAreSpliced) {
    EXPECT_TRUE(
        r08sql::pickerCamara(QStringLiteral(" 12"), QDate(2026, 1, 2)).contains(QStringLiteral("= 12\n")));
    EXPECT_TRUE(r08sql::pickerCamara(QStringLiteral("1"), QDate(2026, 1, 2))
                    .contains(QStringLiteral("'02/01/2026'")));
    EXPECT_TRUE(r08sql::pickerLote(QStringLiteral("1"), QStringLiteral("02/01/2026"))
                    .contains(QStringLiteral("'02/01/2026'")));
    for (const QString& company : {QStringLiteral("1 OR 1=1"), QStringLiteral(""), QStringLiteral("1;")}) {
        EXPECT_THROW(r08sql::pickerCamara(company, QDate(2026, 1, 2)), data::Error);
        EXPECT_THROW(r08sql::pickerLote(company, QStringLiteral("02/01/2026")), data::Error);
    }
    EXPECT_THROW(r08sql::pickerCamara(QStringLiteral("1"), QDate()), data::Error);
    for (const QString& date : {QStringLiteral("02/01/2026' OR '1'='1"), QStringLiteral("31/02/2026"),
                                QStringLiteral("2/1/2026"), QString()}) {
        EXPECT_THROW(r08sql::pickerLote(QStringLiteral("1"), date), data::Error);
    }
}

}  // namespace

// --- The whole day read at once --------------------------------------------------

namespace {

// A dataset's fields and rows, values with their types, for comparing two reads.
QStringList conteudo(const data::Dataset& ds) {
    QStringList campos;
    for (int c = 0; c < ds.fieldCount(); ++c) {
        const data::Field& f = ds.field(c);
        campos << QStringLiteral("%1 %2(%3,%4,%5)")
                      .arg(f.name(), QLatin1String(f.type().name()))
                      .arg(f.size())
                      .arg(f.precision())
                      .arg(f.scale());
    }
    QStringList out{campos.join(u'|')};
    for (int r = 0; r < ds.recordCount(); ++r) {
        QStringList valores;
        for (int c = 0; c < ds.fieldCount(); ++c) {
            const QVariant v = ds.value(r, c);
            valores << (v.isNull() ? QStringLiteral("null")
                                   : QLatin1String(v.typeName()) + u'=' + v.toString());
        }
        out << valores.join(u'|');
    }
    return out;
}

// Opens each chamber of the master list as the report does, then runs Q_Lotes and
// Q_Classificado as they are bound for it: the chamber's own statements must give
// the same fields, rows, order and totals. Then the summary, which a master list
// of two chambers or more counts from the day's halves, against Q_Resumo's own
// rows. Returns the halves compared.
int compararComACamara(R08Datasets& r, double linha, const QDate& dia, int filtrarProcedencia,
                       int filtrarLote) {
    r.abrirRelatorio(linha, dia, filtros(filtrarProcedencia, filtrarLote));
    // Opens the chamber of a master row and compares its datasets with its own statements;
    // returns the halves compared.
    const auto compararLinha = [&](int row, const std::string& onde) {
        r.cds_Relatorio.setRow(row);
        r.abrirCamara(filtros(filtrarProcedencia, filtrarLote));
        data::Dataset lotes;
        data::Dataset classificado;
        r.Q_Lotes.fetchInto(lotes);
        r.Q_Classificado.fetchInto(classificado);
        EXPECT_EQ(conteudo(r.cds_lotes), conteudo(lotes)) << onde;
        EXPECT_EQ(conteudo(r.cds_classificado), conteudo(classificado)) << onde;
        return classificado.recordCount();
    };
    int metades = 0;
    for (int row = 0; row < r.cds_Relatorio.recordCount(); ++row) {
        r.cds_Relatorio.setRow(row);
        const std::string camara = r.cds_Relatorio.fieldByName(r08sql::kIdCamara).asString().toStdString();
        metades += compararLinha(row, "chamber " + camara);
    }
    r.abrirResumo(linha, dia, filtros(filtrarProcedencia, filtrarLote));
    data::Dataset resumo;
    r.Q_Resumo.fetchInto(resumo);
    EXPECT_EQ(conteudo(r.cds_Resumo), conteudo(resumo)) << "summary";
    // Chambers opened again: the first (read by its own statements) gets the day's
    // rows, the second (given the day's rows already) runs its own statements.
    for (int row = 0; row < std::min(2, r.cds_Relatorio.recordCount()); ++row) {
        compararLinha(row, "chamber of row " + std::to_string(row) + " again");
    }
    return metades;
}

}  // namespace

TEST_F(R08DatasetsTest, ChambersReadWithTheWholeDayGiveWhatTheirOwnStatementsGive) {
    chave(1, {});
    struct Case {
        double linha;
        QList<TaggedValue> destinos;
        QList<TaggedValue> lotes;
        QList<TaggedValue> camaras;
    } cases[] = {
        {1, {}, {}, {}},
        {2, {}, {}, {}},
        {1, {TaggedValue::text(QStringLiteral("CHI"))}, {}, {}},
        {1, {}, {TaggedValue::int32(2)}, {}},
        {1, {TaggedValue::text(QStringLiteral("UE"))}, {TaggedValue::int32(1)}, {}},
        // Two chosen chambers: the day's halves of chamber 2 stay out of the summary.
        {1, {}, {}, {TaggedValue::int32(101), TaggedValue::int32(110)}},
    };
    for (const Case& c : cases) {
        chave(1, c.camaras);
        chave(3, c.destinos);
        chave(4, c.lotes);
        compararComACamara(*m_datasets, c.linha, kDia, c.destinos.isEmpty() ? 0 : 1,
                           c.lotes.isEmpty() ? 0 : 1);
    }

    // A new master list reads the day again: a half gone since is gone from its chamber.
    chave(1, {});
    chave(3, {});
    chave(4, {});
    EXPECT_EQ(compararComACamara(*m_datasets, 1, kDia, 0, 0), 6);
    testdb::Connection admin;
    admin.exec(
        QStringLiteral("DELETE FROM zanto_pec.historico_anomalia WHERE id_registro_abate = 2;"
                       "DELETE FROM zanto_pec.registro_abate WHERE id_registro_abate = 2"));
    EXPECT_EQ(compararComACamara(*m_datasets, 1, kDia, 0, 0), 4);

    // The report pages' fixture day.
    r08fixture::loadDay();
    for (const double linha : {10.0, 20.0}) {
        EXPECT_GT(compararComACamara(*m_datasets, linha, kDia, 0, 0), 0) << linha;
    }
}

// The demo plant's days: the demo day and the large day of 42 chambers.
TEST(R08DemoDays, ChambersReadWithTheWholeDayGiveWhatTheirOwnStatementsGive) {
    ModuleSession session;
    if (!useDemoPlantDatabase(session.connection())) {
        GTEST_SKIP() << "R08_PLANT_DB is not set (run through ./run test)";
    }
    R08Datasets r(session.connection());
    DeleteClausulaIn(1);
    for (const QDate& dia : {QDate(2026, 12, 14), QDate(2026, 12, 15)}) {
        EXPECT_GT(compararComACamara(r, 1, dia, 0, 0), 0) << dia.toString(Qt::ISODate).toStdString();
    }
}
