// The screen viewer on the offscreen platform: generation a page at a time,
// navigation, zoom, status, page keys and printing.
#include <cmath>
#include <stdexcept>

#include <QPrinter>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include "GTestQt.h"
#include "PdfText.h"
#include "ReportBuilder.h"
#include "report/viewer/PageGeometry.h"
#include "report/viewer/Viewer.h"
#include "sample_report/SampleReport.h"

namespace {

using namespace report;

// Each test gets its own 600-row sample report and viewer. SetUp assigns the report but lays
// nothing out, so a test calls generate() itself, then finish() before relying on the final page
// count.
class ViewerTest : public ::testing::Test {
protected:
    // The size is part of the test data, because the fitted zooms take their scale from the
    // viewport.
    void SetUp() override {
        sample::Options options;
        options.rows = 600;
        m_sample = std::make_unique<sample::SampleReport>(options);
        m_viewer.resize(900, 700);
        m_viewer.show();
        m_viewer.setReport(&m_sample->report());
    }

    // QTRY_* would return quietly from the test on a timeout; these fail it.
    void finish() {
        // qWaitFor keeps the event loop running, which lets the remaining pages be laid out. A
        // failed ASSERT returns from this helper only: the test is marked as failed but its next
        // lines still run.
        ASSERT_TRUE(QTest::qWaitFor([this] { return !m_viewer.isGenerating(); }, 20000));
    }

