#include "ReportRun.h"

#include <cerrno>
#include <memory>

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFileInfo>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QPrinterInfo>
#include <QRegularExpression>
#include <QTextStream>

#include "C_Print_Form7.h"
#include "Connection.h"
#include "ConnectionText.h"
#include "Error.h"
#include "InputLimits.h"
#include "MessageBox.h"
#include "Module.h"
#include "OutputTarget.h"
#include "R08Conciliacao.h"
#include "R08Saving.h"
#include "Query.h"
#include "RowFingerprint.h"
#include "U_RMapeamentoCamaraResfriamentoV7.h"
#include "U_ZANTO7.h"
#include "report/LayoutEngine.h"
#include "report/PdfFinish.h"

namespace r08report {

namespace {

using Window = TF_RMapeamentoCamaraResfriamentoV7;

const QString kProgram = QStringLiteral("r08-report: ");
const QString kNoDataMessage = QStringLiteral("Nenhum Mapeamento Encontrado Nesta Data! ");

// An error that ends the run with its exit code; the message is already a full line's text.
struct Stop {
    int code;
    QString message;
};

// The module comes and goes with the run, as it does with a host that loads and unloads it.
class ModuleLifetime {
public:
    ModuleLifetime() { module::load(); }
    ~ModuleLifetime() { module::unload(); }
    ModuleLifetime(const ModuleLifetime&) = delete;
    ModuleLifetime& operator=(const ModuleLifetime&) = delete;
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

// The recorded message boxes as a stop: an error box ends the run as a failure.
void stopOnErrorBox(const ui::MessageRecorder& messages) {
    for (const ui::MessageRecorder::Message& m : messages.messages()) {
        if (m.kind == ui::MessageKind::Error) {
            throw Stop{kFailure, m.text};
        }
    }
}

void chooseLine(Window& window, double id) {
    QComboBox* lines = window.DBLookupComboBoxLinha;
    const int index = lines->findData(id);
    if (index < 0) {
        QStringList known;
        for (int i = 0; i < lines->count(); ++i) {
            known.append(
                QStringLiteral("%1 (%2)").arg(lines->itemData(i).toDouble(), 0, 'f', 0).arg(lines->itemText(i)));
        }
        throw Stop{kUsage,
                   QStringLiteral("--linha: a linha de produção %1 não está entre as da sessão: %2")
                       .arg(id, 0, 'f', 0)
                       .arg(known.isEmpty() ? QStringLiteral("nenhuma") : known.join(QStringLiteral(", ")))};
    }
    lines->setCurrentIndex(index);
    window.DBLookupComboBoxLinhaCloseUp();
}

// Types the lines into a memo and leaves it, as the user does before pressing View.
void type(QPlainTextEdit* memo, const QStringList& lines, void (Window::*exitHandler)(), Window& window) {
    memo->setPlainText(lines.join(u'\n'));
    (window.*exitHandler)();
}

void setScreen(Window& window, const ReportOptions& options) {
    if (options.linha) {
        chooseLine(window, *options.linha);
    }
    if (options.data) {
        window.setDataAbate(*options.data);
    }
    type(window.edtDestinos, options.habilitacoes, &Window::edtDestinosExit, window);
    type(window.edtLote, options.lotes, &Window::edtLoteExit, window);
    type(window.edtCamara, options.camaras, &Window::edtCamaraExit, window);
    window.chkExibirConformePara->setChecked(options.exibirConformePara);
    window.chkExibirAssinatura->setChecked(options.exibirAssinaturas);
    window.chkExibirConciliacao->setChecked(options.conciliacao);
}

// The reconciliation of the screen's line and day as text lines; no report.
int writeConciliacao(Window& window, const data::SessionWork& session, QIODevice& out) {
    const r08conciliacao::Conciliacao c = r08conciliacao::conciliar(
        window.Q_Relatorio.connection(), window.linhaProducao(), window.dataAbate());
    if (c.esperadas == 0) {
        throw Stop{kNoData, kNoDataMessage};
    }
    session.check();
    writeOrStop(out, (r08conciliacao::linhasTexto(c).join(u'\n') + u'\n').toUtf8());
    return c.completa() ? kWritten : kIncompleta;
}

// What View and Print share. A value of the screen that is not what it must be
// (a lot or chamber that is no whole number) is the caller's: exit code 2.
void prepare(Window& window, const ui::MessageRecorder& messages) {
    bool found = false;
    try {
        found = window.prepararRelatorio();
    } catch (const data::DatabaseError&) {
        throw;
    } catch (const data::Error& e) {
        throw Stop{kUsage, e.message()};
    }
    if (!found) {
        const QString message =
            messages.messages().isEmpty() ? kNoDataMessage : messages.messages().constLast().text;
        throw Stop{kNoData, message};
    }
}

// Lays the report out a page at a time, as the preview does. The pages stand
// only when every row came from the session the run began on.
std::shared_ptr<report::Document> layOut(Window& window, const data::SessionWork& session,
                                         Progress& progress) {
    window.ppRel.setDeviceType(report::DeviceType::Screen);
    report::LayoutEngine engine(window.ppRel);
    while (engine.step()) {
        progress.show(QStringLiteral("página %1…").arg(engine.completedPages()));
    }
    session.check();
    return engine.document();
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

// Print after the screen is prepared, as Imprime does, without the printer dialog.
void print(Window& window, const ReportOptions& options) {
    QPrinter& printer = TCF_Print_Form7::printer();
    printer.setOutputFormat(QPrinter::NativeFormat);
    printer.setPrinterName(options.impressora);
    printer.setCopyCount(options.copias);
    window.mostrarDialogoImpressao = false;
    window.imprimir();
}

// Writes the laid-out report in the chosen format through the module's own saving routine.
void save(Window& window, const ReportOptions& options, const data::SessionWork& session, QIODevice& target,
          Progress& progress) {
    // The moment the pages print as their emission is the one the metadata states.
    const QDateTime generated = window.ppRel.now();
    window.ppRel.setClock([generated] { return generated; });
    const std::shared_ptr<report::Document> document = layOut(window, session, progress);
    const int pages = document->pageCount();
    QString error;
    const bool written =
        r08::save(*r08::formatNamed(options.formato), window, *document,
                  QStringLiteral("r08-report %1").arg(QCoreApplication::applicationVersion()), target, &error,
                  [&](int page) { progress.show(QStringLiteral("página %1 de %2…").arg(page + 1).arg(pages)); });
    if (!written) {
        throw Stop{kFailure, QStringLiteral("não foi possível gravar o arquivo: %1").arg(error)};
    }
}

// The window of the options' version with its screen set; what runs next is the caller's, with the
// message boxes recorded since the window opened.
template <typename Action>
int withScreen(const ReportOptions& options, const ConnectionText& connection, Action action) {
    ui::MessageRecorder messages;
    ModuleLifetime lifetime;
    module::connect(connection);
    // The screen's filters and the legends' keys live in this session: the run ends with it.
    const data::SessionWork session(mainConnection());
    checkCompany(connection);
    auto* window = dynamic_cast<Window*>(module::createReportWindow(options.versao));
    if (!window) {
        throw Stop{kFailure,
                   QStringLiteral("a janela da versão %1 não é a do relatório R08").arg(options.versao)};
    }
    window->show();
    stopOnErrorBox(messages);
    setScreen(*window, options);
    return action(*window, messages, session);
}

int generate(const ReportOptions& options, const ConnectionText& connection, QIODevice& target,
             QIODevice& out, Progress& progress) {
    return withScreen(options, connection, [&](Window& window, const ui::MessageRecorder& messages, const data::SessionWork& session) {
        if (options.conciliacaoSomente) {
            return writeConciliacao(window, session, out);
        }
        prepare(window, messages);
        if (!options.impressora.isEmpty()) {
            print(window, options);
        } else if (options.fingerprint) {
            layOut(window, session, progress);
            writeOrStop(out, window.registro().fingerprint().toLatin1() + '\n');
        } else {
            save(window, options, session, target, progress);
        }
        return int(kWritten);
    });
}

QStringList memoLines(const QString& memo) {
    return memo.isEmpty() ? QStringList() : memo.split(u'\n');
}

// Reads an archive's identification, generates the report again with its parameters on its company,
// and compares the rows read with the archive's evidence.
int verify(const ReportOptions& options, ConnectionText connection, QIODevice& out, Progress& progress) {
    QString why = limites::recusaDoArquivo(options.verificar, limites::kArquivoVerificado);
    if (!why.isEmpty()) {
        throw Stop{kUsage, QStringLiteral("--verificar: %1 não pode ser verificado: %2").arg(options.verificar, why)};
    }
    QByteArray xmp;
    if (!report::readPdfXmp(options.verificar, &xmp, &why)) {
        throw Stop{kUsage, QStringLiteral("--verificar: %1 não pode ser verificado: não é um PDF legível (%2)")
                               .arg(options.verificar, why)};
    }
    const std::optional<r08::Identification> archived = r08::readIdentification(xmp, &why);
    if (!archived) {
        throw Stop{kUsage, QStringLiteral("--verificar: %1 não pode ser verificado: %2").arg(options.verificar, why)};
    }
    ReportOptions again;
    again.versao = archived->versao;
    again.linha = archived->linha;
    again.data = archived->dataAbate;
    again.habilitacoes = memoLines(archived->filtroHabilitacoes);
    again.lotes = memoLines(archived->filtroLotes);
    again.camaras = memoLines(archived->filtroCamaras);
    again.exibirConformePara = archived->exibirConformePara;
    again.exibirAssinaturas = archived->exibirAssinaturas;
    again.conciliacao = archived->exibirConciliacao;
    connection.defaultCompany = archived->empresa;
    try {
        valores::verificarFiltros(again);
    } catch (const UsageError& e) {
        throw Stop{kUsage, QStringLiteral("--verificar: %1 não pode ser verificado: os filtros gravados não são "
                                          "aceitos pela tela (%2)").arg(options.verificar, e.message())};
    }
    r08::Verification result;
    try {
        withScreen(again, connection, [&](Window& window, const ui::MessageRecorder& messages, const data::SessionWork& session) {
            prepare(window, messages);
            layOut(window, session, progress);
            result = r08::verify(*archived, window.registro());
            return int(kWritten);
        });
    } catch (const Stop& stop) {
        if (stop.code != kNoData) {
            throw;
        }
        // The day no longer has a mapping: every chamber and the summary are gone.
        for (const r08::ChamberPrint& chamber : archived->impressaoDigitalCamaras) {
            result.changedChambers.append(chamber.caption);
        }
        result.summaryChanged = true;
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
