/*
 * Shows a report's pages in a window with a page box, zoom list, text search, outline and
 * thumbnails, and prints or saves them. ShowPreview builds the window and runs it modally; the
 * pages are not requested on opening but when the page box gets the focus, through eventFilter and
 * NumEdit1Enter. From then on the viewer's signals update the box, the status line, the search and
 * the outline's width. Executed, m_entered and m_generationError govern when generation starts or
 * is tried again; m_search, m_hit and m_seeking carry the search. Printing and saving both pass
 * through pagesReadyFor first.
 */
#include "U_Preview7.h"

#include <algorithm>
#include <iterator>
#include <memory>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QIdentityProxyModel>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QRegularExpression>
#include <QTimer>
#include <QMenu>
#include <QPrintDialog>
#include <QPrinter>
#include <QSplitter>
#include <QStyle>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "DocumentsFolder.h"
#include "FlowLayout.h"
#include "OutputFile.h"
#include "Error.h"
#include "MessageBox.h"
#include "NumEdit.h"
#include "PrinterSettings.h"
#include "report/PdfExport.h"
#include "report/PdfFinish.h"
#include "report/viewer/OutlineView.h"
#include "report/viewer/ThumbnailView.h"
#include "report/viewer/Viewer.h"

// Does not own the window: ShowPreview points it at the one it has just made, and that window's
// destructor sets it back to null.
TCF_Preview7* CF_Preview7 = nullptr;

namespace {

// The file dialog's dates in the host's language (the process's default locale, Brazilian
// Portuguese on the plant's machines) instead of the system's, which may be unset ("18 Dec").
class LocalDates : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;

    QVariant data(const QModelIndex& index, int role) const override {
        constexpr int kDateColumn = 3;
        const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
        // Only the shown text of the date column is replaced; other roles pass through untouched.
        // The index belongs to this proxy, so it is mapped to the file model before the date is
        // asked for, and a source of another type falls through to the plain proxy.
        if (files && role == Qt::DisplayRole && index.column() == kDateColumn) {
            return QLocale().toString(files->lastModified(mapToSource(index)), QLocale::ShortFormat);
        }
        return QIdentityProxyModel::data(index, role);
    }
};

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
    // The window-wide context, together with adding the actions to the window itself, lets the
    // keys work while the menu is closed.
    a->setShortcutContext(Qt::WindowShortcut);
    return a;
}

// The zoom list's items and what each asks of the viewer (percentage 0: a zoom setting).
struct ZoomItem {
    const char* text;
    int percentage;
    report::ZoomSetting setting;
};
// The order matters: FormShow selects index 0 as the page width, and zoomStep needs the
// percentages from kFirstZoomStep (index 3, "10%") onwards in rising order. "Tamanho Normal" asks
// for the same size as "100%" but stands before that index, so stepping never lands on it.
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
    {"200%", 200, report::ZoomSetting::Percentage},
    {"250%", 250, report::ZoomSetting::Percentage},
};
// The items that Ctrl+wheel and Ctrl+plus/minus step through, smallest first.
constexpr int kFirstZoomStep = 3;

}  // namespace

