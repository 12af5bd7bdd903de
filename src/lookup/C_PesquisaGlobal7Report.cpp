/*
 * Runs a modal search over a SELECT supplied by the caller and returns the keys of the picked rows
 * as texts. Open drives a call: it runs the statement once to learn its fields, binds them to grid
 * columns, then FormShow lists the rows, and the dialog appears unless a lone row was already
 * accepted. Later searches go through B_LocalizaClick to listar, which rebuilds m_lines and
 * reopens cdsMain. Ticks live in the SEL field of cdsMain, shared by the tick handlers and the
 * final collection of keys. Callers fill parametrosPesquisa and ResultField before Open.
 */
#include "C_PesquisaGlobal7Report.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QRadioButton>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

#include "DatasetModel.h"
#include "Error.h"
#include "MessageBox.h"

TF_PesquisaGlobal7Report* F_PesquisaGlobal7Report = nullptr;

namespace {

// Kept in upper case, because Open compares it with upper-cased field names.
const QString kSel = QStringLiteral("SEL");

// Local to this file, which is why setTicks, declared in the header, takes its mode as a plain
// int.
enum TickMode { TickAll, TickNone, TickInvert };

// Paints every cell in the colours of its row (see cellColors), then lets the grid draw the content.
class RowColourDelegate : public QStyledItemDelegate {
public:
    explicit RowColourDelegate(TF_PesquisaGlobal7Report* dialog)
        : QStyledItemDelegate(dialog), m_dialog(dialog) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        // Asked again at each paint, so a change of current row or of the active filter shows as
        // soon as the grid repaints.
        const TF_PesquisaGlobal7Report::CellColors colors =
            m_dialog->cxGrid1DBTableView1CustomDrawCell(index.row());
        QStyleOptionViewItem o(option);
        // Without these two flags the style draws no highlight or focus frame of its own over the
        // row colour filled in below.
        o.state &= ~(QStyle::State_Selected | QStyle::State_HasFocus);
        painter->fillRect(option.rect, colors.background.isValid() ? colors.background
                                                                   : option.palette.color(QPalette::Base));
        // The tick keeps its own colours: white on the highlighted row it would fade into its box.
        const bool tick = index.column() == TF_PesquisaGlobal7Report::grdColunSelecionado;
        o.palette.setColor(QPalette::Text, tick ? QColor(Qt::black) : colors.font);
        o.palette.setColor(QPalette::WindowText, tick ? QColor(Qt::black) : colors.font);
        o.palette.setColor(QPalette::Base, Qt::white);
        QStyledItemDelegate::paint(painter, o, index);
    }

private:
    // Not owned: the dialog is also the parent that deletes this delegate.
    TF_PesquisaGlobal7Report* m_dialog;
};

QToolButton* smallButton(QWidget* parent, const char* name, const QString& caption) {
    auto* b = new QToolButton(parent);
    b->setObjectName(QLatin1String(name));
    b->setText(caption);
    b->setToolTip(caption);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    b->setAutoRaise(true);
    // Reachable by Tab (and Space), so that the ticks can be set by keyboard alone.
    b->setFocusPolicy(Qt::TabFocus);
    return b;
}

}  // namespace

