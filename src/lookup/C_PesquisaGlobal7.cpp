/*
 * Runs a modal lookup in which the user picks one row and the caller gets one field of it back.
 * Open splits the statement into m_lines, loads the rows and blocks in exec; meanwhile a search or
 * a heading click edits m_lines and reloads. The result is read from the current row of cdsMain
 * before the data is closed.
 */
#include "C_PesquisaGlobal7.h"

#include <QAction>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QRadioButton>
#include <QTableView>
#include <QToolButton>

#include "DatasetModel.h"
#include "Error.h"

// The constructor does not set this pointer; whoever creates the dialog must assign it.
TF_PesquisaGlobal7* F_PesquisaGlobal7 = nullptr;

namespace {

// Compares the whole name without regard to case, so "RowId" matches but "ROWID_1" does not.
bool isRowId(const QString& name) {
    return name.toUpper() == QLatin1String("ROWID");
}

}  // namespace

TF_PesquisaGlobal7::TF_PesquisaGlobal7(QWidget* parent) : LookupDialog(parent) {
    setObjectName(QStringLiteral("F_PesquisaGlobal7"));
    DBGrid1 = new QTableView(this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    QFont bold = DBGrid1->horizontalHeader()->font();
    bold.setBold(true);
    DBGrid1->horizontalHeader()->setFont(bold);
    DBGrid1->horizontalHeader()->setSectionsClickable(true);
    DBGrid1->horizontalHeader()->setHighlightSections(false);
    setGrid(DBGrid1);
    connect(DBGrid1->horizontalHeader(), &QHeaderView::sectionClicked, this,
            [this](int column) { runHandler([this, column] { DBGrid1TitleClick(column); }); });

    setTabOrder(ComboBox1, ComboBox2);
    setTabOrder(ComboBox2, Word_Search);
    setTabOrder(Word_Search, RadioMaiuscula);
}

QVariant TF_PesquisaGlobal7::Open(const QString& SQL, int ResultField, int DefaultField, int DefaultOperator,
                                  pgStyle Style, const QString& OrderField) {
    closeData();
    m_lines = lookup::outerStatementSingle(SQL, OrderField);
    reopen();
    DBGrid1->resizeColumnsToContents();

    try {
        if (Style == pgWordSearch) {
            setSearchControlsVisible(true);
            ComboBox1->clear();
            int rowIdPos = -1;
            for (int i = 0; i < cdsMain.fieldCount(); ++i) {
                ComboBox1->addItem(cdsMain.field(i).name());
                if (rowIdPos < 0 && isRowId(cdsMain.field(i).name())) {
                    rowIdPos = i;
                }
            }
            // DefaultField counts ROWID; the preselected field stays selected when ROWID goes.
            ComboBox1->setCurrentIndex(DefaultField - 1);
            if (rowIdPos >= 0) {
                // Saved before removeItem, which may shift the selection itself. With fields
                // ROWID, NOME, CIDADE and DefaultField 3, selected is 2 and ROWID is at 0, so
                // index 1, still CIDADE, is chosen. If ROWID was the default, nothing stays
                // selected.
                const int selected = ComboBox1->currentIndex();
                ComboBox1->removeItem(rowIdPos);
                ComboBox1->setCurrentIndex(selected == rowIdPos  ? -1
                                           : selected > rowIdPos ? selected - 1
                                                                 : selected);
            }
            ComboBox2->setCurrentIndex(DefaultOperator - 1);
            Word_SearchChange();
            m_wordSearch = true;
        } else {
            setSearchControlsVisible(false);
            m_wordSearch = false;
        }

        setResult(QDialog::Rejected);
        exec();
        QVariant value;
        if (result() == QDialog::Accepted) {
            // Counts all fields of cdsMain, including the hidden ROWID, so the position does not
            // match ComboBox1 after ROWID is removed there. The range is checked only after OK.
            const int field = ResultField - 1;
            if (field < 0 || field >= cdsMain.fieldCount()) {
                throw data::Error(QStringLiteral("List index out of bounds (%1)").arg(field));
            }
            value = cdsMain.field(field).value();
        }
        closeData();
        return value;
    } catch (...) {
        closeData();
        throw;
    }
}

void TF_PesquisaGlobal7::showEvent(QShowEvent* event) {
    LookupDialog::showEvent(event);
    // Open sets m_wordSearch before exec shows the dialog. Selecting the old text lets typing
    // replace it.
    if (m_wordSearch) {
        Word_Search->setFocus(Qt::OtherFocusReason);
        Word_Search->selectAll();
    } else {
        DBGrid1->setFocus(Qt::OtherFocusReason);
    }
}

void TF_PesquisaGlobal7::afterOpen() {
    DataSource1->bindAllFields();
    // Treats column c as field c, relying on the order bindAllFields produces. ROWID is only
    // hidden, so Open can still return it.
    for (int c = 0; c < DataSource1->columnCount(); ++c) {
        DBGrid1->setColumnHidden(c, isRowId(cdsMain.field(c).name()));
    }
}

void TF_PesquisaGlobal7::B_LocalizaClick() {
    // The current search is replaced; the ordering after the ORDER BY marker stays.
    lookup::spliceWhere(m_lines, currentWhereLine());
    reopen();
    // A single hit is accepted at once; none or several leave the dialog open.
    if (cdsMain.recordCount() == 1) {
        cdsMain.first();
        B_OKClick();
    }
}

void TF_PesquisaGlobal7::DBGrid1TitleClick(int column) {
    // The heading position is translated to a field index; a negative one means there is nothing
    // to order by.
    const int field = DataSource1->column(column).field;
    if (field < 0) {
        return;
    }
    lookup::spliceOrderBy(m_lines, cdsMain.field(field).name());
    // Ordering comes from running the edited statement again, not from sorting rows in the grid.
    reopen();
}

void TF_PesquisaGlobal7::DBGrid1DblClick() {
    B_OKClick();
}

// A double click takes the same path as the OK button.
void TF_PesquisaGlobal7::gridDoubleClick() {
    DBGrid1DblClick();
}