// Builds the controls first and connects them afterwards. Widgets that others are built on come
// first: Panel4 before the groups in it, ppViewer1 before buildNavigation, which hands the viewer
// to the outline and the thumbnails.
TCF_Preview7::TCF_Preview7(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("CF_Preview7"));
    setWindowTitle(QStringLiteral("Visualização"));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint |
                   Qt::WindowCloseButtonHint);
    setSizeGripEnabled(true);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    // The tool strip: the buttons' tool bar, then the page, zoom and find groups,
    // in a row that wraps where the window is too narrow for it (a large scale
    // factor), so that every control stays in reach rather than behind an
    // overflow button.
    Panel4 = panel(QStringLiteral("Panel4"), this, QFrame::Plain);
    auto* groups = new ui::FlowLayout(Panel4);
    groups->setContentsMargins(0, 0, 0, 0);
    groups->setSpacing(2);
    layout->addWidget(Panel4);
    ToolBar1 = new QToolBar(Panel4);
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    ToolBar1->setFixedHeight(55);
    ToolBar1->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    ToolBar1->setIconSize(QSize(24, 24));
    groups->addWidget(ToolBar1);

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
    B_SalvaPDF =
        toolButton(QStringLiteral("B_SalvaPDF"), QStringLiteral("Salva P&DF"),
                   QStringLiteral("Salvar as páginas em um arquivo PDF"), QStyle::SP_DialogSaveButton);
    ToolButton7 = new QWidget(ToolBar1);
    ToolButton7->setObjectName(QStringLiteral("ToolButton7"));
    ToolButton7->setFixedWidth(8);
    ToolBar1->addWidget(ToolButton7);

    Panel2 = panel(QStringLiteral("Panel2"), Panel4, QFrame::Sunken);
    Label2 = navyLabel(QStringLiteral("Label2"), QStringLiteral("Paginação"), Panel2);
    QVBoxLayout* pages = captionedGroup(Panel2, Label2);
    auto* pageRow = new QHBoxLayout();
    pages->addLayout(pageRow);
    SpeedButton3 = pageButton(Panel2, QStringLiteral("SpeedButton3"), QStyle::SP_MediaSkipBackward,
                              QStringLiteral("Primeira página"));
    SpeedButton4 = pageButton(Panel2, QStringLiteral("SpeedButton4"), QStyle::SP_MediaSeekBackward,
                              QStringLiteral("Página anterior"));
    NumEdit1 = new TNumEdit(Panel2);
    NumEdit1->setObjectName(QStringLiteral("NumEdit1"));
    NumEdit1->setToolTip(QStringLiteral("Ir para a página ..."));
    NumEdit1->setAlignment(TNumEdit::taCenter);
    // No decimals, so the box refuses the decimal separator. MinValue and MaxValue stay 0, which
    // means no range check in the box; NumEdit1Exit judges the page number instead.
    NumEdit1->setDecimals(0);
    NumEdit1->setShowSeparator(true);
    NumEdit1->setValue(1);
    QFont bold = NumEdit1->font();
    bold.setBold(true);
    bold.setPixelSize(13);
    NumEdit1->setFont(bold);
    NumEdit1->setFixedWidth(70);
    SpeedButton5 = pageButton(Panel2, QStringLiteral("SpeedButton5"), QStyle::SP_MediaSeekForward,
                              QStringLiteral("Próxima página"));
    SpeedButton6 = pageButton(Panel2, QStringLiteral("SpeedButton6"), QStyle::SP_MediaSkipForward,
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
    // Adding the first item makes it current and emits currentIndexChanged. The signal is
    // connected only further down, so filling the list neither sets a zoom nor moves the focus.
    for (const ZoomItem& item : kZoomItems) {
        AdrockComboBox1->addItem(QString::fromUtf8(item.text));
    }
    zoom->addWidget(AdrockComboBox1);
    groups->addWidget(Panel3);
    buildFindGroup();
    groups->addWidget(Panel5);

    splPaginas = new QSplitter(Qt::Horizontal, this);
    splPaginas->setObjectName(QStringLiteral("splPaginas"));
    ppViewer1 = new report::Viewer(splPaginas);
    ppViewer1->setObjectName(QStringLiteral("ppViewer1"));
    ppViewer1->setFrameShape(QFrame::NoFrame);
    // A click on the pages puts the focus there, so the page keys act on them;
    // Tab still goes from the page box to the zoom list.
    ppViewer1->setFocusPolicy(Qt::ClickFocus);
    buildNavigation(splPaginas);
    // The viewer was made first, as a child of the splitter, so both are added explicitly to fix
    // the order: navigation at index 0, pages at index 1. The stretch and collapse settings below
    // and widenIndex count on these positions.
    splPaginas->addWidget(pcNavegacao);
    splPaginas->addWidget(ppViewer1);
    splPaginas->setStretchFactor(1, 1);
    splPaginas->setCollapsible(1, false);
    layout->addWidget(splPaginas, 1);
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
    SalvaPDF1 = menuItem(PopupMenu1, QStringLiteral("SalvaPDF1"), QStringLiteral("Salva PDF ..."),
                         QKeySequence(Qt::CTRL | Qt::Key_S));
    N1 = PopupMenu1->addSeparator();
    N1->setObjectName(QStringLiteral("N1"));
    Irparapgina1 = menuItem(PopupMenu1, QStringLiteral("Irparapgina1"), QStringLiteral("Ir para página ..."),
                            QKeySequence(Qt::CTRL | Qt::Key_G));
    Localiza1 = menuItem(PopupMenu1, QStringLiteral("Localiza1"), QStringLiteral("Localiza ..."),
                         QKeySequence(Qt::CTRL | Qt::Key_F));
    Zoom1 = menuItem(PopupMenu1, QStringLiteral("Zoom1"), QStringLiteral("Zoom"),
                     QKeySequence(Qt::CTRL | Qt::Key_Z));
    N3 = PopupMenu1->addSeparator();
    N3->setObjectName(QStringLiteral("N3"));
    Sair1 =
        menuItem(PopupMenu1, QStringLiteral("Sair1"), QStringLiteral("Sair"), QKeySequence(Qt::Key_Escape));
    // The menu's short-cuts work wherever the focus is in the window.
    addActions(PopupMenu1->actions());
    // Zoom keys as document viewers have them, beside the menu's own.
    auto* zoomIn = new QAction(this);
    zoomIn->setObjectName(QStringLiteral("AmpliaZoom"));
    zoomIn->setShortcuts({QKeySequence(QKeySequence::ZoomIn), QKeySequence(Qt::CTRL | Qt::Key_Equal)});
    auto* zoomOut = new QAction(this);
    zoomOut->setObjectName(QStringLiteral("ReduzZoom"));
    zoomOut->setShortcuts({QKeySequence(QKeySequence::ZoomOut)});
    addActions({zoomIn, zoomOut});
    connect(zoomIn, &QAction::triggered, this, [this] { zoomStep(1); });
    connect(zoomOut, &QAction::triggered, this, [this] { zoomStep(-1); });
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { PopupMenu1->popup(mapToGlobal(at)); });

    connect(B_Sair, &QToolButton::clicked, this, &TCF_Preview7::B_SairClick);
    connect(B_Imprime, &QToolButton::clicked, this, &TCF_Preview7::B_ImprimeClick);
    connect(SpeedButton3, &QToolButton::clicked, ppViewer1, &report::Viewer::firstPage);
    connect(SpeedButton4, &QToolButton::clicked, ppViewer1, &report::Viewer::priorPage);
    connect(SpeedButton5, &QToolButton::clicked, ppViewer1, &report::Viewer::nextPage);
    connect(SpeedButton6, &QToolButton::clicked, ppViewer1, &report::Viewer::lastPage);
    connect(B_SalvaPDF, &QToolButton::clicked, this, &TCF_Preview7::B_SalvaPDFClick);
    // The menu actions click the buttons rather than call the handlers, so a disabled button also
    // stops its menu command and short-cut.
    connect(Imprime1, &QAction::triggered, B_Imprime, &QToolButton::click);
    connect(SalvaPDF1, &QAction::triggered, B_SalvaPDF, &QToolButton::click);
    connect(Sair1, &QAction::triggered, B_Sair, &QToolButton::click);
    connect(Irparapgina1, &QAction::triggered, this, &TCF_Preview7::Irparapgina1Click);
    connect(Localiza1, &QAction::triggered, this, [this] {
        edtLocaliza->setFocus(Qt::ShortcutFocusReason);
        edtLocaliza->selectAll();
    });
    connect(Zoom1, &QAction::triggered, this, [this] { AdrockComboBox1->setFocus(Qt::ShortcutFocusReason); });
    connect(AdrockComboBox1, &QComboBox::currentIndexChanged, this, &TCF_Preview7::AdrockComboBox1Change);
    connect(ppViewer1, &report::Viewer::pageChanged, this, &TCF_Preview7::ppViewer1PageChange);
    connect(ppViewer1, &report::Viewer::statusChanged, this, &TCF_Preview7::ppViewer1StatusChange);
    connect(ppViewer1, &report::Viewer::generationFailed, this, &TCF_Preview7::ppViewer1GenerationFailed);
    connect(ppViewer1, &report::Viewer::pagesLaidOut, this, &TCF_Preview7::searchNewPages);
    connect(ppViewer1, &report::Viewer::pagesLaidOut, this, &TCF_Preview7::widenIndex);
    connect(ppViewer1, &report::Viewer::zoomStepRequested, this, &TCF_Preview7::zoomStep);
    // m_hit is an index into the old document's hits, so it is dropped. The query text is kept,
    // and searchNewPages applies it to the new pages as they are laid out.
    connect(ppViewer1, &report::Viewer::documentChanged, this, [this] {
        m_search.setQuery(m_search.query());
        m_hit = -1;
        showSearchState();
    });
    // After a choice in the outline or the thumbnails the page keys work again at once.
    connect(tvIndice, &report::OutlineView::pageChosen, this,
            [this] { NumEdit1->setFocus(Qt::OtherFocusReason); });
    connect(lvMiniaturas, &report::ThumbnailView::pageChosen, this,
            [this] { NumEdit1->setFocus(Qt::OtherFocusReason); });
    NumEdit1->installEventFilter(this);
    edtLocaliza->installEventFilter(this);
    // B_SalvaPDFClick asks for the file name through this function and not by calling the dialog
    // directly. An empty function or an empty name counts as a cancelled save.
    m_chooseFileName = [this](QWidget* parent, const QString& suggested) {
        return chooseSaveFileName(parent, suggested);
    };

    setTabOrder(NumEdit1, AdrockComboBox1);
    NumEdit1->setFocus();
    resize(1024, 700);
}

