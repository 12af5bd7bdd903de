#include "ReportRun.h"

#include <cerrno>
#include <memory>
#include <utility>

#include <QBuffer>
#include <QCoreApplication>
#include <QFileInfo>
#include <QPrinter>
#include <QPrinterInfo>
#include <QRegularExpression>
#include <QTextStream>

#include "Clock.h"
#include "Connection.h"
#include "ConnectionText.h"
#include "Error.h"
#include "FormatSettings.h"
#include "InputLimits.h"
#include "OutputTarget.h"
#include "Query.h"
#include "R08Archive.h"
#include "R08ArchivePages.h"
#include "R08Conciliacao.h"
#include "R08Report.h"
#include "R08Saving.h"
#include "U_Global_Library.h"
#include "U_ZANTO7.h"
#include "report/Document.h"
#include "report/PdfFinish.h"
#include "report/PrinterOutput.h"

namespace r08report {

namespace {

const QString kProgram = QStringLiteral("r08-report: ");
const QString kNoDataMessage = QStringLiteral("Nenhum Mapeamento Encontrado Nesta Data! ");

// An error that ends the run with its exit code; the message is already a full line's text.
struct Stop {
    int code;
    QString message;
};

// The module's session object for the run, connected as DBSyncXE connects it,
// and let go with the run as a host's LibExit lets it go.
class Session {
public:
    explicit Session(const ConnectionText& text) {
        Global_Library = new TGlobal_Library();
        core::FormatSettings::instance().shortDateFormat = QStringLiteral("dd/MM/yyyy");
        Global_Library->conectar(text.serverName, text.userName, text.password, text.defaultCompany);
    }
    ~Session() { delete std::exchange(Global_Library, nullptr); }
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;
};

// Pages on a terminal, overwritten on one line.
class Progress {
public:
    Progress(QTextStream& err, bool enabled) : m_err(err), m_enabled(enabled) {}
    ~Progress() {
        if (m_shown) {
            m_err << Qt::endl;
        }
    }
    void show(const QString& text) {
        if (m_enabled) {
            m_err << '\r' << kProgram << text << "\x1b[K" << Qt::flush;
            m_shown = true;
        }
    }

private:
    QTextStream& m_err;
    bool m_enabled;
    bool m_shown = false;
};

// A write to standard output during the run; a failed one stops it with its code.
void writeOrStop(QIODevice& out, const QByteArray& bytes) {
    QString message;
    const int code = r08report::writeStandardOutput(out, bytes, &message);
    if (code != kWritten) {
        throw Stop{code, message};
    }
}

QString linhaTexto(double id) {
    return QString::number(id, 'f', 0);
}

// The line must be one of the session's, as the screen's list offers them.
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

// The screen the options describe; the line and date the screen offers when not given.
r08::Screen screenOf(const ReportOptions& options, r08::R08Report& relatorio) {
    r08::Screen tela;
    if (options.linha) {
        chooseLine(relatorio, *options.linha);
        tela.linha = *options.linha;
    } else if (!relatorio.cds_LinhaProducao.isEmpty()) {
        tela.linha = relatorio.cds_LinhaProducao.value(0, 0).toDouble();
    }
    tela.dataAbate = options.data.value_or(core::Clock::instance().now().date());
    tela.habilitacoes = options.habilitacoes.join(u'\n');
    tela.lotes = options.lotes.join(u'\n');
    tela.camaras = options.camaras.join(u'\n');
    tela.exibirConformePara = options.exibirConformePara;
    tela.exibirAssinaturas = options.exibirAssinaturas;
    tela.exibirConciliacao = options.conciliacao;
    return tela;
}

// The reconciliation of the screen's line and day as text lines; no report.
int writeConciliacao(const r08::Screen& tela, const data::SessionWork& session, QIODevice& out) {
    const r08conciliacao::Conciliacao c =
        r08::R08Report::conciliacaoDoDia(mainConnection(), tela.linha, tela.dataAbate);
    if (c.esperadas == 0) {
        throw Stop{kNoData, kNoDataMessage};
    }
    session.check();
    writeOrStop(out, (r08conciliacao::linhasTexto(c).join(u'\n') + u'\n').toUtf8());
    return c.completa() ? kWritten : kIncompleta;
}

// What View and Print share. A value of the screen that is not what it must be
// (a lot or chamber that is no whole number) is the caller's: exit code 2.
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

// Lays the report out a page at a time, as the preview does. The pages stand
// only when every row came from the session the run began on.
std::shared_ptr<report::Document> layOut(r08::R08Report& relatorio, const data::SessionWork& session,
                                         Progress& progress) {
    relatorio.ppRel.setDeviceType(report::DeviceType::Screen);
    std::shared_ptr<report::Document> document =
        relatorio.gerar([&](int pages) { progress.show(QStringLiteral("página %1…").arg(pages)); });
    session.check();
    return document;
}

// The company of DEFAULT COMPANY must be one the login may use: the session would
// otherwise print another company's settings (or none) without a word.
void checkCompany(const ConnectionText& connection) {
    const double company = valores::verificarEmpresa(connection.defaultCompany);
    data::Query query(mainConnection());
    query.setSql(QStringLiteral("SELECT ZANTO.PERMISSAO_EMPRESA(CAST(:empresa AS NUMERIC))"));
    query.setParam(QStringLiteral("empresa"), company);
    if (query.scalar().toDouble() != 1.0) {
        throw Stop{kUsage, QStringLiteral("DEFAULT COMPANY (texto de conexão): a empresa %1 não está entre as "
                                          "empresas que o usuário %2 pode usar")
                               .arg(connection.defaultCompany, connection.userName)};
    }
}

// Print after the report is prepared, as Imprime does, without the printer dialog.
void print(r08::R08Report& relatorio, const ReportOptions& options, const data::SessionWork& session) {
    QPrinter printer;
    printer.setOutputFormat(QPrinter::NativeFormat);
    printer.setPrinterName(options.impressora);
    printer.setCopyCount(options.copias);
    relatorio.ppRel.setDeviceType(report::DeviceType::Printer);
    const std::shared_ptr<report::Document> document = relatorio.gerar();
    session.check();
    if (!report::printDocument(*document, printer)) {
        throw Stop{kFailure, QStringLiteral("Não foi possível imprimir o relatório na impressora \"%1\".")
                                 .arg(options.impressora)};
    }
}

// Writes the laid-out report in the chosen format through the module's own saving routine.
void save(r08::R08Report& relatorio, const ReportOptions& options, const data::SessionWork& session,
          QIODevice& target, Progress& progress) {
    // The moment the pages print as their emission is the one the metadata states.
    const QDateTime generated = relatorio.ppRel.now();
    relatorio.ppRel.setClock([generated] { return generated; });
    const std::shared_ptr<report::Document> document = layOut(relatorio, session, progress);
    const int pages = document->pageCount();
    QString error;
    const bool written = r08::save(
        *r08::formatNamed(options.formato), relatorio, *document,
        QStringLiteral("r08-report %1").arg(QCoreApplication::applicationVersion()), target, &error,
        [&](int page) { progress.show(QStringLiteral("página %1 de %2…").arg(page + 1).arg(pages)); });
    if (!written) {
        throw Stop{kFailure, QStringLiteral("não foi possível gravar o arquivo: %1").arg(error)};
    }
}

// The report of a version on the session the connection text opens, its screen
// opened as the window opens it; what runs next is the caller's.
template <typename Action>
int withReport(int versao, const ConnectionText& connection, Action action) {
    Session lifetime(connection);
    // The screen's filters and the legends' keys live in this session: the run ends with it.
    const data::SessionWork session(mainConnection());
    checkCompany(connection);
    std::unique_ptr<r08::R08Report> relatorio = r08::criarRelatorio(versao, mainConnection());
    if (!relatorio) {
        throw Stop{kUsage, QStringLiteral("--versao: o relatório R08 não tem a versão %1").arg(versao)};
    }
    relatorio->abrirTela();
    return action(*relatorio, session);
}

int generate(const ReportOptions& options, const ConnectionText& connection, QIODevice& target,
             QIODevice& out, Progress& progress) {
    return withReport(options.versao, connection, [&](r08::R08Report& relatorio, const data::SessionWork& session) {
        const r08::Screen tela = screenOf(options, relatorio);
        if (options.conciliacaoSomente) {
            return writeConciliacao(tela, session, out);
        }
        prepare(relatorio, tela);
        if (!options.impressora.isEmpty()) {
            print(relatorio, options, session);
        } else if (options.fingerprint) {
            layOut(relatorio, session, progress);
            writeOrStop(out, relatorio.registro().fingerprint().toLatin1() + '\n');
        } else {
            save(relatorio, options, session, target, progress);
        }
        return int(kWritten);
    });
}

// The archive's pages against the same report generated again as it was then: its moment
// (so that the emission printed is the same) and its parameters, written by the same writer.
void compareWithGeneration(r08::R08Report& relatorio, const data::SessionWork& session, const r08::Identification& archived,
                           const r08::ShownPdf& archive, Progress& progress, r08::Verification* result) {
    chooseLine(relatorio, archived.linha);
    prepare(relatorio, r08::screenOf(archived));
    const QDateTime generated = archived.geradoEm;
    relatorio.ppRel.setClock([generated] { return generated; });
    const std::shared_ptr<report::Document> document = layOut(relatorio, session, progress);
    *result = r08::verify(archived, relatorio.registro());
    QBuffer written;
    written.open(QIODevice::WriteOnly);
    QString why;
    const QString creator = archived.programa.isEmpty() ? QStringLiteral("r08-report") : archived.programa;
    if (!r08::save(r08::Format::Pdf, relatorio, *document, creator, written, &why)) {
        throw Stop{kFailure, QStringLiteral("não foi possível gerar as páginas para comparar: %1").arg(why)};
    }
    r08::ShownPdf now;
    if (!r08::readShownPdf(written.data(), &now, &why)) {
        throw Stop{kFailure, QStringLiteral("não foi possível ler as páginas geradas para comparar: %1").arg(why)};
    }
    r08::comparePages(archived, archive, r08::identify(relatorio, document->pageCount()), now, *document, result);
}

// Reads an archive (its pages, its identification), generates the report again with its parameters
// on its company, and compares the rows read with the archive's evidence and the pages with its pages.
int verify(const ReportOptions& options, ConnectionText connection, QIODevice& out, Progress& progress) {
    const auto refuse = [&](const QString& why) {
        return Stop{kUsage, QStringLiteral("--verificar: %1 não pode ser verificado: %2").arg(options.verificar, why)};
    };
    QString why = limites::recusaDoArquivo(options.verificar, limites::kArquivoVerificado);
    if (!why.isEmpty()) {
        throw refuse(why);
    }
    r08::ShownPdf archive;
    if (!r08::readShownPdf(options.verificar, &archive, &why)) {
        throw refuse(QStringLiteral("não é um PDF legível: %1").arg(why));
    }
    const std::optional<r08::Identification> archived = r08::readIdentification(archive.xmp, &why);
    if (!archived) {
        throw refuse(why);
    }
    connection.defaultCompany = archived->empresa;
    try {
        ReportOptions filtros;
        filtros.habilitacoes = r08::linhasPreenchidas(archived->filtroHabilitacoes);
        filtros.lotes = r08::linhasPreenchidas(archived->filtroLotes);
        filtros.camaras = r08::linhasPreenchidas(archived->filtroCamaras);
        valores::verificarFiltros(filtros);
    } catch (const UsageError& e) {
        throw refuse(QStringLiteral("os filtros gravados não são aceitos pela tela (%1)").arg(e.message()));
    }
    why = r08::metadataDisagreement(*archived, archive);
    if (!why.isEmpty()) {
        throw refuse(QStringLiteral("os metadados do relatório foram alterados: %1").arg(why));
    }
    r08::Verification result;
    try {
        withReport(archived->versao, connection, [&](r08::R08Report& relatorio, const data::SessionWork& session) {
            compareWithGeneration(relatorio, session, *archived, archive, progress, &result);
            return int(kWritten);
        });
    } catch (const Stop& stop) {
        if (stop.code != kNoData) {
            throw;
        }
        // The day no longer has a mapping: every chamber, the summary and every page are gone.
        for (const r08::ChamberPrint& chamber : archived->impressaoDigitalCamaras) {
            result.changedChambers.append(chamber.caption);
        }
        result.summaryChanged = true;
        r08::allPagesGone(*archived, archive, &result);
    }
    writeOrStop(out, (QFileInfo(options.verificar).fileName() + QStringLiteral(": ") + result.text(*archived))
                         .toUtf8() +
                     '\n');
    return result.matches ? kWritten : kDiffers;
}

}  // namespace

int writeStandardOutput(QIODevice& out, const QByteArray& bytes, QString* message) {
    if (!out.isOpen()) {
        *message = QStringLiteral("a saída padrão está fechada");
        return kFailure;
    }
    if (out.write(bytes) != bytes.size()) {
        // A reader that has gone away ends the run as SIGPIPE would have (the signal
        // is ignored here, else the process never gets this far).
        const int code = errno == EPIPE ? kBrokenPipe : kFailure;
        *message = QStringLiteral("não foi possível escrever na saída padrão: %1").arg(out.errorString());
        return code;
    }
    return kWritten;
}

int run(const ReportOptions& options, const QString& connectionText, QTextStream& err, QIODevice& out,
        bool showProgress) {
    const ConnectionText connection = ConnectionText::parse(connectionText);
    try {
        valores::verificarUsuario(connection.userName);
        valores::verificarEmpresa(connection.defaultCompany);
    } catch (const UsageError& e) {
        err << kProgram << e.message() << Qt::endl;
        return kUsage;
    }
    if ((options.saida == u"-" || options.fingerprint) && !out.isOpen()) {
        err << kProgram << QStringLiteral("a saída padrão está fechada") << Qt::endl;
        return kFailure;
    }
    // The output is opened first: a file that cannot be written fails before the database is touched.
    OutputTarget output;
    if (QString message; !output.open(options.saida, &message)) {
        err << kProgram << message << Qt::endl;
        return kFailure;
    }
    if (!options.impressora.isEmpty() &&
        !QPrinterInfo::availablePrinterNames().contains(options.impressora)) {
        err << kProgram << QStringLiteral("--impressora: a fila '%1' não existe").arg(options.impressora)
            << Qt::endl;
        return kUsage;
    }

    int code = kFailure;
    QString message;
    {
        Progress progress(err, showProgress);
        try {
            code = options.verificar.isEmpty() ? generate(options, connection, output.device(), out, progress)
                                               : verify(options, connection, out, progress);
        } catch (const Stop& stop) {
            code = stop.code;
            message = stop.message;
        } catch (const std::exception& e) {
            message = QString::fromUtf8(e.what());
        }
    }
    if (code == kWritten) {
        code = output.finish(out, &message);
    }
    if (!message.isEmpty()) {
        // One line per message, for the scripts that read them (the server's errors span several).
        static const QRegularExpression lineBreak(QStringLiteral("\\s*\\n\\s*"));
        message = message.split(lineBreak, Qt::SkipEmptyParts).join(u' ');
        // Nothing this program prints may carry the password, whatever a message happens to quote.
        if (!connection.password.isEmpty()) {
            message.replace(connection.password, QStringLiteral("********"));
        }
        err << kProgram << message << Qt::endl;
    }
    return code;
}

}  // namespace r08report
