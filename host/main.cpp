/*
 * Turns the command line into one of two runs over a single ModuleLibrary: a list of script steps
 * printed to standard output, or a window driven by the Qt event loop. The arguments are looked at
 * twice, first raw, to settle the display platform before QApplication exists, then by the full
 * parser. The connection text and the script steps are checked before the library is loaded, so
 * mistakes in them end with code 2 and no module code run. The script takes precedence: when it is
 * given, main returns its result without building the window or looking at the report day.
 */
#include <cstdio>
#include <cstring>
#include <optional>
#include <stdexcept>

#include <QApplication>
#include <QCommandLineParser>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QTextStream>

#include "HostScript.h"
#include "HostWindow.h"
#include "ModuleLibrary.h"
#include "QtTranslations.h"

namespace {

// Exit codes: 0 all went well, 1 the library could not be loaded or a script step failed, 2 a wrong
// command line or an unreadable connection file.
constexpr int kUsageError = 2;

// Scans the raw arguments because QCommandLineParser gets its list from QApplication, which does
// not exist yet. The 9 is the length of "--script=", so "--script=load,exit" matches on its prefix
// while "--scripts" does not match.
bool runsWithoutWindow(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const char* argument = argv[i];
        if (std::strcmp(argument, "--script") == 0 || std::strncmp(argument, "--script=", 9) == 0 ||
            std::strcmp(argument, "--help") == 0 || std::strcmp(argument, "-h") == 0 ||
            std::strcmp(argument, "-?") == 0) {
            return true;
        }
    }
    return false;
}

// Returns the whole input undivided, decoded from the local 8-bit encoding, the same one
// ModuleLibrary::dbSyncXE encodes to. A failure is thrown as UTF-8 text, which main decodes with
// fromUtf8.
QString readConnectionText(const QString& fileName) {
    QFile file;
    const bool opened = fileName == u"-" ? file.open(stdin, QIODevice::ReadOnly)
                                         : (file.setFileName(fileName), file.open(QIODevice::ReadOnly));
    if (!opened) {
        throw std::runtime_error(QStringLiteral("cannot read the connection text from %1: %2")
                                     .arg(fileName, file.errorString())
                                     .toStdString());
    }
    return QString::fromLocal8Bit(file.readAll());
}

// The module beside the program: in the installed library folder once installed (lib/<multiarch>
// under /usr on Debian), in ../lib in the build tree.
QString defaultLibrary() {
    // applicationDirPath needs a live QApplication, so this may be called only after main has
    // built it.
    const QDir bin(QApplication::applicationDirPath());
    const QString installed =
        QDir::cleanPath(bin.absoluteFilePath(QStringLiteral(R08_INSTALLED_LIBDIR "/libr08module.so")));
    const QString built = QDir::cleanPath(bin.absoluteFilePath(QStringLiteral("../lib/libr08module.so")));
    // The build-tree copy wins only when it exists and the installed one does not. With neither
    // present the installed path is returned, and the load error then names it.
    return QFile::exists(built) && !QFile::exists(installed) ? built : installed;
}

int usageError(const QString& message) {
    QTextStream(stderr) << "r08-host: " << message << Qt::endl;
    return kUsageError;
}

}  // namespace

int main(int argc, char** argv) {
    // A script (or the help) runs without a window, also where there is no display.
    if (runsWithoutWindow(argc, argv) && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        // Must precede the QApplication constructor, which picks the platform plugin; a non-empty
        // value set by the user is kept.
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    // The plant's client machines run with Brazilian Portuguese regional settings.
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
    core::installQtTranslations();
    QApplication::setApplicationName(QStringLiteral("r08-host"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Loads the report module and calls its entry points, as the plant's desktop client does.\n"
        "Exit codes: 0 success, 1 the library could not be loaded or a script step failed,\n"
        "2 a wrong command line or an unreadable connection file."));
    const QCommandLineOption helpOption = parser.addHelpOption();
    const QCommandLineOption libraryOption(
        QStringLiteral("library"),
        QStringLiteral("The module library (default: libr08module.so in ../lib, or in the installed library "
                       "folder, beside the program)."),
        QStringLiteral("PATH"), defaultLibrary());
    const QCommandLineOption connectionOption(
        QStringLiteral("connection"),
        QStringLiteral("The connection text (the output of ./run db); - reads standard input."),
        QStringLiteral("FILE"));
    const QCommandLineOption scriptOption(
        QStringLiteral("script"),
        QStringLiteral(
            "Runs these comma-separated steps without a window and prints one line per step: load, connect, "
            "company=N, v7modal, v7modeless, v6modal, v6modeless, libexit, unload, wait=MS, exit. The "
            "library is loaded first; when it is still loaded at the end, libexit (if not called yet) and "
            "unload follow, unless an exit step ended the program with the library as it was. "
            "Modal windows are closed as soon as they show."),
        QStringLiteral("STEPS"));
    const QCommandLineOption reportDayOption(
        QStringLiteral("report-day"),
        QStringLiteral("Connects at once and opens the version 7 report window on this slaughter day (dd/mm/yyyy)."),
        QStringLiteral("DAY"));
    parser.addOptions({libraryOption, connectionOption, scriptOption, reportDayOption});
    // parse() leaves the exit to main, where process() would end the program itself with code 1 on
    // a bad option instead of 2.
    if (!parser.parse(QApplication::arguments())) {
        return usageError(parser.errorText());
    }
    if (parser.isSet(helpOption)) {
        // showHelp ends the process and does not return, so stray positional arguments beside the
        // help option go unreported.
        parser.showHelp(0);
    }
    if (!parser.positionalArguments().isEmpty()) {
        return usageError(
            QStringLiteral("unexpected argument %1").arg(parser.positionalArguments().constFirst()));
    }

    // Stays unset without the option, which the script can tell apart from an empty file; the
    // window gets an empty string in both cases.
    std::optional<QString> connectionText;
    QList<HostScript::Step> steps;
    try {
        if (parser.isSet(connectionOption)) {
            connectionText = readConnectionText(parser.value(connectionOption));
        }
        if (parser.isSet(scriptOption)) {
            steps = HostScript::parse(parser.value(scriptOption));
        }
    } catch (const std::exception& e) {
        return usageError(QString::fromUtf8(e.what()));
    }

    // Declared before the window, which keeps a reference to it, so it is destroyed after the
    // window.
    ModuleLibrary library;
    const QString libraryFile = parser.value(libraryOption);
    if (parser.isSet(scriptOption)) {
        QTextStream out(stdout);
        HostScript script(library, libraryFile, connectionText, out);
        return script.run(steps) ? 0 : 1;
    }

    HostWindow window(library, libraryFile, connectionText.value_or(QString()));
    if (!window.loadLibrary()) {
        return 1;
    }
    window.show();
    if (parser.isSet(reportDayOption)) {
        // MM is the month, since mm would mean minutes. 05/03/2024 gives 5 March, while 31/02/2024
        // gives an invalid date and so exit code 2.
        const QDate day = QDate::fromString(parser.value(reportDayOption), QStringLiteral("dd/MM/yyyy"));
        if (!day.isValid()) {
            return usageError(QStringLiteral("not a day: %1").arg(parser.value(reportDayOption)));
        }
        window.openReportOn(day);
    }
    return QApplication::exec();
}