TCF_Preview7::~TCF_Preview7() {
    if (CF_Preview7 == this) {
        CF_Preview7 = nullptr;
    }
}

void TCF_Preview7::buildFindGroup() {
    Panel5 = panel(QStringLiteral("Panel5"), Panel4, QFrame::Sunken);
    Label4 = navyLabel(QStringLiteral("Label4"), QStringLiteral("Localizar"), Panel5);
    QVBoxLayout* find = captionedGroup(Panel5, Label4);
    auto* row = new QHBoxLayout();
    find->addLayout(row);
    edtLocaliza = new QLineEdit(Panel5);
    edtLocaliza->setObjectName(QStringLiteral("edtLocaliza"));
    edtLocaliza->setToolTip(
        QStringLiteral("Texto a localizar nas páginas (Ctrl+F; F3: próxima, Shift+F3: anterior)"));
    edtLocaliza->setPlaceholderText(QStringLiteral("Localizar ..."));
    edtLocaliza->setClearButtonEnabled(true);
    edtLocaliza->setFixedWidth(180);
    B_LocalizaAnterior = pageButton(Panel5, QStringLiteral("B_LocalizaAnterior"), QStyle::SP_ArrowUp,
                                    QStringLiteral("Ocorrência anterior (Shift+F3)"));
    B_LocalizaProxima = pageButton(Panel5, QStringLiteral("B_LocalizaProxima"), QStyle::SP_ArrowDown,
                                   QStringLiteral("Próxima ocorrência (F3)"));
    lblLocaliza = new QLabel(Panel5);
    lblLocaliza->setObjectName(QStringLiteral("lblLocaliza"));
    lblLocaliza->setMinimumWidth(90);
    row->addWidget(edtLocaliza);
    row->addWidget(B_LocalizaAnterior);
    row->addWidget(B_LocalizaProxima);
    row->addWidget(lblLocaliza);
    connect(B_LocalizaAnterior, &QToolButton::clicked, this, [this] { edtLocalizaFind(-1); });
    connect(B_LocalizaProxima, &QToolButton::clicked, this, [this] { edtLocalizaFind(1); });
    // A new text is searched on the next Enter or F3.
    connect(edtLocaliza, &QLineEdit::textEdited, this, &TCF_Preview7::clearSearch);
}

