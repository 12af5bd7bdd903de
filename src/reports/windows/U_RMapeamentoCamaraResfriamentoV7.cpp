/*
 * Collects the choices for report R08 (line, slaughter date, three lists of values, three
 * checkboxes), has a generation prepare it, and previews or prints the pages. View and Print both
 * end in B_VisualizaClick, which reads the screen through tela(), prepares the report and then
 * branches on the sender. The generation, the connection and ppRel are shared by these steps: the
 * lists are written on the same connection that the generation reads. FormShow fills the line
 * list, so a screen is put back with setTela after the window has been shown.
 */
#include "U_RMapeamentoCamaraResfriamentoV7.h"

#include <algorithm>

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTimer>
#include <QToolButton>

#include "C_PesquisaGlobal7Report.h"
#include "Clock.h"
#include "DateEdit.h"
#include "Error.h"
#include "MessageBox.h"
#include "R08Saving.h"
#include "R08Sql.h"
#include "U_Preview7.h"
#include "U_ZANTO7.h"
#include "report/Document.h"
#include "report/PrinterOutput.h"

namespace {

constexpr int kClientWidth = 508, kClientHeight = 435;

// Shown beside a list that holds no value, in the gender of the noun: kTodas for Habilitação and
// Câmara, kTodos for Lote.
const QString kTodas = QStringLiteral("<Todas>");
const QString kTodos = QStringLiteral("<Todos>");

bool isCtrlEnter(const QKeyEvent* event) {
    // Key_Return is the main key and Key_Enter the keypad's. Other modifiers may be held as well,
    // since just the Ctrl bit is tested.
    return (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
           (event->modifiers() & Qt::ControlModifier);
}

// Focus that moves because the user went to or from the control, not because a
// window or a pop-up came or went.
bool deixadoPeloUsuario(const QFocusEvent* event) {
    return event->reason() != Qt::ActiveWindowFocusReason && event->reason() != Qt::PopupFocusReason;
}

// The user moved into the control (keyboard or mouse), not the program.
bool entradoPeloUsuario(const QFocusEvent* event) {
    switch (event->reason()) {
        case Qt::TabFocusReason:
        case Qt::BacktabFocusReason:
        case Qt::MouseFocusReason:
        case Qt::ShortcutFocusReason:
            return true;
        // Focus set by the program arrives as OtherFocusReason and ends here, so the caret stays
        // where it was when an error or a picker sends the focus back to a list.
        default:
            return false;
    }
}

// Entering a list that holds values: the caret on a fresh empty line at its end,
// so that typing adds a value instead of gluing digits to the last one.
void linhaNova(QPlainTextEdit* memo) {
    if (memo->toPlainText().trimmed().isEmpty()) {
        return;
    }
    QTextCursor cursor = memo->textCursor();
    cursor.movePosition(QTextCursor::End);
    // With "12" and "15" in the list a third, empty line is added; if the last line is already
    // blank, the caret just goes there, so entering the list again and again does not pile up
    // blank lines.
    if (!cursor.block().text().trimmed().isEmpty()) {
        cursor.insertBlock();
    }
    // textCursor() returned a copy: inserting the block changed the document, but the visible
    // caret moves only when the cursor is set back.
    memo->setTextCursor(cursor);
}

// The parent given to the constructor owns the label, as it does the widgets made by the other
// helpers, so nothing here is deleted by hand.
QLabel* newLabel(QWidget* parent, const char* name, const QString& caption, const QRect& geometry) {
    auto* l = new QLabel(caption, parent);
    l->setObjectName(QLatin1String(name));
    l->setGeometry(geometry);
    return l;
}

QLabel* statusLabel(QWidget* parent, const char* name, const QRect& geometry) {
    QLabel* l = newLabel(parent, name, kTodas, geometry);
    QFont f = l->font();
    f.setBold(true);
    l->setFont(f);
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, QColor(0, 0, 128));
    l->setPalette(p);
    return l;
}

QPlainTextEdit* newMemo(QWidget* parent, const char* name, const QRect& geometry) {
    auto* m = new QPlainTextEdit(parent);
    m->setObjectName(QLatin1String(name));
    m->setGeometry(geometry);
    m->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Tab goes on to the next field instead of entering a tab character in a value.
    m->setTabChangesFocus(true);
    // Without wrapping, one line on screen is one value, which is how the user is told to type
    // them.
    m->setLineWrapMode(QPlainTextEdit::NoWrap);
    // The list being edited shows it by its border, not by its caret alone.
    m->setStyleSheet(QStringLiteral("QPlainTextEdit { border: 1px solid palette(dark); padding: 1px; }"
                                    "QPlainTextEdit:focus { border: 2px solid palette(highlight); padding: 0px; }"));
    return m;
}

QToolButton* pickerButton(QWidget* parent, const char* name, const QRect& geometry) {
    auto* b = new QToolButton(parent);
    b->setObjectName(QLatin1String(name));
    b->setGeometry(geometry);
    b->setAutoRaise(true);
    // A click leaves the focus where it was, so it does not count as leaving a list, and the
    // button stays out of the tab order. It also means that a half-typed date may still be
    // unchecked when the picker's handler runs.
    b->setFocusPolicy(Qt::NoFocus);
    b->setIcon(b->style()->standardIcon(QStyle::SP_FileDialogContentsView));
    b->setToolTip(QStringLiteral("Pesquisar (F3)"));
    return b;
}

}  // namespace

