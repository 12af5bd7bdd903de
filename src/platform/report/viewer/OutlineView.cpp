/*
 * Keeps a two-level tree in step with a report while it is laid out. A new document clears the
 * tree and fills it again, more pages extend it through update(), and turning a page only moves
 * the mark. m_entries links the tree to the outline: the top-level node at an index shows the
 * outline entry at the same index. Outline pages count from 0, while the numbers stored in nodes
 * and exchanged with the viewer count from 1.
 */
#include "OutlineView.h"

#include <algorithm>

#include <QHeaderView>
#include <QStyle>

#include "report/viewer/Viewer.h"

namespace report {

namespace {
// Holds the page counted from 1, which leaves 0 for pageOf() to return when there is no item.
constexpr int kPageRole = Qt::UserRole;
}

OutlineView::OutlineView(Viewer* viewer, QWidget* parent) : QTreeWidget(parent), m_viewer(viewer) {
    setHeaderHidden(true);
    setColumnCount(1);
    setUniformRowHeights(true);
    setExpandsOnDoubleClick(true);
    connect(m_viewer, &Viewer::documentChanged, this, &OutlineView::rebuild);
    connect(m_viewer, &Viewer::pagesLaidOut, this, &OutlineView::update);
    connect(m_viewer, &Viewer::pageChanged, this, &OutlineView::followPage);
    connect(this, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) {
        m_viewer->gotoPage(pageOf(item));
        emit pageChosen();
    });
    // Fills the tree at once when the viewer already holds a document, without waiting for its
    // next signal.
    rebuild();
}

int OutlineView::wholeCaptionsWidth() const {
    int widest = 0;
    for (int i = 0; i < topLevelItemCount(); ++i) {
        widest = std::max(widest, fontMetrics().horizontalAdvance(topLevelItem(i)->text(0)));
    }
    // The branch mark, the item's own margins and the view's frame and scroll bar.
    const int margins = indentation() + 4 * style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) +
                        2 * frameWidth() + style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    return widest + margins;
}

int OutlineView::pageOf(const QTreeWidgetItem* item) {
    return item ? item->data(0, kPageRole).toInt() : 0;
}

void OutlineView::rebuild() {
    clear();
    // Must be reset together with clear(), since update() uses m_entries - 1 as the index of an
    // existing node.
    m_entries = 0;
    update();
}

// Both ends count from 0 and are included; with from above to nothing is added, so update() can
// call it when no page is new.
void OutlineView::addPages(QTreeWidgetItem* node, int from, int to) {
    for (int page = from; page <= to; ++page) {
        auto* child = new QTreeWidgetItem(node, {QStringLiteral("Página %1").arg(page + 1)});
        child->setData(0, kPageRole, page + 1);
    }
}

void OutlineView::update() {
    const auto document = m_viewer->document();
    if (!document) {
        return;
    }
    // Only pages the viewer can show: the entry being laid out may already
    // name the page still open.
    const int ready = m_viewer->pageCount();
    const auto& outline = document->outline();
    // The last node shown may have reached more pages since.
    if (m_entries > 0) {
        QTreeWidgetItem* last = topLevelItem(m_entries - 1);
        const OutlineEntry& entry = outline[size_t(m_entries - 1)];
        // An entry starting at page 4 with 3 children shows pages 4 to 6, so adding resumes at 7.
        // With lastPage 9 and ready 9 it adds 7 and 8.
        const int shown = entry.page + last->childCount() - 1;
        addPages(last, shown + 1, std::min(entry.lastPage, ready - 1));
    }
    for (; m_entries < int(outline.size()) && outline[size_t(m_entries)].page < ready; ++m_entries) {
        const OutlineEntry& entry = outline[size_t(m_entries)];
        auto* node = new QTreeWidgetItem(this, {entry.caption});
        node->setData(0, kPageRole, entry.page + 1);
        node->setToolTip(0, entry.caption);
        addPages(node, entry.page, std::min(entry.lastPage, ready - 1));
    }
    followPage();
}

void OutlineView::followPage() {
    const int page = m_viewer->absolutePageNo();
    if (pageOf(currentItem()) == page) {
        return;  // the node the user chose, or one already marked, leads here
    }
    QTreeWidgetItem* entry = nullptr;
    // Takes the last entry starting at or before the page, which relies on entries being in page
    // order: with entries at 1, 4 and 9, page 6 belongs to the one at 4.
    for (int i = 0; i < topLevelItemCount() && pageOf(topLevelItem(i)) <= page; ++i) {
        entry = topLevelItem(i);
    }
    if (!entry) {
        return;
    }
    QTreeWidgetItem* shown = entry;
    // A closed entry is marked itself, as scrolling to one of its children would open it.
    if (entry->isExpanded()) {
        for (int i = 0; i < entry->childCount(); ++i) {
            if (pageOf(entry->child(i)) == page) {
                shown = entry->child(i);
            }
        }
    }
    if (currentItem() != shown) {
        setCurrentItem(shown);
        scrollToItem(shown);
    }
}

}  // namespace report
