/*
 * Lays out a report step by step from a zero-interval timer and paints the finished pages as one
 * scrollable column. generate() takes the first step itself; later ticks run generateNext(), whose
 * afterStep() refreshes the geometry, serves a pending page request and updates the status.
 * m_current, the zero-based page shown, changes both through navigation, which moves the scroll
 * bar, and through scrolling, which reports back in scrollContentsBy(). Geometry has to be
 * refreshed before a page is shown, because the scroll range limits where the bar can go. Printing
 * reuses the completed document.
 */
#include "Viewer.h"

#include <algorithm>
#include <climits>
#include <exception>

#include <QKeyEvent>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QScrollBar>
#include <QWheelEvent>

#include "report/LayoutEngine.h"
#include "report/PagePainter.h"
#include "report/PrinterOutput.h"
#include "report/Report.h"

namespace report {

namespace {
constexpr int kScrollStep = 20;
}

Viewer::Viewer(QWidget* parent) : QAbstractScrollArea(parent) {
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setAutoFillBackground(false);
    verticalScrollBar()->setSingleStep(kScrollStep);
    horizontalScrollBar()->setSingleStep(kScrollStep);
    // With interval 0 the timer fires once the event loop has no other events waiting, so layout
    // steps alternate with input and painting.
    m_timer.setInterval(0);
    m_timer.setSingleShot(false);
    connect(&m_timer, &QTimer::timeout, this, &Viewer::generateNext);
    m_status = QStringLiteral("...");
}

// Defined here because destroying the unique_ptr needs the complete LayoutEngine, which the header
// only forward-declares.
Viewer::~Viewer() = default;

// The report is held by a bare pointer and not owned, so it must outlive its use here. Its layout
// waits for a call to generate().
void Viewer::setReport(Report* report) {
    m_timer.stop();
    m_engine.reset();
    m_document.reset();
    m_report = report;
    m_current = 0;
    m_target = -1;
    m_highlights.clear();
    m_currentHighlight = -1;
    updateGeometryState();
    viewport()->update();
    emit documentChanged();
}

// A failure counts as stopped; otherwise an engine that threw could still look unfinished and keep
// the loops in completeGeneration() and print() running.
bool Viewer::isGenerating() const {
    return m_engine && !m_engine->isFinished() && !m_failed;
}

int Viewer::pageCount() const {
    if (!m_engine) {
        return m_document ? m_document->pageCount() : 0;
    }
    return m_engine->completedPages();
}

bool Viewer::isPageCountFinal() const {
    return m_document && m_document->isComplete();
}

// An error in start(), the first step or a full run() leaves no engine or document behind and is
// rethrown to the caller, while an error on a later tick is reported through generationFailed().
void Viewer::generate() {
    if (!m_report || m_printing) {
        return;
    }
    m_timer.stop();
    m_current = 0;
    m_target = -1;
    m_failed = false;
    m_failure.clear();
    m_failureError = nullptr;
    m_highlights.clear();
    m_currentHighlight = -1;
    m_engine = std::make_unique<LayoutEngine>(*m_report);
    m_document = m_engine->document();
    emit documentChanged();
    setStatus(QStringLiteral("Gerando página 1…"));
    try {
        m_engine->start();
        if (m_incremental) {
            m_engine->step();
        } else {
            m_engine->run();
        }
    } catch (...) {
        m_engine.reset();
        m_document.reset();
        updateGeometryState();
        setStatus(QString());
        emit documentChanged();
        throw;
    }
    afterStep();
    emit pageChanged();
    if (isGenerating()) {
        m_timer.start();
    }
}

void Viewer::generateNext() {
    if (!isGenerating()) {
        m_timer.stop();
        return;
    }
    try {
        m_engine->step();
    } catch (const std::exception& error) {
        // The pages laid out before the error stay on view.
        m_timer.stop();
        m_failed = true;
        m_failure = QString::fromUtf8(error.what());
        m_failureError = std::current_exception();
        setStatus(m_failure);
        emit generationFailed(m_failure);
        return;
    }
    afterStep();
}

// Runs the remaining steps in a row without returning to the event loop. Each pass either takes a
// step or sets m_failed, so an error ends the loop too.
bool Viewer::completeGeneration() {
    if (m_printing) {
        return false;
    }
    while (isGenerating()) {
        generateNext();
    }
    return m_document && !m_failed && m_document->isComplete();
}

void Viewer::afterStep() {
    // The scroll range must cover the new page first, otherwise setValue() in showPage() would be
    // cut off at the old end.
    updateGeometryState();
    const int ready = pageCount();
    emit pagesLaidOut();
    // With m_target 4 (page 5) and 2 pages ready the request waits; at 5 pages index 4 is shown,
    // and if layout ends with 3 pages, min(4, 2) shows the last one. Clearing m_target first keeps
    // the request from being served twice.
    if (m_target >= 0 && (m_target < ready || !isGenerating())) {
        const int target = std::min(m_target, ready - 1);
        m_target = -1;
        showPage(target);
    }
    if (!isGenerating()) {
        m_timer.stop();
        updateStatus();
        emit generationFinished();
    } else {
        setStatus(QStringLiteral("Gerando página %1…").arg(ready + 1));
    }
    viewport()->update();
}

void Viewer::setStatus(const QString& text) {
    if (text != m_status) {
        m_status = text;
        emit statusChanged();
    }
}

// Leaves the progress text and a failure message in place; the page position is written only once
// layout has ended without error.
void Viewer::updateStatus() {
    if (isGenerating() || m_failed || !m_document) {
        return;
    }
    setStatus(QStringLiteral("Página %1 de %2").arg(absolutePageNo()).arg(pageCount()));
}

void Viewer::updateGeometryState() {
    m_geometry.pageMm = m_document ? m_document->pageSize() : QSizeF(297, 210);
    m_geometry.pages = pageCount();
    m_geometry.viewport = viewport()->size();
    m_geometry.dpi = viewport()->logicalDpiY();
    const QSize content = m_geometry.contentSize();
    // setRange() may clamp the bar's value, which calls scrollContentsBy() at once; the flag keeps
    // that from being taken for a scroll by the user and changing m_current.
    m_adjusting = true;
    verticalScrollBar()->setPageStep(m_geometry.viewport.height());
    verticalScrollBar()->setRange(0, std::max(0, content.height() - m_geometry.viewport.height()));
    horizontalScrollBar()->setPageStep(m_geometry.viewport.width());
    horizontalScrollBar()->setRange(0, std::max(0, content.width() - m_geometry.viewport.width()));
    m_adjusting = false;
}

void Viewer::showPage(int index) {
    const int count = pageCount();
    if (count == 0) {
        return;
    }
    index = std::clamp(index, 0, count - 1);
    // Moving the bar can make scrollContentsBy() pick another page, for example when the range
    // ends before this page's top; setCurrent() afterwards settles on the page asked for.
    verticalScrollBar()->setValue(m_geometry.pageOffset(index));
    setCurrent(index);
}

void Viewer::setCurrent(int index) {
    if (index != m_current) {
        m_current = index;
        updateStatus();
        emit pageChanged();
    }
    viewport()->update();
}

void Viewer::firstPage() {
    gotoPage(1);
}

// m_current is zero-based and gotoPage() counts from 1, so at m_current 3 (page 4) passing 3 goes
// to page 3, while nextPage() passes 5.
void Viewer::priorPage() {
    if (m_current > 0) {
        gotoPage(m_current);
    }
}

void Viewer::nextPage() {
    gotoPage(m_current + 2);
}

// While layout runs, no page count reaches INT_MAX, so the request stays pending until the end and
// then becomes the last page; after layout showPage() clamps it.
void Viewer::lastPage() {
    gotoPage(INT_MAX);
}

void Viewer::gotoPage(int page) {
    if (page < 1 || !m_document) {
        return;
    }
    const int index = page - 1;
    if (index >= pageCount() && isGenerating()) {
        m_target = index;  // shown when it is laid out, or as the last page
        return;
    }
    m_target = -1;
    showPage(index);
}

void Viewer::setZoomSetting(ZoomSetting setting) {
    if (m_geometry.zoom == setting) {
        return;
    }
    const int page = m_current;
    m_geometry.zoom = setting;
    updateGeometryState();
    showPage(page);
    viewport()->update();
}

void Viewer::setZoomPercentage(int percentage) {
    const int page = m_current;
    m_geometry.percentage = PageGeometry::clampPercentage(percentage);
    m_geometry.zoom = ZoomSetting::Percentage;
    updateGeometryState();
    showPage(page);
    viewport()->update();
}

double Viewer::scale() const {
    return m_geometry.scale();
}

Viewer::ScrollState Viewer::verticalState() const {
    ScrollState state;
    state.position = verticalScrollBar()->value() - m_geometry.pageOffset(m_current);
    // The gap counts above and below the page: 1000 pixels of page with a gap of 10 give 1020, and
    // a view of 800 then scrolls from 0 to 220.
    state.range = m_geometry.pageSize().height() + 2 * m_geometry.gap;
    state.visible = viewport()->height();
    state.increment = verticalScrollBar()->singleStep();
    return state;
}

// The position is clamped to the current page's own range. The page is remembered because
// setValue() may let scrollContentsBy() switch m_current when two pages share the view.
void Viewer::setVerticalPosition(int position) {
    const ScrollState state = verticalState();
    position = std::clamp(position, 0, std::max(0, state.range - state.visible));
    const int page = m_current;
    verticalScrollBar()->setValue(m_geometry.pageOffset(page) + position);
    setCurrent(page);
}

Viewer::ScrollState Viewer::horizontalState() const {
    ScrollState state;
    state.position = horizontalScrollBar()->value();
    state.range = m_geometry.contentSize().width();
    state.visible = viewport()->width();
    state.increment = horizontalScrollBar()->singleStep();
    return state;
}

void Viewer::setHorizontalPosition(int position) {
    horizontalScrollBar()->setValue(position);
}

bool Viewer::handlePageKey(int key, Qt::KeyboardModifiers modifiers) {
    // Only these four modifiers are compared, so Ctrl with Shift does not count as Ctrl, while
    // other flags such as the keypad's are ignored.
    const bool ctrl =
        (modifiers & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier | Qt::MetaModifier)) ==
        Qt::ControlModifier;
    const ScrollState v = verticalState();
    const int bottom = std::max(0, v.range - v.visible);
    switch (key) {
        case Qt::Key_PageUp:
            if (v.position != 0) {
                // To the stop above, the stops lying where Page Down from the top halts, so
                // that the last one is the page's top edge, never a few pixels below it.
                const int step = std::max(1, 10 * v.increment);
                // With an increment of 20 the step is 200: from 450, 449 / 200 * 200 gives 400,
                // then 200, then 0. Subtracting 1 makes a position already on a stop move to the
                // one above.
                setVerticalPosition((v.position - 1) / step * step);
            } else if (m_current > 0) {
                priorPage();
                // bottom was computed on the page just left and still holds, as one page size
                // applies to the whole document.
                setVerticalPosition(bottom);
            }
            return true;
        case Qt::Key_PageDown:
            if (v.position >= bottom) {
                const int before = m_current;
                nextPage();
                if (m_current != before) {
                    setVerticalPosition(0);
                }
            } else {
                setVerticalPosition(v.position + 10 * v.increment);
            }
            return true;
        case Qt::Key_Home:
            ctrl ? firstPage() : setVerticalPosition(0);
            return true;
        case Qt::Key_End:
            ctrl ? lastPage() : setVerticalPosition(bottom);
            return true;
        case Qt::Key_Left:
            setHorizontalPosition(horizontalState().position - horizontalState().increment);
            return true;
        case Qt::Key_Right:
            setHorizontalPosition(horizontalState().position + horizontalState().increment);
            return true;
        case Qt::Key_Up:
            setVerticalPosition(v.position - v.increment);
            return true;
        case Qt::Key_Down:
            setVerticalPosition(v.position + v.increment);
            return true;
        default:
            return false;
    }
}