// Builds what stays the same between calls. Which field each column shows, and which columns are
// visible, is decided anew by Open, so one dialog object can serve many different statements.
TF_PesquisaGlobal7Report::TF_PesquisaGlobal7Report(QWidget* parent) : LookupDialog(parent) {
    setObjectName(QStringLiteral("F_PesquisaGlobal7Report"));

    pnlAtivo = new QFrame(this);
    pnlAtivo->setObjectName(QStringLiteral("pnlAtivo"));
    auto* ativo = new QHBoxLayout(pnlAtivo);
    ativo->setContentsMargins(0, 0, 0, 0);
    chkAtivos = new QCheckBox(QStringLiteral("Ativos"), pnlAtivo);
    chkAtivos->setObjectName(QStringLiteral("chkAtivos"));
    chkAtivos->setChecked(true);
    chkInativos = new QCheckBox(QStringLiteral("Inativos"), pnlAtivo);
    chkInativos->setObjectName(QStringLiteral("chkInativos"));
    ativo->addWidget(chkAtivos);
    ativo->addWidget(chkInativos);
    ativo->addStretch();
    bodyLayout()->addWidget(pnlAtivo);

    pnlMultiplasSelecao = new QFrame(this);
    pnlMultiplasSelecao->setObjectName(QStringLiteral("pnlMultiplasSelecao"));
    auto* multi = new QHBoxLayout(pnlMultiplasSelecao);
    multi->setContentsMargins(0, 0, 0, 0);
    b_SelecionarTodos =
        smallButton(pnlMultiplasSelecao, "b_SelecionarTodos", QStringLiteral("Selecionar Todos"));
    b_DesmarcarTodos =
        smallButton(pnlMultiplasSelecao, "b_DesmarcarTodos", QStringLiteral("Desmarcar Todos"));
    b_InverterSelecao =
        smallButton(pnlMultiplasSelecao, "b_InverterSelecao", QStringLiteral("Inverter Seleção"));
    multi->addWidget(b_SelecionarTodos);
    multi->addWidget(b_DesmarcarTodos);
    multi->addWidget(b_InverterSelecao);
    multi->addStretch();
    bodyLayout()->addWidget(pnlMultiplasSelecao);

    QList<ui::DatasetModel::Column> columns(kColumnCount);
    // Column 0 is drawn as a check box; columns 1 to 9 get centred titles, and column 10 holds the
    // active flag and needs neither.
    columns[grdColunSelecionado].checkBox = true;
    for (int c = 1; c < grdAtivo; ++c) {
        columns[c].titleAlignment = Qt::AlignCenter;
    }
    DataSource1->setColumns(columns);

    cxGrid1 = new QTableView(this);
    cxGrid1->setObjectName(QStringLiteral("cxGrid1"));
    cxGrid1->setItemDelegate(new RowColourDelegate(this));
    cxGrid1->verticalHeader()->hide();
    // The grid goes in just above the multi-selection buttons. This call also attaches the model,
    // so the column settings below must follow it: before that the header has no sections to hide
    // or resize.
    setGrid(cxGrid1, pnlMultiplasSelecao);
    cxGrid1->setColumnHidden(grdAtivo, true);
    cxGrid1->horizontalHeader()->resizeSection(grdColunSelecionado, 41);

    setTabOrder(ComboBox1, ComboBox2);
    setTabOrder(ComboBox2, Word_Search);
    setTabOrder(Word_Search, RadioMaiuscula);

    // Connected to clicked, not toggled, so that the setChecked calls in FormShow do not start a
    // search of their own.
    connect(chkAtivos, &QCheckBox::clicked, this, [this] { runHandler([this] { chkAtivosClick(); }); });
    connect(chkInativos, &QCheckBox::clicked, this, [this] { runHandler([this] { chkInativosClick(); }); });
    connect(b_SelecionarTodos, &QToolButton::clicked, this, [this] { b_SelecionarTodosClick(); });
    connect(b_DesmarcarTodos, &QToolButton::clicked, this, [this] { b_DesmarcarTodosClick(); });
    connect(b_InverterSelecao, &QToolButton::clicked, this, [this] { b_InverterSelecaoClick(); });

    LimparParametros();
}

void TF_PesquisaGlobal7Report::LimparParametros() {
    parametrosPesquisa = TParametrosPesquisa();
}

void TF_PesquisaGlobal7Report::AbrirConsultaBase() {
    // The bare statement, without a search condition or active filter; Open needs it for the list
    // of fields.
    m_lines = lookup::outerStatementReport(parametrosPesquisa.Sql);
    reopen();
}

