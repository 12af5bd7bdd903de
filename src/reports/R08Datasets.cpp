#include "R08Datasets.h"

#include "Error.h"

// Placeholder until the statements land: the chains exist, opening them raises.
namespace {
[[noreturn]] void pending() {
    throw data::Error(QStringLiteral("R08: consultas ainda não disponíveis."));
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
      cds_LegendaAnomalias(&Q_LegendaAnomallias) {}

R08Datasets::~R08Datasets() = default;

void R08Datasets::abrirLinhas() {
    pending();
}
void R08Datasets::abrirRelatorio(double, const QDate&, int, int) {
    pending();
}
void R08Datasets::abrirCamara(int, int) {
    pending();
}
void R08Datasets::abrirResumo(double, const QDate&, int, int) {
    pending();
}
void R08Datasets::abrirLegendas() {
    pending();
}
void R08Datasets::iniciarGeracao() {}
void R08Datasets::setLegendaSomenteTipoP(bool) {}

namespace r08sql {
QString parametrosEmpresa(bool) {
    pending();
}
QString pickerDestino() {
    pending();
}
QString pickerCamara(const QString&, const QDate&) {
    pending();
}
QString pickerLote(const QString&, const QString&) {
    pending();
}
}  // namespace r08sql