TF_RMapeamentoCamaraResfriamentoV7::TF_RMapeamentoCamaraResfriamentoV7(data::Connection& connection, QWidget* parent)
    : TF_RMapeamentoCamaraResfriamentoV7(connection, 7, parent) {}

// The constructor that both versions go through. ppRel is built from the generation's layout, so
// m_geracao has to be initialized first; members are initialized in the order the class declares
// them, not in the order written here, and that declaration order must be kept.
TF_RMapeamentoCamaraResfriamentoV7::TF_RMapeamentoCamaraResfriamentoV7(data::Connection& connection, int versao,
                                                                       QWidget* parent)
    : TCF_Print_Form7(parent),
      m_connection(connection),
      m_geracao(r08::Generation::of(versao, connection)),
      ppRel(m_geracao->layout()) {
    setObjectName(QStringLiteral("F_RMapeamentoCamaraResfriamentoV7"));
    setWindowTitle(QStringLiteral("R08 - Mapeamento de Câmaras de Resfriamento"));
    setClientSize(kClientWidth, kClientHeight);
    buildControls();
    // Both events of the base form go to the same handler, which tells viewing from printing by
    // comparing the sender with B_Imprime.
    EventoVisualizaFilho = [this](QObject* sender) { B_VisualizaClick(sender); };
    EventoImprimeFilho = [this](QObject* sender) { B_VisualizaClick(sender); };
}

TF_RMapeamentoCamaraResfriamentoV7::~TF_RMapeamentoCamaraResfriamentoV7() = default;

