// The report-parameter window base: its buttons and menu, the printer dialog and
// the guard around the view and print handlers.
#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPrintDialog>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include "C_Print_Form7.h"
#include "CloseDialogHelper.h"
#include "Error.h"
#include "GTestQt.h"
#include "MessageBox.h"

namespace {

// Drives a TCF_Print_Form7 window with clicks and key presses and checks what its handlers see and
// leave behind. The fixture adds two fields of its own to the client area, and both write to one
// shared log when they lose focus, so a test can compare the order of field exits and handler
// calls. Tests assign EventoVisualizaFilho or EventoImprimeFilho, click, then look at
// BotaoClicado, which is true while a handler runs and false again afterwards. Messages the form
// shows are read back from a recorder.
class PrintFormTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto* layout = new QVBoxLayout(form.clientArea());
        codes = new QPlainTextEdit(form.clientArea());
        // QPlainTextEdit has no editingFinished signal, so its exit is caught as a FocusOut event
        // instead.
        codes->installEventFilter(&exitWatcher);
        name = new QLineEdit(form.clientArea());
        layout->addWidget(codes);
        layout->addWidget(name);
        QObject::connect(name, &QLineEdit::editingFinished,
                         [this] { log.append(QStringLiteral("exit name")); });
        exitWatcher.onExit = [this] { log.append(QStringLiteral("exit codes")); };
        form.show();
        form.activateWindow();
        // Keyboard focus and accelerators need an active window. A fatal failure here makes the
        // test body be skipped.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    }

    struct ExitWatcher : QObject {
        std::function<void()> onExit;
        bool eventFilter(QObject*, QEvent* event) override {
            // An empty std::function throws when called, so the check covers events that arrive
            // before onExit is set.
            if (event->type() == QEvent::FocusOut && onExit) {
                onExit();
            }
            // Returning false lets the editor handle the event itself as well; the watcher just
            // listens.
            return false;
        }
    };

    // Declared before the form, so it exists before the form is built and outlives it.
    ui::MessageRecorder messages;
    TCF_Print_Form7 form;
    // Both fields belong to their Qt parent, the client area, so the fixture must not delete them.
    QPlainTextEdit* codes = nullptr;
    QLineEdit* name = nullptr;
    // Members are destroyed in reverse order, so this goes before the form. Being a QObject, it
    // drops out of the editor's event filters when it is destroyed.
    ExitWatcher exitWatcher;
    QStringList log;
};

TEST_F(PrintFormTest, ButtonsMenuAndCaptions) {
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Relatorio"));
    EXPECT_EQ(form.size(), QSize(481, 199));
    const struct {
        QToolButton* button;
        const char* caption;
        const char* hint;
    } buttons[] = {
        {form.B_Visualiza, "&Visualiza", "Exibir o relatório em vídeo"},
        {form.B_Imprime, "&Imprime", "Imprimir o relatório"},
        {form.B_Sair, "&Sair", "Fechar a janela"},
    };
    for (const auto& b : buttons) {
        // The table holds UTF-8 bytes, since the hints contain accented letters; fromLatin1 would
        // garble them.
        EXPECT_EQ(b.button->text(), QString::fromUtf8(b.caption));
        EXPECT_EQ(b.button->toolTip(), QString::fromUtf8(b.hint));
        EXPECT_EQ(b.button->size(), QSize(65, 26));
    }
    EXPECT_EQ(form.Visualiza1->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_I));
    EXPECT_EQ(form.Imprime1->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_P));
    EXPECT_EQ(form.Sair1->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_F4));
    EXPECT_TRUE(form.N2->isSeparator());
    EXPECT_FALSE(form.BotaoClicado);
}

TEST_F(PrintFormTest, ExitHandlingOfTheFocusedFieldRunsBeforeTheHandler) {
    form.EventoVisualizaFilho = [this](QObject*) { log.append(QStringLiteral("view")); };
    const struct {
        QWidget* field;
        const char* exit;
    } cases[] = {{codes, "exit codes"}, {name, "exit name"}};
    for (const auto& c : cases) {
        // In the second case this moves the focus from codes to name and logs "exit codes". The
        // log must therefore be cleared after this call, not before it.
        c.field->setFocus(Qt::OtherFocusReason);  // leaving the field of the case before
        log.clear();
        QTest::keyClicks(c.field, QStringLiteral("12"));
        // click() does not move the focus by itself, so the exit entry in the log shows that the
        // form takes the focus away before it calls the handler.
        form.B_Visualiza->click();
        EXPECT_EQ(log, QStringList({QLatin1String(c.exit), QStringLiteral("view")}));
        EXPECT_EQ(QApplication::focusWidget(), c.field);  // the focus goes back where it was
    }
}