void Viewer::keyPressEvent(QKeyEvent* event) {
    if (!handlePageKey(event->key(), event->modifiers())) {
        QAbstractScrollArea::keyPressEvent(event);
    }
}

void Viewer::wheelEvent(QWheelEvent* event) {
    if (!(event->modifiers() & Qt::ControlModifier)) {
        QAbstractScrollArea::wheelEvent(event);
        return;
    }
    const int delta = event->angleDelta().y();
    if (delta != 0) {
        emit zoomStepRequested(delta > 0 ? 1 : -1);
    }
    event->accept();
}

void Viewer::print() {
    if (isBusy()) {
        return;
    }
    if (!m_document) {
        generate();
        while (isGenerating()) {
            generateNext();
        }
    }
    if (!m_document || m_document->pageCount() == 0) {
        return;
    }
    QPrinter printer(QPrinter::HighResolution);
    QPrintDialog dialog(&printer, this);
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, true);
    dialog.setMinMax(1, m_document->pageCount());
    // exec() runs an event loop in which the state can change, so the overload checks again before
    // printing.
    if (dialog.exec() == QDialog::Accepted) {
        print(printer);
    }
}

bool Viewer::print(QPrinter& printer) {
    if (isBusy() || m_failed || !m_document || !m_document->isComplete()) {
        return false;
    }
    // The pages laid out for the screen are the pages printed.
    m_printing = true;
    if (m_report) {
        m_report->setDeviceType(DeviceType::Printer);
    }
    const bool ok = printDocument(*m_document, printer, [this](int page) {
        setStatus(QStringLiteral("Imprimindo página %1…").arg(page + 1));
    });
    if (m_report) {
        m_report->setDeviceType(DeviceType::Screen);
    }
    m_printing = false;
    updateStatus();
    return ok;
}