// Creates the controls at fixed positions, then sets the tab order and the connections. Values
// that depend on the database or the clock are left to FormShow.
void TF_RMapeamentoCamaraResfriamentoV7::buildControls() {
    QWidget* area = clientArea();
    constexpr int left = 16, captionWidth = 120;
    Label1 = newLabel(area, "Label1", QStringLiteral("Linha Produção"), QRect(left, 10, captionWidth, 16));
    DBLookupComboBoxLinha = new QComboBox(area);
    DBLookupComboBoxLinha->setObjectName(QStringLiteral("DBLookupComboBoxLinha"));
    DBLookupComboBoxLinha->setGeometry(left, 28, 470, 22);
    Label2 = newLabel(area, "Label2", QStringLiteral("Data do Abate"), QRect(left, 58, captionWidth, 16));
    cxDateEditDataAbate = new ui::DateEdit(area);
    cxDateEditDataAbate->setObjectName(QStringLiteral("cxDateEditDataAbate"));
    cxDateEditDataAbate->setGeometry(left, 76, 120, 22);

    // Three memos side by side, each with its picker button at its top right and
    // its status label right of the button, as wide as its longest text in its
    // bold font: the columns spread as far as the window allows to make room.
    constexpr int memoTop = 130, memoWidth = 81, memoHeight = 72, buttonSize = 22;
    // Offset of a status label from the left edge of its column: 81 + 2 + 22 + 2 = 107, past the
    // memo, the button and the two gaps.
    constexpr int statusLeft = memoWidth + 2 + buttonSize + 2;
    // Created with empty rectangles because the bold font they carry is needed to measure the
    // texts; their geometry is set below, once the columns are known.
    lblDestinos = statusLabel(area, "lblDestinos", QRect());
    txtLote = statusLabel(area, "txtLote", QRect());
    txtCamara = statusLabel(area, "txtCamara", QRect());
    const QFontMetrics status(txtLote->font());
    const int statusWidth = std::max(status.horizontalAdvance(kTodas), status.horizontalAdvance(kTodos)) + 4;
    // Distance between columns: 160, or more when the font needs it. A status text 56 wide gives
    // max(160, 107 + 56 + 4) = 167, which keeps the label 4 pixels short of the next memo.
    const int step = std::max(160, statusLeft + statusWidth + 4);
    // Start of the first column: the common margin of 16 if the third label still fits, less if
    // not, down to 4. With a status width of 56 and a step of 167, 508 - 334 - 107 - 56 - 2 = 9,
    // so the columns begin at 9; with a width of 50 and a step of 161 the room is 27 and they stay
    // at 16.
    const int columnsLeft = std::max(4, std::min(left, kClientWidth - 2 * step - statusLeft - statusWidth - 2));
    auto column = [&](int i) { return columnsLeft + i * step; };
    // Placed as if the column began at 0; each label shifts it by its own column's start.
    const QRect statusBox(statusLeft, memoTop + 4, statusWidth, 16);
    lblDestino =
        newLabel(area, "lblDestino", QStringLiteral("Habilitação"), QRect(column(0), memoTop - 18, 80, 16));
    edtDestinos = newMemo(area, "edtDestinos", QRect(column(0), memoTop, memoWidth, memoHeight));
    b_pesquisaDestino = pickerButton(area, "b_pesquisaDestino",
                                     QRect(column(0) + memoWidth + 2, memoTop, buttonSize, buttonSize));
    lblDestinos->setGeometry(statusBox.translated(column(0), 0));
    lblLote = newLabel(area, "lblLote", QStringLiteral("Lote"), QRect(column(1), memoTop - 18, 80, 16));
    edtLote = newMemo(area, "edtLote", QRect(column(1), memoTop, memoWidth, memoHeight));
    btnLote =
        pickerButton(area, "btnLote", QRect(column(1) + memoWidth + 2, memoTop, buttonSize, buttonSize));
    txtLote->setGeometry(statusBox.translated(column(1), 0));
    lblCamara = newLabel(area, "lblCamara", QStringLiteral("Câmara"), QRect(column(2), memoTop - 18, 80, 16));
    edtCamara = newMemo(area, "edtCamara", QRect(column(2), memoTop, memoWidth, memoHeight));
    btnCamara =
        pickerButton(area, "btnCamara", QRect(column(2) + memoWidth + 2, memoTop, buttonSize, buttonSize));
    txtCamara->setGeometry(statusBox.translated(column(2), 0));

    lblUmValorPorLinha = newLabel(area, "lblUmValorPorLinha",
                                  QStringLiteral("Um valor por linha: Ctrl+Enter começa uma nova linha."),
                                  QRect(column(0), memoTop + memoHeight + 2, kClientWidth - column(0) - 8, 16));
    // Disabled just to be drawn greyed, as a hint.
    lblUmValorPorLinha->setEnabled(false);
    for (QPlainTextEdit* memo : {edtDestinos, edtLote, edtCamara}) {
        memo->setToolTip(QStringLiteral("Um valor por linha (Ctrl+Enter: nova linha; F3: pesquisar)"));
    }

    chkExibirConformePara = new QCheckBox(QStringLiteral("Exibir Conforme Para"), area);
    chkExibirConformePara->setObjectName(QStringLiteral("chkExibirConformePara"));
    chkExibirConformePara->setGeometry(left, 230, 200, 20);
    chkExibirConformePara->setChecked(true);
    chkExibirAssinatura = new QCheckBox(QStringLiteral("Exibir Assinaturas"), area);
    chkExibirAssinatura->setObjectName(QStringLiteral("chkExibirAssinatura"));
    chkExibirAssinatura->setGeometry(left, 256, 200, 20);
    chkExibirAssinatura->setChecked(false);
    chkExibirConciliacao = new QCheckBox(QStringLiteral("Exibir Conciliação"), area);
    chkExibirConciliacao->setObjectName(QStringLiteral("chkExibirConciliacao"));
    chkExibirConciliacao->setGeometry(left, 282, 200, 20);
    chkExibirConciliacao->setChecked(false);

    // Each call puts the second widget right after the first, so the chain has to be built from
    // the first field to the last.
    QWidget::setTabOrder(DBLookupComboBoxLinha, cxDateEditDataAbate);
    QWidget::setTabOrder(cxDateEditDataAbate, edtDestinos);
    QWidget::setTabOrder(edtDestinos, edtLote);
    QWidget::setTabOrder(edtLote, edtCamara);
    QWidget::setTabOrder(edtCamara, chkExibirConformePara);
    QWidget::setTabOrder(chkExibirConformePara, chkExibirAssinatura);
    QWidget::setTabOrder(chkExibirAssinatura, chkExibirConciliacao);

    // activated comes from a choice made by the user, not from setCurrentIndex, so setTela calls
    // the handler itself.
    connect(DBLookupComboBoxLinha, &QComboBox::activated, this,
            [this] { runHandler([this] { DBLookupComboBoxLinhaCloseUp(); }); });
    connect(cxDateEditDataAbate, &ui::DateEdit::exited, this, [this] { cxDateEditDataAbateExit(); });
    connect(b_pesquisaDestino, &QToolButton::clicked, this,
            [this] { runHandler([this] { b_pesquisaDestinoClick(); }); });
    connect(btnLote, &QToolButton::clicked, this, [this] { runHandler([this] { btnLoteClick(); }); });
    connect(btnCamara, &QToolButton::clicked, this, [this] { runHandler([this] { btnCamaraClick(); }); });
}