void TCF_Preview7::widenIndex() {
    // The Índice widens to show each chamber's caption whole, up to a third of the window.
    QList<int> sizes = splPaginas->sizes();
    // The tab widget's frame counts on top of the outline's own width. In a window 1200 wide,
    // captions of 300 and margins of 20 want 320, under the limit of 400, so sizes of 170 and 1030
    // become 320 and 880; captions of 500 would stop at 400.
    const int tabMargins = pcNavegacao->width() - tvIndice->width();
    const int wanted = std::min(tvIndice->wholeCaptionsWidth() + tabMargins, width() / 3);
    // Only ever widens: a navigation pane already wide enough keeps its size. What it gains is
    // taken from the pages, so the sum stays the same.
    if (sizes.size() == 2 && sizes[0] < wanted) {
        sizes[1] -= wanted - sizes[0];
        sizes[0] = wanted;
        splPaginas->setSizes(sizes);
    }
}

void TCF_Preview7::clearSearch() {
    m_search.setQuery(QString());
    m_hit = -1;
    m_seeking = false;
    ppViewer1->setHighlights({}, -1);
    showSearchState();
}

void TCF_Preview7::buildNavigation(QWidget* parent) {
    pcNavegacao = new QTabWidget(parent);
    pcNavegacao->setObjectName(QStringLiteral("pcNavegacao"));
    tvIndice = new report::OutlineView(ppViewer1, pcNavegacao);
    tvIndice->setObjectName(QStringLiteral("tvIndice"));
    lvMiniaturas = new report::ThumbnailView(ppViewer1, pcNavegacao);
    lvMiniaturas->setObjectName(QStringLiteral("lvMiniaturas"));
    pcNavegacao->addTab(tvIndice, QStringLiteral("Índice"));
    pcNavegacao->addTab(lvMiniaturas, QStringLiteral("Miniaturas"));
    pcNavegacao->setMinimumWidth(170);
}

QToolButton* TCF_Preview7::pageButton(QWidget* parent, const QString& name, int icon, const QString& hint) {
    auto* b = new QToolButton(parent);
    b->setObjectName(name);
    b->setIcon(style()->standardIcon(QStyle::StandardPixmap(icon)));
    b->setToolTip(hint);
    b->setAutoRaise(true);
    b->setFixedSize(25, 25);
    // Without focus on the button, a click does not take it from the page box, so a half-typed
    // page number is not acted on by NumEdit1Exit at that moment.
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
    // Spontaneous show events come from the window system, for instance when a minimised window is
    // restored. They must not reset the generation flags or the zoom list.
    if (!event->spontaneous()) {
        FormShow();
    }
}