std::optional<QStringList> TF_PesquisaGlobal7Report::Open() {
    std::optional<QStringList> chosen;
    // A copy, because the parameters are cleared before the search state is stored under this name
    // at the end: by done on a cancel, or by LimparParametros on an accept.
    const QString pesquisa = parametrosPesquisa.nomePesquisa;
    try {
        TParametrosPesquisa& p = parametrosPesquisa;
        if (!pesquisa.isEmpty()) {
            // A name not seen before yields a default state: empty text and upper case. With an
            // empty name the controls keep what the last search left in them.
            const EstadoPesquisa estado = m_estados.value(pesquisa);
            Word_Search->setText(estado.texto);
            setLetterCase(estado.letras);
        }
        m_multi = p.utilizaMultiplasSelecao;
        pnlMultiplasSelecao->setVisible(m_multi);

        // Any mention of ATIVO in the statement is enough, in any letter case and also inside a
        // longer word. The filter panel then appears, while ativoPos below is set only if the
        // result really has a field of that name.
        if (p.nomeCampoAtivo.isEmpty() && p.Sql.toUpper().contains(QLatin1String("ATIVO"))) {
            p.nomeCampoAtivo = QStringLiteral("ATIVO");
        }
        pnlAtivo->setVisible(!p.nomeCampoAtivo.isEmpty());
        // Unbinds the columns of the previous call; a shorter field list would otherwise leave old
        // fields and titles behind.
        for (int c = 0; c < kColumnCount; ++c) {
            DataSource1->setColumnField(c, -1);
            DataSource1->setColumnTitle(c, QString());
        }

        AbrirConsultaBase();
        setSearchControlsVisible(true);

        // Search fields and grid columns from the result's fields.
        QStringList names;
        int ativoPos = -1;
        int selPos = -1;
        for (int i = 0; i < cdsMain.fieldCount(); ++i) {
            const QString name = cdsMain.field(i).name();
            names.append(name);
            // The first field that matches wins, and letter case is ignored.
            if (ativoPos < 0 && !p.nomeCampoAtivo.isEmpty() && name.toUpper() == p.nomeCampoAtivo.toUpper()) {
                ativoPos = i;
            }
            if (m_multi && selPos < 0 && name.toUpper() == kSel) {
                selPos = i;
            }
            // Fields beyond the nine data columns are not shown.
            const int column = m_multi ? i : i + 1;
            if (column < grdAtivo) {
                DataSource1->setColumnField(column, i);
                DataSource1->setColumnTitle(column, cdsMain.field(i).displayLabel());
            }
        }
        // Binds the tick column to SEL by name, which matters when SEL is not the first field.
        if (selPos >= 0) {
            DataSource1->setColumnField(grdColunSelecionado, selPos);
        }
        if (!pnlAtivo->isHidden() && ativoPos >= 0) {
            DataSource1->setColumnField(grdAtivo, ativoPos);
        }
        // The active flag is neither searchable nor counted as a visible column. Its removal
        // shifts later names down by one, which the removal of SEL further down has to allow for.
        if (ativoPos >= 0) {
            names.removeAt(ativoPos);
        }
        const int m = int(names.size());
        cxGrid1->setColumnHidden(grdColunSelecionado, !m_multi);
        // In multiple selection m still counts SEL: for SEL, key, name and ATIVO m is 3, so
        // columns 1 and 2 stay visible and ATIVO in column 3 is hidden. In single selection key,
        // name and ATIVO give m = 2, and again the columns from 3 on are hidden. This relies on
        // the flag being the last field.
        for (int c = 1; c < grdAtivo; ++c) {
            cxGrid1->setColumnHidden(c, m_multi ? c >= m : c >= m + 1);
        }
        cxGrid1->setColumnHidden(grdAtivo, true);
        if (m_multi) {
            DataSource1->setColumnTitle(grdColunSelecionado, QString());
        }

        // More than three fields: each column as wide as its contents. Otherwise they fill
        // the width: each fits its heading and values, and the widest takes the rest.
        QHeaderView* header = cxGrid1->horizontalHeader();
        m_stretched = m <= 3;
        if (m_stretched) {
            // Interactive mode first, for the whole header: it drops the modes left by the
            // previous call, so that the widths measured here are those of the contents and not of
            // an earlier stretch.
            header->setSectionResizeMode(QHeaderView::Interactive);
            cxGrid1->resizeColumnsToContents();
            header->resizeSection(grdColunSelecionado, 41);
            int widest = -1;
            for (int c = 1; c < grdAtivo; ++c) {
                if (!cxGrid1->isColumnHidden(c) &&
                    (widest < 0 || header->sectionSize(c) > header->sectionSize(widest))) {
                    widest = c;
                }
            }
            header->setSectionResizeMode(QHeaderView::ResizeToContents);
            header->setSectionResizeMode(grdColunSelecionado, QHeaderView::Fixed);
            // Still -1 when no data column is visible, and then nothing is stretched.
            if (widest > 0) {
                header->setSectionResizeMode(widest, QHeaderView::Stretch);
            }
        } else {
            header->setSectionResizeMode(QHeaderView::Interactive);
            cxGrid1->resizeColumnsToContents();
            header->resizeSection(grdColunSelecionado, 41);
            // Keeps a narrow first data column at 50 pixels or more, so a short key remains
            // readable.
            if (header->sectionSize(1) < 50) {
                header->resizeSection(1, 50);
            }
        }

        if (selPos >= 0) {
            // Corrects the index for the name already removed. With SEL at 0 and the flag at 3,
            // entry 0 goes; with SEL at 2 and the flag at 1, SEL has moved to entry 1.
            names.removeAt(selPos < ativoPos || ativoPos < 0 ? selPos : selPos - 1);
        }
        ComboBox1->clear();
        ComboBox1->addItems(names);
        // Turns the 1-based defaults into list indexes: DefaultField 2 picks the second searchable
        // name. A value of 0 gives -1, no selection, and currentWhereLine then passes an empty
        // field name.
        ComboBox1->setCurrentIndex(p.DefaultField.toInt() - 1);
        ComboBox2->setCurrentIndex(p.DefaultOperator.toInt() - 1);
        m_wordSearch = true;

        // The dialog is reused, so an Accepted left by the previous call must go before FormShow,
        // whose lone-row shortcut is recognised by this very value.
        setResult(QDialog::Rejected);
        FormShow();
        // A lone row found on show is taken at once, without showing the dialog.
        if (result() != QDialog::Accepted) {
            exec();
        }
        if (result() == QDialog::Accepted) {
            QStringList keys;
            if (m_multi) {
                cdsMain.first();
                // The only row of the result counts as chosen whether or not it is ticked.
                if (cdsMain.recordCount() == 1) {
                    // ResultField leaves SEL out of its count, hence the + 1: ResultField 0 reads
                    // field 1, the key right after SEL.
                    keys.append(keyText(0, ResultField + 1));
                } else {
                    const int sel = cdsMain.fieldByName(kSel).index();
                    for (int r = 0; r < cdsMain.recordCount(); ++r) {
                        const QVariant v = cdsMain.value(r, sel);
                        if (!v.isNull() && v.toInt() == 1) {
                            keys.append(keyText(r, ResultField + 1));
                        }
                    }
                }
            } else if (cdsMain.row() >= 0) {
                keys.append(keyText(cdsMain.row(), ResultField));
            }
            chosen = keys;
            LimparParametros();
        }
        // Stored after a cancel too, so the text typed last comes back with the next call of the
        // same name. A call that ends in an exception stores nothing.
        if (!pesquisa.isEmpty()) {
            m_estados.insert(pesquisa, {Word_Search->text(), letterCase()});
        }
        closeData();
    } catch (...) {
        // The same clean-up as on the normal path, so that a failed call leaves neither an open
        // dataset nor stale parameters to the next one. The caller still gets the exception.
        closeData();
        LimparParametros();
        throw;
    }
    return chosen;
}

