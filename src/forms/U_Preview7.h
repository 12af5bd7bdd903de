#pragma once

#include <QDialog>

class QAction;
class QComboBox;
class QFrame;
class QLabel;
class QMenu;
class QToolBar;
class QToolButton;
class TNumEdit;

namespace report {
class Report;
class Viewer;
}  // namespace report

// The preview window: one generated report on screen, page by page, with page
// buttons, a page-number box, a zoom list, a status line and printing. The
// report is generated when the page box first receives the focus in a showing,
// which happens as soon as the window is activated.
class TCF_Preview7 : public QDialog {
    Q_OBJECT
public:
    explicit TCF_Preview7(QWidget* parent = nullptr);
    ~TCF_Preview7() override;

    // Attaches the report (its device already set to the screen) and shows the
    // window modally; returns when the window is closed. The caller owns both.
    void Execute(report::Report& Report);
    // Attaches the report without showing the window (Execute does this first).
    void attach(report::Report& Report);

    report::Viewer* ppViewer1;
    QFrame* Panel1;
    QLabel* Label1;
    QLabel* L_Status;
    QToolBar* ToolBar1;
    QToolButton* B_Imprime;
    QWidget* ToolButton7;
    QToolButton* B_Sair;
    QFrame* Panel4;
    QFrame* Panel2;
    QToolButton* SpeedButton3;
    QToolButton* SpeedButton4;
    QToolButton* SpeedButton5;
    QToolButton* SpeedButton6;
    TNumEdit* NumEdit1;
    QLabel* Label2;
    QFrame* Panel3;
    QLabel* Label3;
    QMenu* PopupMenu1;
    QAction* Imprime1;
    QAction* N1;
    QAction* Irparapgina1;
    QAction* Zoom1;
    QAction* N3;
    QAction* Sair1;
    QComboBox* AdrockComboBox1;

    // The report has been generated into the viewer during this showing.
    bool Executed = false;

    void FormShow();
    void NumEdit1Enter();
    void NumEdit1Exit();
    void NumEdit1KeyDown(int key, Qt::KeyboardModifiers shift);
    void AdrockComboBox1Change();
    void ppViewer1PageChange();
    void ppViewer1StatusChange();
    void B_ImprimeClick();
    void B_SairClick();

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QToolButton* pageButton(const QString& name, int icon, const QString& hint);

    bool m_entered = false;  // the page box has had the focus in this showing
};

// The module-wide reference to the preview window being shown.
extern TCF_Preview7* CF_Preview7;

// Shows a report in a new preview window owned by owner, modally, and releases
// the window afterwards, also when showing it fails.
void ShowPreview(QWidget* owner, report::Report& report);
