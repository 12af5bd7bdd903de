#pragma once

#include <QDialog>
#include <QStringList>

#include "Dataset.h"

class QFrame;
class QKeyEvent;
class QToolBar;

// Root of the module's own windows: a fixed-size dialog frame with a white tool
// strip across the top (descendants put their command buttons in ToolBar1), the
// window-wide Enter rule (Enter moves to the next field, in every control), and
// the two operations that mark which fields of a dataset identify a record and
// which take part in updates.
class TCF_Global_Form7 : public QDialog {
    Q_OBJECT
public:
    explicit TCF_Global_Form7(QWidget* parent = nullptr);
    ~TCF_Global_Form7() override;

    // The tool strip, reached by name by the descendants.
    QFrame* Panel_ToolBar;
    QFrame* Panel_TopToolBar;
    QToolBar* ToolBar1;
    QFrame* Bevel_Panel;
    QFrame* Panel_Separator_1;
    QWidget* Template_Separator1;

    // The window body below the tool strip, where descendants place their controls.
    QWidget* clientArea() const { return m_clientArea; }
    // Sets the fixed size of the window's client area (tool strip included).
    void setClientSize(int width, int height);

    // Marks the named fields (exact letter case) as the record key: exactly
    // InUpdate, InWhere and InKey; every other field leaves the WHERE clause and
    // keeps its other flags. No names, no change.
    static void SetFlagKey(data::Dataset& DataSet, const QStringList& Keys);
    // Gives each named field exactly Flags and clears its required mark; an unknown
    // name raises the dataset's "Field '%s' not found" and stops there.
    static void SetFlagField(data::Dataset& DataSet, const QStringList& Field, data::ProviderFlags Flags);

    // The grid's selected column after Enter: one to the right, or back to the
    // first when it is the last shown one (or beyond).
    static int nextGridColumn(int selected, int shownCount);

protected:
    // The Enter rule, seen before the control that has the focus; true when the
    // key was consumed.
    bool FormKeyPress(QWidget* target, QKeyEvent* event);

    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void layoutToolStrip();

    QWidget* m_clientArea;
    bool m_centred = false;
};