// Rejects a field position outside the result, as a wrong ResultField would give, and a NULL key.
// Either error leaves Open as an exception, so callers do not receive a partial list of keys.
QString TF_PesquisaGlobal7Report::keyText(int row, int field) const {
    if (field < 0 || field >= cdsMain.fieldCount()) {
        throw data::Error(QStringLiteral("List index out of bounds (%1)").arg(field));
    }
    const QVariant value = cdsMain.value(row, field);
    if (value.isNull()) {
        throw data::Error(QStringLiteral("Could not convert variant of type (Null) into type (String)"));
    }
    return ui::DatasetModel::displayText(value);
}

// Runs before the dialog is on screen. Errors of the first listing are shown by runHandler and go
// no further, so the dialog still opens afterwards.
void TF_PesquisaGlobal7Report::FormShow() {
    vAtualizandoCheck = false;
    chkAtivos->setChecked(true);
    chkInativos->setChecked(false);
    // Called directly because textChanged stays silent when the restored text equals the one
    // already in the box.
    Word_SearchChange();
    // The dialog opens on its whole list, the remembered search text waiting
    // selected in its box. A lone row is taken at once only when no search text
    // came along: otherwise a search that once found one row would keep the
    // clerk from ever reaching the dialog again.
    runHandler([this] { listar(lookup::kWholeListWhere, Word_Search->text().isEmpty()); });
}

