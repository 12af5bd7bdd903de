/*
 * Turns a comma-separated script into steps and runs them one after another against a
 * ModuleLibrary, writing a line for each. Parsing covers the whole script before the caller gets a
 * list, so a misspelt step is refused before the steps run. run puts a load in front and the
 * closing calls behind; runStep wraps perform, turns exceptions into error lines with passwords
 * masked, and keeps a timer going that closes modal windows.
 */
#include "HostScript.h"

#include <exception>
#include <stdexcept>

#include <QApplication>
#include <QEventLoop>
#include <QLocale>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>

#include "ConnectionText.h"
#include "ModuleLibrary.h"

namespace {

// Closes whatever modal window shows up while a step runs: no one is there to close it.
class ModalCloser : public QObject {
public:
    ModalCloser() {
        // The timer fires from whatever event loop is running, the modal window's own included, so
        // it works while the step is still blocked in that window.
        connect(&m_timer, &QTimer::timeout, this, &ModalCloser::closeActiveModal);
        m_timer.start(20);
    }
    QStringList closed() const { return m_closed; }

private:
    void closeActiveModal() {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal == nullptr) {
            return;
        }
        // A window that is still open at the next tick is asked to close again but listed once.
        if (!m_seen.contains(modal)) {
            m_seen << modal;
            if (const auto* box = qobject_cast<QMessageBox*>(modal)) {
                m_closed << QStringLiteral("message \"%1\"").arg(box->text());
            } else {
                m_closed << QStringLiteral("window \"%1\"").arg(modal->windowTitle());
            }
        }
        modal->close();
    }

    QTimer m_timer;
    // QPointer goes null when its window is destroyed, so a later window at the same address still
    // counts as new.
    QList<QPointer<QWidget>> m_seen;
    QStringList m_closed;
};

// One step, one line: line breaks in an error text would make it several.
QString oneLine(QString text) {
    // The pair goes first; otherwise CR LF would become two spaces.
    text.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    text.replace(u'\n', u' ');
    text.replace(u'\r', u' ');
    return text;
}

// Splits at the first "=": "company=3" gives the name "company" and the argument "3". Names are
// case-sensitive. "load=1" is refused because load takes no argument, and a bare "wait" because it
// needs one. An empty or negative wait fails as well.
HostScript::Step makeStep(const QString& text) {
    using Action = HostScript::Step::Action;
    HostScript::Step step;
    step.text = text;
    const qsizetype equals = text.indexOf(u'=');
    const QString name = equals < 0 ? text : text.left(equals);
    const QString argument = equals < 0 ? QString() : text.mid(equals + 1);
    bool ok = true;
    if (name == u"company" && equals >= 0) {
        step.action = Action::Company;
        // The C locale keeps the decimal point the same whatever the system's settings.
        step.company = QLocale::c().toDouble(argument, &ok);
    } else if (name == u"wait" && equals >= 0) {
        step.action = Action::Wait;
        step.milliseconds = argument.toInt(&ok);
        ok = ok && step.milliseconds >= 0;
    } else if (equals >= 0) {
        ok = false;
    } else if (name == u"load") {
        step.action = Action::Load;
    } else if (name == u"connect") {
        step.action = Action::Connect;
    } else if (name == u"v7modal" || name == u"v7modeless") {
        step.action = Action::OpenV7;
        step.modal = name == u"v7modal";
    } else if (name == u"v6modal" || name == u"v6modeless") {
        step.action = Action::OpenV6;
        step.modal = name == u"v6modal";
    } else if (name == u"libexit") {
        step.action = Action::LibExit;
    } else if (name == u"unload") {
        step.action = Action::Unload;
    } else if (name == u"exit") {
        step.action = Action::Exit;
    } else {
        ok = false;
    }
    if (!ok) {
        throw std::invalid_argument(QStringLiteral("unknown script step \"%1\"").arg(text).toStdString());
    }
    return step;
}

}  // namespace