    // The viewer holds a pointer into this report. Members are destroyed in reverse order, so keep
    // this one declared first: the viewer then goes before the report.
    std::unique_ptr<sample::SampleReport> m_sample;
    Viewer m_viewer;
};

TEST_F(ViewerTest, ShowsTheFirstPageBeforeTheLastIsLaidOut) {
    QSignalSpy pages(&m_viewer, &Viewer::pageChanged);
    QSignalSpy statuses(&m_viewer, &Viewer::statusChanged);
    // Zero means that no page is shown yet; shown pages count from 1.
    EXPECT_EQ(m_viewer.absolutePageNo(), 0);
    m_viewer.generate();
    EXPECT_TRUE(m_viewer.isGenerating());
    EXPECT_EQ(m_viewer.absolutePageNo(), 1);
    EXPECT_GE(m_viewer.pageCount(), 1);
    // generate() returns with page 1 ready and layout still pending. These checks must come before
    // finish(), which lets the layout run to its end.
    EXPECT_FALSE(m_viewer.isPageCountFinal());
    // The status names the page after those already laid out: with one page ready it reads
    // "Gerando página 2…".
    EXPECT_EQ(m_viewer.statusText(), QStringLiteral("Gerando página %1…").arg(m_viewer.pageCount() + 1));
    EXPECT_GE(pages.count(), 1);
    finish();
    EXPECT_TRUE(m_viewer.isPageCountFinal());
    const int count = m_viewer.pageCount();
    EXPECT_GT(count, 5);
    EXPECT_EQ(m_viewer.statusText(), QStringLiteral("Página 1 de %1").arg(count));
    EXPECT_GT(statuses.count(), 2);
}

TEST_F(ViewerTest, NavigatesAndIgnoresPagesBelowOne) {
    m_viewer.generate();
    finish();
    const int count = m_viewer.pageCount();
    // Created after finish(), so that the signals of the generation itself are not counted.
    QSignalSpy pages(&m_viewer, &Viewer::pageChanged);
    struct Step {
        std::function<void()> act;
        int expected;
    };
    // The steps form a chain, each starting on the page the one before left. Targets below 1 are
    // ignored, while a target past the end goes to the last page.
    const std::vector<Step> steps = {
        {[&] { m_viewer.nextPage(); }, 2},
        {[&] { m_viewer.nextPage(); }, 3},
        {[&] { m_viewer.priorPage(); }, 2},
        {[&] { m_viewer.gotoPage(0); }, 2},
        {[&] { m_viewer.gotoPage(-2); }, 2},
        {[&] { m_viewer.lastPage(); }, count},
        {[&] { m_viewer.nextPage(); }, count},
        {[&] { m_viewer.firstPage(); }, 1},
        {[&] { m_viewer.priorPage(); }, 1},
        {[&] { m_viewer.gotoPage(4); }, 4},
        {[&] { m_viewer.gotoPage(count + 50); }, count},
    };
    for (size_t i = 0; i < steps.size(); ++i) {
        steps[i].act();
        EXPECT_EQ(m_viewer.absolutePageNo(), steps[i].expected) << "step " << i;
    }
    // Seven steps change the page: to 2, 3, 2, count, 1, 4 and count. The other four stay where
    // they are and must emit nothing.
    EXPECT_EQ(pages.count(), 7);
    // arg() replaces both %1 markers, so the last page appears as page and as total.
    EXPECT_EQ(m_viewer.statusText(), QStringLiteral("Página %1 de %1").arg(count));
}

TEST_F(ViewerTest, PagePastTheEndWaitsForLayoutAndShowsTheLastPage) {
    m_viewer.generate();
    // The target is not laid out yet, so page 1 stays on view and the request is kept until the
    // layout ends, when it resolves to the last page.
    m_viewer.gotoPage(1000);
    EXPECT_EQ(m_viewer.absolutePageNo(), 1);
    finish();
    EXPECT_EQ(m_viewer.absolutePageNo(), m_viewer.pageCount());
}

TEST_F(ViewerTest, ZoomKeepsPercentagesWithinLimits) {
    m_viewer.generate();
    finish();
    EXPECT_EQ(m_viewer.zoomSetting(), ZoomSetting::PageWidth);
    // Pixels per millimetre at 100%: at 96 dpi, 96 / 25.4 is about 3.78.
    const double dotsPerMm = m_viewer.viewport()->logicalDpiY() / 25.4;
    const QSize view = m_viewer.viewport()->size();
    // The page is 297 mm wide and 210 mm high. Fitting the width leaves 60 pixels of the viewport
    // free, with one pixel of tolerance.
    EXPECT_NEAR(m_viewer.scale() * 297, view.width() - 60, 1);
    // Pairs of percentage asked and percentage applied. The limits are 25 and 250, so 10 becomes
    // 25 and 300 becomes 250.
    const std::vector<std::pair<int, int>> percentages = {
        {10, 25}, {25, 25}, {75, 75}, {150, 150}, {300, 250}};
    for (const auto& [asked, shown] : percentages) {
        m_viewer.setZoomPercentage(asked);
        EXPECT_EQ(m_viewer.zoomSetting(), ZoomSetting::Percentage);
        EXPECT_EQ(m_viewer.zoomPercentage(), shown);
        EXPECT_NEAR(m_viewer.scale(), shown / 100.0 * dotsPerMm, 1e-9);
    }
    m_viewer.setZoomSetting(ZoomSetting::WholePage);
    // Read again because a zoom change can show or hide scroll bars, and that changes the
    // viewport.
    const QSize viewNow = m_viewer.viewport()->size();
    EXPECT_LE(m_viewer.scale() * 210, viewNow.height() - 60 + 1);
    EXPECT_LE(m_viewer.scale() * 297, viewNow.width() - 60 + 1);
}

TEST_F(ViewerTest, PageKeysScrollAndTurnPages) {
    m_viewer.generate();
    finish();
    m_viewer.setZoomPercentage(150);  // a page taller than the view
    // The lowest scroll position within the page, computed afresh on each call from the current
    // state.
    const auto bottom = [&] {
        const Viewer::ScrollState v = m_viewer.verticalState();
        return v.range - v.visible;
    };
    ASSERT_GT(bottom(), 0);
    m_viewer.gotoPage(2);
    EXPECT_EQ(m_viewer.verticalState().position, 0);
    m_viewer.handlePageKey(Qt::Key_PageDown, Qt::NoModifier);
    // Page Down moves ten increments, or less when the bottom of the page is nearer.
    EXPECT_EQ(m_viewer.verticalState().position, std::min(bottom(), 10 * m_viewer.verticalState().increment));
    m_viewer.handlePageKey(Qt::Key_End, Qt::NoModifier);
    EXPECT_EQ(m_viewer.verticalState().position, bottom());
    // From the bottom, Page Down turns to the top of the next page. Page Up from the top goes back
    // to the bottom of the previous one, so reading continues without a gap.
    m_viewer.handlePageKey(Qt::Key_PageDown, Qt::NoModifier);
    EXPECT_EQ(m_viewer.absolutePageNo(), 3);
    EXPECT_EQ(m_viewer.verticalState().position, 0);
    m_viewer.handlePageKey(Qt::Key_PageUp, Qt::NoModifier);
    EXPECT_EQ(m_viewer.absolutePageNo(), 2);
    EXPECT_EQ(m_viewer.verticalState().position, bottom());
    // Without Ctrl, Home and End stay within the page; with Ctrl they go to the first and last
    // page.
    m_viewer.handlePageKey(Qt::Key_Home, Qt::NoModifier);
    EXPECT_EQ(m_viewer.absolutePageNo(), 2);
    EXPECT_EQ(m_viewer.verticalState().position, 0);
    m_viewer.handlePageKey(Qt::Key_Down, Qt::NoModifier);
    EXPECT_EQ(m_viewer.verticalState().position, m_viewer.verticalState().increment);
    m_viewer.handlePageKey(Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(m_viewer.absolutePageNo(), m_viewer.pageCount());
    m_viewer.handlePageKey(Qt::Key_Home, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(m_viewer.absolutePageNo(), m_viewer.pageCount());  // Ctrl+Shift is not Ctrl
    m_viewer.handlePageKey(Qt::Key_Home, Qt::ControlModifier);
    EXPECT_EQ(m_viewer.absolutePageNo(), 1);
    m_viewer.handlePageKey(Qt::Key_Right, Qt::NoModifier);
    EXPECT_EQ(m_viewer.horizontalState().position, m_viewer.horizontalState().increment);
    // False tells the caller that the key was not used.
    EXPECT_FALSE(m_viewer.handlePageKey(Qt::Key_A, Qt::NoModifier));
}

TEST_F(ViewerTest, ScrollingPastAPageChangesThePageShown) {
    m_viewer.generate();
    finish();
    QSignalSpy pages(&m_viewer, &Viewer::pageChanged);
    QTest::keyClick(&m_viewer, Qt::Key_PageDown);
    // How many presses it takes depends on the heights of page and view, so the loop goes on until
    // the page changes.
    while (m_viewer.absolutePageNo() == 1) {
        QTest::keyClick(&m_viewer, Qt::Key_PageDown);
    }
    EXPECT_EQ(m_viewer.absolutePageNo(), 2);
    // Several presses may scroll within page 1, but only crossing into page 2 is signalled.
    EXPECT_EQ(pages.count(), 1);
    // Moving the scroll bar directly must also update the page number, with no navigation method
    // called.
    m_viewer.verticalScrollBar()->setValue(m_viewer.verticalScrollBar()->maximum());
    EXPECT_EQ(m_viewer.absolutePageNo(), m_viewer.pageCount());
}

TEST_F(ViewerTest, PrintsTheLaidOutPages) {
    // Removes the folder and the PDF when destroyed. It is declared before the printer and so
    // outlives it.
    QTemporaryDir dir;
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dir.filePath(QStringLiteral("viewer.pdf")));
    m_viewer.generate();
    EXPECT_FALSE(m_viewer.print(printer));  // busy generating
    finish();
    EXPECT_TRUE(m_viewer.print(printer));
    EXPECT_EQ(pdftext::pageCount(printer.outputFileName()), m_viewer.pageCount());
    // Printing must leave the report set for the screen again, and the status back on the page
    // shown.
    EXPECT_EQ(m_sample->report().deviceType(), DeviceType::Screen);
    EXPECT_EQ(m_viewer.statusText(), QStringLiteral("Página 1 de %1").arg(m_viewer.pageCount()));
}

TEST(ViewerErrors, AnErrorOnTheFirstPageReachesTheCaller) {
    testreport::TestReport t;
    t.report.setBeforePrint([] { throw std::runtime_error("ORA-00942: table or view does not exist"); });
    Viewer viewer;
    viewer.setReport(&t.report);
    // The first page is laid out inside generate(), so its exception reaches the caller directly.
    EXPECT_THROW(viewer.generate(), std::runtime_error);
    EXPECT_FALSE(viewer.isGenerating());
    EXPECT_EQ(viewer.pageCount(), 0);
    // An empty function removes the hook. The same viewer must then generate normally, with
    // nothing left over from the failure.
    t.report.setBeforePrint({});
    viewer.generate();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !viewer.isGenerating(); }, 5000));
    EXPECT_EQ(viewer.pageCount(), 1);
}

