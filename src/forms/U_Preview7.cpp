#include "U_Preview7.h"

#include <memory>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "MessageBox.h"
#include "NumEdit.h"
#include "report/viewer/Viewer.h"

TCF_Preview7* CF_Preview7 = nullptr;

namespace {

QFrame* panel(const QString& name, QWidget* parent, QFrame::Shadow shadow) {
    auto* p = new QFrame(parent);
    p->setObjectName(name);
    p->setFrameStyle(shadow == QFrame::Plain ? QFrame::NoFrame : QFrame::Panel | shadow);
    return p;
}

QLabel* navyLabel(const QString& name, const QString& caption, QWidget* parent) {
    auto* l = new QLabel(caption, parent);
    l->setObjectName(name);
    l->setStyleSheet(QStringLiteral("color: navy;"));
    return l;
}

// The controls of a sunken group stand below its caption.
QVBoxLayout* captionedGroup(QFrame* group, QLabel* caption) {
    auto* layout = new QVBoxLayout(group);
    layout->setContentsMargins(4, 1, 4, 1);
    layout->setSpacing(1);
    layout->addWidget(caption, 0, Qt::AlignHCenter);
    return layout;
}

QAction* menuItem(QMenu* menu, const QString& name, const QString& caption, const QKeySequence& shortcut) {
    QAction* a = menu->addAction(caption);
    a->setObjectName(name);
    a->setShortcut(shortcut);
    a->setShortcutContext(Qt::WindowShortcut);
    return a;
}

// The zoom list's items and what each asks of the viewer (percentage 0: a zoom setting).
struct ZoomItem {
    const char* text;
    int percentage;
    report::ZoomSetting setting;
};
constexpr ZoomItem kZoomItems[] = {
    {"Largura da Página", 0, report::ZoomSetting::PageWidth},
    {"Página Inteira", 0, report::ZoomSetting::WholePage},
    {"Tamanho Normal", 100, report::ZoomSetting::Percentage},
    {"10%", 10, report::ZoomSetting::Percentage},
    {"25%", 25, report::ZoomSetting::Percentage},
    {"50%", 50, report::ZoomSetting::Percentage},
    {"75%", 75, report::ZoomSetting::Percentage},
    {"100%", 100, report::ZoomSetting::Percentage},
    {"150%", 150, report::ZoomSetting::Percentage},
};

}  // namespace

