#include "R08Datasets.h"

#include "Connection.h"
#include "R08Sql.h"

namespace {

// Binds the line, the day and the two filter flags (bound as floating values).
// The statement is prepared anew, so that the server plans it for these values:
// after a few runs it would otherwise keep one generic plan, which can neither
// drop the filters that are switched off nor go straight to one chamber's halves.
void ligarDia(data::Query& query, double idLinhaProducao, const QDate& dataAbate, int filtrarProcedencia,
              int filtrarLote) {
    query.setSql(query.sql());
    query.setParam(r08sql::kIdLinhaProducao, idLinhaProducao);
    query.setParam(r08sql::kDataAbate, dataAbate);
    query.setParam(r08sql::kFiltrarProcedencia, double(filtrarProcedencia));
    query.setParam(r08sql::kFiltrarLote, double(filtrarLote));
}

}  // namespace

R08Datasets::R08Datasets(data::Connection& connection)
    : Q_LinhaProducao(connection),
      cds_LinhaProducao(&Q_LinhaProducao),
      Q_Relatorio(connection),
      cds_Relatorio(&Q_Relatorio),
      Q_Classificado(connection),
      cds_classificado(&Q_Classificado),
      Q_Lotes(connection),
      cds_lotes(&Q_Lotes),
      Q_Resumo(connection),
      cds_Resumo(&Q_Resumo),
      Q_Legenda(connection),
      cds_Legenda(&Q_Legenda),
      Q_LegendaAnomallias(connection),
      cds_LegendaAnomalias(&Q_LegendaAnomallias) {
    const data::Dialect& d = connection.dialect();
    Q_LinhaProducao.setSql(r08sql::linhaProducao(d));
    Q_Relatorio.setSql(r08sql::relatorio(d));
    Q_Classificado.setSql(r08sql::classificado(d));
    Q_Lotes.setSql(r08sql::lotes(d));
    Q_Resumo.setSql(r08sql::resumo(d));
    Q_Legenda.setSql(r08sql::legenda(d, false));
    Q_LegendaAnomallias.setSql(r08sql::legendaAnomalias(d));
}

R08Datasets::~R08Datasets() = default;

void R08Datasets::reabrir(data::Dataset& dataset) {
    dataset.close();
    dataset.open();
    if (m_aoAbrir) {
        m_aoAbrir(dataset);
    }
}

void R08Datasets::abrirLinhas() {
    reabrir(cds_LinhaProducao);
}

void R08Datasets::abrirRelatorio(double idLinhaProducao, const QDate& dataAbate, int filtrarProcedencia,
                                 int filtrarLote) {
    ligarDia(Q_Relatorio, idLinhaProducao, dataAbate, filtrarProcedencia, filtrarLote);
    reabrir(cds_Relatorio);
}

void R08Datasets::abrirCamara(int filtrarProcedencia, int filtrarLote) {
    const double idCamara = cds_Relatorio.fieldByName(r08sql::kIdCamara).asFloat();
    const double idLinhaProducao = cds_Relatorio.fieldByName(r08sql::kIdLinhaProducao).asFloat();
    const QDate dataAbate = cds_Relatorio.fieldByName(r08sql::kDataAbate).asDateTime().date();
    for (data::Query* q : {&Q_Lotes, &Q_Classificado}) {
        ligarDia(*q, idLinhaProducao, dataAbate, filtrarProcedencia, filtrarLote);
        q->setParam(r08sql::kIdCamara, idCamara);
    }
    reabrir(cds_lotes);
    reabrir(cds_classificado);
}

void R08Datasets::abrirResumo(double idLinhaProducao, const QDate& dataAbate, int filtrarProcedencia,
                              int filtrarLote) {
    ligarDia(Q_Resumo, idLinhaProducao, dataAbate, filtrarProcedencia, filtrarLote);
    reabrir(cds_Resumo);
}

void R08Datasets::abrirLegendas() {
    reabrir(cds_Legenda);
    reabrir(cds_LegendaAnomalias);
}

void R08Datasets::setLegendaSomenteTipoP(bool on) {
    cds_Legenda.close();
    Q_Legenda.setSql(r08sql::legenda(Q_Legenda.connection().dialect(), on));
}
