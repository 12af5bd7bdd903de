/*
 * Runs one generation of report R08, from a screen's choices to the laid-out pages and their
 * evidence. run holds one database session around prepare, which picks the line and readies the
 * model, and layOut, which steps a layout engine to the last page and lets result gather the
 * identification. A viewer can instead call prepare, lay out layout() itself and hand the document
 * to result. The report model and the stored options carry the state between these steps, so
 * prepare has to return true before the others are used.
 */
#include "R08Generation.h"

#include "Connection.h"
#include "Dataset.h"
#include "R08Report.h"
#include "R08ReportV6.h"
#include "PlantSession.h"
#include "report/Document.h"
#include "report/LayoutEngine.h"
#include "report/ReportItems.h"

namespace r08 {

// Versions 7 and 6 have a model; another number gives null, which the caller has to test. Both
// models are held through the R08Report pointer, so the rest of the class treats them alike.
std::unique_ptr<Generation> Generation::of(int versao, data::Connection& connection) {
    std::unique_ptr<R08Report> report;
    if (versao == 7) {
        report = std::make_unique<R08Report>(connection);
    } else if (versao == 6) {
        report = std::make_unique<R08ReportV6>(connection);
    } else {
        return nullptr;
    }
    // The constructor is private and out of reach for std::make_unique, hence the plain new.
    return std::unique_ptr<Generation>(new Generation(connection, std::move(report)));
}

Generation::Generation(data::Connection& connection, std::unique_ptr<R08Report> report)
    : m_connection(connection), m_report(std::move(report)) {}

Generation::~Generation() = default;

int Generation::versao() const {
    return m_report->versao();
}

const data::Dataset& Generation::linhas() {
    m_report->abrirTela();
    return m_report->dados().cds_LinhaProducao;
}

void Generation::conferirLinha(double idLinhaProducao) const {
    QStringList known;
    bool found = false;
    const data::Dataset& lines = m_report->dados().cds_LinhaProducao;
    for (int row = 0; row < lines.recordCount(); ++row) {
        // The choices are gathered in the same pass as the search, because a miss is known only
        // after the last row. Keys are compared as exact doubles.
        const double key = lines.value(row, 0).toDouble();
        found = found || key == idLinhaProducao;
        known.append(QStringLiteral("%1 (%2)").arg(QString::number(key, 'f', 0), m_report->descricaoLinha(key)));
    }
    if (!found) {
        throw LinhaError(QStringLiteral("a linha de produção %1 não está entre as da sessão: %2")
                             .arg(QString::number(idLinhaProducao, 'f', 0),
                                  known.isEmpty() ? QStringLiteral("nenhuma") : known.join(QStringLiteral(", "))),
                         known);
    }
}

bool Generation::prepare(const Screen& tela, const GenerationOptions& options) {
    m_options = options;
    // What the window reads when it opens and when a line is chosen: the lines, and the settings
    // of the first line's company and of the chosen line's.
    m_report->abrirTela();
    // A refused line goes to conferirLinha, which throws with the list of choices if the line is
    // not among the rows abrirTela has just read; that is why abrirTela comes first.
    if (!m_report->escolherLinha(tela.linha)) {
        conferirLinha(tela.linha);
    }
    if (!m_report->preparar(tela)) {
        return false;
    }
    report::Report& ppRel = m_report->ppRel;
    ppRel.setDeviceType(options.device);
    // A fixed moment prints on every page of every layout; otherwise each layout prints its own.
    const QDateTime moment = options.moment;
    // The lambda keeps its own copy of the moment, since it is called after this method has
    // returned. Setting the empty function also clears a fixed moment left by an earlier prepare.
    ppRel.setClock(moment.isValid() ? std::function<QDateTime()>([moment] { return moment; })
                                    : std::function<QDateTime()>());
    return true;
}

report::Report& Generation::layout() {
    return m_report->ppRel;
}

std::optional<Result> Generation::run(const Screen& tela, const GenerationOptions& options) {
    // The scratch keys written from the screen are read until the last page: the whole generation
    // runs on one database session, and losing it ends it.
    const data::SessionWork session(m_connection);
    if (!prepare(tela, options)) {
        return std::nullopt;
    }
    return layOut();
}

Result Generation::layOut() {
    // run already holds a session at this point; this one covers a caller that uses prepare and
    // layOut separately.
    const data::SessionWork session(m_connection);
    report::LayoutEngine engine(m_report->ppRel);
    while (engine.step()) {
        if (m_options.progress) {
            m_options.progress(engine.completedPages());
        }
    }
    // Checked after the last page and before the result is made, so that a failure here yields no
    // result.
    session.check();
    return result(engine.document());
}

Result Generation::result(std::shared_ptr<const report::Document> document) const {
    const R08Report& r = *m_report;
    const data::ServerAddress server = data::ServerAddress::parse(m_connection.databaseName());
    const std::shared_ptr<const R08Record> record = r.registro();
    Identification id;
    id.tela = r.tela();
    id.relatorio = r.ppRel.documentName();
    id.versao = r.versao();
    id.linhaDescricao = r.descricaoLinha(id.tela.linha);
    id.empresa = m_connection.param(QString::fromLatin1(session::kDefaultCompanyParam));
    id.servidor = server.port > 0 ? QStringLiteral("%1:%2").arg(server.host).arg(server.port) : server.host;
    id.banco = server.database;
    id.usuario = record->master().value(0, QStringLiteral("USUARIO")).toString();
    // With its offset from UTC, so that archives from plants in other time zones compare.
    id.geradoEm = record->generatedAt().toOffsetFromUtc(record->generatedAt().offsetFromUtc());
    id.paginas = document ? document->pageCount() : 0;
    id.impressaoDigital = record->fingerprint();
    id.impressaoDigitalResumo = record->summaryFingerprint();
    id.impressaoDigitalCamaras = record->chamberFingerprints();
    id.logotipo = pictureFingerprint(r.logotipoImpresso());
    id.imprimeDataEmissao = r.imprimiDataEmissao() ? QStringLiteral("sim") : QStringLiteral("não");
    if (const std::optional<data::StandbyDelay>& delay = record->standbyDelay()) {
        // Twelve seconds with the replay paused reads "12 pausada"; an unknown delay reads "?".
        id.atrasoReplica = (delay->seconds ? QString::number(*delay->seconds) : QStringLiteral("?")) +
                           (delay->paused ? QStringLiteral(" pausada") : QString());
    }
    // The document is moved only here, after its page count was taken above; a null document
    // counts 0 pages.
    return {std::move(document), record, std::move(id)};
}

}  // namespace r08
