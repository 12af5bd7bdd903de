#include "R08Datasets.h"

#include <map>
#include <optional>
#include <set>
#include <tuple>
#include <utility>
#include <vector>

#include "Connection.h"
#include "R08Sql.h"

namespace {

// Binds the line, the day and the filter flags (bound as floating values; the chamber flag
// where the statement lists chambers).
// The statement is prepared anew, so that the server plans it for these values:
// after a few runs it would otherwise keep one generic plan, which can neither
// drop the filters that are switched off nor go straight to one chamber's halves.
void ligarDia(data::Query& query, double idLinhaProducao, const QDate& dataAbate, const r08::Filtros& filtros) {
    query.setSql(query.sql());
    query.setParam(r08sql::kIdLinhaProducao, idLinhaProducao);
    query.setParam(r08sql::kDataAbate, dataAbate);
    query.setParam(r08sql::kFiltrarProcedencia, double(filtros.procedencia));
    query.setParam(r08sql::kFiltrarLote, double(filtros.lote));
    if (query.hasParam(r08sql::kFiltrarCamara)) {
        query.setParam(r08sql::kFiltrarCamara, double(filtros.camara));
    }
}

// One copy of each text of a dataset: a day's halves repeat a few texts (the
// conformity, the login, destinations, statuses) on thousands of rows.
void compartilharTextos(data::Dataset& ds) {
    QHash<QString, QVariant> textos;
    for (int r = 0; r < ds.recordCount(); ++r) {
        for (int c = 0; c < ds.fieldCount(); ++c) {
            const QVariant v = ds.value(r, c);
            if (v.typeId() != QMetaType::QString) {
                continue;
            }
            const auto it = textos.constFind(v.toString());
            if (it == textos.constEnd()) {
                textos.insert(v.toString(), v);
            } else {
                ds.setValue(r, c, *it);
            }
        }
    }
}

// The rows of a whole day's statement by chamber, handed over to the chamber's
// dataset as its one-chamber statement would give them: the same fields (all
// but the leading ID_CAMARA), rows and order. Each chamber's rows are handed
// over once and then let go, so that a large day is not held twice; a chamber
// opened again reads its own statement.
class Camaras {
public:
    // The fields after `campos` (and the leading ID_CAMARA) are no chamber's.
    void separar(data::Dataset& dia, int campos) {
        m_campos.clear();
        m_linhas.clear();
        m_entregues.clear();
        for (int c = 1; c <= campos; ++c) {
            const data::Field& f = dia.field(c);
            m_campos.append({f.name(), f.type(), f.size(), f.precision(), f.scale()});
        }
        // The day's rows themselves, less their leading ID_CAMARA: never a second copy of them.
        for (QList<QVariant>& valores : dia.takeRows()) {
            const double idCamara = valores.takeFirst().toDouble();
            valores.resize(campos);
            m_linhas[idCamara].push_back(std::move(valores));
        }
    }