// The hits must come sorted by page, since paintHighlights() finds them by binary search. An index
// outside the list turns into -1.
void Viewer::setHighlights(std::vector<TextHit> hits, int current) {
    m_highlights = std::move(hits);
    m_currentHighlight = current >= 0 && current < int(m_highlights.size()) ? current : -1;
    viewport()->update();
}

void Viewer::showHit(const TextHit& hit) {
    gotoPage(hit.page + 1);
    // When the page is not laid out yet, gotoPage() has only noted it; the page is then shown
    // later without scrolling to the box.
    if (absolutePageNo() != hit.page + 1) {
        return;
    }
    // Scroll only as far as needed, keeping some of the text around the hit in sight.
    const double s = m_geometry.scale();
    const int margin = viewport()->height() / 4;
    const int top = m_geometry.gap + int(hit.box.top() * s);
    const int bottom = m_geometry.gap + int(hit.box.bottom() * s);
    const ScrollState v = verticalState();
    if (top < v.position || bottom > v.position + v.visible) {
        // In a view 800 high the margin is 200, so a hit at 1000 scrolls to 800 and stands a
        // quarter of the way down, as far as the page's range allows.
        setVerticalPosition(std::max(0, top - margin));
    }
    const int left = m_geometry.pageX() + int(hit.box.left() * s);
    const int right = m_geometry.pageX() + int(hit.box.right() * s);
    const ScrollState h = horizontalState();
    if (left < h.position || right > h.position + h.visible) {
        setHorizontalPosition(std::max(0, left - viewport()->width() / 4));
    }
}