TCF_Preview7::TCF_Preview7(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("CF_Preview7"));
    setWindowTitle(QStringLiteral("Visualização"));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint |
                   Qt::WindowCloseButtonHint);
    setSizeGripEnabled(true);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    ToolBar1 = new QToolBar(this);
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    ToolBar1->setFixedHeight(55);
    ToolBar1->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    ToolBar1->setIconSize(QSize(24, 24));
    layout->addWidget(ToolBar1);

    auto toolButton = [this](const QString& name, const QString& caption, const QString& hint,
                             QStyle::StandardPixmap icon) {
        auto* b = new QToolButton(ToolBar1);
        b->setObjectName(name);
        b->setText(caption);
        b->setToolTip(hint);
        b->setIcon(style()->standardIcon(icon));
        b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        b->setAutoRaise(true);
        b->setFixedSize(87, 50);
        b->setStyleSheet(QStringLiteral("QToolButton { color: navy; font-weight: bold; }"));
        ToolBar1->addWidget(b);
        return b;
    };
    B_Sair = toolButton(QStringLiteral("B_Sair"), QStringLiteral("&Sair"), QStringLiteral("Fechar a janela"),
                        QStyle::SP_DialogCloseButton);
    B_Imprime = toolButton(QStringLiteral("B_Imprime"), QStringLiteral("&Imprime"),
                           QStringLiteral("Imprimir o relatório"), QStyle::SP_FileDialogDetailedView);
    ToolButton7 = new QWidget(ToolBar1);
    ToolButton7->setObjectName(QStringLiteral("ToolButton7"));
    ToolButton7->setFixedWidth(8);
    ToolBar1->addWidget(ToolButton7);

    Panel4 = panel(QStringLiteral("Panel4"), ToolBar1, QFrame::Plain);
    auto* groups = new QHBoxLayout(Panel4);
    groups->setContentsMargins(0, 0, 0, 0);
    ToolBar1->addWidget(Panel4);

    Panel2 = panel(QStringLiteral("Panel2"), Panel4, QFrame::Sunken);
    Label2 = navyLabel(QStringLiteral("Label2"), QStringLiteral("Paginação"), Panel2);
    QVBoxLayout* pages = captionedGroup(Panel2, Label2);
    auto* pageRow = new QHBoxLayout();
    pages->addLayout(pageRow);
    SpeedButton3 = pageButton(QStringLiteral("SpeedButton3"), QStyle::SP_MediaSkipBackward,
                              QStringLiteral("Primeira página"));
    SpeedButton4 = pageButton(QStringLiteral("SpeedButton4"), QStyle::SP_MediaSeekBackward,
                              QStringLiteral("Página anterior"));
    NumEdit1 = new TNumEdit(Panel2);
    NumEdit1->setObjectName(QStringLiteral("NumEdit1"));
    NumEdit1->setToolTip(QStringLiteral("Ir para a página ..."));
    NumEdit1->setAlignment(TNumEdit::taCenter);
    NumEdit1->setDecimals(0);
    NumEdit1->setShowSeparator(true);
    NumEdit1->setValue(1);
    QFont bold = NumEdit1->font();
    bold.setBold(true);
    bold.setPixelSize(13);
    NumEdit1->setFont(bold);
    NumEdit1->setFixedWidth(70);
    SpeedButton5 = pageButton(QStringLiteral("SpeedButton5"), QStyle::SP_MediaSeekForward,
                              QStringLiteral("Próxima página"));
    SpeedButton6 = pageButton(QStringLiteral("SpeedButton6"), QStyle::SP_MediaSkipForward,
                              QStringLiteral("Última página"));
    for (QWidget* w : {static_cast<QWidget*>(SpeedButton3), static_cast<QWidget*>(SpeedButton4),
                       static_cast<QWidget*>(NumEdit1), static_cast<QWidget*>(SpeedButton5),
                       static_cast<QWidget*>(SpeedButton6)}) {
        pageRow->addWidget(w);
    }
    groups->addWidget(Panel2);

    Panel3 = panel(QStringLiteral("Panel3"), Panel4, QFrame::Sunken);
    Label3 = navyLabel(QStringLiteral("Label3"), QStringLiteral("Zoom"), Panel3);
    QVBoxLayout* zoom = captionedGroup(Panel3, Label3);
    AdrockComboBox1 = new QComboBox(Panel3);
    AdrockComboBox1->setObjectName(QStringLiteral("AdrockComboBox1"));
    AdrockComboBox1->setToolTip(QStringLiteral("Zoom"));
    AdrockComboBox1->setEditable(false);
    for (const ZoomItem& item : kZoomItems) {
        AdrockComboBox1->addItem(QString::fromUtf8(item.text));
    }
    zoom->addWidget(AdrockComboBox1);
    groups->addWidget(Panel3);
    groups->addStretch();

    ppViewer1 = new report::Viewer(this);
    ppViewer1->setObjectName(QStringLiteral("ppViewer1"));
    ppViewer1->setFrameShape(QFrame::NoFrame);
    ppViewer1->setFocusPolicy(Qt::NoFocus);
    layout->addWidget(ppViewer1, 1);
    Label1 = new QLabel(QStringLiteral("Label1"), ppViewer1);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->hide();  // designed inside the viewer's area, behind the pages

    Panel1 = panel(QStringLiteral("Panel1"), this, QFrame::Plain);
    Panel1->setFixedHeight(15);
    auto* status = new QHBoxLayout(Panel1);
    status->setContentsMargins(4, 0, 4, 0);
    L_Status = new QLabel(QStringLiteral("..."), Panel1);
    L_Status->setObjectName(QStringLiteral("L_Status"));
    L_Status->setStyleSheet(QStringLiteral("color: black; font-weight: bold;"));
    status->addWidget(L_Status);
    layout->addWidget(Panel1);

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    Imprime1 = menuItem(PopupMenu1, QStringLiteral("Imprime1"), QStringLiteral("Imprime"),
                        QKeySequence(Qt::CTRL | Qt::Key_P));
    N1 = PopupMenu1->addSeparator();
    N1->setObjectName(QStringLiteral("N1"));
    Irparapgina1 = menuItem(PopupMenu1, QStringLiteral("Irparapgina1"), QStringLiteral("Ir para página ..."),
                            QKeySequence(Qt::CTRL | Qt::Key_G));
    Zoom1 = menuItem(PopupMenu1, QStringLiteral("Zoom1"), QStringLiteral("Zoom"),
                     QKeySequence(Qt::CTRL | Qt::Key_Z));
    N3 = PopupMenu1->addSeparator();
    N3->setObjectName(QStringLiteral("N3"));
    Sair1 =
        menuItem(PopupMenu1, QStringLiteral("Sair1"), QStringLiteral("Sair"), QKeySequence(Qt::Key_Escape));
    // The menu's short-cuts work wherever the focus is in the window.
    addActions(PopupMenu1->actions());
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { PopupMenu1->popup(mapToGlobal(at)); });

    connect(B_Sair, &QToolButton::clicked, this, &TCF_Preview7::B_SairClick);
    connect(B_Imprime, &QToolButton::clicked, this, &TCF_Preview7::B_ImprimeClick);
    connect(SpeedButton3, &QToolButton::clicked, ppViewer1, &report::Viewer::firstPage);
    connect(SpeedButton4, &QToolButton::clicked, ppViewer1, &report::Viewer::priorPage);
    connect(SpeedButton5, &QToolButton::clicked, ppViewer1, &report::Viewer::nextPage);
    connect(SpeedButton6, &QToolButton::clicked, ppViewer1, &report::Viewer::lastPage);
    connect(Imprime1, &QAction::triggered, B_Imprime, &QToolButton::click);
    connect(Sair1, &QAction::triggered, B_Sair, &QToolButton::click);
    connect(Irparapgina1, &QAction::triggered, this, [this] { NumEdit1->setFocus(Qt::ShortcutFocusReason); });
    connect(Zoom1, &QAction::triggered, this, [this] { AdrockComboBox1->setFocus(Qt::ShortcutFocusReason); });
    connect(AdrockComboBox1, &QComboBox::currentIndexChanged, this, &TCF_Preview7::AdrockComboBox1Change);
    connect(ppViewer1, &report::Viewer::pageChanged, this, &TCF_Preview7::ppViewer1PageChange);
    connect(ppViewer1, &report::Viewer::statusChanged, this, &TCF_Preview7::ppViewer1StatusChange);
    connect(ppViewer1, &report::Viewer::generationFailed, this,
            [this](const QString& message) { ui::showError(message, this); });
    NumEdit1->installEventFilter(this);

    setTabOrder(NumEdit1, AdrockComboBox1);
    NumEdit1->setFocus();
    resize(1024, 700);
}

