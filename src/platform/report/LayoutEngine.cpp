/*
 * Lays a report out into a Document by running a stack of flows, with the main report at the
 * bottom and each flowing subreport above the one that started it. PageSink turns a flow's bands
 * into blocks and holds some back so that they can be placed together. The engine gives the
 * blocks' extents to the paginator, gets slices back and copies their items onto pages, while the
 * paginator's callbacks open and close those pages. Texts that need the page count are filled in
 * by finish, once the stack is empty.
 */
#include "LayoutEngine.h"

#include <algorithm>
#include <optional>

#include "report/Pipeline.h"

namespace report {

namespace {
constexpr double kEps = 1e-6;

BlockExtent extentOf(const Block& block) {
    BlockExtent extent{block.height, block.breaks, block.fallbackBreaks, {}};
    extent.solid.reserve(block.items.size());
    for (const DrawItem& item : block.items) {
        // Only texts and images are listed as solid. Frames and rules are left out, so they do not
        // count as something a cut must spare.
        if (std::holds_alternative<TextRun>(item) || std::holds_alternative<ImageItem>(item)) {
            extent.solid.emplace_back(itemTop(item), itemBottom(item));
        }
    }
    extent.blankFrom = block.blankFrom;
    extent.keepWithPrevious = block.keepWithPrevious;
    extent.withoutColumnHeader = block.withoutColumnHeader;
    return extent;
}

QString pageText(int page) {
    // Pages are counted from 0 here and from 1 in print. This wording stands in until the page
    // count is known.
    return QStringLiteral("Página %1").arg(page + 1);
}
QString pageOfText(int page, int count) {
    return QStringLiteral("Página %1 de %2").arg(page + 1).arg(count);
}
}  // namespace

// Puts the bands of one report onto pages through the paginator: one column
// level per report, its column header, grid rows, kept-together units.
class LayoutEngine::PageSink : public FlowSink {
public:
    PageSink(LayoutEngine& engine, double x, bool keepTogether = false)
        : m_engine(engine), m_x(x), m_keepTogether(keepTogether) {}

    const Block& header() const { return m_header; }

    void begin(CustomReport& report) override {
        // Rows are held back only for the sake of a group footer, so a report without groups
        // places them at once.
        m_holdRows = !report.groups().empty();
        ColumnLevel level;
        const std::vector<double> positions = report.columnPositions();
        // Columns filled top to bottom are known to the paginator: with the report at 10 and
        // positions 0 and 60 it gets 10 and 70. Columns filled across stay hidden from it, since a
        // grid joins their cells into full-width rows.
        if (report.columnCount() > 1 && report.columnTraversal() == ColumnTraversal::TopToBottom) {
            for (double p : positions) {
                level.xs.push_back(m_x + p);
            }
        } else {
            level.xs.push_back(m_x);
            if (report.columnCount() > 1) {
                m_grid = std::make_unique<GridRows>(positions);
            }
        }
        if (Band* header = report.findBand(BandType::ColumnHeader)) {
            header->fireBeforePrint();
            if (header->isVisible()) {
                // Laid out once and kept, as the same block is printed wherever the paginator asks
                // for this level's header.
                m_header = m_engine.m_bands->layout(*header);
            }
        }
        level.headerHeight = m_header.height;
        const bool columns = level.xs.size() > 1;
        m_engine.m_paginator->pushLevel(std::move(level));
        // A subreport kept together is one unit, unless its columns make it a flow of its own.
        if (m_keepTogether && !columns) {
            // No endUnit answers this call: end places the unit and resets the depth.
            beginUnit();
        }
    }

    void end() override {
        // Flushing the grid can leave its last row held or in the unit, so it comes first.
        // Everything must be placed before the level is popped.
        flushGrid();
        placeHeld();
        flushUnit();
        m_unitDepth = 0;
        m_engine.m_paginator->popLevel();
    }

