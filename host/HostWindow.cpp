/*
 * Puts a window over a ModuleLibrary, with buttons that run its functions. The calls go through
 * one wrapper, which shows progress in the status bar and turns exceptions into a message box. The
 * connection text is held in two parts: the box shows it with passwords masked, and m_passwords
 * keeps the real values in line order. They are brought into step when text arrives or the box
 * loses focus, and joined again just before connecting. Closing the window makes the module's
 * closing calls and then ends the application.
 */
#include "HostWindow.h"

#include <exception>

#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDate>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStatusBar>
#include <QVBoxLayout>

#include "ConnectionText.h"
#include "ModuleLibrary.h"

namespace {

// A text box that tells its owner when text came in by paste or drop, or when the user leaves it: the
// moments to mask a password that arrived in clear (typing one is masked on leaving).
class ConnectionTextEdit : public QPlainTextEdit {
public:
    // Must be set before the box is used: both handlers below call it unchecked, and an empty
    // std::function throws.
    std::function<void()> textArrived;

protected:
    void insertFromMimeData(const QMimeData* source) override {
        // The base class goes first so that the owner finds the pasted text already in the box.
        QPlainTextEdit::insertFromMimeData(source);
        textArrived();
    }
    void focusOutEvent(QFocusEvent* event) override {
        QPlainTextEdit::focusOutEvent(event);
        textArrived();
    }
};

QPushButton* makeButton(const QString& text, const QString& objectName, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(objectName);
    button->setAutoDefault(false);
    return button;
}

}  // namespace

HostWindow::HostWindow(ModuleLibrary& library, const QString& libraryFile, const QString& connectionText,
                       QWidget* parent)
    : QMainWindow(parent), m_library(library) {
    setWindowTitle(QStringLiteral("r08-host"));
    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);

    auto* libraryRow = new QHBoxLayout;
    m_libraryFile = new QLineEdit(libraryFile, central);
    m_libraryFile->setObjectName(QStringLiteral("libraryFile"));
    auto* libraryLabel = new QLabel(QStringLiteral("Li&brary:"), central);
    libraryLabel->setBuddy(m_libraryFile);
    m_load = makeButton(QStringLiteral("&Load"), QStringLiteral("load"), central);
    auto* unload = makeButton(QStringLiteral("&Unload"), QStringLiteral("unload"), central);
    libraryRow->addWidget(libraryLabel);
    libraryRow->addWidget(m_libraryFile, 1);
    libraryRow->addWidget(m_load);
    libraryRow->addWidget(unload);
    layout->addLayout(libraryRow);

    // Created without a parent; adding it to the layout hands it to the central widget, which then
    // owns it.
    auto* textEdit = new ConnectionTextEdit;
    textEdit->textArrived = [this] { maskConnectionText(); };
    m_connectionText = textEdit;
    m_connectionText->setObjectName(QStringLiteral("connectionText"));
    // Tab moves on to the next widget instead of typing a tab, and leaving the box is what masks a
    // typed password.
    m_connectionText->setTabChangesFocus(true);
    m_connectionText->setPlaceholderText(
        QStringLiteral("Paste the connection text here (the output of ./run db)."));
    // Masked before it reaches the box, because setPlainText does not pass through the paste
    // handler.
    const ConnectionText::Masked masked = ConnectionText::hidePasswords(connectionText);
    m_passwords = masked.passwords;
    m_connectionText->setPlainText(masked.shown);
    auto* textLabel = new QLabel(QStringLiteral("Connection te&xt:"), central);
    textLabel->setBuddy(m_connectionText);
    layout->addWidget(textLabel);
    layout->addWidget(m_connectionText, 1);

    auto* calls = new QGridLayout;
    auto* connectButton = makeButton(QStringLiteral("&Connect"), QStringLiteral("connect"), central);
    calls->addWidget(connectButton, 0, 0);
    m_company = new QSpinBox(central);
    m_company->setObjectName(QStringLiteral("company"));
    m_company->setRange(0, 999999999);
    m_company->setValue(1);
    auto* companyLabel = new QLabel(QStringLiteral("Compa&ny:"), central);
    companyLabel->setBuddy(m_company);
    auto* companyButton =
        makeButton(QStringLiteral("Change compan&y"), QStringLiteral("setEmpresa"), central);
    auto* companyRow = new QHBoxLayout;
    companyRow->addWidget(companyLabel);
    companyRow->addWidget(m_company, 1);
    companyRow->addWidget(companyButton);
    calls->addLayout(companyRow, 0, 1);
    auto* v7Modal = makeButton(QStringLiteral("Open V&7 modal"), QStringLiteral("v7modal"), central);
    auto* v7Modeless = makeButton(QStringLiteral("Open V7 mo&deless"), QStringLiteral("v7modeless"), central);
    auto* v6Modal = makeButton(QStringLiteral("Open V&6 modal"), QStringLiteral("v6modal"), central);
    auto* v6Modeless = makeButton(QStringLiteral("Open V6 mod&eless"), QStringLiteral("v6modeless"), central);
    calls->addWidget(v7Modal, 1, 0);
    calls->addWidget(v7Modeless, 1, 1);
    calls->addWidget(v6Modal, 2, 0);
    calls->addWidget(v6Modeless, 2, 1);
    auto* libExitButton = makeButton(QStringLiteral("L&ibExit"), QStringLiteral("libExit"), central);
    calls->addWidget(libExitButton, 3, 0);
    layout->addLayout(calls);
    setCentralWidget(central);
    statusBar()->setObjectName(QStringLiteral("status"));

    // These buttons need a loaded library. Load is left out because updateActions switches it the
    // opposite way.
    m_moduleButtons = {unload,     connectButton, companyButton, v7Modal,
                       v7Modeless, v6Modal,       v6Modeless,    libExitButton};
    connect(m_load, &QPushButton::clicked, this, [this] { loadLibrary(); });
    connect(unload, &QPushButton::clicked, this, &HostWindow::unloadLibrary);
    connect(connectButton, &QPushButton::clicked, this, &HostWindow::connectDatabase);
    connect(companyButton, &QPushButton::clicked, this, &HostWindow::changeCompany);
    connect(v7Modal, &QPushButton::clicked, this, [this] { openReport(7, true); });
    connect(v7Modeless, &QPushButton::clicked, this, [this] { openReport(7, false); });
    connect(v6Modal, &QPushButton::clicked, this, [this] { openReport(6, true); });
    connect(v6Modeless, &QPushButton::clicked, this, [this] { openReport(6, false); });
    connect(libExitButton, &QPushButton::clicked, this, &HostWindow::libExit);
    // Sets the first state from the library itself, which the caller may have loaded already.
    updateActions();
    resize(640, 420);
}