QList<HostScript::Step> HostScript::parse(const QString& script) {
    QList<Step> steps;
    // Empty pieces are dropped, so "connect,,exit" gives two steps. A piece of blanks is not empty
    // until it is trimmed, and makeStep then throws on it.
    for (const QString& text : script.split(u',', Qt::SkipEmptyParts)) {
        steps << makeStep(text.trimmed());
    }
    return steps;
}

// The passwords are taken from the member, not the parameter, which has already been moved from.
// This relies on m_connectionText being declared before m_passwords.
HostScript::HostScript(ModuleLibrary& library, QString libraryFile, std::optional<QString> connectionText,
                       QTextStream& out)
    : m_library(library),
      m_libraryFile(std::move(libraryFile)),
      m_connectionText(std::move(connectionText)),
      m_passwords(m_connectionText ? ConnectionText::hidePasswords(*m_connectionText).passwords
                                   : QStringList()),
      m_out(out) {}

bool HostScript::run(const QList<Step>& steps) {
    bool allOk = runStep(makeStep(QStringLiteral("load")));
    for (const Step& step : steps) {
        // runStep stands on the left of && so that it still runs after an earlier failure.
        allOk = runStep(step) && allOk;
        if (step.action == Step::Action::Exit) {
            return allOk;
        }
    }
    // The library is asked for its state instead of the steps being tracked, so a script that
    // already called libexit or unload does not get them twice.
    if (m_library.isLoaded() && m_library.owesLibExit()) {
        allOk = runStep(makeStep(QStringLiteral("libexit"))) && allOk;
    }
    if (m_library.isLoaded()) {
        allOk = runStep(makeStep(QStringLiteral("unload"))) && allOk;
    }
    return allOk;
}

bool HostScript::runStep(const Step& step) {
    // Any step may end up in a modal loop (a modeless window can still show a message box), so every
    // step runs with the closer.
    ModalCloser closer;
    // Null means no error. An exception with an empty text gives an empty but non-null string, so
    // the checks below use isNull, not isEmpty.
    QString error;
    try {
        perform(step);
    } catch (const std::exception& e) {
        error = QString::fromUtf8(e.what());
    } catch (...) {
        error = QStringLiteral("unknown error (not a std::exception)");
    }
    QString line =
        error.isNull()
            ? QStringLiteral("ok %1").arg(step.text)
            : QStringLiteral("error %1: %2").arg(step.text, ConnectionText::scrub(error, m_passwords));
    if (error.isNull() && !closer.closed().isEmpty()) {
        line += QStringLiteral(": closed ") + closer.closed().join(QStringLiteral(", "));
    }
    // Qt::endl also flushes, so the line is out even if a later step brings the process down.
    m_out << oneLine(line) << Qt::endl;
    return error.isNull();
}

void HostScript::perform(const Step& step) {
    using Action = Step::Action;
    switch (step.action) {
        case Action::Load:
            m_library.load(m_libraryFile);
            break;
        case Action::Connect:
            if (!m_connectionText) {
                throw std::runtime_error(
                    "no connection text: give --connection FILE (or - for standard input)");
            }
            m_library.dbSyncXE(*m_connectionText);
            break;
        case Action::Company:
            m_library.setEmpresa(step.company);
            break;
        case Action::OpenV7:
            m_library.openV7(step.modal);
            break;
        case Action::OpenV6:
            m_library.openV6(step.modal);
            break;
        case Action::LibExit:
            m_library.libExit();
            break;
        case Action::Unload:
            m_library.unload();
            break;
        // Nothing to do here: run returns as soon as this step has been reported.
        case Action::Exit:
            break;
        case Action::Wait: {
            // A local event loop, unlike a sleep, keeps modeless windows and timers working during
            // the wait.
            QEventLoop loop;
            QTimer::singleShot(step.milliseconds, &loop, &QEventLoop::quit);
            loop.exec();
            break;
        }
    }
}
