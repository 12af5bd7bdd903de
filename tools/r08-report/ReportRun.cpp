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
#include "R08Archive.h"
#include "R08Conciliacao.h"
#include "R08Report.h"
#include "R08Saving.h"
#include "ReportSteps.h"
#include "StandbyCheck.h"
#include "U_ZANTO7.h"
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
r08::Screen screenOf(const ReportOptions& options, r08::R08Report& relatorio) {
    double linha = 0;
    if (options.linha) {
        chooseLine(relatorio, *options.linha);
        linha = *options.linha;
    } else if (!relatorio.cds_LinhaProducao.isEmpty()) {
        linha = relatorio.cds_LinhaProducao.value(0, 0).toDouble();
    }
    return screenOf(options, linha, options.data.value_or(core::Clock::instance().now().date()));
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
    const std::shared_ptr<report::Document> document = layOutForSaving(relatorio, session, progress);
    const int pages = document->pageCount();
    QString error;
    const bool written = r08::save(
        *r08::formatNamed(options.formato), relatorio, *document, creator(), target, &error,
        [&](int page) { progress.show(QStringLiteral("página %1 de %2…").arg(page + 1).arg(pages)); });
    if (!written) {
        const QString where = options.saida.isEmpty() || options.saida == u"-" ? QStringLiteral("a saída padrão")
                                                                               : options.saida;
        throw Stop{kFailure, QStringLiteral("não foi possível gravar %1: %2").arg(where, error)};
    }
}

// The report of a version on the session the connection text opens, its screen
// opened as the window opens it; what runs next is the caller's.
template <typename Action>
int withReport(int versao, const ConnectionText& connection, StandbyCheck& standby, Action action) {
    Session lifetime(connection);
    // The screen's filters and the legends' keys live in this session: the run ends with it.
    const data::SessionWork session(mainConnection());
    checkCompany(connection.defaultCompany, connection.userName);
    standby.check(mainConnection());
    const std::unique_ptr<r08::R08Report> relatorio = openReport(versao, mainConnection());
    return action(*relatorio, session);
}

int generate(const ReportOptions& options, const ConnectionText& connection, StandbyCheck& standby,
             QIODevice& target, QIODevice& out, Progress& progress) {
    return withReport(options.versao, connection, standby, [&](r08::R08Report& relatorio, const data::SessionWork& session) {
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

// Reads an archive, generates the report again with its parameters on its company, and
// compares the rows read with the archive's evidence and the pages with its pages.
int verify(const QString& file, ConnectionText connection, StandbyCheck& standby, QIODevice& out,
           Progress& progress) {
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
            return withReport(versao, connection, standby, action);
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
    const ConnectionText connection = ConnectionText::parse(connectionText);
    try {
        valores::verificarChaves(connectionText);
        valores::verificarUsuario(connection.userName);
        valores::verificarEmpresa(connection.defaultCompany);
    } catch (const UsageError& e) {
        err << kProgram << e.message() << Qt::endl;
        return kUsage;
    }
    if (!options.pasta.isEmpty()) {
        return archiveFolder(options, connection, err, out);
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
                       ? generate(options, connection, standby, output.device(), out, progress)
                       : verify(options.verificar.constFirst(), connection, standby, out, progress);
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