QDate TF_RMapeamentoCamaraResfriamentoV7::dataAbate() const {
    return cxDateEditDataAbate->date();
}

void TF_RMapeamentoCamaraResfriamentoV7::setDataAbate(const QDate& date) {
    cxDateEditDataAbate->setDate(date);
}

// Returns false for text that is no date, after taking the focus back and warning. A blank field
// is not Invalid and passes; callers that need a date test it themselves.
bool TF_RMapeamentoCamaraResfriamentoV7::conferirDataAbate() {
    if (cxDateEditDataAbate->state() != ui::DateEdit::State::Invalid) {
        return true;
    }
    cxDateEditDataAbate->setFocus(Qt::OtherFocusReason);
    ui::showMessage(ui::MessageKind::Warning,
                    QStringLiteral("%1: '%2' não é uma data válida.")
                        .arg(Label2->text(), cxDateEditDataAbate->typedText()),
                    this);
    // The action that made the field be left runs in this same event: it says nothing more.
    m_dataRecusadaAgora = true;
    // The zero timer fires once control is back in the event loop. Until then the flag is up, so
    // an action started by the same click finds it in dataAbateConferida and does not warn a
    // second time.
    QTimer::singleShot(0, this, [this] { m_dataRecusadaAgora = false; });
    return false;
}

void TF_RMapeamentoCamaraResfriamentoV7::cxDateEditDataAbateExit() {
    // Closing the window is no leaving of the field: nothing is done with the date.
    if (isVisible()) {
        // The result is not needed: leaving the field just warns, and an action that needs the
        // date is stopped by dataAbateConferida.
        conferirDataAbate();
    }
}

// The date for an action about to run: a valid date, or an invalid QDate when the field is blank.
// Text that is no date does not return at all but throws, so the callers have to tell apart just a
// date and a blank.
QDate TF_RMapeamentoCamaraResfriamentoV7::dataAbateConferida() {
    if (cxDateEditDataAbate->state() == ui::DateEdit::State::Invalid) {
        // Told once: by leaving the field for this action, or here (a picker's button
        // takes no focus, so the field may not have been left at all).
        if (!m_dataRecusadaAgora) {
            conferirDataAbate();
        }
        // The user has been told by now, so the exception carries no message; it just ends the
        // action.
        throw EAbort();
    }
    return dataAbate();
}

