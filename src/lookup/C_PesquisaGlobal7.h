#pragma once

#include <QString>
#include <QVariant>

#include "LookupDialog.h"

// The module's modal dialog for picking exactly one row of a list that a caller
// describes by a statement; the value of one field of the chosen row comes back.
// It can order the list by any column heading and can be opened without search
// controls. A field named ROWID is never shown nor searched, but can be returned.
class TF_PesquisaGlobal7 : public LookupDialog {
    Q_OBJECT
public:
    explicit TF_PesquisaGlobal7(QWidget* parent = nullptr);

    QTableView* DBGrid1;

    // Shows the list of SQL (ordered by OrderField when given). After OK: the value
    // of field ResultField (1-based) of the current row, as the database delivered
    // it; after any other way of closing: null. Errors reach the caller.
    QVariant Open(const QString& SQL, int ResultField, int DefaultField, int DefaultOperator, pgStyle Style,
                  const QString& OrderField);

    void B_LocalizaClick() override;
    void DBGrid1DblClick();
    // Orders the list by the column's field, keeping the current search.
    void DBGrid1TitleClick(int column);

protected:
    void afterOpen() override;
    void showEvent(QShowEvent* event) override;
    void gridDoubleClick() override;
};

// The module-wide single-selection dialog (created at start-up, freed by LibExit).
extern TF_PesquisaGlobal7* F_PesquisaGlobal7;