    void place(Block block, BandType type) override {
        // Captions marked before this band go to its block, so that an entry starts where the
        // block lands.
        m_engine.takePendingOutline(block);
        block.keepWithPrevious = type == BandType::GroupFooter;
        // The column headings head rows: a summary carried onto a page of its
        // own (legends, a signature) goes without them.
        block.withoutColumnHeader = type == BandType::Summary;
        if (m_grid && type == BandType::Detail) {
            if (auto row = m_grid->add(std::move(block))) {
                deliver(std::move(*row), type);
            }
            return;
        }
        flushGrid();
        deliver(std::move(block), type);
    }

    void beginUnit() override {
        // Only the outermost unit counts, and nested ones join it. A row still held from before is
        // placed first, so it stays ahead of the unit and outside it.
        if (m_unitDepth++ == 0) {
            placeHeld();
            m_unit.clear();
            m_unitRows.clear();
            m_unitBroken = false;
        }
    }

    void endUnit() override {
        // An endUnit without an open unit is ignored. After a forced break the unit is already
        // empty, and nothing is placed a second time.
        if (m_unitDepth > 0 && --m_unitDepth == 0) {
            flushGrid();
            flushUnit();
        }
    }

    void breakPage() override {
        // Whatever is still waiting was printed before the break, so it is placed before the
        // paginator moves on.
        flushGrid();
        placeHeld();
        breakUnit();
        m_engine.m_paginator->breakPage();
    }

    void breakColumn() override {
        flushGrid();
        placeHeld();
        breakUnit();
        m_engine.m_paginator->breakColumn();
    }

    void startChild(SubReport& subReport, double x) override {
        flushGrid();
        placeHeld();
        breakUnit();
        // The child's offset counts from the column being filled, not from the paper's edge. Its
        // flow goes on top of the stack and runs to its end before this one resumes.
        m_engine.pushChild(subReport, m_engine.m_paginator->x() + x);
    }

    void markOutline(const QString& caption) override { m_engine.m_pendingOutline.push_back(caption); }

    // -1 means that none of the group's blocks has landed yet; bodyPlaced fills in the page.
    void groupStarted(Group& group) override { m_engine.m_openGroups.push_back({&group, -1}); }
    void groupEnded(Group& group) override {
        auto& open = m_engine.m_openGroups;
        open.erase(std::remove_if(open.begin(), open.end(), [&](const OpenGroup& g) { return g.group == &group; }),
                   open.end());
    }

private:
    // Sends a finished block to one of three places: the open unit, the single held slot or the
    // paginator. With five rows and a footer, each of rows 1 to 4 is placed when the next row
    // arrives, and row 5 waits and goes down together with the footer.
    void deliver(Block block, BandType type) {
        if (m_unitDepth > 0 && !m_unitBroken) {
            m_unit.push_back(std::move(block));
            // Taken now, because the pipelines will have moved on by the time the unit is placed.
            m_unitRows.push_back(m_engine.currentRows());
            return;
        }
        if (block.keepWithPrevious && m_held) {
            m_engine.placeUnit({std::move(*m_held), std::move(block)}, {m_heldRows, m_engine.currentRows()});
            m_held.reset();
            return;
        }
        placeHeld();
        // A row waits for the next block: a group footer after it takes it along.
        if (m_holdRows && type == BandType::Detail) {
            m_held = std::move(block);
            m_heldRows = m_engine.currentRows();
            return;
        }
        m_engine.placeBlock(block, m_engine.currentRows());
    }
    void placeHeld() {
        if (m_held) {
            m_engine.placeBlock(*m_held, m_heldRows);
            m_held.reset();
        }
    }
    void flushGrid() {
        if (m_grid) {
            if (auto row = m_grid->flush()) {
                deliver(std::move(*row), BandType::Detail);
            }
        }
    }
    void flushUnit() {
        if (!m_unit.empty()) {
            m_engine.placeUnit(m_unit, m_unitRows);
            m_unit.clear();
            m_unitRows.clear();
        }
    }
    // What cannot stay in one unit (a forced break, a flowing child) places
    // what the unit holds so far and the rest flows freely.
    void breakUnit() {
        if (m_unitDepth > 0) {
            flushUnit();
            // Stays set until a new outermost unit begins, so later blocks of this one bypass
            // m_unit.
            m_unitBroken = true;
        }
    }

