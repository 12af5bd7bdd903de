#pragma once

#include <functional>
#include <memory>

#include <QDate>
#include <QString>

#include "Dataset.h"
#include "Query.h"
#include "R08Screen.h"
#include "R08Sql.h"

namespace data {
class Connection;
}

// The datasets of report R08 (both versions): one chain per dataset, a statement
// (Q_...) feeding an in-memory dataset (cds_...), each statement written once and
// composed from named pieces, its parameters bound by name. The report model
// holds one, on the connection of its generation.
class R08Datasets {
public:
    explicit R08Datasets(data::Connection& connection);
    virtual ~R08Datasets();
    R08Datasets(const R08Datasets&) = delete;
    R08Datasets& operator=(const R08Datasets&) = delete;

    data::Query Q_LinhaProducao;
    data::Dataset cds_LinhaProducao;
    data::Query Q_Relatorio;
    data::Dataset cds_Relatorio;
    data::Query Q_Classificado;
    data::Dataset cds_classificado;
    data::Query Q_Lotes;
    data::Dataset cds_lotes;
    data::Query Q_Resumo;
    data::Dataset cds_Resumo;
    data::Query Q_Legenda;
    data::Dataset cds_Legenda;
    data::Query Q_LegendaAnomallias;
    data::Dataset cds_LegendaAnomalias;

    // Close and open cds_LinhaProducao.
    void abrirLinhas();
    // Close cds_Relatorio, bind the parameters of Q_Relatorio and open it.
    void abrirRelatorio(double idLinhaProducao, const QDate& dataAbate, const r08::Filtros& filtros);
    // Close and reopen cds_lotes, then cds_classificado, for the chamber of the
    // current cds_Relatorio row (its ID_CAMARA, ID_LINHA_PRODUCAO, DATA_ABATE):
    // the rows Q_Lotes and Q_Classificado give for it, bound to that chamber. The
    // first chamber of a master list runs them; the second reads the whole day's
    // rows in one statement each and the next chambers take theirs from what was
    // read; a chamber opened a second time runs its own statements.
    void abrirCamara(const r08::Filtros& filtros);
    // The same for a chamber, line and date given.
    void abrirCamara(double idCamara, double idLinhaProducao, const QDate& dataAbate, const r08::Filtros& filtros);
    // Close cds_Resumo, bind Q_Resumo and open it; when the master list's chambers
    // were read for the whole day with these values, the rows Q_Resumo gives are
    // counted from that read instead, once, so that each half's destination and
    // anomaly routines run once per generation.
    void abrirResumo(double idLinhaProducao, const QDate& dataAbate, const r08::Filtros& filtros);
    // Close and open cds_Legenda and cds_LegendaAnomalias (they read scratch keys 5 and 6).
    void abrirLegendas();

    // Version 6 limits the destination legend to destinations of type P.
    void setLegendaSomenteTipoP(bool on);

    // What a dataset of the chains holds, for whoever hears of it.
    enum class Leitura { Linhas, Mestre, Lotes, Metades, Resumo, Legenda };
    // Hears of every dataset of the chains right after it is (re)opened, its rows
    // read, in the order the report reads them: for a record of what was printed.
    using AoAbrir = std::function<void(Leitura, const data::Dataset&)>;
    void setAoAbrir(AoAbrir hook) { m_aoAbrir = std::move(hook); }

    // Closes the dataset and opens it again on its statement (a version's own
    // chains too, so that the hook hears of them).
    void reabrir(Leitura leitura, data::Dataset& dataset);

private:
    AoAbrir m_aoAbrir;
    struct Dia;
    std::unique_ptr<Dia> m_dia;
};