void TCF_Preview7::FormShow() {
    Executed = false;
    // With this flag cleared, the FocusIn that follows counts as an entry even though its reason
    // is the window's activation, and so it starts the generation.
    m_entered = false;
    const QSignalBlocker quiet(AdrockComboBox1);  // the viewer already starts at page width
    AdrockComboBox1->setCurrentIndex(0);
    NumEdit1->setFocus(Qt::ActiveWindowFocusReason);
}

bool TCF_Preview7::eventFilter(QObject* watched, QEvent* event) {
    // Qt sends ShortcutOverride to the focused box before it looks for a short-cut. Accepting it
    // claims the key as ordinary typing, while ignoring it leaves the key to the window's actions.
    if ((watched == NumEdit1 || watched == edtLocaliza) && event->type() == QEvent::ShortcutOverride) {
        if (watched == edtLocaliza && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
            event->accept();  // Esc ends the search, not the preview
            return true;
        }
        // The window's short-cuts win over the edit boxes' own (Ctrl+Z is not undo here).
        const QKeySequence pressed(static_cast<QKeyEvent*>(event)->keyCombination());
        for (const QAction* action : actions()) {
            if (action->shortcuts().contains(pressed)) {
                // The event must be both ignored and withheld: the box, if it saw it, could accept
                // the key for itself.
                event->ignore();
                return true;
            }
        }
    }
    if (watched == edtLocaliza && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const bool back = key->modifiers() & Qt::ShiftModifier;
        if (key->key() == Qt::Key_F3 || key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            edtLocalizaFind(back ? -1 : 1);
            return true;
        }
        if (key->key() == Qt::Key_Escape) {
            // The search is cleared and the pages take the keyboard.
            edtLocaliza->clear();
            // clear() emits no textEdited, so the slot connected to that signal does not run and
            // the search is reset by hand.
            clearSearch();
            ppViewer1->setFocus(Qt::OtherFocusReason);
            return true;
        }
        // After a search the pages still turn from the find box: the keys a one-line box has no use for.
        const bool ctrl = key->modifiers() & Qt::ControlModifier;
        const bool turnsPages = key->key() == Qt::Key_PageUp || key->key() == Qt::Key_PageDown ||
                                key->key() == Qt::Key_Up || key->key() == Qt::Key_Down ||
                                (ctrl && (key->key() == Qt::Key_Home || key->key() == Qt::Key_End));
        if (turnsPages) {
            ppViewer1->handlePageKey(key->key(), key->modifiers() & ~Qt::KeypadModifier);
            return true;
        }
    }
    if (watched == NumEdit1) {
        switch (event->type()) {
            case QEvent::Drop:
                // A text dropped on the box outside editing is read as the page at once.
                QTimer::singleShot(0, this, [this] {
                    // The filter runs before the box has inserted the text, hence the wait for the
                    // next pass of the event loop. A focused box is left alone, since leaving it
                    // calls NumEdit1Exit anyway.
                    if (!NumEdit1->hasFocus()) {
                        NumEdit1Exit();
                    }
                });
                break;
            case QEvent::FocusIn: {
                // Entering the box: the window's first activation counts, coming back
                // to the window (after a message box, say) does not.
                const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
                // On opening, the reason is window activation with m_entered false, so the entry
                // counts. After an error box it is the same reason with m_entered true, so it does
                // not; otherwise a failed generation would run again and fail again each time its
                // own error box was closed.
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
        // An old message must go before the new attempt, because pagesReadyFor quotes whatever
        // stands here.
        m_generationError.clear();
        ppViewer1->generate();
        // Reached only when generate() did not throw; after a failure the flag stays false and the
        // next entry tries again.
        Executed = true;
    } catch (const std::exception& e) {
        m_generationError = QString::fromUtf8(e.what());
        ui::showError(m_generationError, this);
        closeIfSessionLost(std::current_exception());
    }
}

void TCF_Preview7::ppViewer1GenerationFailed(const QString& message) {
    // The pages laid out stay on view; the next entry into the page box tries again.
    Executed = false;
    m_generationError = message;
    ui::showError(message, this);
    closeIfSessionLost(ppViewer1->failureError());
}

// Throws the error again only to learn its type. It must not be null, as std::rethrow_exception
// requires; whatever is not a lost connection is swallowed, since the callers have already shown
// the message.
void TCF_Preview7::closeIfSessionLost(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const data::DatabaseError& e) {
        // The report's scratch rows went with the session: no page of it may stay on view,
        // and a new generation must start from the parameter screen.
        if (e.connectionLost()) {
            // Queued, so that the window closes only after the focus event or viewer signal being
            // handled has returned.
            QMetaObject::invokeMethod(this, &QDialog::reject, Qt::QueuedConnection);
        }
    } catch (...) {
    }
}

// Also the way to retry a failed generation: the focus change reaches eventFilter with a reason
// that counts as an entry.
void TCF_Preview7::Irparapgina1Click() {
    if (NumEdit1->hasFocus()) {
        NumEdit1Enter();  // already there: Ctrl+G still counts as entering the box
    } else {
        NumEdit1->setFocus(Qt::ShortcutFocusReason);
    }
}

void TCF_Preview7::NumEdit1Exit() {
    // Only a page number goes to the viewer. Anything else typed, pasted or dropped is
    // named as it stands (a long number reads as 1E+20) and the box shows the page on
    // screen again: the box never shows another number than the page shown.
    const QString typed = NumEdit1->text();
    QString digits = typed.trimmed();
    digits.remove(QLocale().groupSeparator());
    // Nine digits at most, so the largest, 999999999, fits an int and toInt cannot overflow.
    static const QRegularExpression whole(QStringLiteral("^[+-]?[0-9]{1,9}$"));
    const bool isWhole = whole.match(digits).hasMatch();
    const int page = isWhole ? digits.toInt() : 0;
    // A sign is let through the pattern to choose the message: "-3" and "0" are whole numbers but
    // no page, while "abc" or an empty box is no whole number.
    if (page < 1) {
        NumEdit1->setValue(ppViewer1->absolutePageNo());
        ui::showError(isWhole ? QStringLiteral("Página: '%1' não é uma página do relatório").arg(typed)
                              : QStringLiteral("Página: '%1' não é um valor inteiro válido").arg(typed),
                      this);
        return;
    }
    // With 12 pages, 40 shows page 12. If page 12 was already on view, no page change is signalled
    // and the box would keep 40, so it is corrected below; while pages are still being generated
    // page 40 may yet come, and the box is left as typed.
    ppViewer1->gotoPage(page);
    // Past the last page the viewer shows the last one, perhaps the page already
    // shown (no page change): the box says which.
    if (page > ppViewer1->pageCount() && !ppViewer1->isGenerating()) {
        NumEdit1->setValue(ppViewer1->absolutePageNo());
    }
}

// Enter submits the number with the focus kept in the box. Other keys are offered to the viewer
// for turning pages, and because eventFilter does not consume them the box still receives them for
// typing.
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
    // The page keys work again straight after a choice. FormShow and zoomStep block the list's
    // signal when they change it, so their changes do not come through here.
    NumEdit1->setFocus(Qt::OtherFocusReason);
}

