#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <vector>

#include <QVariant>

#include "report/BandLayout.h"
#include "report/Block.h"
#include "report/GridRows.h"
#include "report/Report.h"

namespace report {

// Where a report's bands go as they are printed: onto pages (the layout
// engine) or into one block (a subreport that stretches inside its band).
class FlowSink {
public:
    virtual ~FlowSink() = default;
    // The report starts (after its before-print handler) and ends.
    virtual void begin(CustomReport& report) = 0;
    virtual void end() = 0;
    virtual void place(Block block, BandType type) = 0;
    virtual void beginUnit() = 0;
    virtual void endUnit() = 0;
    virtual void breakPage() = 0;
    virtual void breakColumn() = 0;
    // A flowing subreport starts; x is its offset from the report's left edge.
    // The sink runs it before the rest of the band that holds it.
    virtual void startChild(SubReport& subReport, double x) = 0;
    // An outline entry starts with the next block placed.
    virtual void markOutline(const QString& caption) = 0;
    // A group's printing starts (before its header) and ends (after its footer).
    virtual void groupStarted(Group& /*group*/) {}
    virtual void groupEnded(Group& /*group*/) {}
};

// One printing of a report over its data: the before-print handlers, the row
// traversal, group breaks with their headers and footers, counts and sums,
// title and summary. It advances a step at a time (a band, or the start of a
// flowing subreport), so that layout can stop after any page and resume.
class Flow {
public:
    Flow(CustomReport& report, BandLayout& layout, FlowSink& sink, bool fireBeforePrint = true);

    bool done() const { return m_phase == Phase::Done && m_steps.empty(); }
    void advance();

private:
    enum class Phase { Start, Rows, Done };
    using Step = std::function<void()>;

    void begin();
    void queueRow();
    void queueEnd();
    // group: the group whose header the band is, for its outline caption.
    void printBand(Band& band, int row, const Group* group = nullptr);
    void seek(int row);
    int rowCount() const;
    void resetCalcs(const Group* group);

    CustomReport& m_report;
    BandLayout& m_layout;
    FlowSink& m_sink;
    bool m_fireBeforePrint;
    Pipeline* m_pipeline = nullptr;
    Phase m_phase = Phase::Start;
    std::deque<Step> m_steps;
    int m_row = 0;
    std::vector<QVariant> m_groupValues;
    std::vector<DBCalc*> m_calcs;
};

// Prints a subreport whole into one block: its bands stacked, a grid's rows
// side by side, break points between rows unless kept together.
class StackSink : public FlowSink {
public:
    explicit StackSink(StretchRunner& runner);

    void begin(CustomReport& report) override;
    void end() override;
    void place(Block block, BandType type) override;
    void beginUnit() override { ++m_unitDepth; }
    void endUnit() override { m_unitDepth = std::max(0, m_unitDepth - 1); }
    void breakPage() override { flushGrid(); }
    void breakColumn() override { flushGrid(); }
    void startChild(SubReport& subReport, double x) override;
    void markOutline(const QString& caption) override;

    Block take() { return std::move(m_result); }

private:
    void append(const Block& block, double x = 0);
    void flushGrid();

    StretchRunner& m_runner;
    Block m_result;
    std::unique_ptr<GridRows> m_grid;
    int m_unitDepth = 0;
};

// Runs stretching subreports to completion with a StackSink.
class InlineRunner : public StretchRunner {
public:
    void setLayout(BandLayout* layout) { m_layout = layout; }
    Block runStretch(SubReport& subReport) override;

private:
    BandLayout* m_layout = nullptr;
};

}  // namespace report
