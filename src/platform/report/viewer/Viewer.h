#pragma once

#include <exception>
#include <memory>

#include <QAbstractScrollArea>
#include <QString>
#include <QTimer>

#include "report/Document.h"
#include "report/TextSearch.h"
#include "report/viewer/PageGeometry.h"

class QPainter;
class QPrinter;

namespace report {

class LayoutEngine;
class Report;

// The screen viewer of a report: lays the attached report out a page at a
// time while the window keeps handling input, shows the pages one below the
// other as they are ready, and pages, zooms and prints them. What it shows is
// what prints: the printer gets the very pages laid out for the screen.
class Viewer : public QAbstractScrollArea {
    Q_OBJECT

public:
    // Vertical scroll state relative to the page shown: position 0 is its top
    // (with the dead space above it), range - visible its bottom.
    struct ScrollState {
        int position = 0;
        int range = 0;
        int visible = 0;
        int increment = 0;
    };

    explicit Viewer(QWidget* parent = nullptr);
    ~Viewer() override;

    void setReport(Report* report);
    Report* report() const { return m_report; }

    // Lays the report out afresh. The first page is laid out before this
    // returns, so errors raised by the report's handlers on the way reach
    // the caller; later pages follow from the event loop (generationFailed
    // tells of errors there) unless incremental generation is off.
    void generate();
    void setIncremental(bool on) { m_incremental = on; }
    bool isBusy() const { return isGenerating() || m_printing; }
    bool isGenerating() const;
    std::shared_ptr<const Document> document() const { return m_document; }
    // Lays out the pages still to come now, for a printing or a file that needs
    // them all; false when generation has failed (or never ran).
    bool completeGeneration();
    // Generation stopped at an error after the first page; its message.
    bool hasFailed() const { return m_failed; }
    QString failure() const { return m_failed ? m_failure : QString(); }
    // The error itself, for a caller that tells kinds of failure apart.
    std::exception_ptr failureError() const { return m_failed ? m_failureError : nullptr; }

    // Pages are numbered from 1. A number below 1 is ignored; one past the
    // pages laid out waits for them while layout goes on, and shows the last
    // page once layout has ended.
    void firstPage();
    void priorPage();
    void nextPage();
    void lastPage();
    void gotoPage(int page);
    // The page shown; 0 before any page is laid out.
    int absolutePageNo() const { return pageCount() > 0 ? m_current + 1 : 0; }
    // Pages laid out so far; final once generation has finished.
    int pageCount() const;
    bool isPageCountFinal() const;

    ZoomSetting zoomSetting() const { return m_geometry.zoom; }
    void setZoomSetting(ZoomSetting setting);
    // Kept within 25 to 250; setting it switches to ZoomSetting::Percentage.
    int zoomPercentage() const { return m_geometry.percentage; }
    void setZoomPercentage(int percentage);
    // Screen pixels per millimetre of paper at the current zoom.
    double scale() const;
    // The zoom as a percentage, also under page width or whole page.
    int shownPercentage() const { return m_geometry.shownPercentage(); }

    QString statusText() const { return m_status; }

    ScrollState verticalState() const;
    void setVerticalPosition(int position);
    ScrollState horizontalState() const;
    void setHorizontalPosition(int position);
    // The page keys: Page Up/Down scroll ten steps and turn the page at its
    // top or bottom, Home/End go to the top or bottom of the page (with Ctrl
    // alone: first or last page), arrows scroll a step. False for other keys.
    bool handlePageKey(int key, Qt::KeyboardModifiers modifiers);

    // Boxes marked on the pages, the found text of a search, one of them (index
    // current, -1 for none) marked as the one being looked at.
    void setHighlights(std::vector<TextHit> hits, int current);
    const std::vector<TextHit>& highlights() const { return m_highlights; }
    int currentHighlight() const { return m_currentHighlight; }
    // Goes to a hit's page and scrolls the view so that its box is in sight.
    void showHit(const TextHit& hit);

    // Prints the laid-out pages through the print dialog (page range, copies);
    // ignored while busy.
    void print();
    // Prints on a printer set up by the caller; false when busy or failed.
    bool print(QPrinter& printer);

signals:
    void pageChanged();
    void statusChanged();
    void generationFinished();
    void generationFailed(const QString& message);
    // A new layout starts: what was shown of the last one is gone.
    void documentChanged();
    // More pages are laid out (pageCount() tells how many).
    void pagesLaidOut();
    // Ctrl and the wheel over the pages: one zoom step in (1) or out (-1); the
    // window that owns the zoom choices takes the step.
    void zoomStepRequested(int direction);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    void generateNext();
    void afterStep();
    void updateGeometryState();
    void showPage(int index);
    void setCurrent(int index);
    void setStatus(const QString& text);
    void updateStatus();
    void paintHighlights(QPainter& painter, int page, double scale);

    Report* m_report = nullptr;
    std::unique_ptr<LayoutEngine> m_engine;
    std::shared_ptr<Document> m_document;
    PageGeometry m_geometry;
    QTimer m_timer;
    QString m_status;
    int m_current = 0;
    int m_target = -1;                  // page asked for before it was laid out
    std::vector<TextHit> m_highlights;  // in page order
    int m_currentHighlight = -1;
    QString m_failure;
    std::exception_ptr m_failureError;
    bool m_incremental = true;
    bool m_printing = false;
    bool m_failed = false;
    bool m_adjusting = false;
};

}  // namespace report
