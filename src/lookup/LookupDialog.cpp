/*
 * Supplies the common frame of the lookup dialogs: tool bar, search controls, menus, keyboard
 * handling and the dataset behind the grid. A derived dialog adds its own widgets, hands its grid
 * to setGrid, and fills m_lines before calling reopen, which runs the statement and selects a row.
 * Buttons, menu entries and keys end in the same click methods, with searches wrapped in
 * runHandler so that errors appear as messages. The dataset's current row and the grid's current
 * row are kept in step through the selection model.
 */
#include "LookupDialog.h"

#include <exception>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QRadioButton>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "DatasetModel.h"
#include "Error.h"
#include "MessageBox.h"
#include "U_ZANTO7.h"

namespace {

// Shows the wait cursor for the life of a scope, also when the scope is left by an exception. Qt
// stacks override cursors, so each set needs exactly one restore; a copy would restore twice,
// hence the deleted copy operations.
class WaitCursor {
public:
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

QToolButton* toolButton(QWidget* parent, const char* name, const QString& caption) {
    auto* b = new QToolButton(parent);
    b->setObjectName(QLatin1String(name));
    b->setText(caption);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    b->setAutoRaise(true);
    // A click leaves the focus where it was, for example in the search box.
    b->setFocusPolicy(Qt::NoFocus);
    b->setMinimumSize(65, 26);
    QFont f = b->font();
    f.setBold(true);
    b->setFont(f);
    return b;
}

QAction* menuAction(QMenu* menu, const char* name, const QString& caption, const QKeySequence& key) {
    QAction* a = menu->addAction(caption);
    a->setObjectName(QLatin1String(name));
    a->setShortcut(key);
    // The keys are dispatched by the dialog itself (Enter means two things, by the
    // focused control), so the menus only show them.
    a->setShortcutContext(Qt::WidgetShortcut);
    return a;
}

}  // namespace

LookupDialog::LookupDialog(QWidget* parent)
    : QDialog(parent), DataSource1(new ui::DatasetModel(cdsMain, this)) {
    setWindowTitle(QStringLiteral("Pesquisa "));
    resize(620, 440);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    ToolBar1 = new QToolBar(this);
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    ToolBar1->setStyleSheet(QStringLiteral("QToolBar { background: white; border: none; }"));
    B_OK = toolButton(ToolBar1, "B_OK", QStringLiteral("&OK"));
    B_Cancela = toolButton(ToolBar1, "B_Cancela", QStringLiteral("&Cancela"));
    B_Localiza = toolButton(ToolBar1, "B_Localiza", QStringLiteral("&Localizar"));
    B_Localiza->setToolTip(QStringLiteral("Localiza um registro"));
    // Starts disabled to match the empty search box; Word_SearchChange enables it once there is
    // text.
    B_Localiza->setEnabled(false);
    ToolBar1->addWidget(B_OK);
    ToolBar1->addWidget(B_Cancela);
    ToolBar1->addSeparator();
    // The action is kept because setSearchControlsVisible needs it.
    m_localizaAction = ToolBar1->addWidget(B_Localiza);
    outer->addWidget(ToolBar1);

    auto* body = new QWidget(this);
    m_body = new QVBoxLayout(body);
    m_body->setContentsMargins(6, 6, 6, 6);
    // The stretch factor gives extra height to the body, and so to the grid, while the tool bar
    // keeps its size.
    outer->addWidget(body, 1);

    Panel1 = new QFrame(body);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    auto* search = new QGridLayout(Panel1);
    search->setContentsMargins(0, 0, 0, 0);
    ComboBox1 = new QComboBox(Panel1);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    ComboBox2 = new QComboBox(Panel1);
    ComboBox2->setObjectName(QStringLiteral("ComboBox2"));
    // The order of this list matters: DefaultOperator is a 1-based position in it.
    ComboBox2->addItems(lookup::operators());
    // As wide as their longest entry ("Propriedade Rural", "Finalizado").
    ComboBox1->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    ComboBox2->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    Word_Search = new QLineEdit(Panel1);
    Word_Search->setObjectName(QStringLiteral("Word_Search"));
    RadioMaiuscula = new QRadioButton(QStringLiteral("&Maiúsculas"), Panel1);
    RadioMaiuscula->setObjectName(QStringLiteral("RadioMaiuscula"));
    RadioMinuscula = new QRadioButton(QStringLiteral("Mi&núsculas"), Panel1);
    RadioMinuscula->setObjectName(QStringLiteral("RadioMinuscula"));
    RadioIdentico = new QRadioButton(QStringLiteral("&Idêntico"), Panel1);
    RadioIdentico->setObjectName(QStringLiteral("RadioIdentico"));
    RadioMaiuscula->setChecked(true);
    search->addWidget(new QLabel(QStringLiteral("Campo"), Panel1), 0, 0);
    search->addWidget(new QLabel(QStringLiteral("Condição"), Panel1), 0, 1);
    search->addWidget(new QLabel(QStringLiteral("Texto"), Panel1), 0, 2);
    search->addWidget(ComboBox1, 1, 0);
    search->addWidget(ComboBox2, 1, 1);
    search->addWidget(Word_Search, 1, 2);
    auto* cases = new QHBoxLayout;
    cases->addWidget(RadioMaiuscula);
    cases->addWidget(RadioMinuscula);
    cases->addWidget(RadioIdentico);
    cases->addStretch();
    search->addLayout(cases, 2, 0, 1, 3);
    search->setColumnStretch(2, 1);
    m_body->addWidget(Panel1);

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    Pesquisar1 = menuAction(PopupMenu1, "Pesquisar1", QStringLiteral("&Localizar"), QKeySequence(Qt::Key_F3));
    OK1 = menuAction(PopupMenu1, "OK1", QStringLiteral("OK"), QKeySequence(Qt::Key_Return));
    Cancela1 = menuAction(PopupMenu1, "Cancela1", QStringLiteral("Cancela"), QKeySequence(Qt::Key_Escape));
    PopupMenu2 = new QMenu(this);
    PopupMenu2->setObjectName(QStringLiteral("PopupMenu2"));
    Localizar1 =
        menuAction(PopupMenu2, "Localizar1", QStringLiteral("Localizar"), QKeySequence(Qt::Key_Return));
    // Replaces the line edit's standard context menu with PopupMenu2.
    Word_Search->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(Word_Search, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { PopupMenu2->exec(Word_Search->mapToGlobal(pos)); });

    connect(B_OK, &QToolButton::clicked, this, [this] { B_OKClick(); });
    connect(B_Cancela, &QToolButton::clicked, this, [this] { B_CancelaClick(); });
    // The search is virtual and reaches the database, so it runs inside runHandler: an exception
    // must not escape from a slot into Qt's event loop.
    connect(B_Localiza, &QToolButton::clicked, this, [this] { runHandler([this] { B_LocalizaClick(); }); });
    connect(Pesquisar1, &QAction::triggered, this, [this] { Pesquisar1Click(); });
    connect(OK1, &QAction::triggered, this, [this] { OK1Click(); });
    connect(Cancela1, &QAction::triggered, this, [this] { Cancela1Click(); });
    connect(Localizar1, &QAction::triggered, this, [this] { Localizar1Click(); });
    // Also fires when the program sets the text, so the button follows a restored search as well
    // as typing.
    connect(Word_Search, &QLineEdit::textChanged, this, [this] { Word_SearchChange(); });

    // Installed on the application, so it sees the events of every widget, those of other windows
    // included; eventFilter has to pick out the ones that concern this dialog.
    qApp->installEventFilter(this);
}

LookupDialog::~LookupDialog() {
    // Taken off before the members that eventFilter reads are destroyed.
    qApp->removeEventFilter(this);
}

// Meant to be called once, from the constructor of the derived dialog, since each call adds
// connections and a layout entry. Until then m_grid is tested for null before use in
// selectCurrentRow, Localizar1Click and eventFilter.
void LookupDialog::setGrid(QTableView* grid, QWidget* below) {
    m_grid = grid;
    grid->setModel(DataSource1);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Tab moves on to the next control instead of stepping through the cells.
    grid->setTabKeyNavigation(false);
    grid->verticalHeader()->setDefaultSectionSize(grid->fontMetrics().height() + 6);
    grid->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(grid, &QWidget::customContextMenuRequested, this,
            [this, grid](const QPoint& pos) { PopupMenu1->exec(grid->viewport()->mapToGlobal(pos)); });
    // Must come after setModel, which gives the grid a new selection model; a connection to an
    // earlier one would miss the changes.
    connect(grid->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) {
                // The current index can become invalid, as in a model reset; the dataset's row is
                // then left alone.
                if (current.isValid()) {
                    cdsMain.setRow(current.row());
                }
                // Repaints the whole grid, because a row may be coloured as a unit and both the
                // old and the new current row have to change in every column.
                m_grid->viewport()->update();
            });
    // The grid takes the position of `below` and pushes it down. Without `below`, or if it is not
    // in the body layout, the grid goes last.
    const int at = below ? m_body->indexOf(below) : -1;
    m_body->insertWidget(at < 0 ? m_body->count() : at, grid, 1);
}

