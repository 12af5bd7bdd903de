/*
 * Carries out the steps shared by writing a report and checking an archived one. A generation is
 * opened for a version, run on a screen, and its failures become a Stop holding the exit code and
 * message. On the checking side, an archive is read and validated first, then its report is
 * generated again from the screen it recorded, and rows and pages are compared. A file that cannot
 * be checked ends as Unreadable, which the caller words for the user. The company check belongs
 * before the generation opens, on the same connection.
 */
#include "ReportSteps.h"

#include <QCoreApplication>

#include <optional>
#include <utility>

#include <QBuffer>
#include <QRegularExpression>
#include <QTextStream>

#include "Clock.h"
#include "Connection.h"
#include "Error.h"
#include "InputLimits.h"
#include "PlantSession.h"
#include "Query.h"
#include "R08Report.h"
#include "R08Saving.h"
#include "report/Document.h"

namespace r08report {

const QString kProgram = QStringLiteral("r08-report: ");
const QString kNoDataMessage = QStringLiteral("Nenhum Mapeamento Encontrado Nesta Data! ");

void configure(data::Connection& connection, const ConnectionText& text) {
    session::configure(connection, text.serverName, text.userName, text.password, text.defaultCompany);
}

Progress::~Progress() {
    // Ends the line that show keeps rewriting, so the caller's next message starts on its own
    // line. The object must therefore be destroyed before that message is written.
    if (m_shown) {
        m_err << Qt::endl;
    }
}

void Progress::show(const QString& text) {
    if (m_enabled) {
        // The carriage return goes back to the start of the line and the escape sequence erases
        // what is left of a longer earlier text. Without a newline, the flush is what makes it
        // appear.
        m_err << '\r' << kProgram << text << "\x1b[K" << Qt::flush;
        m_shown = true;
    }
}

QString linhaTexto(double id) {
    // Fixed notation without decimals: 1234567 gives "1234567", where the default format would
    // give "1.23457e+06".
    return QString::number(id, 'f', 0);
}

QString umaLinha(QString message, const QString& password) {
    // The server's errors span several lines.
    static const QRegularExpression lineBreak(QStringLiteral("\\s*\\n\\s*"));
    // "ERRO: x\n  DETALHE: y\n" becomes "ERRO: x DETALHE: y"; the empty piece after the last line
    // break is dropped.
    message = message.split(lineBreak, Qt::SkipEmptyParts).join(u' ');
    // Nothing this program prints may carry the password, whatever a message happens to quote.
    if (!password.isEmpty()) {
        message.replace(password, QStringLiteral("********"));
    }
    return message;
}

r08::Screen screenOf(const ReportOptions& options, double linha, const QDate& dataAbate) {
    r08::Screen tela;
    tela.linha = linha;
    tela.dataAbate = dataAbate;
    // Each list becomes one memo text, so "A" and "B" give "A\nB" and an empty list gives an empty
    // text. archiveOf splits such texts back into lines.
    tela.habilitacoes = options.habilitacoes.join(u'\n');
    tela.lotes = options.lotes.join(u'\n');
    tela.camaras = options.camaras.join(u'\n');
    tela.exibirConformePara = options.exibirConformePara;
    tela.exibirAssinaturas = options.exibirAssinaturas;
    tela.exibirConciliacao = options.conciliacao;
    return tela;
}

r08::Result generate(r08::Generation& generation, const r08::Screen& tela, const r08::GenerationOptions& options) {
    std::optional<r08::Result> result;
    try {
        result = generation.run(tela, options);
    } catch (const r08::LinhaError& e) {
        throw Stop{kUsage, QStringLiteral("--linha: %1").arg(e.message())};
    } catch (const data::DatabaseError&) {
        // Passed on unchanged, so a database failure does not get the usage exit code given below.
        throw;
    } catch (const data::Error& e) {
        throw Stop{kUsage, e.message()};
    }
    // A run that ends without a result found no data, which has its own exit code, apart from
    // errors.
    if (!result) {
        throw Stop{kNoData, kNoDataMessage};
    }
    return *std::move(result);
}

r08::GenerationOptions forSaving(Progress& progress) {
    r08::GenerationOptions options;
    options.moment = core::Clock::instance().now();
    // Holds progress by reference: these options must not outlive it.
    options.progress = [&progress](int pages) { progress.show(QStringLiteral("página %1…").arg(pages)); };
    return options;
}

QString creator() {
    return QStringLiteral("r08-report %1").arg(QCoreApplication::applicationVersion());
}

std::unique_ptr<r08::Generation> openGeneration(int versao, data::Connection& connection) {
    std::unique_ptr<r08::Generation> generation = r08::Generation::of(versao, connection);
    if (!generation) {
        throw Stop{kUsage, QStringLiteral("--versao: o relatório R08 não tem a versão %1").arg(versao)};
    }
    return generation;
}

void checkCompany(data::Connection& connection, const QString& company, const QString& userName) {
    data::Query query(connection);
    query.setSql(QStringLiteral("SELECT ZANTO.PERMISSAO_EMPRESA(CAST(:empresa AS NUMERIC))"));
    query.setParam(QStringLiteral("empresa"), valores::verificarEmpresa(company));
    // Passes only on an answer of 1. The text was turned into a number by verificarEmpresa, which
    // throws UsageError if it is blank.
    if (query.scalar().toDouble() != 1.0) {
        throw Stop{kUsage, QStringLiteral("DEFAULT COMPANY (texto de conexão): a empresa %1 não está entre as "
                                          "empresas que o usuário %2 pode usar")
                               .arg(company, userName)};
    }
}

// Builds the Stop without throwing it; the caller throws.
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
    // From here on the pages are read through archive.pdf, as the parameter has been moved from.
    archive.pdf = std::move(pdf);
    const std::optional<r08::Identification> id = r08::readIdentification(archive.pdf.xmp, &why);
    if (!id) {
        throw refuse(why);
    }
    archive.id = *id;
    try {
        // A scratch object: only the three filter lists are filled, so the archive's filters meet
        // the same limits as typed ones before they reach the database.
        ReportOptions filtros;
        filtros.habilitacoes = r08::linhasPreenchidas(id->tela.habilitacoes);
        filtros.lotes = r08::linhasPreenchidas(id->tela.lotes);
        filtros.camaras = r08::linhasPreenchidas(id->tela.camaras);
        valores::verificarFiltros(filtros);
        valores::verificarEmpresa(id->empresa);
    } catch (const UsageError& e) {
        throw refuse(QStringLiteral("os filtros gravados não são aceitos pela tela (%1)").arg(e.message()));
    }
    // compareWithGeneration takes this value without testing it, so an unknown page writer has to
    // be refused here.
    if (!r08::pageWriterOf(*id)) {
        throw refuse(QStringLiteral("as páginas foram escritas de um modo que esta versão não conhece (%1)")
                         .arg(id->escritorPaginas));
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

// For an archive already in memory; shown serves as its name.
Archive readArchive(const QString& shown, const QByteArray& bytes) {
    r08::ShownPdf pdf;
    QString why;
    if (!r08::readShownPdf(bytes, &pdf, &why, shown)) {
        throw notAPdf(why);
    }
    return archiveOf(shown, std::move(pdf));
}

r08::Verification compareWithGeneration(r08::Generation& generation, const Archive& archive, Progress& progress) {
    const r08::Identification& archived = archive.id;
    // The archive's moment, so that the emission the pages print is the same.
    r08::GenerationOptions options;
    options.moment = archived.geradoEm;
    options.progress = [&progress](int pages) { progress.show(QStringLiteral("página %1…").arg(pages)); };
    // If the database has no data for this screen, generate throws Stop with kNoData and no
    // comparison is returned.
    const r08::Result now = generate(generation, archived.tela, options);
    r08::Verification result = r08::verify(archived, *now.record);
    QBuffer written;
    written.open(QIODevice::WriteOnly);
    QString why;
    const QString creator = archived.programa.isEmpty() ? QStringLiteral("r08-report") : archived.programa;
    // The pages made again the way the archive's were written (a way it names is known: archiveOf).
    const report::PdfPageWriter pageWriter = r08::pageWriterOf(archived).value();
    // The new pages go to memory and are read back below as the archive's were, so that both sides
    // are compared in the same form.
    if (!r08::writePdf(*now.document, now.identification, creator, written, &why, {}, nullptr, pageWriter)) {
        throw Stop{kFailure, QStringLiteral("não foi possível gerar as páginas para comparar: %1").arg(why)};
    }
    r08::ShownPdf pages;
    if (!r08::readShownPdf(written.data(), &pages, &why, {}, &archive.pdf)) {
        throw Stop{kFailure, QStringLiteral("não foi possível ler as páginas geradas para comparar: %1").arg(why)};
    }
    // Adds the page differences to the result that already holds the row differences.
    r08::comparePages(archived, archive.pdf, now.identification, pages, *now.document, &result);
    return result;
}

// The answer for an archive with nothing left to compare: every chamber it recorded counts as
// changed, with no generation run. The summary is marked changed even when no chamber was
// recorded.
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