TCF_Preview7::~TCF_Preview7() {
    if (CF_Preview7 == this) {
        CF_Preview7 = nullptr;
    }
}

QToolButton* TCF_Preview7::pageButton(const QString& name, int icon, const QString& hint) {
    auto* b = new QToolButton(Panel2);
    b->setObjectName(name);
    b->setIcon(style()->standardIcon(QStyle::StandardPixmap(icon)));
    b->setToolTip(hint);
    b->setAutoRaise(true);
    b->setFixedSize(25, 25);
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

void TCF_Preview7::attach(report::Report& Report) {
    ppViewer1->setReport(&Report);
}

void TCF_Preview7::Execute(report::Report& Report) {
    attach(Report);
    setWindowState(windowState() | Qt::WindowMaximized);
    exec();
}

void TCF_Preview7::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (!event->spontaneous()) {
        FormShow();
    }
}

void TCF_Preview7::FormShow() {
    Executed = false;
    m_entered = false;
    const QSignalBlocker quiet(AdrockComboBox1);  // the viewer already starts at page width
    AdrockComboBox1->setCurrentIndex(0);
    NumEdit1->setFocus(Qt::ActiveWindowFocusReason);
}

bool TCF_Preview7::eventFilter(QObject* watched, QEvent* event) {
    if (watched == NumEdit1) {
        switch (event->type()) {
            case QEvent::FocusIn: {
                // Entering the box: the window's first activation counts, coming back
                // to the window (after a message box, say) does not.
                const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
                const bool returning =
                    (reason == Qt::ActiveWindowFocusReason && m_entered) || reason == Qt::PopupFocusReason;
                m_entered = true;
                if (!returning) {
                    NumEdit1Enter();
                }
                break;
            }
            case QEvent::FocusOut: {
                const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
                if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) {
                    NumEdit1Exit();
                }
                break;
            }
            case QEvent::ShortcutOverride: {
                // The window's menu short-cuts win over the edit box's own (Ctrl+Z is not undo here).
                const QKeySequence pressed(static_cast<QKeyEvent*>(event)->keyCombination());
                for (const QAction* action : PopupMenu1->actions()) {
                    if (!action->shortcut().isEmpty() && action->shortcut() == pressed) {
                        event->ignore();
                        return true;
                    }
                }
                break;
            }
            case QEvent::KeyPress: {
                auto* key = static_cast<QKeyEvent*>(event);
                NumEdit1KeyDown(key->key(), key->modifiers());
                break;  // not consumed: the box handles the key as well
            }
            default:
                break;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TCF_Preview7::NumEdit1Enter() {
    if (Executed || !ppViewer1->report()) {
        return;
    }
    try {
        ppViewer1->generate();
        Executed = true;
    } catch (const std::exception& e) {
        ui::showError(QString::fromUtf8(e.what()), this);
    }
}

void TCF_Preview7::NumEdit1Exit() {
    // The value's shortest decimal text (regional separator), read back as a whole number.
    QLocale regional;
    regional.setNumberOptions(QLocale::OmitGroupSeparator);
    const QString text = regional.toString(NumEdit1->Value(), 'g', 15);
    bool ok = false;
    const int page = text.toInt(&ok);
    if (!ok) {
        ui::showError(QStringLiteral("'%1' is not a valid integer value").arg(text), this);
        return;
    }
    ppViewer1->gotoPage(page);
}

void TCF_Preview7::NumEdit1KeyDown(int key, Qt::KeyboardModifiers shift) {
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        NumEdit1Exit();
        return;
    }
    ppViewer1->handlePageKey(key, shift & ~Qt::KeypadModifier);
}

void TCF_Preview7::AdrockComboBox1Change() {
    const QString text = AdrockComboBox1->currentText();
    for (const ZoomItem& item : kZoomItems) {
        if (text == QString::fromUtf8(item.text)) {
            if (item.percentage > 0) {
                ppViewer1->setZoomPercentage(item.percentage);
            } else {
                ppViewer1->setZoomSetting(item.setting);
            }
            break;
        }
    }
    NumEdit1->setFocus(Qt::OtherFocusReason);
}

void TCF_Preview7::ppViewer1PageChange() {
    NumEdit1->setValue(ppViewer1->absolutePageNo());
}

void TCF_Preview7::ppViewer1StatusChange() {
    L_Status->setText(ppViewer1->statusText());
}

void TCF_Preview7::B_ImprimeClick() {
    ppViewer1->print();
}

void TCF_Preview7::B_SairClick() {
    close();
}

void ShowPreview(QWidget* owner, report::Report& report) {
    auto window = std::make_unique<TCF_Preview7>(owner);
    CF_Preview7 = window.get();
    window->Execute(report);
}