// The painter is already moved to the page's corner, so the boxes need only scaling. lower_bound()
// finds the page's first hit and the loop stops at the first one of a later page.
void Viewer::paintHighlights(QPainter& painter, int page, double scale) {
    const auto first = std::lower_bound(m_highlights.begin(), m_highlights.end(), page,
                                        [](const TextHit& hit, int p) { return hit.page < p; });
    for (auto it = first; it != m_highlights.end() && it->page == page; ++it) {
        const bool current = int(it - m_highlights.begin()) == m_currentHighlight;
        const QRectF box(it->box.left() * scale, it->box.top() * scale, it->box.width() * scale,
                         it->box.height() * scale);
        painter.fillRect(box, current ? QColor(255, 140, 0, 110) : QColor(255, 230, 0, 90));
        if (current) {
            painter.setPen(QPen(QColor(220, 90, 0), 1));
            painter.setBrush(Qt::NoBrush);
            painter.drawRect(box);
        }
    }
}

void Viewer::paintEvent(QPaintEvent*) {
    QPainter painter(viewport());
    painter.fillRect(viewport()->rect(), palette().color(QPalette::Dark));
    const int count = pageCount();
    if (!m_document || count == 0) {
        return;
    }
    const QSize page = m_geometry.pageSize();
    const int scrollY = verticalScrollBar()->value();
    const int x = m_geometry.pageX() - horizontalScrollBar()->value();
    const double s = m_geometry.scale();
    const int firstVisible = m_geometry.pageAt(scrollY);
    for (int index = firstVisible; index < count; ++index) {
        const int y = m_geometry.gap + m_geometry.pageOffset(index) - scrollY;
        if (y > viewport()->height()) {
            break;
        }
        const QRect rect(x, y, page.width(), page.height());
        painter.fillRect(rect.translated(3, 3), palette().color(QPalette::Shadow));
        painter.fillRect(rect, palette().color(QPalette::Base));
        // Saving and restoring keeps the clip, translation and pen from leaking into the next
        // page. The clip is set before translate() because rect is in viewport coordinates.
        painter.save();
        painter.setClipRect(rect);
        painter.translate(x, y);
        paintPage(*m_document, index, painter, s);
        paintHighlights(painter, index, s);
        painter.restore();
    }
}

void Viewer::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    const int page = m_current;
    updateGeometryState();
    if (m_document && pageCount() > 0) {
        showPage(page);
    }
}

// Repaints the whole viewport instead of shifting its pixels. m_current is set directly, since
// showPage() would move the bar again, to the top of the page, while the user is scrolling.
void Viewer::scrollContentsBy(int, int) {
    if (!m_adjusting && m_document && pageCount() > 0) {
        const int page = m_geometry.pageAt(verticalScrollBar()->value());
        if (page != m_current) {
            m_current = page;
            updateStatus();
            emit pageChanged();
        }
    }
    viewport()->update();
}

}  // namespace report