TEST_F(PrintFormTest, SecondClickWhileAHandlerRunsIsSilentlyRefused) {
    int runs = 0;
    form.EventoVisualizaFilho = [&](QObject*) {
        ++runs;
        EXPECT_TRUE(form.BotaoClicado);
        // Both nested clicks would enter this same handler again if the guard let them through,
        // and runs would rise above 1.
        form.B_Visualiza->click();
        form.B_Imprime->click();
        // The accelerator clicks a moment later; a handler that pumps events lets it in.
        QSignalSpy clicked(form.B_Visualiza, &QAbstractButton::clicked);
        QTest::keyClick(&form, Qt::Key_V, Qt::AltModifier);
        // Waiting runs the event loop, so the delayed click arrives while the handler is still
        // active. The button emits its signal even though the guard refuses the handler.
        EXPECT_TRUE(clicked.wait(5000)) << "the accelerator's click never came";
    };
    // The copy captures the same counter by reference, so runs counts calls from either button.
    form.EventoImprimeFilho = form.EventoVisualizaFilho;
    QTest::keyClick(&form, Qt::Key_V, Qt::AltModifier);  // the accelerator clicks the button
    // BotaoClicado is also false before the delayed click arrives, so the condition needs runs > 0
    // to tell "finished" from "not started".
    EXPECT_TRUE(QTest::qWaitFor([&] { return runs > 0 && !form.BotaoClicado; }, 5000));
    EXPECT_FALSE(form.B_Visualiza->isDown()) << "a click still pending";
    EXPECT_EQ(runs, 1);
    EXPECT_FALSE(form.BotaoClicado);
    EXPECT_TRUE(messages.messages().isEmpty());
}

TEST_F(PrintFormTest, AnErrorIsShownAndTheNextClickRunsNormally) {
    int runs = 0;
    form.EventoImprimeFilho = [&](QObject*) {
        // The first run throws and the second returns normally. Reaching runs == 2 with still one
        // message shows that the exception released the guard.
        if (++runs == 1) {
            throw data::Error(QStringLiteral("Falhou a impressão"));
        }
    };
    form.B_Imprime->click();
    EXPECT_FALSE(form.BotaoClicado);
    ASSERT_EQ(messages.messages().size(), 1);
    EXPECT_EQ(messages.messages().at(0).kind, ui::MessageKind::Error);
    EXPECT_EQ(messages.messages().at(0).text, QStringLiteral("Falhou a impressão"));
    EXPECT_TRUE(form.isVisible());
    form.B_Imprime->click();
    EXPECT_EQ(runs, 2);
    EXPECT_EQ(messages.messages().size(), 1);

    // A silent cancel ends the handler without a message.
    form.EventoImprimeFilho = [](QObject*) { throw EAbort(); };
    form.B_Imprime->click();
    EXPECT_EQ(messages.messages().size(), 1);
    EXPECT_FALSE(form.BotaoClicado);
}

TEST_F(PrintFormTest, OneHandlerForBothButtonsGetsTheClickedButton) {
    QList<QObject*> senders;
    const TCF_Print_Form7::TNotifyEvent handler = [&](QObject* sender) { senders.append(sender); };
    form.EventoVisualizaFilho = handler;
    form.EventoImprimeFilho = handler;
    form.B_Visualiza->click();
    form.B_Imprime->click();
    form.Visualiza1->trigger();  // the menu clicks the button, through the guard
    // The third sender is the button and not the Visualiza1 action, so a shared handler can
    // compare its sender with the two buttons.
    EXPECT_EQ(senders, (QList<QObject*>{form.B_Visualiza, form.B_Imprime, form.B_Visualiza}));
}

TEST_F(PrintFormTest, TheContextMenuIsAttachedToNothing) {
    int runs = 0;
    form.EventoVisualizaFilho = [&](QObject*) { ++runs; };
    form.EventoImprimeFilho = form.EventoVisualizaFilho;
    name->setFocus(Qt::OtherFocusReason);
    // These are the shortcuts the menu actions carry. Pressed in a field they run no handler, and
    // Ctrl+F4 leaves the window open.
    QTest::keyClick(name, Qt::Key_P, Qt::ControlModifier);
    QTest::keyClick(name, Qt::Key_I, Qt::ControlModifier);
    QTest::keyClick(name, Qt::Key_F4, Qt::ControlModifier);
    EXPECT_EQ(runs, 0);
    EXPECT_TRUE(form.isVisible());
    EXPECT_TRUE(form.Print_PopupMenu->isHidden());
}

TEST_F(PrintFormTest, SairClosesTheWindow) {
    // Alt+S is the mnemonic from the caption "&Sair". The click comes a moment later, hence the
    // wait for the window to disappear.
    QTest::keyClick(&form, Qt::Key_S, Qt::AltModifier);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !form.isVisible(); }, 5000));
}

TEST_F(PrintFormTest, PrinterDialogOffersThePageRange) {
    bool pageRange = false;
    ui::CloseDialogHelper helper([&](QDialog& dialog) {
        auto* print = qobject_cast<QPrintDialog*>(&dialog);
        // A fatal assertion leaves just this callback, not the test. pageRange then stays false
        // and the last check fails too.
        ASSERT_NE(print, nullptr);
        pageRange = print->testOption(QAbstractPrintDialog::PrintPageRange);
    });
    // The helper is set up before this call, and its callback reads the option while the dialog
    // still exists.
    form.B_ConfiguraClick(nullptr);
    EXPECT_TRUE(helper.handled());
    EXPECT_EQ(helper.dialogName(), QStringLiteral("PrintDialog1"));
    EXPECT_TRUE(pageRange);
}

}  // namespace
