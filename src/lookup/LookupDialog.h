#pragma once

#include <functional>
#include <memory>

#include <QDialog>
#include <QStringList>

#include "Dataset.h"
#include "LookupSql.h"
#include "Query.h"

class QAction;
class QComboBox;
class QFrame;
class QKeyEvent;
class QLineEdit;
class QMenu;
class QRadioButton;
class QTableView;
class QToolBar;
class QToolButton;
class QVBoxLayout;

namespace ui {
class DatasetModel;
}

// Whether a lookup shows its search controls.
enum pgStyle { pgSingle, pgWordSearch };

// What the two lookup dialogs share: the tool bar, the search controls, the menus
// and their keys (Enter accepts, or searches from the search box; Esc cancels; F3
// searches), the statement kept as lines with its markers, and the in-memory
// result on the main connection with the grid that shows it.
class LookupDialog : public QDialog {
    Q_OBJECT
public:
    ~LookupDialog() override;

    QToolBar* ToolBar1;
    QToolButton* B_OK;
    QToolButton* B_Cancela;
    QToolButton* B_Localiza;
    QFrame* Panel1;
    QComboBox* ComboBox1;  // field to search in
    QComboBox* ComboBox2;  // operator
    QLineEdit* Word_Search;
    QRadioButton* RadioMaiuscula;
    QRadioButton* RadioMinuscula;
    QRadioButton* RadioIdentico;
    QMenu* PopupMenu1;
    QAction* Pesquisar1;
    QAction* OK1;
    QAction* Cancela1;
    QMenu* PopupMenu2;
    QAction* Localizar1;

    // The whole result of the current statement, held in memory.
    data::Dataset cdsMain;
    ui::DatasetModel* DataSource1;

    // The statement as it was last run (or is about to be), one entry per line.
    const QStringList& statement() const { return m_lines; }

    static QString Predicado(const QString& operador, const QString& valor) {
        return lookup::Predicado(operador, valor);
    }

    void B_OKClick();
    void B_CancelaClick();
    // Runs the search. Errors raise; the controls' handlers show them in the error box.
    virtual void B_LocalizaClick() = 0;
    void Pesquisar1Click();
    void OK1Click();
    void Cancela1Click();
    void Localizar1Click();
    void Word_SearchChange();

    // The grid showing cdsMain.
    QTableView* grid() const { return m_grid; }

protected:
    explicit LookupDialog(QWidget* parent = nullptr);

    // Adds the grid below the search controls (and above `below`, if any).
    void setGrid(QTableView* grid, QWidget* below = nullptr);
    QVBoxLayout* bodyLayout() const { return m_body; }
    // B_Localiza and the search panel, and the F3 menu entry with them.
    void setSearchControlsVisible(bool visible);

    lookup::LetterCase letterCase() const;
    void setLetterCase(lookup::LetterCase letters);
    // The WHERE line for the current field, operator, letter case and search text.
    QString currentWhereLine() const;
    // Runs the statement lines anew into cdsMain, with the wait cursor, keeping the grid in step.
    void reopen();
    void closeData();
    // The grid's current row follows the dataset's, on the first shown column.
    void selectCurrentRow();
    // Runs a handler of the dialog's own; an error ends in the error box and the dialog stays open.
    void runHandler(const std::function<void()>& handler);
    // Called after every opening of the data.
    virtual void afterOpen() {}
    virtual void gridDoubleClick() = 0;
    // A key typed in the dialog, before the control with the focus sees it; true when consumed.
    virtual bool handleKey(QWidget* target, QKeyEvent* event);

    bool eventFilter(QObject* watched, QEvent* event) override;

    QStringList m_lines;
    bool m_wordSearch = true;

private:
    std::unique_ptr<data::Query> m_query;
    QTableView* m_grid = nullptr;
    QVBoxLayout* m_body = nullptr;
    QAction* m_localizaAction = nullptr;
};