void LookupDialog::B_OKClick() {
    accept();
}
void LookupDialog::B_CancelaClick() {
    reject();
}

// A click by menu or key runs the search even while the button is disabled.
void LookupDialog::Pesquisar1Click() {
    runHandler([this] { B_LocalizaClick(); });
}
void LookupDialog::OK1Click() {
    B_OKClick();
}
void LookupDialog::Cancela1Click() {
    B_CancelaClick();
}

void LookupDialog::Localizar1Click() {
    runHandler([this] {
        B_LocalizaClick();
        // The search may have accepted a lone row and closed the dialog, and then there is no grid
        // to focus. If the search throws, this step is skipped and the focus stays in the search
        // box.
        if (isVisible() && m_grid) {
            m_grid->setFocus(Qt::OtherFocusReason);
        }
    });
}

void LookupDialog::setSearchControlsVisible(bool visible) {
    // A widget in a tool bar is shown and hidden through its action.
    m_localizaAction->setVisible(visible);
    Panel1->setVisible(visible);
    // Disabling the action also makes F3 do nothing, since handleKey works by triggering it.
    Pesquisar1->setEnabled(visible);
}

void LookupDialog::Word_SearchChange() {
    B_Localiza->setEnabled(!Word_Search->text().isEmpty());
}

lookup::LetterCase LookupDialog::letterCase() const {
    if (RadioMinuscula->isChecked()) {
        return lookup::LetterCase::Lower;
    }
    if (RadioIdentico->isChecked()) {
        return lookup::LetterCase::Identical;
    }
    // Upper case is also the answer when no radio button is checked.
    return lookup::LetterCase::Upper;
}

