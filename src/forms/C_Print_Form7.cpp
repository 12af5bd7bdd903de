#include "C_Print_Form7.h"

#include <exception>

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QPrintDialog>
#include <QPointer>
#include <QPrinter>
#include <QToolBar>
#include <QToolButton>

#include "Error.h"
#include "MessageBox.h"
#include "PrinterSettings.h"
#include "U_Preview7.h"

namespace {

QToolButton* commandButton(QWidget* parent, const char* name, const QString& caption, const QString& hint) {
    auto* button = new QToolButton(parent);
    button->setObjectName(QLatin1String(name));
    button->setText(caption);
    button->setToolTip(hint);
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    button->setAutoRaise(true);
    // Speed buttons take no focus: the field being edited stays the active control.
    button->setFocusPolicy(Qt::NoFocus);
    button->setFixedSize(65, 26);
    QFont f(QStringLiteral("MS Sans Serif"));
    f.setPixelSize(11);
    f.setBold(true);
    button->setFont(f);
    QPalette p = button->palette();
    p.setColor(QPalette::ButtonText, QColor(0, 0, 128));
    button->setPalette(p);
    return button;
}

QWidget* divider(QWidget* parent, const char* name, int width) {
    auto* w = new QWidget(parent);
    w->setObjectName(QLatin1String(name));
    w->setFixedSize(width, 26);
    return w;
}

}  // namespace

TCF_Print_Form7::TCF_Print_Form7(QWidget* parent) : TCF_Global_Form7(parent) {
    setWindowTitle(QStringLiteral("Relatorio"));
    setClientSize(481, 199);

    B_Visualiza = commandButton(ToolBar1, "B_Visualiza", QStringLiteral("&Visualiza"),
                                QStringLiteral("Exibir o relatório em vídeo"));
    B_Imprime = commandButton(ToolBar1, "B_Imprime", QStringLiteral("&Imprime"),
                              QStringLiteral("Imprimir o relatório"));
    Template_Separator2 = divider(ToolBar1, "Template_Separator2", 8);
    B_Sair = commandButton(ToolBar1, "B_Sair", QStringLiteral("&Sair"), QStringLiteral("Fechar a janela"));
    ToolBar1->addWidget(B_Visualiza);
    ToolBar1->addWidget(B_Imprime);
    ToolBar1->addWidget(Template_Separator2);
    ToolBar1->addWidget(B_Sair);

    // Built like the buttons but attached to no widget: neither the menu nor its
    // short-cuts are reachable unless a descendant attaches it.
    Print_PopupMenu = new QMenu(this);
    Print_PopupMenu->setObjectName(QStringLiteral("Print_PopupMenu"));
    Visualiza1 = Print_PopupMenu->addAction(QStringLiteral("&Visualiza"));
    Visualiza1->setObjectName(QStringLiteral("Visualiza1"));
    Visualiza1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_I));
    Imprime1 = Print_PopupMenu->addAction(QStringLiteral("&Imprime"));
    Imprime1->setObjectName(QStringLiteral("Imprime1"));
    Imprime1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_P));
    N2 = Print_PopupMenu->addSeparator();
    N2->setObjectName(QStringLiteral("N2"));
    Sair1 = Print_PopupMenu->addAction(QStringLiteral("&Sair"));
    Sair1->setObjectName(QStringLiteral("Sair1"));
    Sair1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F4));
    for (QAction* a : {Visualiza1, Imprime1, Sair1}) {
        a->setShortcutContext(Qt::WidgetShortcut);
    }
    connect(Visualiza1, &QAction::triggered, this, [this] { Visualiza1Click(Visualiza1); });
    connect(Imprime1, &QAction::triggered, this, [this] { Imprime1Click(Imprime1); });
    connect(Sair1, &QAction::triggered, this, [this] { Sair1Click(Sair1); });

    connect(B_Sair, &QToolButton::clicked, this, [this] { B_SairClick(B_Sair); });
    FormCreate();
}

TCF_Print_Form7::~TCF_Print_Form7() = default;

void TCF_Print_Form7::FormCreate() {
    EventoVisualizaFilho = [this](QObject* sender) { B_VisualizaClick(sender); };
    EventoImprimeFilho = [this](QObject* sender) { B_ImprimeClick(sender); };
    // The guard reads the handlers when the button is clicked, so a descendant may
    // set them in its own constructor, after this one.
    connect(B_Visualiza, &QToolButton::clicked, this,
            [this] { guardedClick(EventoVisualizaFilho, B_Visualiza); });
    connect(B_Imprime, &QToolButton::clicked, this, [this] { guardedClick(EventoImprimeFilho, B_Imprime); });
    BotaoClicado = false;
}

void TCF_Print_Form7::guardedClick(const TNotifyEvent& handler, QObject* sender) {
    // Leave the field being edited first, so that its exit handling (a range check)
    // runs before the report does; a list keeps its label (see focusTakenByClick).
    const QPointer<QWidget> focused = focusWidget();
    if (focused) {
        m_focusTakenByClick = true;
        focused->clearFocus();
        m_focusTakenByClick = false;
    }
    if (BotaoClicado) {
        return;  // a second click while the first still runs: silently refused
    }
    BotaoClicado = true;
    runHandler([&] {
        if (handler) {
            handler(sender);
        }
    });
    BotaoClicado = false;
    // The focus goes back where it was, unless the handler put it elsewhere (a field in error).
    if (focused && !focusWidget() && focused->isVisible()) {
        focused->setFocus(Qt::OtherFocusReason);
    }
}

void TCF_Print_Form7::runHandler(const std::function<void()>& handler) {
    QString error;
    try {
        handler();
    } catch (const EAbort&) {
    } catch (const data::Error& e) {
        error = e.message();
    } catch (const std::exception& e) {
        error = QString::fromUtf8(e.what());
    } catch (...) {
        error = QStringLiteral("Erro inesperado.");
    }
    if (!error.isNull()) {
        ui::showError(error, this);
    }
}

QPrinter& TCF_Print_Form7::printer() {
    return forms::sharedPrinter();
}

QPrintDialog* TCF_Print_Form7::PrintDialog1() {
    if (!m_printDialog) {
        m_printDialog = forms::newPrintDialog(this);
    }
    return m_printDialog;
}

void TCF_Print_Form7::B_VisualizaClick(QObject*) {}
void TCF_Print_Form7::B_ImprimeClick(QObject*) {}
void TCF_Print_Form7::B_SairClick(QObject*) {
    close();
}
void TCF_Print_Form7::Visualiza1Click(QObject*) {
    B_Visualiza->click();
}
void TCF_Print_Form7::Imprime1Click(QObject*) {
    B_Imprime->click();
}
void TCF_Print_Form7::Sair1Click(QObject*) {
    B_Sair->click();
}
void TCF_Print_Form7::ToolButton6Click(QObject*) {
    close();
}

void TCF_Print_Form7::B_ConfiguraClick(QObject*) {
    // The choice stays in the shared printer settings; the dialog's result is not needed.
    PrintDialog1()->exec();
}

void TCF_Print_Form7::Preview(QObject*, report::Report& Report) {
    // The application owns the preview window; it is released however the showing ends.
    ShowPreview(nullptr, Report);
}