double TF_RMapeamentoCamaraResfriamentoV7::linhaProducao() const {
    // With no line selected there is no item data and the result is 0.
    return DBLookupComboBoxLinha->currentData().toDouble();
}

void TF_RMapeamentoCamaraResfriamentoV7::showEvent(QShowEvent* event) {
    TCF_Print_Form7::showEvent(event);
    // A spontaneous show comes from the window system, as when a minimized window is restored.
    // Running FormShow then would put today's date and the first line over the user's choices.
    if (!event->spontaneous()) {
        runHandler([this] { FormShow(); });
    }
}

// The window already sees every event of the application (its key preview), the memos' included.
bool TF_RMapeamentoCamaraResfriamentoV7::eventFilter(QObject* watched, QEvent* event) {
    // The cast gives null for objects that are no text memo, and those go straight to the base
    // filter, as do memos other than the three lists.
    auto* memo = qobject_cast<QPlainTextEdit*>(watched);
    if (memo && (memo == edtDestinos || memo == edtLote || memo == edtCamara)) {
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_F3) {
            // F3 opens the memo's picker whatever modifiers are held; the memo still gets the key.
            runHandler([this, memo] {
                if (memo == edtDestinos) {
                    b_pesquisaDestinoClick();
                } else if (memo == edtLote) {
                    btnLoteClick();
                } else {
                    btnCamaraClick();
                }
            });
        } else if (event->type() == QEvent::KeyPress && isCtrlEnter(static_cast<QKeyEvent*>(event))) {
            // Enter keeps the window's rule (the next field); Ctrl+Enter starts a new value.
            memo->textCursor().insertBlock();
            // The event stops here: if it went on, the base filter and the memo would handle the
            // same Enter too.
            return true;
        } else if (event->type() == QEvent::FocusIn && entradoPeloUsuario(static_cast<QFocusEvent*>(event))) {
            linhaNova(memo);
        } else if (event->type() == QEvent::FocusOut && deixadoPeloUsuario(static_cast<QFocusEvent*>(event)) &&
                   !focusTakenByClick()) {
            // A dialog opening, the window losing activation or a View/Print accelerator
            // is no leaving of the list: its label changes when the user leaves it.
            if (memo == edtDestinos) {
                edtDestinosExit();
            } else if (memo == edtLote) {
                edtLoteExit();
            } else {
                edtCamaraExit();
            }
        }
    }
    // The F3 and focus branches reach this as well, so the base form and the memo still get those
    // events.
    return TCF_Print_Form7::eventFilter(watched, event);
}

// Sets the form's starting state on each show made by the program: today's date, the lines read
// from the generation, the first one selected. The lists and checkboxes keep what they hold.
void TF_RMapeamentoCamaraResfriamentoV7::FormShow() {
    setDataAbate(core::Clock::instance().now().date());
    const data::Dataset& lines = m_geracao->linhas();
    // The combo and the company map are emptied together, since a second show would otherwise add
    // each line again.
    DBLookupComboBoxLinha->clear();
    m_empresaDaLinha.clear();
    // Columns are found by name once, before the loop. A dataset with no fields has no name to
    // look up, so the index stays -1; it is used just for reading rows. The cast is there because
    // fieldByName is called on a const dataset.
    const int id = lines.fieldCount() > 0
                       ? const_cast<data::Dataset&>(lines).fieldByName(QStringLiteral("id_linha_producao")).index()
                       : -1;
    const int description =
        lines.fieldCount() > 0 ? const_cast<data::Dataset&>(lines).fieldByName(QStringLiteral("descricao")).index()
                               : -1;
    const int company =
        lines.fieldCount() > 0 ? const_cast<data::Dataset&>(lines).fieldByName(QStringLiteral("codigo_empresa")).index()
                               : -1;
    for (int row = 0; row < lines.recordCount(); ++row) {
        // The id is kept as a double, the same type linhaProducao() reads back, setTela searches
        // for and the company map has as its key.
        DBLookupComboBoxLinha->addItem(lines.value(row, description).toString(), lines.value(row, id).toDouble());
        // Format 'f' with no decimals writes 1234567 as "1234567", where the default format would
        // give "1.23457e+06". A null company becomes "0".
        const QVariant code = lines.value(row, company);
        // A number from the database, written as a bare SQL number.
        m_empresaDaLinha.insert(lines.value(row, id).toDouble(),
                                code.isNull() ? QStringLiteral("0") : QString::number(code.toDouble(), 'f', 0));
    }
    // An empty list selects nothing, and linhaProducao() then gives 0.
    DBLookupComboBoxLinha->setCurrentIndex(lines.isEmpty() ? -1 : 0);
}