TEST(ViewerErrors, AnErrorOnALaterPageStopsGenerationAndSaysWhy) {
    testreport::TestReport t;
    auto* rows = t.data({QStringLiteral("NAME")}, testreport::numbered(QStringLiteral("r"), 40));
    t.report.setDataPipeline(rows);
    t.report.detail().setHeight(10);
    t.report.detail().add<DBText>(QStringLiteral("name"), QRectF(0, 0, 50, 10), rows, QStringLiteral("NAME"));
    // The throw comes at row 25 of 40. With rows 10 high, about 250 of height lies before it,
    // which puts the error beyond page 1.
    t.report.detail().setBeforePrint([rows](Band&) {
        if (rows->currentRow() == 25) {
            throw std::runtime_error("conexão perdida");
        }
    });
    Viewer viewer;
    viewer.setReport(&t.report);
    // The spy must exist before generate() so that the signal cannot be missed. A later page's
    // error arrives through this signal, not as an exception from generate().
    QSignalSpy failed(&viewer, &Viewer::generationFailed);
    viewer.generate();
    ASSERT_TRUE(QTest::qWaitFor([&] { return failed.count() == 1; }, 5000));
    EXPECT_EQ(viewer.statusText(), QStringLiteral("conexão perdida"));
    EXPECT_EQ(viewer.absolutePageNo(), 1);
    // Pages finished before the error are kept, and page 1 stays on view.
    EXPECT_GE(viewer.pageCount(), 2);
}

// Exercises the geometry alone, without a viewer. Fitting a page of zero width or height is where
// a division by zero could give an infinite scale.
TEST(PageGeometryTest, APageWithoutSizeKeepsTheDisplayFinite) {
    for (const ZoomSetting zoom : {ZoomSetting::PageWidth, ZoomSetting::WholePage, ZoomSetting::Percentage}) {
        PageGeometry geometry;
        geometry.pageMm = QSizeF(0, 0);
        geometry.pages = 2;
        geometry.viewport = QSize(900, 700);
        geometry.zoom = zoom;
        EXPECT_TRUE(std::isfinite(geometry.scale())) << int(zoom);
        EXPECT_GE(geometry.pageSize().width(), 0) << int(zoom);
        EXPECT_GE(geometry.pageSize().height(), 0) << int(zoom);
        // The position lies far past both pages, and the result is held to the last one: index 1
        // of two, counted from 0.
        EXPECT_EQ(geometry.pageAt(100000), 1) << int(zoom);
    }
}

}  // namespace