// The actions are refreshed after a failure too, since they follow isLoaded and not the result of
// this call.
bool HostWindow::loadLibrary() {
    const bool ok = call(QStringLiteral("Load"), [this] { m_library.load(m_libraryFile->text()); });
    updateActions();
    return ok;
}

// Opens version 7 modeless so that control can come back here and fill in the date. The results of
// both calls are not checked: failures have already been shown, and if no visible window matches,
// the loop does nothing.
void HostWindow::openReportOn(const QDate& day) {
    connectDatabase();
    openReport(7, false);
    // The module's window lives in this process: find it as a test would and type the date.
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window->objectName() == u"F_RMapeamentoCamaraResfriamentoV7" && window->isVisible()) {
            if (auto* date = window->findChild<QLineEdit*>(QStringLiteral("cxDateEditDataAbate"))) {
                // Capital MM is the month; lower-case mm would be minutes. The fifth of March
                // starts as "05/03/".
                date->setText(day.toString(QStringLiteral("dd/MM/yyyy")));
            }
            window->raise();
            window->activateWindow();
        }
    }
}

void HostWindow::unloadLibrary() {
    call(QStringLiteral("Unload"), [this] { m_library.unload(); });
    updateActions();
}

// Masking first brings m_passwords into line with what the box holds now, including a password
// just typed. With "PASSWORD=abc" in the box, it then shows "PASSWORD=********", m_passwords holds
// "abc", and revealing gives the first text back. The clear text stays in a local variable and
// does not return to the box.
void HostWindow::connectDatabase() {
    maskConnectionText();
    const QString text = ConnectionText::revealPasswords(m_connectionText->toPlainText(), m_passwords);
    // Capturing text by reference works because call runs the action before it returns.
    call(QStringLiteral("DBSyncXE"), [this, &text] { m_library.dbSyncXE(text); });
}

