#include <optional>

#include <QApplication>
#include <QFile>
#include <QLocale>
#include <QTextStream>

#include <unistd.h>

#include "QtTranslations.h"
#include "ReportOptions.h"
#include "ReportRun.h"

namespace {

// The program's standard error carries its own lines only, for the scripts that read it: Qt's
// debug and warning chatter (an offscreen window's size hints) is left out unless asked for
// with QT_LOGGING_RULES.
void quietQtMessages(QtMsgType type, const QMessageLogContext&, const QString& message) {
    if (type == QtCriticalMsg || type == QtFatalMsg || qEnvironmentVariableIsSet("QT_LOGGING_RULES")) {
        QTextStream(stderr) << message << Qt::endl;
    }
}

}  // namespace

int main(int argc, char** argv) {
    // No one is at the screen: the window is real but never shown on a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qInstallMessageHandler(quietQtMessages);
    QApplication app(argc, argv);
    // The plant's client machines run with Brazilian Portuguese regional settings, as the host does.
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
    core::installQtTranslations();
    QApplication::setApplicationName(QStringLiteral("r08-report"));
    QApplication::setApplicationVersion(QStringLiteral(R08_VERSION));

    QTextStream err(stderr);
    std::optional<r08report::ReportOptions> options;
    QString connectionText;
    try {
        QString help;
        options = r08report::ReportOptions::parse(QApplication::arguments(), &help);
        if (!options) {
            QTextStream(stdout) << help;
            return r08report::kWritten;
        }
        connectionText = r08report::readConnectionText(*options);
    } catch (const r08report::UsageError& e) {
        err << "r08-report: " << e.message() << Qt::endl;
        return r08report::kUsage;
    }
    QFile out;
    if (!out.open(stdout, QIODevice::WriteOnly)) {
        return r08report::kFailure;
    }
    return r08report::run(*options, connectionText, err, out, isatty(STDERR_FILENO) == 1);
}