void LookupDialog::setLetterCase(lookup::LetterCase letters) {
    QRadioButton* chosen = letters == lookup::LetterCase::Lower       ? RadioMinuscula
                           : letters == lookup::LetterCase::Identical ? RadioIdentico
                                                                      : RadioMaiuscula;
    // Radio buttons with the same parent exclude each other, so checking one clears the other two.
    chosen->setChecked(true);
}

QString LookupDialog::currentWhereLine() const {
    // With no field selected an empty name is passed on to whereLine.
    const QString field = ComboBox1->currentIndex() >= 0 ? ComboBox1->currentText() : QString();
    return lookup::whereLine(field, letterCase(), ComboBox2->currentText(), Word_Search->text());
}

// Runs the statement in m_lines in place of the current one. The model is told before the old rows
// go and again once the new ones are there, so the grid does not read rows in between. On failure
// the reset is still ended and the exception goes to the caller, without afterOpen or a row
// selection.
void LookupDialog::reopen() {
    WaitCursor wait;
    DataSource1->beginDatasetReset();
    cdsMain.close();
    try {
        // Replaced only after cdsMain.close, because the dataset was given a bare pointer to the
        // old query, which is destroyed by this assignment.
        m_query = std::make_unique<data::Query>(mainConnection());
        m_query->setSql(m_lines.join(u'\n'));
        cdsMain.setSource(m_query.get());
        cdsMain.open();
    } catch (...) {
        DataSource1->endDatasetReset();
        throw;
    }
    DataSource1->endDatasetReset();
    afterOpen();
    selectCurrentRow();
}

void LookupDialog::closeData() {
    DataSource1->beginDatasetReset();
    cdsMain.close();
    DataSource1->endDatasetReset();
}

// Makes the dataset's row current in the grid, or row 0 when the dataset has none. The index needs
// a visible column, so hidden ones are skipped: with column 0 hidden, column 1 is used. If no
// column is visible, nothing is selected.
void LookupDialog::selectCurrentRow() {
    if (!m_grid || cdsMain.isEmpty()) {
        return;
    }
    int column = 0;
    while (column < DataSource1->columnCount() && m_grid->isColumnHidden(column)) {
        ++column;
    }
    if (column < DataSource1->columnCount()) {
        m_grid->setCurrentIndex(DataSource1->index(qMax(cdsMain.row(), 0), column));
    }
}

// Turns a failure into a message box and returns normally, so code after the call runs either way.
// data::Error comes first so that its own message is shown; anything that is neither type passes
// through.
void LookupDialog::runHandler(const std::function<void()>& handler) {
    try {
        handler();
    } catch (const data::Error& e) {
        ui::showError(e.message(), this);
    } catch (const std::exception& e) {
        ui::showError(QString::fromUtf8(e.what()), this);
    }
}

bool LookupDialog::handleKey(QWidget* target, QKeyEvent* event) {
    // Shift and the keypad flag do not count as modifiers here, so Enter on the number pad works
    // like Return.
    const bool plain = (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) == 0;
    if (!plain) {
        return false;
    }
    switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            // Enter in the search box starts a search; on any other control it accepts the dialog.
            if (target == Word_Search) {
                Localizar1->trigger();
            } else {
                OK1->trigger();
            }
            return true;
        case Qt::Key_Escape:
            Cancela1->trigger();
            return true;
        case Qt::Key_F3:
            Pesquisar1->trigger();  // does nothing while disabled (no search controls)
            return true;
        default:
            return false;
    }
}

// Returning true stops an event here; returning false lets Qt deliver it as usual.
bool LookupDialog::eventFilter(QObject* watched, QEvent* event) {
    // Item views receive mouse events on their viewport, not on the grid widget itself. The event
    // is consumed, so the view does not handle the double click as well.
    if (event->type() == QEvent::MouseButtonDblClick && m_grid && watched == m_grid->viewport()) {
        runHandler([this] { gridDoubleClick(); });
        return true;
    }
    if (event->type() != QEvent::KeyPress || !watched->isWidgetType()) {
        return false;
    }
    auto* target = static_cast<QWidget*>(watched);
    // Leaves keys meant for other windows alone, such as a message box on top. An unhandled key
    // press travels up through the parent widgets and passes this filter at each step; comparing
    // with the focus widget lets it be acted on at the first step only.
    if (target->window() != this || target != QApplication::focusWidget()) {
        return false;
    }
    return handleKey(target, static_cast<QKeyEvent*>(event));
}