void TF_RMapeamentoCamaraResfriamentoV7::DBLookupComboBoxLinhaCloseUp() {
    // The chosen line's company settings are read by the generation, from the screen's line.
}

QString TF_RMapeamentoCamaraResfriamentoV7::codigoEmpresaTexto() const {
    // Falls back to "0" when no line is selected or its id is not in the map, so the picker
    // statements still get a number.
    return m_empresaDaLinha.value(linhaProducao(), QStringLiteral("0"));
}

// Copies the controls as they stand, without checking: lists as raw text, the date possibly
// invalid. prepararRelatorio replaces the date with the checked one.
r08::Screen TF_RMapeamentoCamaraResfriamentoV7::tela() const {
    r08::Screen s;
    s.linha = linhaProducao();
    s.dataAbate = dataAbate();
    s.habilitacoes = edtDestinos->toPlainText();
    s.lotes = edtLote->toPlainText();
    s.camaras = edtCamara->toPlainText();
    s.exibirConformePara = chkExibirConformePara->isChecked();
    s.exibirAssinaturas = chkExibirAssinatura->isChecked();
    s.exibirConciliacao = chkExibirConciliacao->isChecked();
    return s;
}

// The reverse of tela(). The line list has to be filled already, and a later FormShow would set
// the line and the date anew.
void TF_RMapeamentoCamaraResfriamentoV7::setTela(const r08::Screen& tela) {
    // findData gives -1 for a line that is not listed, which leaves the combo with nothing
    // selected instead of keeping the previous line.
    const int line = DBLookupComboBoxLinha->findData(tela.linha);
    DBLookupComboBoxLinha->setCurrentIndex(line);
    DBLookupComboBoxLinhaCloseUp();
    setDataAbate(tela.dataAbate);
    edtDestinos->setPlainText(tela.habilitacoes);
    // Setting the text from code is no leaving of the list, so each exit handler is called by hand
    // to bring its status label up to date.
    edtDestinosExit();
    edtLote->setPlainText(tela.lotes);
    edtLoteExit();
    edtCamara->setPlainText(tela.camaras);
    edtCamaraExit();
    chkExibirConformePara->setChecked(tela.exibirConformePara);
    chkExibirAssinatura->setChecked(tela.exibirAssinaturas);
    chkExibirConciliacao->setChecked(tela.exibirConciliacao);
}

QPlainTextEdit* TF_RMapeamentoCamaraResfriamentoV7::memo(r08::Lista lista) const {
    switch (lista) {
        case r08::Lista::Habilitacoes:
            return edtDestinos;
        case r08::Lista::Lotes:
            return edtLote;
        case r08::Lista::Camaras:
            // Leaves the switch for the return below, which gives the function a result on every
            // path.
            break;
    }
    return edtCamara;
}

// Runs an action and, if it fails over one of the lists, puts the focus on that list before
// passing the same exception on. Other exceptions go through untouched.
void TF_RMapeamentoCamaraResfriamentoV7::comFocoNaLista(const std::function<void()>& acao) {
    try {
        acao();
    } catch (const r08::ListaError& e) {
        memo(e.lista())->setFocus(Qt::OtherFocusReason);
        throw;
    }
}

// Runs before a picker opens. An exception from it leaves the click handler, so the picker is not
// shown; a ListaError also puts the focus on the list at fault.
void TF_RMapeamentoCamaraResfriamentoV7::gravarLista(r08::Lista lista) {
    comFocoNaLista([&] { r08::R08Report::gravarChave(m_connection, lista, memo(lista)->toPlainText()); });
}

