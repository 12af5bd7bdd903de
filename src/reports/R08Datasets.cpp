#include "R08Datasets.h"

#include <map>
#include <optional>
#include <tuple>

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

// Fills `camara` as its one-chamber statement would: the rows of `dia` in
// [begin, end), without the leading ID_CAMARA column.
void entregar(const data::Dataset& dia, std::pair<int, int> linhas, data::Dataset& camara) {
    camara.close();
    QList<data::FieldDef> campos;
    for (int c = 1; c < dia.fieldCount(); ++c) {
        const data::Field& f = dia.field(c);
        campos.append({f.name(), f.type(), f.size(), f.precision(), f.scale()});
    }
    camara.defineFields(campos);
    for (int r = linhas.first; r < linhas.second; ++r) {
        QList<QVariant> valores;
        valores.reserve(dia.fieldCount() - 1);
        for (int c = 1; c < dia.fieldCount(); ++c) {
            valores.append(dia.value(r, c));
        }
        camara.appendRow(std::move(valores));
    }
    camara.activate();
}

}  // namespace

// The lots and halves of every chamber of one line, day and filter setting, read
// in one statement each when a master list's first chamber is opened: one
// statement per chamber costs a round trip and a plan each.
struct R08Datasets::Dia {
    explicit Dia(data::Connection& connection) : qLotes(connection), qClassificado(connection) {
        qLotes.setSql(r08sql::lotesDoDia(connection.dialect()));
        qClassificado.setSql(r08sql::classificadoDoDia(connection.dialect()));
    }

    struct Chave {
        double idLinhaProducao = 0;
        QDate dataAbate;
        int filtrarProcedencia = 0;
        int filtrarLote = 0;
        bool operator==(const Chave&) const = default;
    };

    // Rows [first, second) of each chamber, by ID_CAMARA.
    using Faixas = std::map<double, std::pair<int, int>>;
    static Faixas faixas(const data::Dataset& ds) {
        Faixas out;
        for (int r = 0; r < ds.recordCount(); ++r) {
            out.try_emplace(ds.value(r, 0).toDouble(), r, r).first->second.second = r + 1;
        }
        return out;
    }

    void ler(const Chave& chave) {
        for (data::Query* q : {&qLotes, &qClassificado}) {
            ligarDia(*q, chave.idLinhaProducao, chave.dataAbate, chave.filtrarProcedencia, chave.filtrarLote);
        }
        qLotes.fetchInto(lotes);
        qClassificado.fetchInto(classificado);
        lotesPorCamara = faixas(lotes);
        classificadoPorCamara = faixas(classificado);
        lido = chave;
    }

    static std::pair<int, int> de(const Faixas& faixas, double idCamara) {
        const auto it = faixas.find(idCamara);
        return it == faixas.end() ? std::pair{0, 0} : it->second;
    }

    data::Query qLotes;
    data::Query qClassificado;
    data::Dataset lotes;
    data::Dataset classificado;
    Faixas lotesPorCamara;
    Faixas classificadoPorCamara;
    std::optional<Chave> lido;  // none: to be read again
};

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
      cds_LegendaAnomalias(&Q_LegendaAnomallias),
      m_dia(std::make_unique<Dia>(connection)) {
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
    // A new master list reads its chambers afresh.
    m_dia->lido.reset();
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
    const Dia::Chave chave{idLinhaProducao, dataAbate, filtrarProcedencia, filtrarLote};
    if (m_dia->lido != chave) {
        m_dia->ler(chave);
    }
    for (auto [dia, faixas, camara] : {std::tuple{&m_dia->lotes, &m_dia->lotesPorCamara, &cds_lotes},
                                       std::tuple{&m_dia->classificado, &m_dia->classificadoPorCamara,
                                                  &cds_classificado}}) {
        entregar(*dia, Dia::de(*faixas, idCamara), *camara);
        if (m_aoAbrir) {
            m_aoAbrir(*camara);
        }
    }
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
