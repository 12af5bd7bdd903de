/*
 * Takes report R08 from the values on the screen to the printed bands. preparar writes the
 * screen's lists to scratch keys, opens the master rows and picks one row per chamber; without
 * rows it returns false. A print then starts in ppRelBeforePrint, opens chamber after chamber from
 * the header and detail handlers, and ends with the summary, the reconciliation and the legends.
 * The report's datasets opened on the way are copied through ouvir into m_registro, which the
 * reconciliation can read back. m_linhaAberta remembers the master row whose chamber is open, so
 * the handlers share one read.
 */
#include "R08Report.h"

#include <algorithm>
#include <optional>
#include <set>

#include <QRegularExpression>

#include "Connection.h"
#include "R08Conciliacao.h"
#include "R08Sql.h"
#include "StandbyDelay.h"
#include "U_ZANTO7.h"
#include "report/LayoutEngine.h"
#include "report/ReportItems.h"

namespace r08 {

namespace {

QString naoInteiro(const QString& text) {
    return QStringLiteral("'%1' não é um valor inteiro válido").arg(text);
}

// A whole number as the user typed it: leading blanks are accepted, trailing
// blanks and other characters are not.
std::optional<qint32> inteiro(const QString& text) {
    static const QRegularExpression wholeNumber(QStringLiteral("^\\s*[+-]?\\d+$"));
    bool ok = wholeNumber.match(text).hasMatch();
    // The pattern alone does not bound the value: 3000000000 matches, but toInt clears ok beyond
    // 32 bits and the result is empty.
    const qint32 value = ok ? text.trimmed().toInt(&ok) : 0;
    return ok ? std::optional<qint32>(value) : std::nullopt;
}

// Where a list comes from and goes to: the member of Screen holding its text, the scratch key its
// values are written under, and whether they must be whole numbers.
struct DefinicaoLista {
    QString Screen::*texto;
    int chave;
    bool numerica;
};

DefinicaoLista definicao(Lista lista) {
    switch (lista) {
        case Lista::Habilitacoes:
            return {&Screen::habilitacoes, r08sql::chave::kDestinos, false};
        case Lista::Lotes:
            return {&Screen::lotes, r08sql::chave::kLotes, true};
        case Lista::Camaras:
            break;
    }
    return {&Screen::camaras, r08sql::chave::kCamaras, true};
}

// A list too long for the page header ends in an ellipsis and the count of its values.
void contarNoCabecalho(report::Report& ppRel, const QString& label, int itens) {
    ppRel.find<report::Label>(label)->setElision(QStringLiteral("… (%1 itens)").arg(itens));
}

r08layout::Pipelines pipelinesOf(R08Report& r) {
    return {&r.ppBDEPipeline1, &r.ppBDEPipeline2, &r.ppBDEPipeline3,
            &r.ppBDEPipeline4, &r.ppBDEPipeline5, &r.ppBDEPipeline6};
}

}  // namespace

QString legenda(Lista lista) {
    switch (lista) {
        case Lista::Habilitacoes:
            return QStringLiteral("Habilitação");
        case Lista::Lotes:
            return QStringLiteral("Lote");
        case Lista::Camaras:
            break;
    }
    return QStringLiteral("Câmara");
}

QStringList R08Report::pedacos(const QString& text) {
    // Commas and blanks separate alike and in runs: "12, 7  9" gives 12, 7 and 9. Empty ends are
    // skipped, so a blank text gives no pieces.
    static const QRegularExpression separators(QStringLiteral("[,\\s]+"));
    return text.split(separators, Qt::SkipEmptyParts);
}

R08Report::R08Report(data::Connection& connection) : R08Report(connection, r08layout::Variant()) {}

R08Report::R08Report(data::Connection& connection, const r08layout::Variant& layout)
    : m_connection(connection), m_dados(connection) {
    // The layout is built first, since the lines after it look bands and items up by name or
    // position.
    r08layout::build(ppRel, pipelinesOf(*this), layout);
    m_dados.setAoAbrir([this](R08Datasets::Leitura l, const data::Dataset& dataset) { ouvir(l, dataset); });
    ppRel.setBeforePrint([this] { ppRelBeforePrint(); });
    ppRel.pageHeader().setBeforePrint([this](report::Band& b) { ppHeaderBand2BeforePrint(b); });
    ppRel.groups().front()->header().setBeforePrint(
        [this](report::Band& b) { ppGroupHeaderBand2BeforePrint(b); });
    ppRel.detail().setBeforePrint([this](report::Band& b) { ppDetailBand3BeforePrint(b); });
    ppRel.summary().setBeforePrint([this](report::Band& b) { ppSummaryBand4BeforePrint(b); });
    report::ChildReport& halves = ppRel.find<report::SubReport>(QStringLiteral("ppSubReport4"))->report();
    halves.detail().setBeforePrint([this](report::Band& b) { ppDetailBand6BeforePrint(b); });
    report::ChildReport& summary = ppRel.find<report::SubReport>(QStringLiteral("ppSubReport5"))->report();
    summary.summary().setBeforePrint([this](report::Band& b) { ppSummaryBand5BeforePrint(b); });
    r08layout::addConciliacao(ppRel, &ppConciliacao);
    ppConciliacao.setData(r08layout::kConciliacaoFields, {});
    // Every page is of the day asked for, whichever lot's date the master row current on it holds.
    ppRel.find<report::DBText>(QStringLiteral("ppDBText8"))->setOnGetText([this](QString& text) {
        if (m_tela.dataAbate.isValid()) {
            text = m_tela.dataAbate.toString(QStringLiteral("dd/MM/yyyy"));
        }
    });
}

R08Report::~R08Report() = default;

void R08Report::ouvir(R08Datasets::Leitura leitura, const data::Dataset& dataset) {
    using L = R08Datasets::Leitura;
    switch (leitura) {
        case L::Linhas:
            return;  // the screen's line list, not the report's rows
        case L::Mestre:
            m_registro->masterRead(DatasetRows::of(dataset));
            return;
        case L::Lotes:
        case L::Metades:
            // The dataset is not asked which chamber it belongs to: abrirCamaraDaLinha sets
            // m_camaraAbrindo just before it opens the chamber.
            m_registro->chamberRead(m_camaraAbrindo, leitura == L::Metades, DatasetRows::of(dataset));
            return;
        case L::Resumo:
            m_registro->summaryRead(DatasetRows::of(dataset));
            return;
        case L::Legenda:
            m_registro->otherRead(DatasetRows::of(dataset));
            return;
    }
}

// --- The screen -----------------------------------------------------------------

void R08Report::lerDataEmissao(const QVariant& codigoEmpresa, bool withBand) {
    data::Query query(m_connection);
    query.setSql(r08sql::parametrosEmpresa(withBand));
    // A null company is bound as a null of type double, so the parameter has the same type with
    // and without a value.
    query.setParam(QStringLiteral("CODIGO_EMPRESA"), codigoEmpresa.isNull()
                                                         ? QVariant(QMetaType(QMetaType::Double))
                                                         : QVariant(codigoEmpresa.toDouble()));
    data::Dataset settings;
    query.fetchInto(settings);
    const bool found = !settings.isEmpty();
    ImprimiDataEmissao = found && settings.field(0).asFloat() == 1.0;
    if (withBand) {
        // Read only with withBand: abrirTela asks for it, while escolherLinha leaves the value as
        // it stands. No settings row gives 0 here and no emission date above.
        considerar_carcaca_A_AB = found ? settings.field(1).asInteger() : 0;
    }
}

void R08Report::abrirTela() {
    m_dados.abrirLinhas();
    data::Dataset& cds_LinhaProducao = m_dados.cds_LinhaProducao;
    cds_LinhaProducao.first();
    const QVariant company = cds_LinhaProducao.isEmpty()
                                 ? QVariant()
                                 : cds_LinhaProducao.fieldByName(QStringLiteral("codigo_empresa")).value();
    lerDataEmissao(company, true);
}

bool R08Report::escolherLinha(double idLinhaProducao) {
    data::Dataset& cds_LinhaProducao = m_dados.cds_LinhaProducao;
    // Without fields there is no column to look up. As with an unknown id, the result is false and
    // both the current row and the settings stay as they were.
    if (cds_LinhaProducao.fieldCount() == 0) {
        return false;
    }
    const int id = cds_LinhaProducao.fieldByName(QStringLiteral("id_linha_producao")).index();
    for (int row = 0; row < cds_LinhaProducao.recordCount(); ++row) {
        if (cds_LinhaProducao.value(row, id).toDouble() == idLinhaProducao) {
            cds_LinhaProducao.setRow(row);
            lerDataEmissao(cds_LinhaProducao.fieldByName(QStringLiteral("codigo_empresa")).value(), false);
            return true;
        }
    }
    return false;
}

QImage R08Report::logotipoImpresso() const {
    const auto* logo = ppRel.find<report::Image>(QStringLiteral("ppImage2"));
    return logo && logo->isVisible() ? logo->picture() : QImage();
}

QString R08Report::descricaoLinha(double idLinhaProducao) const {
    const data::Dataset& lines = m_dados.cds_LinhaProducao;
    if (lines.fieldCount() == 0) {
        return {};
    }
    // The cast is for fieldByName alone. Rows are then read by number, which leaves the current
    // row where escolherLinha put it.
    data::Dataset& rows = const_cast<data::Dataset&>(lines);
    const int id = rows.fieldByName(QStringLiteral("id_linha_producao")).index();
    const int description = rows.fieldByName(QStringLiteral("descricao")).index();
    for (int row = 0; row < lines.recordCount(); ++row) {
        if (lines.value(row, id).toDouble() == idLinhaProducao) {
            return lines.value(row, description).toString();
        }
    }
    return {};
}

// --- View and Print ---------------------------------------------------------------

void R08Report::gravarChave(data::Connection& connection, Lista lista, const QString& texto) {
    gravarChaves(connection, {{lista, texto}});
}

void R08Report::gravarChaves(data::Connection& connection, std::initializer_list<std::pair<Lista, QString>> listas) {
    // Every value of every list is checked before a key is rewritten; the keys are cleared in one
    // statement and each list goes in one.
    std::vector<std::pair<int, QList<TaggedValue>>> chaves;
    for (const auto& [lista, texto] : listas) {
        const DefinicaoLista d = definicao(lista);
        // The entry is made even for an empty list, so that its key is cleared too. The reference
        // holds only until the next emplace_back, which comes in the next round.
        QList<TaggedValue>& valores = chaves.emplace_back(d.chave, QList<TaggedValue>()).second;
        for (const QString& line : linhasPreenchidas(texto)) {
            if (!d.numerica) {
                valores.append(TaggedValue::text(line));
                continue;
            }
            const std::optional<qint32> value = inteiro(line);
            if (!value) {
                throw ListaError(lista, QStringLiteral("%1: %2").arg(legenda(lista), naoInteiro(line)));
            }
            valores.append(TaggedValue::int32(*value));
        }
    }
    gravarListas(connection, chaves);
}

void R08Report::gravarListas(data::Connection& connection,
                             const std::vector<std::pair<int, QList<TaggedValue>>>& chaves) {
    QList<int> apagar;
    for (const auto& chave : chaves) {
        apagar.append(chave.first);
    }
    // Deleting comes before inserting, or the new values would go with the old ones. A key whose
    // list is empty is cleared here all the same.
    DeleteClausulaIn(connection, apagar);
    for (const auto& [chave, valores] : chaves) {
        InsertClausulaInLista(connection, chave, valores);
    }
}

void R08Report::contarFiltro(const QString& texto, const QString& rotulo) {
    // Counts with linhasPreenchidas, as gravarChaves does, so the number in the header agrees with
    // the values written.
    contarNoCabecalho(ppRel, rotulo, int(linhasPreenchidas(texto).size()));
}

void R08Report::exibirConformePara(bool visible) {
    report::ChildReport& halves = ppRel.find<report::SubReport>(QStringLiteral("ppSubReport4"))->report();
    report::ChildReport& summary = ppRel.find<report::SubReport>(QStringLiteral("ppSubReport5"))->report();
    for (const QString& name :
         {QStringLiteral("ppRegionConformePara"), QStringLiteral("ppRegionDadosConformePara"),
          QStringLiteral("ppRegionTotalPorLote")}) {
        halves.findItem(name)->setVisible(visible);
    }
    for (const QString& name :
         {QStringLiteral("ppRegionResumoConformePara"), QStringLiteral("ppRegionResumoDadosConformePara"),
          QStringLiteral("ppRegionResumoTotalConformePara")}) {
        summary.findItem(name)->setVisible(visible);
    }
}

bool R08Report::preparar(const Screen& tela) {
    m_tela = tela;
    // The keys are written before the master opens, because the filtered statements read them. A
    // bad value throws ListaError here, before this call opens a dataset.
    gravarChaves(m_connection, {{Lista::Habilitacoes, tela.habilitacoes},
                                {Lista::Lotes, tela.lotes},
                                {Lista::Camaras, tela.camaras}});
    contarFiltro(tela.habilitacoes, QStringLiteral("pplblProcedencia"));
    contarFiltro(tela.lotes, QStringLiteral("pplblLote"));
    report::ChildReport& summary = ppRel.find<report::SubReport>(QStringLiteral("ppSubReport5"))->report();
    summary.findItem(QStringLiteral("ppRegionAssinatura"))->setVisible(tela.exibirAssinaturas);
    m_dados.abrirRelatorio(tela.linha, tela.dataAbate, tela.filtros());
    m_linhaDaCamara = linhasDasCamaras(m_dados.cds_Relatorio, tela.dataAbate);
    // The number belongs to the master just replaced; without this, an equal row number in the new
    // one would pass for an open chamber.
    m_linhaAberta = -1;
    if (m_dados.cds_Relatorio.isEmpty()) {
        return false;
    }
    exibirConformePara(tela.exibirConformePara);
    ppRel.find<report::SubReport>(QStringLiteral("ppSubReportConciliacao"))->setVisible(tela.exibirConciliacao);
    ppConciliacao.setData(r08layout::kConciliacaoFields, {});
    return true;
}

// --- Chambers ----------------------------------------------------------------------

std::map<QString, int> linhasDasCamaras(const data::Dataset& mestre, const QDate& dataAbate) {
    // Picks the row a chamber's halves print under: its first row, unless that is of another day
    // and one of dataAbate follows. With row 0 of the day before and rows 1 and 2 of the day, row
    // 0 gives way to 1, and 2 changes nothing because the row held is already of the day.
    std::map<QString, int> linhas;
    if (mestre.fieldCount() == 0) {
        return linhas;
    }
    data::Dataset& rows = const_cast<data::Dataset&>(mestre);
    const int camara = rows.fieldByName(r08sql::kIdCamara).index();
    const int dia = rows.fieldByName(r08sql::kDataAbate).index();
    for (int row = 0; row < mestre.recordCount(); ++row) {
        const QString id = mestre.value(row, camara).toString();
        const bool doDia = mestre.value(row, dia).toDate() == dataAbate;
        const auto [it, first] = linhas.try_emplace(id, row);
        if (!first && doDia && mestre.value(it->second, dia).toDate() != dataAbate) {
            it->second = row;
        }
    }
    return linhas;
}

void R08Report::abrirCamaraDaLinha(int linhaMestre) {
    // The group header and the detail band both ask for this row; the second request finds it open
    // and reads nothing.
    if (linhaMestre == m_linhaAberta) {
        return;
    }
    data::Dataset& mestre = m_dados.cds_Relatorio;
    // Reads by row number, since the current row of the master belongs to the running report and
    // must not move.
    const auto value = [&](const QString& name) { return mestre.value(linhaMestre, mestre.fieldByName(name).index()); };
    // Set before abrirCamara, because ouvir runs as the datasets open and files their rows under
    // this id.
    m_camaraAbrindo = value(r08sql::kIdCamara).toString();
    m_dados.abrirCamara(value(r08sql::kIdCamara).toDouble(), value(r08sql::kIdLinhaProducao).toDouble(),
                        value(r08sql::kDataAbate).toDate(), m_tela.filtros());
    m_linhaAberta = linhaMestre;
}

// --- Report handlers -----------------------------------------------------------------

void R08Report::ppRelBeforePrint() {
    // A repeated print gets a fresh record over the same master rows, and a holder of the previous
    // one keeps it unchanged.
    m_registro = m_registro->nextGeneration(ppRel.now());
    m_registro->setStandbyDelay(data::standbyDelay(m_connection));
    // Forces the first chamber to be read again. In a report of a single chamber the row would
    // otherwise still count as open on the second pass, and the new record would have no halves.
    m_linhaAberta = -1;
    auto* logo = ppRel.find<report::Image>(QStringLiteral("ppImage2"));
    if (logo->isVisible() && !logoCarregado) {
        // The flag goes up before the fetch, so a fetch that brings no picture is not repeated on
        // the next pass either.
        logoCarregado = true;
        logo->setPicture(GetLogotipoEmpresa(m_connection));
    }
    ppRel.find<report::Label>(QStringLiteral("pplblProcedencia"))->setCaption(m_tela.listaProcedenciaFiltro());
    ppRel.find<report::Label>(QStringLiteral("pplblLote"))->setCaption(m_tela.listaLoteFiltro());
    ppRel.find<report::Label>(QStringLiteral("ppLabel18"))
        ->setCaption(considerar_carcaca_A_AB != 0 ? QStringLiteral("Total de Meias Carcaças na Câmara:")
                                                  : QStringLiteral("Total de Carcaças na Câmara:"));
}

void R08Report::ppHeaderBand2BeforePrint(report::Band&) {
    ppRel.findItem(QStringLiteral("ppLabel40"))->setVisible(ImprimiDataEmissao);
    ppRel.findItem(QStringLiteral("ppSystemVariable2"))->setVisible(ImprimiDataEmissao);
}

void R08Report::ppGroupHeaderBand2BeforePrint(report::Band&) {
    // The chamber's header shows the lots and count of the row its halves print under.
    const QString id = m_dados.cds_Relatorio.fieldByName(r08sql::kIdCamara).value().toString();
    // at() throws for an unknown id, but preparar builds the map from this same dataset and field.
    abrirCamaraDaLinha(m_linhaDaCamara.at(id));
}

void R08Report::ppDetailBand3BeforePrint(report::Band& band) {
    const data::Dataset& mestre = m_dados.cds_Relatorio;
    const QString id = const_cast<data::Dataset&>(mestre).fieldByName(r08sql::kIdCamara).value().toString();
    const int linha = m_linhaDaCamara.at(id);
    // A chamber can have several master rows, and its halves print under one of them. If rows 3
    // and 4 are of one chamber and the map holds 4, the subreport is hidden on row 3 and shown on
    // row 4.
    const bool imprime = mestre.row() == linha;
    band.findItem(QStringLiteral("ppSubReport4"))->setVisible(imprime);
    if (imprime) {
        abrirCamaraDaLinha(linha);
    }
}

void R08Report::ppDetailBand6BeforePrint(report::Band& band) {
    const bool graxaria = m_dados.cds_classificado.fieldByName(QStringLiteral("GRAXARIA")).asFloat() == 1.0;
    auto* shape = dynamic_cast<report::Shape*>(band.findItem(QStringLiteral("ppShape45")));
    auto* text = dynamic_cast<report::TextItem*>(band.findItem(QStringLiteral("ppDBText4")));
    // Both colours are set in either case, because the band's items serve one half after another
    // and would keep the red of an earlier one.
    shape->setBrush(graxaria ? QColor(Qt::red) : QColor(Qt::white));
    text->setColor(graxaria ? QColor(Qt::white) : QColor(Qt::black));
}

void R08Report::ppSummaryBand4BeforePrint(report::Band&) {
    // The master's rows are through by now, so m_registro holds the chambers printed when
    // preencherConciliacao counts them.
    m_dados.abrirResumo(m_tela.linha, m_tela.dataAbate, m_tela.filtros());
    if (ppRel.find<report::SubReport>(QStringLiteral("ppSubReportConciliacao"))->isVisible()) {
        preencherConciliacao();
    }
}

void R08Report::ppSummaryBand5BeforePrint(report::Band&) {
    // The codes of the summary are written first, because the legends opened next are selected by
    // them. cds_Resumo must already be open, which ppSummaryBand4BeforePrint sees to.
    montarLegendas();
    m_dados.abrirLegendas();
}

void R08Report::montarLegendas() {
    gravarLegendas(m_connection, m_dados.cds_Resumo);
}

void R08Report::gravarLegendas(data::Connection& connection, data::Dataset& resumo) {
    // A code listed twice changes nothing in the legends: each distinct value is written once,
    // each key's values in one statement.
    std::set<QString> destinations;
    std::set<qint32> anomalies;
    QList<TaggedValue> destinos;
    QList<TaggedValue> anomalias;
    data::Field& destination = resumo.fieldByName(QStringLiteral("CLASSIFICACAO_RASTREABILIDADE"));
    data::Field& anomaliesText = resumo.fieldByName(QStringLiteral("ANOMALIAS"));
    // The two field references follow the current row, so they are fetched once outside the loop.
    // The walk leaves resumo past its last row.
    for (resumo.first(); !resumo.eof(); resumo.next()) {
        if (!destination.isNull() && destinations.insert(destination.asString()).second) {
            destinos.append(TaggedValue::text(destination.asString()));
        }
        if (anomaliesText.isNull()) {
            continue;
        }
        // A piece that is no whole number is no anomaly code: left out of the legend.
        for (const QString& piece : pedacos(anomaliesText.asString())) {
            const std::optional<qint32> code = inteiro(piece);
            // ANOMALIAS of "12, 7" and then "7 x 30" give 12, 7 and 30: the second 7 is already in
            // the set and x is no number.
            if (code && anomalies.insert(*code).second) {
                anomalias.append(TaggedValue::int32(*code));
            }
        }
    }
    gravarListas(connection, {{r08sql::chave::kLegendaDestinos, destinos},
                              {r08sql::chave::kLegendaAnomalias, anomalias}});
}

// --- The reconciliation ------------------------------------------------------------------

r08conciliacao::MetadesImpressas R08Report::metadesDoMapa(data::Connection& connection, double idLinhaProducao,
                                                          const QDate& dataAbate) {
    // The day's statements with every filter off read the whole map whatever the scratch keys
    // hold; its chambers are opened as a generation opens them, each under its row of the day.
    R08Datasets dados(connection);
    // A record and datasets of its own leave the report's current generation and its open chamber
    // alone.
    R08Record registro;
    QString camara;
    // The callback holds camara by reference: the loop below has to set it before abrirCamara, or
    // the rows would be filed under the chamber before.
    dados.setAoAbrir([&](R08Datasets::Leitura l, const data::Dataset& dataset) {
        if (l == R08Datasets::Leitura::Mestre) {
            registro.masterRead(DatasetRows::of(dataset));
        } else if (l == R08Datasets::Leitura::Lotes || l == R08Datasets::Leitura::Metades) {
            registro.chamberRead(camara, l == R08Datasets::Leitura::Metades, DatasetRows::of(dataset));
        }
    });
    const Filtros diaInteiro;
    dados.abrirRelatorio(idLinhaProducao, dataAbate, diaInteiro);
    data::Dataset& mestre = dados.cds_Relatorio;
    // The map orders ids as text, so chamber 10 comes before 9; the record takes its chambers in
    // that order, which need not be the printed one.
    for (const auto& [id, linha] : linhasDasCamaras(mestre, dataAbate)) {
        const auto value = [&](const QString& name) { return mestre.value(linha, mestre.fieldByName(name).index()); };
        camara = id;
        dados.abrirCamara(value(r08sql::kIdCamara).toDouble(), value(r08sql::kIdLinhaProducao).toDouble(),
                          value(r08sql::kDataAbate).toDate(), diaInteiro);
    }
    return r08conciliacao::metadesImpressas(registro);
}

r08conciliacao::Conciliacao R08Report::conciliacaoDoDia(data::Connection& connection, double idLinhaProducao,
                                                        const QDate& dataAbate) {
    return r08conciliacao::conciliar(connection, idLinhaProducao, dataAbate,
                                     metadesDoMapa(connection, idLinhaProducao, dataAbate));
}

void R08Report::preencherConciliacao() {
    using namespace r08conciliacao;
    // What printed is what this generation put on the map. A map narrowed by the
    // screen's lists is not the whole day's: the day's map is read for it.
    const MetadesImpressas impressas = m_tela.filtrada()
                                           ? metadesDoMapa(m_connection, m_tela.linha, m_tela.dataAbate)
                                           : metadesImpressas(*m_registro);
    const Conciliacao c = conciliar(m_connection, m_tela.linha, m_tela.dataAbate, impressas);
    report::ChildReport& child =
        ppRel.find<report::SubReport>(QStringLiteral("ppSubReportConciliacao"))->report();
    child.find<report::Label>(QStringLiteral("ppLabelConciliacaoTotais"))
        ->setCaption(QStringLiteral("Carcaças abatidas: %1    Meias carcaças esperadas: %2    "
                                    "Impressas no mapa: %3    Não impressas: %4")
                         .arg(c.carcacas)
                         .arg(c.esperadas)
                         .arg(c.impressas)
                         .arg(c.naoImpressas.size()));
    // The line under the counts: that the day is complete, or else what the section covers
    // when the screen's lists narrow the map (then on a line of its own after the first).
    const bool filtrada = m_tela.filtrada();
    // Three cases: a complete day gets the sentence, an incomplete day under filters gets the
    // scope text here, and an incomplete day without filters gets an empty line.
    child.find<report::Label>(QStringLiteral("ppLabelConciliacaoCompleta"))
        ->setCaption(c.completa() ? QStringLiteral("Todas as meias carcaças do dia estão no mapa.")
                     : filtrada   ? r08layout::kConciliacaoAlcance
                                  : QString());
    // Called with false as well, so that the extra line of an earlier pass goes away.
    r08layout::setConciliacaoAlcance(ppRel, filtrada && c.completa());

    // A row has ten cells in the order of kConciliacaoFields: a caption, four headings, four
    // values and the text of a notice. Missing halves leave the last empty; notices fill the first
    // and the last.
    std::vector<QList<QVariant>> rows;
    auto contagem = [](const QString& caption, qsizetype n) {
        return QStringLiteral("%1 (%2)").arg(caption).arg(n);
    };
    for (const MetadeNaoImpressa& m : c.naoImpressas) {
        // The count covers the whole list and not the rows so far, so all halves of one reason
        // carry the same caption: with three of them, each ends in (3).
        const auto n = std::count_if(c.naoImpressas.begin(), c.naoImpressas.end(),
                                     [&m](const MetadeNaoImpressa& o) { return o.motivo == m.motivo; });
        rows.push_back({contagem(descricao(m.motivo), n), QStringLiteral("Lote"), QStringLiteral("Seq."),
                        QStringLiteral("Banda"), QStringLiteral("SISBOV"), m.lote, m.sequencia, m.banda,
                        m.sisbov, QString()});
    }
    for (const Aviso& a : c.avisos) {
        rows.push_back({contagem(QStringLiteral("Avisos"), c.avisos.size()), QString(), QString(), QString(),
                        QString(), QVariant(), QVariant(), QString(), QString(), descricao(a)});
    }
    ppConciliacao.setData(r08layout::kConciliacaoFields, std::move(rows));
}

}  // namespace r08