void TF_RMapeamentoCamaraResfriamentoV7::pesquisar(
    QPlainTextEdit* memo, const QString& sql, void (TF_RMapeamentoCamaraResfriamentoV7::*exitHandler)()) {
    // One search form serves the three pickers, so its statement, selection mode and name are set
    // anew before each Open.
    F_PesquisaGlobal7Report->parametrosPesquisa.Sql = sql;
    F_PesquisaGlobal7Report->parametrosPesquisa.utilizaMultiplasSelecao = true;
    // Each picker keeps its own search text: a search among destinations says nothing of lots.
    F_PesquisaGlobal7Report->parametrosPesquisa.nomePesquisa = memo->objectName();
    const std::optional<QStringList> chosen = F_PesquisaGlobal7Report->Open();
    // No result leaves the list, the focus and the status label as they were.
    if (!chosen) {
        return;
    }
    for (const QString& code : *chosen) {
        // Each code gets a line of its own after the existing text: choosing 15 and 18 with "12"
        // in the list gives 12, 15, 18.
        memo->appendPlainText(code);
    }
    // The focus is set by the program and the memo may have had it already, so no exit need
    // follow; the handler is called here to refresh the label.
    memo->setFocus();
    (this->*exitHandler)();
}

void TF_RMapeamentoCamaraResfriamentoV7::b_pesquisaDestinoClick() {
    // No date is asked for, unlike the other two pickers: this statement takes neither date nor
    // company.
    gravarLista(r08::Lista::Habilitacoes);
    pesquisar(edtDestinos, r08sql::pickerDestino(), &TF_RMapeamentoCamaraResfriamentoV7::edtDestinosExit);
}

void TF_RMapeamentoCamaraResfriamentoV7::btnLoteClick() {
    // The date comes before anything is written: text that is no date throws here, and a blank one
    // ends in the warning below, both with the list not yet stored.
    const QDate date = dataAbateConferida();
    if (!date.isValid()) {
        ui::showMessage(ui::MessageKind::Warning,
                        QStringLiteral("Atenção! Informe a Data do Abate antes de informar o Lote. "), this);
        return;
    }
    gravarLista(r08::Lista::Lotes);
    // This statement takes the date as text, day first; MM has to be in capitals, as lowercase mm
    // is no month in a QDate format. The chamber statement takes the QDate itself.
    pesquisar(edtLote,
              r08sql::pickerLote(codigoEmpresaTexto(), date.toString(QStringLiteral("dd/MM/yyyy"))),
              &TF_RMapeamentoCamaraResfriamentoV7::edtLoteExit);
}

void TF_RMapeamentoCamaraResfriamentoV7::btnCamaraClick() {
    const QDate date = dataAbateConferida();
    if (!date.isValid()) {
        ui::showMessage(ui::MessageKind::Warning,
                        QStringLiteral("Atenção! Informe a Data do Abate antes de informar a Câmara. "), this);
        return;
    }
    gravarLista(r08::Lista::Camaras);
    pesquisar(edtCamara, r08sql::pickerCamara(codigoEmpresaTexto(), date),
              &TF_RMapeamentoCamaraResfriamentoV7::edtCamaraExit);
}

void TF_RMapeamentoCamaraResfriamentoV7::edtDestinosExit() {
    // Blank lines and spaces count as empty, so a list left with just the fresh line still reads
    // as all; once it holds a value the label is cleared.
    lblDestinos->setText(edtDestinos->toPlainText().trimmed().isEmpty() ? kTodas : QString());
}

void TF_RMapeamentoCamaraResfriamentoV7::edtLoteExit() {
    txtLote->setText(edtLote->toPlainText().trimmed().isEmpty() ? kTodos : QString());
}

void TF_RMapeamentoCamaraResfriamentoV7::edtCamaraExit() {
    txtCamara->setText(edtCamara->toPlainText().trimmed().isEmpty() ? kTodas : QString());
}

