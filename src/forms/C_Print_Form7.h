#pragma once

#include <functional>
#include <stdexcept>

#include <QString>

#include "C_Global_Form7.h"

class QAction;
class QMenu;
class QPrintDialog;
class QPrinter;
class QToolButton;

namespace report {
class Report;
}

// Thrown by a handler to stop quietly: the guard swallows it without a message.
class EAbort : public std::runtime_error {
public:
    EAbort() : std::runtime_error("Operation aborted") {}
};

// Base of the windows where the user fills in a report's parameters and then views
// it on screen or prints it. Adds the view, print and close buttons to the tool
// bar, the printer dialog, a context menu with the same commands (built, attached
// to nothing), and the guard around the view and print handlers: the field being
// edited is left first (its exit handling runs), a second run while one is in
// progress is silently refused, and an error ends in the error box with the window
// still usable.
class TCF_Print_Form7 : public TCF_Global_Form7 {
    Q_OBJECT
public:
    using TNotifyEvent = std::function<void(QObject* Sender)>;

    explicit TCF_Print_Form7(QWidget* parent = nullptr);
    ~TCF_Print_Form7() override;

    QToolButton* B_Imprime;
    QToolButton* B_Visualiza;
    QToolButton* B_Sair;
    QWidget* Template_Separator2;
    QMenu* Print_PopupMenu;
    QAction* Imprime1;
    QAction* N2;
    QAction* Sair1;
    QAction* Visualiza1;

    // True exactly while a guarded view or print handler runs.
    bool BotaoClicado = false;
    // The descendant's own click handlers of B_Visualiza and B_Imprime. The buttons
    // stay bound to the guard, which calls these with the clicked button as Sender;
    // one handler may serve both buttons.
    TNotifyEvent EventoVisualizaFilho;
    TNotifyEvent EventoImprimeFilho;

    // The printer dialog, made on first use.
    QPrintDialog* PrintDialog1();
    // The module's shared printer settings (forms::sharedPrinter), which the printer dialog edits.
    static QPrinter& printer();

    // Empty: descendants' handlers of these names call them first.
    void B_VisualizaClick(QObject* Sender);
    void B_ImprimeClick(QObject* Sender);
    void B_SairClick(QObject* Sender);
    void Visualiza1Click(QObject* Sender);
    void Imprime1Click(QObject* Sender);
    void Sair1Click(QObject* Sender);
    void B_ConfiguraClick(QObject* Sender);
    void ToolButton6Click(QObject* Sender);

    // Shows the report in a new preview window, modally; returns when it is closed.
    void Preview(QObject* Sender, report::Report& Report);

protected:
    // Installs the guard; runs once, from the constructor.
    void FormCreate();
    // Runs an event handler: an error ends in the error box and the window stays
    // usable; EAbort ends it quietly.
    void runHandler(const std::function<void()>& handler);
    // True while a View or Print click takes the focus from the field being edited
    // so that its value is read: the field is not being left by the user.
    bool focusTakenByClick() const { return m_focusTakenByClick; }

private:
    void guardedClick(const TNotifyEvent& handler, QObject* sender);

    bool m_focusTakenByClick = false;

    QPrintDialog* m_printDialog = nullptr;
};
