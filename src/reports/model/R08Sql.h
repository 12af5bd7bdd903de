#pragma once

#include <QDate>
#include <QString>

namespace data {
struct Dialect;
}

// The statements of report R08, built from named pieces: the two sides of a
// carcass, the joins that find a half of the line and day, the anomaly test,
// the status and anomaly texts of a half and the chamber, destination and lot
// filters. Each statement composes them; none repeats a piece.
//
// A carcass half is a row of REGISTRO_ABATE seen through one side: side A
// reads the plain columns, side B the columns ending in _B and exists only for
// a company that classifies by band. Both sides of one statement are one
// builder run twice, joined with UNION ALL.
namespace r08sql {

// Parameter names of the datasets (matched without regard to letter case).
inline const QString kIdLinhaProducao = QStringLiteral("ID_LINHA_PRODUCAO");
inline const QString kDataAbate = QStringLiteral("DATA_ABATE");
inline const QString kIdCamara = QStringLiteral("ID_CAMARA");
inline const QString kFiltrarProcedencia = QStringLiteral("filtrarProcedencia");
inline const QString kFiltrarLote = QStringLiteral("FILTRARLOTE");
// Bound by the statements that list chambers: 0 lists every chamber, whatever key 1 holds.
inline const QString kFiltrarCamara = QStringLiteral("FILTRARCAMARA");
// The summary's columns at the end of classificadoDoDia.
inline const QString kCamaraResumo = QStringLiteral("CAMARA_RESUMO");
inline const QString kNaoConforme = QStringLiteral("NAO_CONFORME");
inline const QString kGrupoResumo = QStringLiteral("GRUPO_RESUMO");

// Scratch keys of ZANTO.CLAUSULA_IN that the statements read: the screen's
// three lists and the codes the summary's legends list.
namespace chave {
constexpr int kCamaras = 1;
constexpr int kDestinos = 3;
constexpr int kLotes = 4;
constexpr int kLegendaDestinos = 5;
constexpr int kLegendaAnomalias = 6;
constexpr int kLegendaConformePara = 7;  // version 6
}  // namespace chave

// Production lines of process type M that the login may see, the session's
// company first.
QString linhaProducao(const data::Dialect& d);
// One row per chamber that holds a half of the line and day passing the filters.
QString relatorio(const data::Dialect& d);
// The halves of one chamber (:ID_CAMARA), by lot, slaughter sequence and band.
QString classificado(const data::Dialect& d);
// The lot numbers of one chamber: halves with a classification result, read by
// their final-classification destination.
QString lotes(const data::Dialect& d);
// classificado and lotes for every chamber of the line and day in one statement
// each: ID_CAMARA first, then the same columns, rows by chamber and within a
// chamber in the same order; TOTAL_CAMARA counts the chamber's halves.
// classificadoDoDia ends with what resumo counts of each half, so that the
// summary needs no second run of the halves' routines: CAMARA_RESUMO (resumo's
// CAMARA, null for a half it leaves out), NAO_CONFORME, and GRUPO_RESUMO, the
// half's summary row, numbered from 1 in resumo's order.
QString classificadoDoDia(const data::Dialect& d);
QString lotesDoDia(const data::Dialect& d);
// Halves of every chamber counted by chamber text, destination, status and anomalies.
QString resumo(const data::Dialect& d);
// Destinations listed under scratch key 5 (only type P ones when asked).
QString legenda(const data::Dialect& d, bool somenteTipoP);
// Anomaly reasons listed under scratch key 6.
QString legendaAnomalias(const data::Dialect& d);

// The day's reconciliation (parameters :ID_LINHA_PRODUCAO and :DATA_ABATE; the
// screen's filters play no part). Halves expected of the line and day: side A
// of every carcass, side B for a company that classifies by band.
//
// One row "total" (ORDEM 0: CARCACAS, ESPERADAS), then one row per expected half
// (ORDEM 1) by MOTIVO, lot, sequence and band, with LOTE, SEQUENCIA, BANDA and
// SISBOV. MOTIVO is the first that holds of: 1 the lot is dated another day;
// 2 no store address; 3 the address lies in no chamber; 4 the chamber is not an
// active cooling chamber; 5 the side has no typification; else null. Whether the
// map printed the half is the generation's to say, not a statement's.
QString conciliacaoMetades(const data::Dialect& d);
// Warnings that change no count, by AVISO: 1 a chamber holding halves of the
// day opened more than once that day (TEXTO the chamber, VEZES the openings);
// 2 an identity document number (SISBOV) that is not 15 digits (LOTE,
// SEQUENCIA, TEXTO the number); 3 an anomaly code recorded for a carcass of the
// day that has no description (TEXTO the code).
QString conciliacaoAvisos(const data::Dialect& d);

// Statements of the parameter screen, and the company settings it reads.

// "select data_emissao_relatorio, utiliza_desclassificacao_banda ..." (withBand)
// or "select data_emissao_relatorio ..."; parameter :codigo_empresa.
QString parametrosEmpresa(bool withBand);
// Picker statements: SEL first, the code second (ATIVO last for destinations and
// chambers). The company code and the date are spliced as literals; anything but
// a whole number, or a valid dd/mm/yyyy date, raises instead.
QString pickerDestino();
QString pickerCamara(const QString& codigoEmpresa, const QDate& dataAbate);
QString pickerLote(const QString& codigoEmpresa, const QString& dataAbateTexto);

}  // namespace r08sql