void TCF_Preview7::zoomStep(int direction) {
    const int shown = ppViewer1->shownPercentage();
    const int count = int(std::size(kZoomItems));
    int chosen = -1;
    for (int i = kFirstZoomStep; i < count; ++i) {
        // "10%" shows 25 %: an item that would show the same size is no step.
        const int percentage = report::PageGeometry::clampPercentage(kZoomItems[i].percentage);
        // Going up, the first larger size is the nearest, so the search stops; going down, the
        // last smaller one is, so it runs on. From a page width shown at 87 %, up gives "100%" and
        // down gives "75%". From 50, down passes "10%" (shown as 25) and settles on "25%".
        if (direction > 0 && percentage > shown) {
            chosen = i;
            break;
        }
        if (direction < 0 && percentage < shown) {
            chosen = i;
        }
    }
    if (chosen < 0) {
        return;
    }
    // The list shows the step taken; the focus stays where it is.
    const QSignalBlocker quiet(AdrockComboBox1);
    AdrockComboBox1->setCurrentIndex(chosen);
    // The list's signal is blocked, so the viewer has to be told here.
    ppViewer1->setZoomPercentage(kZoomItems[chosen].percentage);
}

void TCF_Preview7::ppViewer1PageChange() {
    NumEdit1->setValue(ppViewer1->absolutePageNo());
}

void TCF_Preview7::ppViewer1StatusChange() {
    L_Status->setText(ppViewer1->statusText());
}

QString TCF_Preview7::defaultPdfFileName() {
    return QDir(core::saveFolder()).filePath(QStringLiteral("Report.pdf"));
}

SaveOffer TCF_Preview7::saveOffer() const {
    // An offer given by the caller counts once it has at least one format. Otherwise a PDF offer
    // is made, so the result always has a first format, which chooseSaveFileName and
    // B_SalvaPDFClick take without a test.
    if (!m_saveOffer.formats.isEmpty()) {
        return m_saveOffer;
    }
    SaveOffer pdf;
    pdf.formats.append({QStringLiteral("Arquivos PDF (*.pdf)"), QStringLiteral("pdf")});
    pdf.proposedFile = [](const QString&) { return defaultPdfFileName(); };
    pdf.save = [](const report::Document& document, const QString& fileName, QString* error) {
        // Three layers: OutputFile::write supplies the device, finishPdf writes to it, and
        // exportPdf makes the pages whenever finishPdf asks for a part. The inner functions hold
        // document by reference, so they must not be called after save has returned.
        return core::OutputFile::write(
            fileName,
            [&](QIODevice& out, QString* why) {
                return report::finishPdf(
                    [&](QIODevice* pages, const report::PdfPart& part) {
                        return report::exportPdf(document, pages, part);
                    },
                    document, {}, &out, why);
            },
            error);
    };
    return pdf;
}