// Focus and selection are set when the window appears, so the first key typed replaces the
// remembered text.
void TF_PesquisaGlobal7Report::showEvent(QShowEvent* event) {
    LookupDialog::showEvent(event);
    Word_Search->setFocus(Qt::OtherFocusReason);
    Word_Search->selectAll();
}

void TF_PesquisaGlobal7Report::done(int result) {
    // Closing by anything but OK (Cancel, Esc, the close box) ends the call here.
    if (result != QDialog::Accepted) {
        LimparParametros();
    }
    LookupDialog::done(result);
}

// Gives the flag's name as the result spells it, or the caller's spelling when no field matches.
QString TF_PesquisaGlobal7Report::activeFieldName() const {
    const QString wanted = parametrosPesquisa.nomeCampoAtivo.toUpper();
    for (int i = 0; i < cdsMain.fieldCount(); ++i) {
        if (cdsMain.field(i).name().toUpper() == wanted) {
            return cdsMain.field(i).name();
        }
    }
    return parametrosPesquisa.nomeCampoAtivo;
}

// With the filter shown, at least one of the two boxes must be checked, or the search is refused
// and the rows stay as they are. A search started by a check box does not take a lone row, since
// the user was only changing the filter.
void TF_PesquisaGlobal7Report::B_LocalizaClick() {
    if (!pnlAtivo->isHidden() && !chkAtivos->isChecked() && !chkInativos->isChecked()) {
        ui::showMessage(ui::MessageKind::Information,
                        QStringLiteral("Informe uma das situações, \"Ativo\" ou \"Inativo\" !"), this);
        return;
    }
    listar(currentWhereLine(), !vAtualizandoCheck);
}

void TF_PesquisaGlobal7Report::listar(const QString& where, bool aceitaLinhaUnica) {
    // Every search starts from fresh rows, so earlier ticks are lost.
    const QString activeField = activeFieldName();
    // Rebuilt from the caller's statement each time; otherwise the conditions of successive
    // searches would pile up in m_lines.
    m_lines = lookup::outerStatementReport(parametrosPesquisa.Sql);
    lookup::spliceWhere(m_lines, where);
    // isHidden, unlike isVisible, already gives the right answer while the dialog itself is not
    // yet on screen, as in the listing made by FormShow.
    if (!pnlAtivo->isHidden()) {
        m_lines.append(lookup::activeFlagLine(activeField, chkAtivos->isChecked(), chkInativos->isChecked()));
    }
    reopen();
    if (aceitaLinhaUnica && cdsMain.recordCount() == 1) {
        cdsMain.first();
        // Ends the dialog with Accepted. When called from FormShow this only sets the result, and
        // Open then skips exec.
        B_OKClick();
    }
}

// Raises the flag for the length of one search and lowers it on failure as well; left raised, it
// would stop later searches from taking a lone row.
void TF_PesquisaGlobal7Report::chkAtivosClick() {
    vAtualizandoCheck = true;
    try {
        B_LocalizaClick();
    } catch (...) {
        vAtualizandoCheck = false;
        throw;
    }
    vAtualizandoCheck = false;
}

void TF_PesquisaGlobal7Report::chkInativosClick() {
    chkAtivosClick();
}

int TF_PesquisaGlobal7Report::selField() const {
    // cdsMain is const inside this method; the cast is there to call fieldByName on it.
    return const_cast<data::Dataset&>(cdsMain).fieldByName(kSel).index();
}

