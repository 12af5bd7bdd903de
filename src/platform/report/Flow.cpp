/*
 * Prints one report as a queue of small steps. advance runs the front step, and only when the
 * queue is empty does it look at the phase to queue the next row or the closing bands. Steps lay
 * bands out and hand the blocks to a FlowSink, which decides where they go. StackSink stacks them
 * into a single block, and InlineRunner drives a whole Flow into such a sink for a stretching
 * subreport. Steps share the pipeline's current row, so those that print seek to their own row
 * first.
 */
#include "Flow.h"

#include <algorithm>

#include "report/Pipeline.h"

namespace report {

namespace {
constexpr double kEps = 1e-6;
}

Flow::Flow(CustomReport& report, BandLayout& layout, FlowSink& sink, bool fireBeforePrint)
    : m_report(report), m_layout(layout), m_sink(sink), m_fireBeforePrint(fireBeforePrint) {}

void Flow::advance() {
    if (!m_steps.empty()) {
        Step step = std::move(m_steps.front());
        // The step leaves the queue before it runs, because printBand may insert new steps at the
        // front.
        m_steps.pop_front();
        step();
        return;
    }
    switch (m_phase) {
        case Phase::Start:
            // Set before begin, which may itself move on to Done.
            m_phase = Phase::Rows;
            begin();
            break;
        case Phase::Rows:
            queueRow();
            break;
        case Phase::Done:
            break;
    }
}

int Flow::rowCount() const {
    // A report without a pipeline prints as if it had one row, so its detail appears once.
    return m_pipeline ? m_pipeline->rowCount() : 1;
}

void Flow::seek(int row) {
    if (m_pipeline) {
        m_pipeline->setCurrentRow(row);
    }
}

void Flow::resetCalcs(const Group* group) {
    for (DBCalc* calc : m_calcs) {
        if (calc->resetGroup() == group) {
            calc->reset();
        }
    }
}

void Flow::begin() {
    if (m_fireBeforePrint) {
        m_report.fireBeforePrint();
    }
    // Taken after the handler, which may have given the report its data.
    m_pipeline = m_report.dataPipeline();
    m_calcs = m_report.calcs();
    for (DBCalc* calc : m_calcs) {
        calc->reset();
    }
    m_groupValues.assign(m_report.groups().size(), QVariant());
    m_row = 0;
    seek(0);
    m_sink.begin(m_report);
    // A subreport without rows prints nothing at all, unless it says otherwise;
    // the main report still prints its title and summary.
    const bool isChild = dynamic_cast<ChildReport*>(&m_report) != nullptr;
    if (isChild && rowCount() == 0 && !m_report.printWithoutRows()) {
        m_phase = Phase::Done;
        // The sink has already begun, so it must also be ended: PageSink pops there the level it
        // pushed.
        m_steps.push_back([this] { m_sink.end(); });
        return;
    }
    if (Band* title = m_report.findBand(BandType::Title)) {
        // Separate steps, so that whatever the band starts runs before the break.
        m_steps.push_back([this, title] { printBand(*title, 0); });
        if (title->newPage()) {
            m_steps.push_back([this] { m_sink.breakPage(); });
        }
    }
}

// Queues what one row needs: footers of the groups it closes, innermost first, headers of those it
// opens, outermost first, then the detail. With groups A and B, a change in A gives footer B,
// footer A, header A, header B, detail; a change in B alone gives footer B, header B, detail.
void Flow::queueRow() {
    const int count = rowCount();
    if (m_row >= count) {
        queueEnd();
        return;
    }
    const int row = m_row;
    seek(row);
    const auto& groups = m_report.groups();
    size_t first = groups.size();
    for (size_t g = 0; g < groups.size(); ++g) {
        const QVariant value = m_pipeline ? m_pipeline->value(groups[g]->breakField()) : QVariant();
        // The search stops at the outermost group that changed. The groups inside it restart as
        // well, even when their own values stay the same.
        if (row == 0 || value != m_groupValues[g]) {
            first = g;
            break;
        }
    }
    if (row > 0) {
        for (size_t g = groups.size(); g-- > first;) {
            Group* group = groups[g].get();
            // The footer belongs to the closing group, so it prints on that group's last row. It
            // also runs before the header step resets the calcs, while they still hold the group's
            // totals.
            m_steps.push_back([this, group, row] { printBand(group->footer(), row - 1); });
            if (group->keepTogether()) {
                m_steps.push_back([this] { m_sink.endUnit(); });
            }
            m_steps.push_back([this, group] { m_sink.groupEnded(*group); });
        }
    }
    for (size_t g = first; g < groups.size(); ++g) {
        Group* group = groups[g].get();
        m_steps.push_back([this, group, g, row] {
            seek(row);
            m_groupValues[g] = m_pipeline ? m_pipeline->value(group->breakField()) : QVariant();
            resetCalcs(group);
            // The break comes before beginUnit, because a forced break inside an open unit ends
            // its being kept together.
            if (group->newPage()) {
                m_sink.breakPage();
            } else if (group->newColumn()) {
                m_sink.breakColumn();
            }
            if (group->keepTogether()) {
                m_sink.beginUnit();
            }
            m_sink.groupStarted(*group);
            printBand(group->header(), row, group);
        });
    }
    m_steps.push_back([this, row] {
        seek(row);
        // Accumulated before the detail prints, so running totals include the row being printed.
        for (DBCalc* calc : m_calcs) {
            calc->accumulate();
        }
        if (Band* detail = m_report.findBand(BandType::Detail)) {
            printBand(*detail, row);
        }
    });
    // Queued last, so the row number moves on only after the row's other steps, including parts
    // that a band inserted at the front.
    m_steps.push_back([this, row] { m_row = row + 1; });
}

void Flow::queueEnd() {
    const int count = rowCount();
    const int last = std::max(0, count - 1);
    // Without rows no group header was printed, so no footer is due. The summary still prints, on
    // row 0.
    if (count > 0) {
        const auto& groups = m_report.groups();
        for (size_t g = groups.size(); g-- > 0;) {
            Group* group = groups[g].get();
            m_steps.push_back([this, group, last] { printBand(group->footer(), last); });
            if (group->keepTogether()) {
                m_steps.push_back([this] { m_sink.endUnit(); });
            }
            m_steps.push_back([this, group] { m_sink.groupEnded(*group); });
        }
    }
    if (Band* summary = m_report.findBand(BandType::Summary)) {
        m_steps.push_back([this, summary, last] {
            if (summary->newPage()) {
                m_sink.breakPage();
            }
            printBand(*summary, last);
        });
    }
    m_steps.push_back([this] { m_sink.end(); });
    m_phase = Phase::Done;
}

void Flow::printBand(Band& band, int row, const Group* group) {
    seek(row);
    // The handler runs on the band's own row and before the visibility tests, so it can still show
    // or hide the band or its items.
    band.fireBeforePrint();
    // Marked even when the band is hidden: the entry starts where its rows do.
    if (group && group->outlineCaption()) {
        m_sink.markOutline(group->outlineCaption()());
    } else if (!band.outlineCaption().isEmpty() && band.isVisible()) {
        m_sink.markOutline(band.outlineCaption());
    }
    if (!band.isVisible()) {
        return;
    }
    // A band whose every item is hidden leaves no gap (a footer that holds
    // only a hidden total row, say).
    const auto& items = band.items();
    if (!items.empty() &&
        std::none_of(items.begin(), items.end(), [](const auto& item) { return item->isVisible(); })) {
        return;
    }
    std::vector<SubReport*> flowing;
    for (const auto& item : band.items()) {
        if (item->kind() == ItemKind::SubReport && item->isVisible()) {
            auto* sub = static_cast<SubReport*>(item.get());
            if (sub->mode() == SubReport::Mode::Flow) {
                flowing.push_back(sub);
            }
        }
    }
    if (flowing.empty()) {
        m_sink.place(m_layout.layout(band), band.type());
        return;
    }
    // Stable, so subreports at the same height run in the order the band lists them.
    std::stable_sort(flowing.begin(), flowing.end(), [](const SubReport* a, const SubReport* b) {
        return a->rect().top() < b->rect().top();
    });
    // The band prints in parts: what lies above (or beside) each flowing
    // subreport, the subreport itself, and finally what lies below the last.
    std::vector<Step> parts;
    double from = 0;
    for (SubReport* sub : flowing) {
        // For a band 50 high with subreports at 10 to 15 and 30 to 35, the parts are 0 to 15 with
        // height 10, 15 to 35 with height 15, and 35 onwards with height 15. The maximum gives a
        // height of 0 when a subreport starts above the previous one's bottom.
        const BandLayout::Part part{from, sub->rect().bottom(), std::max(0.0, sub->rect().top() - from),
                                    false};
        parts.push_back([this, &band, part, row] {
            // Other steps and a whole child may have run since the band started, so the row is set
            // again.
            seek(row);
            Block block = m_layout.layoutPart(band, part);
            if (!block.items.empty() || block.height > kEps) {
                m_sink.place(std::move(block), band.type());
            }
        });
        parts.push_back([this, sub] { m_sink.startChild(*sub, sub->rect().left()); });
        from = sub->rect().bottom();
    }
    const BandLayout::Part last{from, std::numeric_limits<double>::infinity(),
                                std::max(0.0, band.height() - from),
                                band.printHeight() == Band::PrintHeight::Dynamic};
    parts.push_back([this, &band, last, row] {
        seek(row);
        Block block = m_layout.layoutPart(band, last);
        if (!block.items.empty() || block.height > kEps) {
            m_sink.place(std::move(block), band.type());
        }
    });
    // The parts go ahead of the steps already queued, so the band and its subreports are finished
    // before, say, the end of the group's unit.
    m_steps.insert(m_steps.begin(), parts.begin(), parts.end());
}

StackSink::StackSink(StretchRunner& runner) : m_runner(runner) {}

void StackSink::begin(CustomReport& report) {
    if (report.columnCount() > 1 && report.columnTraversal() == ColumnTraversal::LeftToRight) {
        m_grid = std::make_unique<GridRows>(report.columnPositions());
    }
}

void StackSink::end() {
    flushGrid();
}

void StackSink::append(const Block& block, double x) {
    // A break point lies between two blocks that both have height, so none is recorded at the very
    // top or twice at the same place.
    if (m_result.height > kEps && block.height > kEps) {
        // Inside a unit kept together the boundary serves only when the unit fits on no page.
        (m_unitDepth == 0 ? m_result.breaks : m_result.fallbackBreaks).push_back(m_result.height);
    }
    m_result.append(block, x, m_result.height);
    m_result.height += block.height;
}

void StackSink::flushGrid() {
    if (m_grid) {
        if (auto row = m_grid->flush()) {
            append(*row);
        }
    }
}

void StackSink::place(Block block, BandType type) {
    if (m_grid && type == BandType::Detail) {
        if (auto row = m_grid->add(std::move(block))) {
            append(*row);
        }
        return;
    }
    // A band other than a detail prints below the grid, so a partly filled row is finished first.
    flushGrid();
    append(block);
}

void StackSink::markOutline(const QString& caption) {
    // The unfinished row must add its height first, or the mark would point at its top.
    flushGrid();
    m_result.outline.push_back({m_result.height, caption});
}

void StackSink::startChild(SubReport& subReport, double x) {
    flushGrid();
    append(m_runner.runStretch(subReport), x);
}

Block InlineRunner::runStretch(SubReport& subReport) {
    // The sink gets this same runner, so a flowing subreport inside this one is run by recursion.
    // setLayout must have been called before.
    StackSink sink(*this);
    Flow flow(subReport.report(), *m_layout, sink);
    while (!flow.done()) {
        flow.advance();
    }
    return sink.take();
}

}  // namespace report