QString TCF_Preview7::chooseSaveFileName(QWidget* parent, const QString& suggested) const {
    const SaveOffer offer = saveOffer();
    QStringList filters;
    for (const SaveOffer::Format& format : offer.formats) {
        filters.append(format.filter);
    }
    QFileDialog dialog(parent, QStringLiteral("Salvar como"), suggested, filters.join(QStringLiteral(";;")));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // The date model works only in Qt's own dialog; a system dialog would ignore it.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setProxyModel(new LocalDates(&dialog));
    dialog.selectNameFilter(filters.constFirst());
    QString name = dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()
                       ? dialog.selectedFiles().constFirst()
                       : QString();
    const QString filter = dialog.selectedNameFilter();
    // A name without a suffix gets that of the chosen filter: "relatorio" under the PDF filter
    // becomes "relatorio.pdf", while "relatorio.txt" is kept. Filters and formats share their
    // order, so the filter's index finds the format; an unknown filter gives -1, which is raised
    // to 0, the first format.
    if (!name.isEmpty() && QFileInfo(name).suffix().isEmpty()) {
        name += u'.' + offer.formats.at(std::max(0, int(filters.indexOf(filter)))).suffix;
    }
    return name;
}

// Asks the viewer to complete the generation and, if that fails, explains the refusal to the user.
// The argument is put into a sentence after "Não é possível", so it has to be a verb phrase such
// as "imprimir". Without a report it refuses silently.
bool TCF_Preview7::pagesReadyFor(const QString& what) {
    if (!ppViewer1->report()) {
        return false;
    }
    if (ppViewer1->completeGeneration()) {
        return true;
    }
    const QString retry = QStringLiteral("Para gerá-lo de novo, volte à caixa de página (Ctrl+G).");
    QString text;
    // Three cases: the viewer recorded a failure after some pages, NumEdit1Enter kept the message
    // of a generation that did not start, or no error is known at all.
    if (ppViewer1->hasFailed()) {
        // The error text and the retry hint go in through one arg call, so a "%4" inside the error
        // text is not taken for a place marker.
        text = QStringLiteral(
                   "Não é possível %1: a geração do relatório parou após a página %2 com o erro:\n%3\n%4")
                   .arg(what)
                   .arg(ppViewer1->pageCount())
                   .arg(ppViewer1->failure(), retry);
    } else if (!m_generationError.isEmpty()) {
        text = QStringLiteral("Não é possível %1: o relatório não foi gerado, com o erro:\n%2\n%3")
                   .arg(what, m_generationError, retry);
    } else {
        text = QStringLiteral("Não é possível %1: o relatório ainda não foi gerado.").arg(what);
    }
    ui::showMessage(ui::MessageKind::Warning, text, this);
    return false;
}

void TCF_Preview7::B_ImprimeClick() {
    if (ppViewer1->isBusy() && !ppViewer1->isGenerating()) {
        return;  // already printing
    }
    if (!pagesReadyFor(QStringLiteral("imprimir"))) {
        return;
    }
    // The shared printer settings: what the report window's printer set-up chose,
    // and what is chosen here is kept for the next printing.
    QPrinter& printer = forms::sharedPrinter();
    const std::unique_ptr<QPrintDialog> dialog(forms::newPrintDialog(this));
    dialog->setMinMax(1, ppViewer1->pageCount());
    if (dialog->exec() != QDialog::Accepted) {
        return;
    }
    if (!ppViewer1->print(printer)) {
        ui::showMessage(
            ui::MessageKind::Error,
            QStringLiteral("Não foi possível imprimir em \"%1\".")
                .arg(printer.outputFileName().isEmpty() ? printer.printerName() : printer.outputFileName()),
            this);
    }
}

void TCF_Preview7::B_SalvaPDFClick() {
    if (ppViewer1->isBusy() && !ppViewer1->isGenerating()) {
        return;
    }
    if (!pagesReadyFor(QStringLiteral("salvar o PDF"))) {
        return;
    }
    const SaveOffer offer = saveOffer();
    const QString fileName =
        m_chooseFileName ? m_chooseFileName(this, offer.proposedFile(offer.formats.constFirst().suffix)) : QString();
    if (fileName.isEmpty()) {
        return;
    }
    QString reason;
    if (!offer.save(*ppViewer1->document(), fileName, &reason)) {
        ui::showMessage(ui::MessageKind::Error,
                        QStringLiteral("Não foi possível salvar o arquivo \"%1\".\n%2")
                            .arg(QDir::toNativeSeparators(fileName), reason),
                        this);
        return;
    }
    core::rememberSavedFile(fileName);
    L_Status->setText(QStringLiteral("Arquivo salvo: %1").arg(QDir::toNativeSeparators(fileName)));
}