// Writes the ticks straight into the dataset, then has the model announce the change. The current
// row is put back afterwards, so a bulk tick does not move the user's place in the list.
void TF_PesquisaGlobal7Report::setTicks(int mode) {
    if (cdsMain.isEmpty()) {
        return;
    }
    const int sel = selField();
    const int current = cdsMain.row();
    for (int r = 0; r < cdsMain.recordCount(); ++r) {
        const QVariant v = cdsMain.value(r, sel);
        int tick = 0;
        switch (mode) {
            case TickAll:
                tick = 1;
                break;
            case TickNone:
                tick = 0;
                break;
            default:
                // Inverting turns only a 0 into 1. Values 0, 1 and NULL become 1, 0 and 0, whereas
                // toggleCurrentTick turns a NULL into 1.
                tick = (!v.isNull() && v.toInt() == 0) ? 1 : 0;
                break;
        }
        cdsMain.setValue(r, sel, QVariant(tick));
    }
    cdsMain.setRow(current);
    DataSource1->rowsChanged();
}

void TF_PesquisaGlobal7Report::b_SelecionarTodosClick() {
    runHandler([this] { setTicks(TickAll); });
}
void TF_PesquisaGlobal7Report::b_DesmarcarTodosClick() {
    runHandler([this] { setTicks(TickNone); });
}
void TF_PesquisaGlobal7Report::b_InverterSelecaoClick() {
    runHandler([this] { setTicks(TickInvert); });
}

void TF_PesquisaGlobal7Report::toggleCurrentTick() {
    if (cdsMain.isEmpty() || cdsMain.row() < 0) {
        return;
    }
    const int sel = selField();
    const QVariant v = cdsMain.value(cdsMain.row(), sel);
    cdsMain.setValue(cdsMain.row(), sel, QVariant(!v.isNull() && v.toInt() == 1 ? 0 : 1));
    DataSource1->rowsChanged();
}

void TF_PesquisaGlobal7Report::cxGrid1DBTableView1DblClick() {
    if (cdsMain.isEmpty()) {
        return;
    }
    if (m_multi) {
        // Sets the tick instead of toggling it: the double-clicked row must be among the results
        // even if it was ticked before. Rows ticked earlier are returned along with it.
        cdsMain.setValue(cdsMain.row(), selField(), QVariant(1));
        DataSource1->rowsChanged();
    }
    B_OKClick();
}

void TF_PesquisaGlobal7Report::gridDoubleClick() {
    cxGrid1DBTableView1DblClick();
}

// Takes over a plain Space on the grid in multiple-selection mode, even when the list is empty.
// Other keys go on to the base class, which handles Enter, Esc and F3.
bool TF_PesquisaGlobal7Report::handleKey(QWidget* target, QKeyEvent* event) {
    if (target == cxGrid1 && m_multi && event->key() == Qt::Key_Space &&
        event->modifiers() == Qt::NoModifier) {
        runHandler([this] { toggleCurrentTick(); });
        return true;
    }
    return LookupDialog::handleKey(target, event);
}

// The selected row takes precedence over the active flag. While the filter is shown only the exact
// text "1" is black; any other text, an empty one included, is red.
TF_PesquisaGlobal7Report::CellColors TF_PesquisaGlobal7Report::cellColors(bool selectedRow,
                                                                          bool activeFilterShown,
                                                                          const QString& activeText) {
    if (selectedRow) {
        return {Qt::white, QColor(10, 36, 106)};
    }
    const bool black = !activeFilterShown || activeText == QLatin1String("1");
    return {black ? QColor(Qt::black) : QColor(Qt::red), QColor()};
}

TF_PesquisaGlobal7Report::CellColors TF_PesquisaGlobal7Report::cxGrid1DBTableView1CustomDrawCell(
    int row) const {
    const bool selected = cxGrid1->currentIndex().isValid() && cxGrid1->currentIndex().row() == row;
    // The flag column is hidden in the grid but still bound in the model, so its text can be read
    // here.
    const QString activeText = DataSource1->data(DataSource1->index(row, grdAtivo)).toString();
    return cellColors(selected, !pnlAtivo->isHidden(), activeText);
}
