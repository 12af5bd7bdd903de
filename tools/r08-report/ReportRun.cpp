#include "ReportRun.h"

#include <cerrno>
#include <memory>

#include <QCoreApplication>
#include <QFileInfo>
#include <QPrinter>
#include <QPrinterInfo>
#include <QRegularExpression>
#include <QTextStream>

#include "ArchiveBatch.h"
#include "Clock.h"
#include "Connection.h"
#include "ConnectionText.h"
#include "Error.h"
#include "OutputTarget.h"
#include "FormatSettings.h"
#include "R08Archive.h"
#include "R08Conciliacao.h"
#include "R08Report.h"
#include "R08Saving.h"
#include "ReportSteps.h"
#include "Signing.h"
#include "StandbyCheck.h"
#include "report/Document.h"
#include "report/PrinterOutput.h"

namespace r08report {

namespace {

// A write to standard output during the run; a failed one stops it with its code.
void writeOrStop(QIODevice& out, const QByteArray& bytes) {
    QString message;
    const int code = r08report::writeStandardOutput(out, bytes, &message);
    if (code != kWritten) {
        throw Stop{code, message};
    }
}

// The screen the options describe; the line and date the screen offers when not given.
r08::Screen screenOf(const ReportOptions& options, r08::Generation& generation) {
    double linha = 0;
    if (options.linha) {
        linha = *options.linha;
    } else if (const data::Dataset& lines = generation.linhas(); !lines.isEmpty()) {
        linha = lines.value(0, 0).toDouble();
    }
    return screenOf(options, linha, options.data.value_or(core::Clock::instance().now().date()));
}

// The reconciliation of the screen's line and day as text lines; no report.
int writeConciliacao(const r08::Screen& tela, data::Connection& connection, QIODevice& out) {
    const data::SessionWork session(connection);
    const r08conciliacao::Conciliacao c = r08::R08Report::conciliacaoDoDia(connection, tela.linha, tela.dataAbate);
    if (c.esperadas == 0) {
        throw Stop{kNoData, kNoDataMessage};
    }
    session.check();
    writeOrStop(out, (r08conciliacao::linhasTexto(c).join(u'\n') + u'\n').toUtf8());
    return c.completa() ? kWritten : kIncompleta;
}

// Prints the report as Imprime does, without the printer dialog.
void print(r08::Generation& generation, const r08::Screen& tela, const ReportOptions& options) {
    QPrinter printer;
    printer.setOutputFormat(QPrinter::NativeFormat);
    printer.setPrinterName(options.impressora);
    printer.setCopyCount(options.copias);
    r08::GenerationOptions printing;
    printing.device = report::DeviceType::Printer;
    const r08::Result result = generate(generation, tela, printing);
    if (!report::printDocument(*result.document, printer)) {
        throw Stop{kFailure, QStringLiteral("Não foi possível imprimir o relatório na impressora \"%1\".")
                                 .arg(options.impressora)};
    }
}

// Writes the report in the chosen format through the module's own saving routine (a PDF signed with signer).
void save(r08::Generation& generation, const r08::Screen& tela, const ReportOptions& options, QIODevice& target,
          Progress& progress, const report::PdfSigner* signer) {
    const r08::Result result = generate(generation, tela, forSaving(progress));
    const int pages = result.document->pageCount();
    QString error;
    const bool written = r08::save(
        *r08::formatNamed(options.formato), result, creator(), target, &error,
        [&](int page) { progress.show(QStringLiteral("página %1 de %2…").arg(page + 1).arg(pages)); }, signer);
    if (!written) {
        const QString where = options.saida.isEmpty() || options.saida == u"-" ? QStringLiteral("a saída padrão")
                                                                               : options.saida;
        throw Stop{kFailure, QStringLiteral("não foi possível gravar %1: %2").arg(where, error)};
    }
}

// A generation of a version on a connection the connection text opens, its company
// checked; what runs next is the caller's.
template <typename Action>
int withGeneration(int versao, const ConnectionText& text, StandbyCheck& standby, Action action) {
    data::Connection connection;
    configure(connection, text);
    // The screen's filters and the legends' keys live in this session: the run ends with it.
    const data::SessionWork session(connection);
    checkCompany(connection, text.defaultCompany, text.userName);
    standby.check(connection);
    const std::unique_ptr<r08::Generation> generation = openGeneration(versao, connection);
    return action(*generation);
}

int runReport(const ReportOptions& options, const ConnectionText& connection, StandbyCheck& standby,
              QIODevice& target, QIODevice& out, Progress& progress, const report::PdfSigner* signer) {
    return withGeneration(options.versao, connection, standby, [&](r08::Generation& generation) {
        const r08::Screen tela = screenOf(options, generation);
        if (options.conciliacaoSomente) {
            return writeConciliacao(tela, generation.connection(), out);
        }
        if (!options.impressora.isEmpty()) {
            print(generation, tela, options);
        } else if (options.fingerprint) {
            r08::GenerationOptions layingOut;
            layingOut.progress = [&progress](int pages) { progress.show(QStringLiteral("página %1…").arg(pages)); };
            const r08::Result result = generate(generation, tela, layingOut);
            writeOrStop(out, result.record->fingerprint().toLatin1() + '\n');
        } else {
            save(generation, tela, options, target, progress, signer);
        }
        return int(kWritten);
    });
}

// Reads an archive, generates the report again with its parameters on its company, and
// compares the rows read with the archive's evidence and the pages with its pages.
int verify(const QString& file, const QString& trustAnchors, ConnectionText connection, StandbyCheck& standby,
           QIODevice& out, Progress& progress) {
    // A signed archive's signature is checked before anything else; only an intact, trusted one goes on.
    const SignatureAnswer signature = checkSignature(file, trustAnchors);
    if (signature.isSigned) {
        writeOrStop(out, (QFileInfo(file).fileName() + QStringLiteral(": ") + signature.text).toUtf8() + '\n');
        if (signature.code != kWritten) {
            return signature.code;
        }
    }
    Archive archive;
    try {
        archive = readArchive(file);
    } catch (const Unreadable& u) {
        throw cannotCheck(file, u.why);
    }
    const r08::Verification result = checkArchive(
        archive,
        [&](int versao, const QString& company, const auto& action) {
            connection.defaultCompany = company;
            return withGeneration(versao, connection, standby, action);
        },
        progress);
    writeOrStop(out, (QFileInfo(file).fileName() + QStringLiteral(": ") + result.text(archive.id)).toUtf8() + '\n');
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
    // The module's short date format, as a host's module has it from its start.
    core::FormatSettings::instance().shortDateFormat = QStringLiteral("dd/MM/yyyy");
    const ConnectionText connection = ConnectionText::parse(connectionText);
    try {
        valores::verificarChaves(connectionText);
        valores::verificarUsuario(connection.userName);
        valores::verificarEmpresa(connection.defaultCompany);
    } catch (const UsageError& e) {
        err << kProgram << e.message() << Qt::endl;
        return kUsage;
    }
    // The certificate is opened first: a key that cannot sign fails before anything is written.
    std::shared_ptr<const report::PdfSigner> signer;
    try {
        signer = loadSigner(options);
    } catch (const UsageError& e) {
        err << kProgram << umaLinha(e.message(), connection.password) << Qt::endl;
        return kUsage;
    }
    if (!options.pasta.isEmpty()) {
        return archiveFolder(options, connection, err, out, signer.get());
    }
    if (checksMany(options.verificar)) {
        return verifyMany(options, connection, err, out);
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
        StandbyCheck standby(options.atrasoMaximo, err);
        try {
            code = options.verificar.isEmpty()
                       ? runReport(options, connection, standby, output.device(), out, progress, signer.get())
                       : verify(options.verificar.constFirst(), options.confianca, connection, standby, out,
                                progress);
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
        err << kProgram << umaLinha(message, connection.password) << Qt::endl;
    }
    return code;
}

}  // namespace r08report
