#include <cstdio>
#include <cstdlib>
#include <optional>

#include <QGuiApplication>
#include <QFile>
#include <QLocale>
#include <QTextStream>

#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

#include "ConnectionFileMode.h"
#include "ProcessSecrets.h"
#include "QtTranslations.h"
#include "TemporaryFiles.h"
#include "ReportOptions.h"
#include "ReportRun.h"
#include "Signing.h"

namespace {

// The program's standard error carries its own lines only, for the scripts that read it: Qt's
// own messages (an offscreen window's size hints, a runtime folder it cannot make under an
// unusable TMPDIR) are left out unless asked for with QT_LOGGING_RULES, and what fails is told by
// the program's own line. Only a fatal one, which ends the process, is shown.
void quietQtMessages(QtMsgType type, const QMessageLogContext&, const QString& message) {
    if (type == QtFatalMsg || qEnvironmentVariableIsSet("QT_LOGGING_RULES")) {
        QTextStream(stderr) << message << Qt::endl;
    }
}

// A standard descriptor the program was started without gets /dev/null, so that no file or
// database socket opened later takes its number (and receives what was meant for it).
// Returns whether standard output was open.
bool holdStandardDescriptors() {
    bool outputOpen = true;
    for (const int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
        if (fcntl(fd, F_GETFD) == -1 && errno == EBADF) {
            outputOpen = outputOpen && fd != STDOUT_FILENO;
            const int placeholder = open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
            if (placeholder >= 0 && placeholder != fd) {
                dup2(placeholder, fd);
                close(placeholder);
            }
        }
    }
    return outputOpen;
}

// The options, with Qt's own texts of the command line (the help's, an unknown option's) in
// Portuguese. Their catalogues are loaded only when the command line is answered rather than
// run: a report needs none of them.
std::optional<r08report::ReportOptions> parseOptions(QString* help) {
    const QStringList arguments = QGuiApplication::arguments();
    try {
        if (std::optional<r08report::ReportOptions> options = r08report::ReportOptions::parse(arguments, help)) {
            return options;
        }
    } catch (const r08report::UsageError&) {
    }
    core::installQtTranslations();
    return r08report::ReportOptions::parse(arguments, help);
}

// Ends the process once everything is written, without tearing Qt down: the offscreen
// platform's font database starts fontconfig on its way out (every configuration file and
// font cache read) when no page was drawn, as for a day without data. Under the sanitizers
// everything is torn down, for the leak check.
[[noreturn]] void endProcess(int code) {
#if defined(__SANITIZE_ADDRESS__)
    std::exit(code);
#else
    std::fflush(nullptr);
    std::_Exit(code);
#endif
}

// What the command does, its exit code returned.
int answer(bool standardOutputOpen) {
    // The plant's client machines run with Brazilian Portuguese regional settings, as the host does.
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
    QGuiApplication::setApplicationName(QStringLiteral("r08-report"));
    QGuiApplication::setApplicationVersion(QStringLiteral(R08_VERSION));

    QTextStream err(stderr);
    // Unbuffered, so that every write's failure (a full disk, a reader gone) is seen where it happens.
    QFile out;
    if (standardOutputOpen) {
        out.open(STDOUT_FILENO, QIODevice::WriteOnly | QIODevice::Unbuffered);
    }
    std::optional<r08report::ReportOptions> options;
    QString connectionText;
    try {
        QString help;
        options = parseOptions(&help);
        if (!options) {
            QString message;
            const int code = r08report::writeStandardOutput(out, help.toUtf8(), &message);
            if (code != r08report::kWritten) {
                err << "r08-report: " << message << Qt::endl;
            }
            return code;
        }
        // The signature alone needs no database.
        if (options->semBanco) {
            return r08report::verifySignaturesOnly(*options, err, out);
        }
        if (const QString aviso = r08report::avisoDoModoDaConexao(options->conexao); !aviso.isEmpty()) {
            err << "r08-report: " << aviso << Qt::endl;
        }
        connectionText = r08report::readConnectionText(*options);
    } catch (const r08report::UsageError& e) {
        err << "r08-report: " << e.message() << Qt::endl;
        return r08report::kUsage;
    }
    return r08report::run(*options, connectionText, err, out, isatty(STDERR_FILENO) == 1);
}

// The first code of the process, before any library's initialisation (Qt's, the C++ library's):
// the password is never in a core dump nor in the environment once library code runs.
extern "C" void hideSecretsFirst(int, char**, char** envp) {
    r08report::segredos::protegerProcesso(envp);
}
[[gnu::section(".preinit_array"), gnu::used]] void (*const kHideSecretsFirst)(int, char**, char**) = hideSecretsFirst;

}  // namespace

int main(int argc, char** argv) {
    core::endOnSignalsLeavingNoTemporaryFiles();
    const bool standardOutputOpen = holdStandardDescriptors();
    // No one is at the screen: the pages are drawn offscreen.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qInstallMessageHandler(quietQtMessages);
    QGuiApplication app(argc, argv);
    endProcess(answer(standardOutputOpen));
}