    // False when the chamber's rows were handed over before.
    bool entregar(double idCamara, data::Dataset& camara) {
        if (!m_entregues.insert(idCamara).second) {
            return false;
        }
        camara.close();
        camara.defineFields(m_campos);
        if (const auto it = m_linhas.find(idCamara); it != m_linhas.end()) {
            for (QList<QVariant>& valores : it->second) {
                camara.appendRow(std::move(valores));
            }
            m_linhas.erase(it);
        }
        camara.activate();
        return true;
    }

private:
    QList<data::FieldDef> m_campos;
    std::map<double, std::vector<QList<QVariant>>> m_linhas;
    std::set<double> m_entregues;
};

// The summary's rows (Q_Resumo's) counted from the whole day's halves, which
// carry each half's summary group numbered in the summary's order: the same
// fields, rows and order as the statement, without running the halves' routines
// a second time.
class Resumo {
public:
    void contar(data::Dataset& dia) {
        m_linhas.clear();
        const auto coluna = [&](const QString& nome) { return dia.fieldByName(nome).index(); };
        const int grupo = coluna(r08sql::kGrupoResumo);
        const int naoConforme = coluna(r08sql::kNaoConforme);
        const int camara = coluna(r08sql::kCamaraResumo);
        const int classificacao = coluna(QStringLiteral("CLASSIFICACAO"));
        const int status = coluna(QStringLiteral("STATUS"));
        const int anomalias = coluna(QStringLiteral("ANOMALIAS"));
        const data::Field& contagem = dia.field(coluna(QStringLiteral("TOTAL_CAMARA")));
        const auto definicao = [&](const QString& nome, int c) {
            const data::Field& f = dia.field(c);
            return data::FieldDef{nome, f.type(), f.size(), f.precision(), f.scale()};
        };
        m_campos = {definicao(QStringLiteral("CAMARA"), camara),
                    definicao(QStringLiteral("CLASSIFICACAO_RASTREABILIDADE"), classificacao),
                    definicao(QStringLiteral("STATUS"), status),
                    definicao(QStringLiteral("ANOMALIAS"), anomalias),
                    definicao(QStringLiteral("CLASSIFICADOS"), contagem.index()),
                    definicao(QStringLiteral("DESCLASSIFICADOS"), contagem.index()),
                    definicao(QStringLiteral("TOTAL_CAMARA"), contagem.index())};
        m_tipoContagem = contagem.type();
        for (int r = 0; r < dia.recordCount(); ++r) {
            const QVariant g = dia.value(r, grupo);
            if (g.isNull()) {
                continue;
            }
            const size_t n = size_t(g.toLongLong());
            if (m_linhas.size() < n) {
                m_linhas.resize(n);
            }
            Linha& linha = m_linhas[n - 1];
            if (linha.total == 0) {
                linha.chave = {dia.value(r, camara), dia.value(r, classificacao), dia.value(r, status),
                               dia.value(r, anomalias)};
            }
            ++linha.total;
            linha.desclassificados += dia.value(r, naoConforme).toBool() ? 1 : 0;
        }
        m_contado = true;
    }

    // False when nothing was counted since the last hand-over.
    bool entregar(data::Dataset& resumo) {
        if (!std::exchange(m_contado, false)) {
            return false;
        }
        resumo.close();
        resumo.defineFields(m_campos);
        for (const Linha& linha : m_linhas) {
            QList<QVariant> valores = linha.chave;
            for (const qlonglong n : {linha.total - linha.desclassificados, linha.desclassificados, linha.total}) {
                QVariant v(n);
                v.convert(m_tipoContagem);
                valores << v;
            }
            resumo.appendRow(std::move(valores));
        }
        m_linhas.clear();
        resumo.activate();
        return true;
    }

private:
    struct Linha {
        QList<QVariant> chave;  // chamber text, destination, status, anomalies
        qlonglong total = 0;
        qlonglong desclassificados = 0;
    };
    QList<data::FieldDef> m_campos;
    QMetaType m_tipoContagem;
    std::vector<Linha> m_linhas;
    bool m_contado = false;
};

}  // namespace

// The lots and halves of every chamber of one line, day and filter setting, read
// in one statement each when a master list's second chamber is opened: one
// statement per chamber costs a round trip and a plan each.
struct R08Datasets::Dia {
    explicit Dia(data::Connection& connection) : connection(connection) {}

    struct Chave {
        double idLinhaProducao = 0;
        QDate dataAbate;
        r08::Filtros filtros;
        bool operator==(const Chave&) const = default;
    };

    // Each statement lives for its read only: the server's result of a large day
    // is let go with it, not kept until the next read.
    void ler(const Chave& chave) {
        const data::Dialect& d = connection.dialect();
        for (auto [sql, camaras] : {std::pair{r08sql::lotesDoDia(d), &lotes},
                                    std::pair{r08sql::classificadoDoDia(d), &classificado}}) {
            data::Dataset dia;
            {
                data::Query query(connection);
                query.setSql(sql);
                ligarDia(query, chave.idLinhaProducao, chave.dataAbate, chave.filtros);
                query.fetchInto(dia);
            }
            compartilharTextos(dia);
            // The halves' columns end where the summary's begin.
            int campos = dia.fieldCount() - 1;
            if (const data::Field* doResumo = dia.findField(r08sql::kCamaraResumo)) {
                resumo.contar(dia);
                campos = doResumo->index() - 1;
            }
            camaras->separar(dia, campos);
        }
        lido = chave;
    }