void HostWindow::changeCompany() {
    const int company = m_company->value();
    call(QStringLiteral("SetEmpresa(%1)").arg(company), [this, company] { m_library.setEmpresa(company); });
}

void HostWindow::openReport(int version, bool modal) {
    const QString what = QStringLiteral("Ex_F_RMapeamentoCamaraResfriamentoV%1 (%2)")
                             .arg(version)
                             .arg(modal ? QStringLiteral("modal") : QStringLiteral("modeless"));
    // A version other than 7 goes to openV6, while the message shows the number as it was passed.
    call(what, [this, version, modal] { version == 7 ? m_library.openV7(modal) : m_library.openV6(modal); });
}

void HostWindow::libExit() {
    call(QStringLiteral("LibExit"), [this] { m_library.libExit(); });
}

// LibExit has to come before the unload, as it is a call into the library. The state is asked
// again before unloading, and the window closes even if one of the calls fails, after its message
// box.
void HostWindow::closeEvent(QCloseEvent* event) {
    if (m_library.isLoaded() && m_library.owesLibExit()) {
        libExit();
    }
    if (m_library.isLoaded()) {
        unloadLibrary();
    }
    event->accept();
    // Windows the module left open must not keep the host running.
    QCoreApplication::quit();
}

// Runs the action at once and returns true if it did not throw. The action's exceptions stop here,
// so button handlers need no handling of their own.
bool HostWindow::call(const QString& what, const std::function<void()>& action) {
    statusBar()->showMessage(QStringLiteral("%1: running…").arg(what));
    // Stays null on success; an exception with an empty text still gives a non-null string and
    // counts as a failure.
    QString error;
    try {
        action();
    } catch (const std::exception& e) {
        error = QString::fromUtf8(e.what());
    } catch (...) {
        error = QStringLiteral("unknown error (not a std::exception)");
    }
    if (error.isNull()) {
        statusBar()->showMessage(QStringLiteral("%1: done").arg(what));
        return true;
    }
    // An error may quote the connection text, so passwords are masked before either display. The
    // status bar gets the text with line breaks collapsed, the message box gets it as it came.
    error = ConnectionText::scrub(error, m_passwords);
    statusBar()->showMessage(QStringLiteral("%1 failed: %2").arg(what, error.simplified()));
    QMessageBox::critical(this, QStringLiteral("r08-host: %1").arg(what), error);
    return false;
}

void HostWindow::maskConnectionText() {
    const QString text = m_connectionText->toPlainText();
    // The stored passwords go in as the known ones, so a value that already reads as the mask
    // keeps its password by position. With "a" and "b" stored and the second line retyped as "c",
    // the result is "a" and "c", both shown masked.
    const ConnectionText::Masked masked = ConnectionText::hidePasswords(text, m_passwords);
    m_passwords = masked.passwords;
    // Text that is already masked is left alone, which keeps the undo history and selection when
    // the box merely loses focus.
    if (masked.shown != text) {
        const int position = m_connectionText->textCursor().position();
        // Replacing the whole text also drops the undo history, which would hold the password in clear.
        m_connectionText->setPlainText(masked.shown);
        QTextCursor cursor = m_connectionText->textCursor();
        // setPlainText puts the cursor back at the start, so it is restored here, limited to the
        // new length. After "PASSWORD=" and 20 typed characters it stood at 29; the masked line
        // has 17, so it lands at 17.
        cursor.setPosition(std::min<int>(position, masked.shown.size()));
        m_connectionText->setTextCursor(cursor);
    }
}

void HostWindow::updateActions() {
    const bool loaded = m_library.isLoaded();
    // The path is locked while loaded, so the box keeps naming the file that was given to load.
    m_libraryFile->setReadOnly(loaded);
    m_load->setEnabled(!loaded);
    // as_const keeps the loop from detaching the Qt list.
    for (QPushButton* button : std::as_const(m_moduleButtons)) {
        button->setEnabled(loaded);
    }
}
