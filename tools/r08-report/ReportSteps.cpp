#include "ReportSteps.h"

#include <QCoreApplication>

#include <utility>

#include <QBuffer>
#include <QRegularExpression>
#include <QTextStream>

#include "Connection.h"
#include "Error.h"
#include "FormatSettings.h"
#include "InputLimits.h"
#include "Query.h"
#include "R08Report.h"
#include "R08Saving.h"
#include "U_Global_Library.h"
#include "U_ZANTO7.h"
#include "report/Document.h"

namespace r08report {

const QString kProgram = QStringLiteral("r08-report: ");
const QString kNoDataMessage = QStringLiteral("Nenhum Mapeamento Encontrado Nesta Data! ");

Session::Session(const ConnectionText& text) {
    Global_Library = new TGlobal_Library();
    core::FormatSettings::instance().shortDateFormat = QStringLiteral("dd/MM/yyyy");
    Global_Library->conectar(text.serverName, text.userName, text.password, text.defaultCompany);
}

Session::~Session() {
    delete std::exchange(Global_Library, nullptr);
}

Progress::~Progress() {
    if (m_shown) {
        m_err << Qt::endl;
    }
}

void Progress::show(const QString& text) {
    if (m_enabled) {
        m_err << '\r' << kProgram << text << "\x1b[K" << Qt::flush;
        m_shown = true;
    }
}

QString linhaTexto(double id) {
    return QString::number(id, 'f', 0);
}

QString umaLinha(QString message, const QString& password) {
    // The server's errors span several lines.
    static const QRegularExpression lineBreak(QStringLiteral("\\s*\\n\\s*"));
    message = message.split(lineBreak, Qt::SkipEmptyParts).join(u' ');
    // Nothing this program prints may carry the password, whatever a message happens to quote.
    if (!password.isEmpty()) {
        message.replace(password, QStringLiteral("********"));
    }
    return message;
}

void chooseLine(r08::R08Report& relatorio, double id) {
    if (relatorio.escolherLinha(id)) {
        return;
    }
    QStringList known;
    const data::Dataset& lines = relatorio.cds_LinhaProducao;
    for (int row = 0; row < lines.recordCount(); ++row) {
        const double key = lines.value(row, 0).toDouble();
        known.append(QStringLiteral("%1 (%2)").arg(linhaTexto(key), relatorio.descricaoLinha(key)));
    }
    throw Stop{kUsage, QStringLiteral("--linha: a linha de produção %1 não está entre as da sessão: %2")
                           .arg(linhaTexto(id))
                           .arg(known.isEmpty() ? QStringLiteral("nenhuma") : known.join(QStringLiteral(", ")))};
}

r08::Screen screenOf(const ReportOptions& options, double linha, const QDate& dataAbate) {
    r08::Screen tela;
    tela.linha = linha;
    tela.dataAbate = dataAbate;
    tela.habilitacoes = options.habilitacoes.join(u'\n');
    tela.lotes = options.lotes.join(u'\n');
    tela.camaras = options.camaras.join(u'\n');
    tela.exibirConformePara = options.exibirConformePara;
    tela.exibirAssinaturas = options.exibirAssinaturas;
    tela.exibirConciliacao = options.conciliacao;
    return tela;
}

void prepare(r08::R08Report& relatorio, const r08::Screen& tela) {
    bool found = false;
    try {
        found = relatorio.preparar(tela);
    } catch (const data::DatabaseError&) {
        throw;
    } catch (const data::Error& e) {
        throw Stop{kUsage, e.message()};
    }
    if (!found) {
        throw Stop{kNoData, kNoDataMessage};
    }
}

std::shared_ptr<report::Document> layOut(r08::R08Report& relatorio, const data::SessionWork& session,
                                         Progress& progress) {
    relatorio.ppRel.setDeviceType(report::DeviceType::Screen);
    std::shared_ptr<report::Document> document =
        relatorio.gerar([&](int pages) { progress.show(QStringLiteral("página %1…").arg(pages)); });
    session.check();
    return document;
}

std::shared_ptr<report::Document> layOutForSaving(r08::R08Report& relatorio, const data::SessionWork& session,
                                                  Progress& progress) {
    relatorio.ppRel.setClock({});
    const QDateTime generated = relatorio.ppRel.now();
    relatorio.ppRel.setClock([generated] { return generated; });
    return layOut(relatorio, session, progress);
}

QString creator() {
    return QStringLiteral("r08-report %1").arg(QCoreApplication::applicationVersion());
}

std::unique_ptr<r08::R08Report> openReport(int versao, data::Connection& connection) {
    std::unique_ptr<r08::R08Report> relatorio = r08::criarRelatorio(versao, connection);
    if (!relatorio) {
        throw Stop{kUsage, QStringLiteral("--versao: o relatório R08 não tem a versão %1").arg(versao)};
    }
    relatorio->abrirTela();
    return relatorio;
}

void checkCompany(const QString& company, const QString& userName) {
    data::Query query(mainConnection());
    query.setSql(QStringLiteral("SELECT ZANTO.PERMISSAO_EMPRESA(CAST(:empresa AS NUMERIC))"));
    query.setParam(QStringLiteral("empresa"), valores::verificarEmpresa(company));
    if (query.scalar().toDouble() != 1.0) {
        throw Stop{kUsage, QStringLiteral("DEFAULT COMPANY (texto de conexão): a empresa %1 não está entre as "
                                          "empresas que o usuário %2 pode usar")
                               .arg(company, userName)};
    }
}

Stop cannotCheck(const QString& file, const QString& why) {
    return Stop{kUsage, QStringLiteral("--verificar: %1 não pode ser verificado: %2").arg(file, why)};
}

namespace {

// An archive whose pages were read: its identification, its filters and its metadata must hold.
Archive archiveOf(const QString& file, r08::ShownPdf pdf) {
    const auto refuse = [](const QString& why) { return Unreadable{why}; };
    QString why;
    Archive archive;
    archive.file = file;
    archive.pdf = std::move(pdf);
    const std::optional<r08::Identification> id = r08::readIdentification(archive.pdf.xmp, &why);
    if (!id) {
        throw refuse(why);
    }
    archive.id = *id;
    try {
        ReportOptions filtros;
        filtros.habilitacoes = r08::linhasPreenchidas(id->filtroHabilitacoes);
        filtros.lotes = r08::linhasPreenchidas(id->filtroLotes);
        filtros.camaras = r08::linhasPreenchidas(id->filtroCamaras);
        valores::verificarFiltros(filtros);
        valores::verificarEmpresa(id->empresa);
    } catch (const UsageError& e) {
        throw refuse(QStringLiteral("os filtros gravados não são aceitos pela tela (%1)").arg(e.message()));
    }
    why = r08::metadataDisagreement(*id, archive.pdf);
    if (!why.isEmpty()) {
        throw refuse(QStringLiteral("os metadados do relatório foram alterados: %1").arg(why));
    }
    return archive;
}

Unreadable notAPdf(const QString& why) {
    return Unreadable{QStringLiteral("não é um PDF legível: %1").arg(why)};
}

}  // namespace

Archive readArchive(const QString& file) {
    QString why = limites::recusaDoArquivo(file, limites::kArquivoVerificado);
    if (!why.isEmpty()) {
        throw Unreadable{why};
    }
    r08::ShownPdf pdf;
    if (!r08::readShownPdf(file, &pdf, &why)) {
        throw notAPdf(why);
    }
    return archiveOf(file, std::move(pdf));
}

Archive readArchive(const QString& shown, const QByteArray& bytes) {
    r08::ShownPdf pdf;
    QString why;
    if (!r08::readShownPdf(bytes, &pdf, &why, shown)) {
        throw notAPdf(why);
    }
    return archiveOf(shown, std::move(pdf));
}

r08::Verification compareWithGeneration(r08::R08Report& relatorio, const data::SessionWork& session,
                                        const Archive& archive, Progress& progress) {
    const r08::Identification& archived = archive.id;
    chooseLine(relatorio, archived.linha);
    prepare(relatorio, r08::screenOf(archived));
    // The archive's moment, so that the emission the pages print is the same.
    const QDateTime generated = archived.geradoEm;
    relatorio.ppRel.setClock([generated] { return generated; });
    const std::shared_ptr<report::Document> document = layOut(relatorio, session, progress);
    r08::Verification result = r08::verify(archived, relatorio.registro());
    QBuffer written;
    written.open(QIODevice::WriteOnly);
    QString why;
    const QString creator = archived.programa.isEmpty() ? QStringLiteral("r08-report") : archived.programa;
    if (!r08::save(r08::Format::Pdf, relatorio, *document, creator, written, &why)) {
        throw Stop{kFailure, QStringLiteral("não foi possível gerar as páginas para comparar: %1").arg(why)};
    }
    r08::ShownPdf now;
    if (!r08::readShownPdf(written.data(), &now, &why, {}, &archive.pdf)) {
        throw Stop{kFailure, QStringLiteral("não foi possível ler as páginas geradas para comparar: %1").arg(why)};
    }
    r08::comparePages(archived, archive.pdf, r08::identify(relatorio, document->pageCount()), now, *document,
                      &result);
    return result;
}

r08::Verification allGone(const Archive& archive) {
    r08::Verification result;
    for (const r08::ChamberPrint& chamber : archive.id.impressaoDigitalCamaras) {
        result.changedChambers.append(chamber.caption);
    }
    result.summaryChanged = true;
    r08::allPagesGone(archive.id, archive.pdf, &result);
    return result;
}

}  // namespace r08report