    data::Connection& connection;
    Camaras lotes;
    Camaras classificado;
    Resumo resumo;  // the summary of what was read, for the master list's summary
    std::optional<Chave> lido;      // none: to be read again
    std::optional<Chave> primeira;  // the chamber opened first read its own statements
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

void R08Datasets::reabrir(Leitura leitura, data::Dataset& dataset) {
    dataset.close();
    dataset.open();
    if (m_aoAbrir) {
        m_aoAbrir(leitura, dataset);
    }
}

void R08Datasets::abrirLinhas() {
    reabrir(Leitura::Linhas, cds_LinhaProducao);
}

void R08Datasets::abrirRelatorio(double idLinhaProducao, const QDate& dataAbate, const r08::Filtros& filtros) {
    ligarDia(Q_Relatorio, idLinhaProducao, dataAbate, filtros);
    // A new master list reads its chambers afresh.
    m_dia->lido.reset();
    m_dia->primeira.reset();
    reabrir(Leitura::Mestre, cds_Relatorio);
}

void R08Datasets::abrirCamara(const r08::Filtros& filtros) {
    abrirCamara(cds_Relatorio.fieldByName(r08sql::kIdCamara).asFloat(),
                cds_Relatorio.fieldByName(r08sql::kIdLinhaProducao).asFloat(),
                cds_Relatorio.fieldByName(r08sql::kDataAbate).asDateTime().date(), filtros);
}

void R08Datasets::abrirCamara(double idCamara, double idLinhaProducao, const QDate& dataAbate,
                              const r08::Filtros& filtros) {
    for (data::Query* q : {&Q_Lotes, &Q_Classificado}) {
        ligarDia(*q, idLinhaProducao, dataAbate, filtros);
        q->setParam(r08sql::kIdCamara, idCamara);
    }
    // The first chamber runs its own statements, so that the first page does not
    // wait for the whole day; the second reads the day for every chamber.
    const Dia::Chave chave{idLinhaProducao, dataAbate, filtros};
    if (m_dia->lido != chave && m_dia->primeira != chave) {
        m_dia->primeira = chave;
        reabrir(Leitura::Lotes, cds_lotes);
        reabrir(Leitura::Metades, cds_classificado);
        return;
    }
    if (m_dia->lido != chave) {
        m_dia->ler(chave);
    }
    for (auto [camaras, dataset, leitura] : {std::tuple{&m_dia->lotes, &cds_lotes, Leitura::Lotes},
                                             std::tuple{&m_dia->classificado, &cds_classificado, Leitura::Metades}}) {
        if (!camaras->entregar(idCamara, *dataset)) {
            reabrir(leitura, *dataset);
        } else if (m_aoAbrir) {
            m_aoAbrir(leitura, *dataset);
        }
    }
}

void R08Datasets::abrirResumo(double idLinhaProducao, const QDate& dataAbate, const r08::Filtros& filtros) {
    ligarDia(Q_Resumo, idLinhaProducao, dataAbate, filtros);
    // The master list's summary is counted from the day's halves when they were read for it.
    const Dia::Chave chave{idLinhaProducao, dataAbate, filtros};
    if (m_dia->lido == chave && m_dia->resumo.entregar(cds_Resumo)) {
        if (m_aoAbrir) {
            m_aoAbrir(Leitura::Resumo, cds_Resumo);
        }
        return;
    }
    reabrir(Leitura::Resumo, cds_Resumo);
}

void R08Datasets::abrirLegendas() {
    reabrir(Leitura::Legenda, cds_Legenda);
    reabrir(Leitura::Legenda, cds_LegendaAnomalias);
}

void R08Datasets::setLegendaSomenteTipoP(bool on) {
    cds_Legenda.close();
    Q_Legenda.setSql(r08sql::legenda(Q_Legenda.connection().dialect(), on));
}
