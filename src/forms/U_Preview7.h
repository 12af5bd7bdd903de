#pragma once

#include <exception>
#include <functional>

#include <QDialog>

#include "report/TextSearch.h"

class QAction;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QMenu;
class QSplitter;
class QTabWidget;
class QToolBar;
class QToolButton;
class QIODevice;
class TNumEdit;

namespace report {
class Document;
class OutlineView;
class Report;
class ThumbnailView;
class Viewer;
}  // namespace report

// What the preview's save offers for a report: its formats (the first one is
// proposed) with their file-dialog filters, the file a format is proposed in,
// and the routine that saves the pages into a file of the name chosen (its
// suffix names the format). Without an offer the pages are saved as PDF.
struct SaveOffer {
    struct Format {
        QString filter;  // "PDF (*.pdf)"
        QString suffix;  // "pdf"
    };
    QList<Format> formats;
    std::function<QString(const QString& suffix)> proposedFile;
    // False (why in error) when the file could not be written; nothing is left of it then.
    std::function<bool(const report::Document& document, const QString& fileName, QString* error)> save;
};

// The preview window: one generated report on screen, page by page, with page
// buttons, a page-number box, a zoom list, a status line and printing; beside
// the pages the report's outline and page thumbnails, above them a find box,
// and the pages can be saved as PDF. The report is generated when the page box
// first receives the focus in a showing, which happens as soon as the window is
// activated.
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
    QToolButton* B_SalvaPDF;
    QFrame* Panel5;
    QLabel* Label4;
    QLineEdit* edtLocaliza;
    QToolButton* B_LocalizaAnterior;
    QToolButton* B_LocalizaProxima;
    QLabel* lblLocaliza;
    QSplitter* splPaginas;
    QTabWidget* pcNavegacao;
    report::OutlineView* tvIndice;
    report::ThumbnailView* lvMiniaturas;
    QAction* SalvaPDF1;
    QAction* Localiza1;

    // The report has been generated into the viewer during this showing.
    bool Executed = false;

    // Asks where to save, starting from a suggested file name; an empty answer
    // cancels, and the name's suffix chooses the format. The platform's file
    // dialog (with a filter per format) unless another is set.
    using FileNameChooser = std::function<QString(QWidget* parent, const QString& suggested)>;
    void setFileNameChooser(FileNameChooser chooser) { m_chooseFileName = std::move(chooser); }
    // "Report.pdf" in the user's documents folder: what is proposed without an offer.
    static QString defaultPdfFileName();
    void setSaveOffer(SaveOffer offer) { m_saveOffer = std::move(offer); }

    void FormShow();
    void NumEdit1Enter();
    void NumEdit1Exit();
    void NumEdit1KeyDown(int key, Qt::KeyboardModifiers shift);
    void AdrockComboBox1Change();
    void ppViewer1PageChange();
    void ppViewer1StatusChange();
    void B_ImprimeClick();
    void B_SairClick();
    void B_SalvaPDFClick();
    // One step of the zoom list's percentages in (direction 1) or out (-1) from the size shown.
    void zoomStep(int direction);
    // Shows the next (direction 1) or previous (-1) place where the find box's text is printed.
    void edtLocalizaFind(int direction);
    void Irparapgina1Click();

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QToolButton* pageButton(QWidget* parent, const QString& name, int icon, const QString& hint);
    void buildFindGroup();
    void buildNavigation(QWidget* parent);
    // True when every page is laid out for printing or saving; otherwise tells
    // the user why not (what: the verb in the message).
    bool pagesReadyFor(const QString& what);
    void searchNewPages();
    // No search: no query, no hit marked.
    void clearSearch();
    void widenIndex();
    void showSearchState();
    void ppViewer1GenerationFailed(const QString& message);
    // A generation that lost its database session closes the window.
    void closeIfSessionLost(const std::exception_ptr& error);

    bool m_entered = false;     // the page box has had the focus in this showing
    QString m_generationError;  // why the last generation stopped
    // The platform's save dialog, a filter per format offered.
    QString chooseSaveFileName(QWidget* parent, const QString& suggested) const;
    SaveOffer saveOffer() const;

    FileNameChooser m_chooseFileName;
    SaveOffer m_saveOffer;
    report::TextSearch m_search;
    int m_hit = -1;          // the hit being shown, -1 for none
    bool m_seeking = false;  // asked for a hit that may come with later pages
};

// The module-wide reference to the preview window being shown.
extern TCF_Preview7* CF_Preview7;

// Shows a report in a new preview window owned by owner, modally, and releases
// the window afterwards, also when showing it fails.
void ShowPreview(QWidget* owner, report::Report& report, SaveOffer saveOffer = {});