// Steps to the next (1) or previous (-1) hit, starting a new search if the text has changed. Only
// the pages laid out so far are searched; searchNewPages goes on with the rest.
void TCF_Preview7::edtLocalizaFind(int direction) {
    const QString text = edtLocaliza->text();
    if (text.trimmed().isEmpty()) {
        return;
    }
    if (text != m_search.query()) {
        m_search.setQuery(text);
        m_hit = -1;
    }
    if (const auto document = ppViewer1->document()) {
        m_search.update(*document, ppViewer1->pageCount());
    }
    const auto& hits = m_search.hits();
    const int count = int(hits.size());
    if (count == 0) {
        m_seeking = true;  // a hit on a page still to come is shown when it is laid out
        ppViewer1->setHighlights({}, -1);
        showSearchState();
        return;
    }
    m_seeking = false;
    if (m_hit < 0) {
        // From the page shown: the first hit on it or after it, or the last before it.
        const int page = std::max(0, ppViewer1->absolutePageNo() - 1);
        if (direction > 0) {
            m_hit = std::max(0, m_search.firstHitFrom(page));
        } else {
            // With hits on pages 0, 3, 3 and 8 (counted from 0) and page 3 on view, the first hit
            // from page 4 is index 3, so the one before it, index 2, is chosen. If no later hit
            // exists, count - 1 gives the last one. If the hits all lie after the page shown, the
            // result is -1 and wraps to the last as well.
            const int next = m_search.firstHitFrom(page + 1);
            m_hit = (next < 0 ? count : next) - 1;
            if (m_hit < 0) {
                m_hit = count - 1;
            }
        }
    } else {
        // count is added because % keeps the sign: with 4 hits, back from index 0 is (0 - 1 + 4) %
        // 4 = 3, the last.
        m_hit = (m_hit + direction + count) % count;
    }
    ppViewer1->setHighlights(hits, m_hit);
    ppViewer1->showHit(hits[size_t(m_hit)]);
    showSearchState();
}

void TCF_Preview7::searchNewPages() {
    const auto document = ppViewer1->document();
    if (m_search.query().trimmed().isEmpty() || !document) {
        return;
    }
    // No change in the hits leaves the highlights alone, but the label may still have to go from
    // "Procurando ..." to "Não encontrado" once the generation ends.
    if (!m_search.update(*document, ppViewer1->pageCount())) {
        showSearchState();
        return;
    }
    const auto& hits = m_search.hits();
    // The user's search had found nothing so far and was waiting; the first hit is brought into
    // view once, and later pages no longer move the view.
    if (m_seeking && !hits.empty()) {
        m_seeking = false;
        m_hit = 0;
        ppViewer1->setHighlights(hits, m_hit);
        ppViewer1->showHit(hits.front());
    } else {
        // Keeps the current hit inside the list: index 5 with 3 hits becomes 2, and -1 (none
        // chosen) stays -1. The view is not moved, so reading goes on undisturbed.
        m_hit = std::min(m_hit, int(hits.size()) - 1);
        ppViewer1->setHighlights(hits, m_hit);
    }
    showSearchState();
}

void TCF_Preview7::showSearchState() {
    QString text;
    if (!m_search.query().trimmed().isEmpty()) {
        const int count = int(m_search.hits().size());
        // Indexes count from 0 and the label from 1: index 2 among 7 hits shows "3 de 7". Hits
        // with none chosen yet leave the label empty.
        if (m_hit >= 0) {
            text = QStringLiteral("%1 de %2").arg(m_hit + 1).arg(count);
        } else if (count == 0) {
            text = ppViewer1->isGenerating() ? QStringLiteral("Procurando ...")
                                             : QStringLiteral("Não encontrado");
        }
    }
    lblLocaliza->setText(text);
}

void TCF_Preview7::B_SairClick() {
    close();
}

// Returns when the window is closed, so the report and the owner must live until then. The save
// offer has to be set before Execute, which blocks for that whole time. The unique_ptr then
// destroys the window, also when an exception passes through, and the destructor clears
// CF_Preview7.
void ShowPreview(QWidget* owner, report::Report& report, SaveOffer saveOffer) {
    auto window = std::make_unique<TCF_Preview7>(owner);
    window->setSaveOffer(std::move(saveOffer));
    CF_Preview7 = window.get();
    window->Execute(report);
}