    LayoutEngine& m_engine;
    double m_x;
    bool m_keepTogether;
    Block m_header;
    std::unique_ptr<GridRows> m_grid;
    std::vector<Block> m_unit;
    // Runs parallel to m_unit, with the data rows of each block at the same index.
    std::vector<Rows> m_unitRows;
    int m_unitDepth = 0;
    bool m_unitBroken = false;
    bool m_holdRows = false;
    std::optional<Block> m_held;
    Rows m_heldRows;
};

LayoutEngine::LayoutEngine(Report& report) : m_report(report), m_document(std::make_shared<Document>()) {
    // The band layout and the runner need each other: the layout takes the runner by reference,
    // and the runner is given the layout afterwards.
    m_bands = std::make_unique<BandLayout>(m_measure, m_document->fonts(), m_context, m_runner);
    m_runner.setLayout(m_bands.get());
}

LayoutEngine::~LayoutEngine() = default;

std::shared_ptr<Document> LayoutEngine::layout(Report& report) {
    LayoutEngine engine(report);
    engine.run();
    return engine.document();
}

void LayoutEngine::start() {
    if (m_started) {
        return;
    }
    m_started = true;
    m_context.printTime = m_report.now();
    m_document->setPageSize(m_report.paperSize());
    m_document->setTitle(m_report.documentName());
    // Runs before any band is looked up or measured, since the handler may change them. The flow
    // below is therefore told not to fire it again.
    m_report.fireBeforePrint();

    // The body ends above the page footer: on paper 210 high with a margin of 10 and a footer of
    // 15, at 185. The paginator gets this value once for the whole document.
    double bottom = m_report.paperSize().height() - m_report.margins().bottom();
    if (Band* footer = m_report.findBand(BandType::PageFooter); footer && footer->isVisible()) {
        bottom -= footer->height();
    }
    m_paginator = std::make_unique<Paginator>(static_cast<Paginator::Listener&>(*this), bottom);
    m_paginator->start();
    auto sink = std::make_unique<PageSink>(*this, m_report.printableRect().left());
    auto flow = std::make_unique<Flow>(m_report, *m_bands, *sink, false);
    m_stack.push_back(Entry{&m_report, std::move(sink), std::move(flow)});
}

// Advances until at least one more page is closed or no flow is left, and returns whether there is
// more to do. Calling it again after the end does nothing.
bool LayoutEngine::step() {
    start();
    if (m_finished) {
        return false;
    }
    const int target = m_completed + 1;
    while (m_completed < target && !m_stack.empty()) {
        // A flow is done only after its step that ends the sink, so its level is already popped.
        // Removing the entry lets the report below carry on.
        if (m_stack.back().flow->done()) {
            m_stack.pop_back();
            continue;
        }
        m_stack.back().flow->advance();
    }
    if (m_stack.empty()) {
        finish();
    }
    return !m_finished;
}

void LayoutEngine::run() {
    while (step()) {
    }
}

void LayoutEngine::pushChild(SubReport& subReport, double x) {
    auto sink = std::make_unique<PageSink>(*this, x, subReport.keepTogether());
    auto flow = std::make_unique<Flow>(subReport.report(), *m_bands, *sink);
    m_stack.push_back(Entry{&subReport.report(), std::move(sink), std::move(flow)});
}

// Starts a page and returns the y where its body begins, below the page header and the group
// continuations. With a printable top of 10, a header of 20 and a continuation of 6, that is 36.
double LayoutEngine::openPage(int page) {
    // A page takes about as many items as the fullest page before it: room for
    // them at once, rather than the items moved again each time the page grows.
    if (page > 0) {
        m_itemsPerPage = std::max(m_itemsPerPage, m_document->page(page - 1).items.size());
    }
    m_document->addPage().items.reserve(m_itemsPerPage);
    const QRectF printable = m_report.printableRect();
    double y = printable.top();
    if (Band* header = m_report.findBand(BandType::PageHeader)) {
        header->fireBeforePrint();
        if (header->isVisible()) {
            const Block block = m_bands->layout(*header);
            emitBlock(block, page, printable.left(), y);
            y += block.height;
        }
    }
    // Groups that began on an earlier page say so on this one.
    for (const OpenGroup& open : m_openGroups) {
        Band& continuation = open.group->continuation();
        // Passes over groups that have not printed a block yet, groups that start on this very
        // page, and continuations without items.
        if (open.firstPage < 0 || open.firstPage == page || continuation.items().empty()) {
            continue;
        }
        continuation.fireBeforePrint();
        if (continuation.isVisible()) {
            const Block block = m_bands->layout(continuation);
            emitBlock(block, page, printable.left(), y);
            y += block.height;
        }
    }
    return y;
}

void LayoutEngine::closePage(int page) {
    if (Band* footer = m_report.findBand(BandType::PageFooter)) {
        // The page closes once the next page's first block is laid out: the
        // footer goes back to the rows of the last block on its own page.
        Rows current;
        // Remembers where the same pipelines stand now, so that the flow in progress finds its row
        // again after the footer.
        for (const auto& [pipeline, row] : m_pageRows) {
            current.emplace_back(pipeline, pipeline->currentRow());
        }
        moveTo(m_pageRows);
        footer->fireBeforePrint();
        if (footer->isVisible()) {
            const Block block = m_bands->layout(*footer);
            // Uses the footer's set height, as start does for the body's limit, so the footer
            // begins where the body ends.
            const double y = m_report.paperSize().height() - m_report.margins().bottom() - footer->height();
            emitBlock(block, page, m_report.printableRect().left(), y);
        }
        moveTo(current);
    }
    // Its items were given room for the fullest page: a finished page keeps only what it holds
    // (a large day's pages are most of what a generation keeps).
    m_document->page(page).items.shrink_to_fit();
    // This is the count that step waits on.
    m_completed = page + 1;
}

void LayoutEngine::placeColumnHeader(int level, int page, int, double x, double y) {
    // Each running report pushes one level, so a level's number is also its index in the stack.
    emitBlock(m_stack.at(size_t(level)).sink->header(), page, x, y);
}

void LayoutEngine::bodyPlaced(int block, int page) {
    // The last body block to land decides which rows the page footer sees.
    m_pageRows = m_placing.at(size_t(block));
    for (OpenGroup& open : m_openGroups) {
        if (open.firstPage < 0) {
            open.firstPage = page;
        }
    }
}

// Includes the rows of the enclosing reports, since a page footer may print their fields as well.
LayoutEngine::Rows LayoutEngine::currentRows() const {
    Rows rows;
    for (const Entry& entry : m_stack) {
        if (Pipeline* pipeline = entry.report->dataPipeline()) {
            rows.emplace_back(pipeline, pipeline->currentRow());
        }
    }
    return rows;
}

void LayoutEngine::moveTo(const Rows& rows) {
    for (const auto& [pipeline, row] : rows) {
        if (pipeline->currentRow() != row) {
            pipeline->setCurrentRow(row);
        }
    }
}

void LayoutEngine::placeBlock(const Block& block, const Rows& rows) {
    // Set before the paginator runs, because bodyPlaced looks the rows up by block index.
    m_placing.assign(1, rows);
    for (const Slice& slice : m_paginator->place(extentOf(block))) {
        emitSlice(block, slice);
    }
}

void LayoutEngine::placeUnit(const std::vector<Block>& blocks, const std::vector<Rows>& rows) {
    std::vector<BlockExtent> extents;
    extents.reserve(blocks.size());
    for (const Block& b : blocks) {
        extents.push_back(extentOf(b));
    }
    // One set of rows per block, in the same order as the extents.
    m_placing = rows;
    for (const Slice& slice : m_paginator->placeUnit(extents)) {
        emitSlice(blocks[size_t(slice.block)], slice);
    }
}

void LayoutEngine::takePendingOutline(Block& block) {
    if (m_pendingOutline.empty()) {
        return;
    }
    std::vector<Block::OutlineMark> marks;
    for (QString& caption : m_pendingOutline) {
        marks.push_back({0, std::move(caption)});
    }
    m_pendingOutline.clear();
    // The band's own captions start at its top, so they go ahead of marks the block already
    // carries from subreports inside it.
    block.outline.insert(block.outline.begin(), marks.begin(), marks.end());
}

void LayoutEngine::emitSlice(const Block& block, const Slice& slice) {
    // Entries start on the page where their first block lands; the rows of the
    // last one reach every page a body block lands on.
    const bool lastPart = slice.to >= block.height - kEps;
    for (const Block::OutlineMark& mark : block.outline) {
        // A mark on a cut belongs to the later slice: with a block of 100 cut at 60, a mark at 60
        // lands at the top of the second slice. The last slice also takes a mark at the very
        // bottom, which would otherwise be lost.
        if (mark.offset >= slice.from - kEps && (mark.offset < slice.to - kEps || lastPart)) {
            m_document->addOutlineEntry(
                OutlineEntry{mark.caption, slice.page, slice.y + mark.offset - slice.from, slice.page});
        }
    }
    m_document->extendOutline(slice.page);
    if (slice.from <= kEps && slice.to >= block.height - kEps) {
        emitBlock(block, slice.page, slice.x, slice.y);
    } else {
        emitBlock(block.slice(slice.from, slice.to), slice.page, slice.x, slice.y);
    }
}

// Places a text again inside its box after its wording changed. In a box 20 wide at 100, a text 8
// wide starts at 112 when aligned right and at 106 when centred. A text wider than the box is
// marked for clipping.
void LayoutEngine::alignLate(TextRun& run) {
    const double w = m_measure.width(m_document->fonts().at(run.font), run.text);
    double x = run.boxLeft;
    if (run.align & Qt::AlignRight) {
        x += run.boxWidth - w;
    } else if (run.align & Qt::AlignHCenter) {
        x += (run.boxWidth - w) / 2;
    }
    run.pos.setX(x);
    run.clip = w > run.boxWidth + kEps;
}

void LayoutEngine::emitBlock(const Block& block, int page, double x, double y) {
    Page& target = m_document->page(page);
    for (const DrawItem& item : block.items) {
        // A copy is moved, not the block's own item, because a column header is emitted again from
        // the same block.
        DrawItem copy = item;
        translate(copy, x, y);
        if (auto* run = std::get_if<TextRun>(&copy); run && run->late != LateText::None) {
            switch (run->late) {
                case LateText::PageNo:
                    run->text = QString::number(page + 1);
                    break;
                case LateText::PageNoDesc:
                    run->text = pageText(page);
                    // The run is appended below, so the current size is the index it will get.
                    m_document->addPendingCount(page, int(target.items.size()));
                    break;
                default:
                    // The bare page count has no interim wording, so it stays empty until finish.
                    run->text.clear();
                    m_document->addPendingCount(page, int(target.items.size()));
                    break;
            }
            alignLate(*run);
        }
        target.items.push_back(std::move(copy));
    }
}

void LayoutEngine::finish() {
    // Comes before the loop, because a footer printed while the last page closes can still add
    // texts that wait for the count.
    m_paginator->finish();
    const int count = m_paginator->pageCount();
    for (const auto& [page, index] : m_document->pendingCounts()) {
        // Items are only ever appended to a page, so the recorded positions still lead to the same
        // runs.
        auto& run = std::get<TextRun>(m_document->page(page).items[size_t(index)]);
        run.text = run.late == LateText::PageNoDesc ? pageOfText(page, count) : QString::number(count);
        alignLate(run);
    }
    m_document->setComplete(true);
    m_finished = true;
}

}  // namespace report