// Returns true when there is something to lay out. A date that cannot be read throws before the
// generation is called, and a list error leaves through comFocoNaLista with the focus on that
// list.
bool TF_RMapeamentoCamaraResfriamentoV7::prepararRelatorio() {
    // A blank date is no date: the statements find nothing for it and the no-data message says so.
    r08::Screen s = tela();
    s.dataAbate = dataAbateConferida();
    bool found = false;
    comFocoNaLista([&] {
        try {
            found = m_geracao->prepare(s);
        } catch (const r08::LinhaError&) {
            // No line listed (or one no longer listed): nothing to map.
            found = false;
        }
    });
    // Reached with false when the generation finds nothing, a blank date included, and when the
    // line was refused; the user gets the same message for each.
    if (!found) {
        ui::showMessage(ui::MessageKind::Information,
                        QStringLiteral("Nenhum Mapeamento Encontrado Nesta Data! "), this);
    }
    return found;
}

void TF_RMapeamentoCamaraResfriamentoV7::B_VisualizaClick(QObject* Sender) {
    TCF_Print_Form7::B_VisualizaClick(Sender);
    // The scratch keys written from the screen are read until the last page: the
    // whole generation runs on one database session, and losing it ends it.
    data::SessionWork geracao(m_connection);
    // prepararRelatorio has already shown the message, so there is nothing to add. The session
    // object is declared before this call and lasts to the end of the function, on every way out.
    if (!prepararRelatorio()) {
        return;
    }
    if (Sender == B_Imprime) {
        imprimir();
        return;
    }
    // The same ppRel serves screen and printer, so each path sets the device type before the pages
    // are made; a value left from the previous run must not carry over.
    ppRel.setDeviceType(report::DeviceType::Screen);
    ShowPreview(this, ppRel, salvamento());
}

// Gives the preview what it needs to save: the filters, a proposed name and the save routine. The
// functions capture this window, so it has to outlive the offer.
SaveOffer TF_RMapeamentoCamaraResfriamentoV7::salvamento() {
    SaveOffer offer;
    for (const auto& [format, filter] : r08::formatFilters()) {
        // The pair changes order here: formatFilters() gives format and filter, the offer takes
        // filter and then suffix.
        offer.formats.append({filter, r08::suffix(format)});
    }
    offer.proposedFile = [this](const QString& suffix) {
        // Taken from the prepared report and not from the controls, so the proposed name matches
        // the pages shown even if the form was changed afterwards.
        const r08::Screen& tela = m_geracao->report().tela();
        return r08::proposedFilePath(tela.linha, tela.dataAbate, suffix);
    };
    offer.save = [this](const report::Document& document, const QString& fileName, QString* error) {
        // A name whose suffix names no format is saved as PDF.
        // The preview owns its pages: the result refers to them while the file is written.
        const std::shared_ptr<const report::Document> pages(std::shared_ptr<void>(), &document);
        // The name is passed on as typed: "mapa.xlsx" goes to the workbook writer, while
        // "mapa.txt" keeps its name and receives a PDF. No progress function or signer is passed,
        // so that PDF is not signed.
        return r08::saveFile(r08::formatOfFile(fileName).value_or(r08::Format::Pdf), m_geracao->result(pages),
                             QStringLiteral("R08 (visualização)"), fileName, error);
    };
    return offer;
}

// Lays the report out for the printer and prints it, after the print dialog if
// mostrarDialogoImpressao asks for it. The report must have been prepared, which B_VisualizaClick
// does first.
void TF_RMapeamentoCamaraResfriamentoV7::imprimir() {
    ppRel.setDeviceType(report::DeviceType::Printer);
    // Laid out before the dialog opens, because the dialog's page range needs the page count. The
    // shared pointer keeps the pages alive until printing is over.
    const std::shared_ptr<const report::Document> document = m_geracao->layOut().document;
    QPrinter& target = printer();
    if (mostrarDialogoImpressao) {
        QPrintDialog* dialog = PrintDialog1();
        dialog->setMinMax(1, document->pageCount());
        // Cancelling is no error: the function returns with nothing sent to the printer.
        if (dialog->exec() != QDialog::Accepted) {
            return;
        }
    }
    // A failure becomes an exception for the caller. When the output goes to a file the printer
    // name can be empty, and the message then gives the file name.
    if (!report::printDocument(*document, target)) {
        throw data::Error(
            QStringLiteral("Não foi possível imprimir o relatório na impressora \"%1\".")
                .arg(target.printerName().isEmpty() ? target.outputFileName() : target.printerName()));
    }
}
