#pragma once

#include <memory>
#include <utility>
#include <vector>

#include "report/BandLayout.h"
#include "report/Document.h"
#include "report/Flow.h"
#include "report/Paginator.h"
#include "report/Report.h"
#include "report/TextMeasure.h"

namespace report {

// Lays a report out once into a Document. Layout can run to the end at once
// or a page at a time (step), so that a viewer shows the first pages while
// the rest is still being laid out; page counts ("Página N de M") are filled
// in when the last page is done.
class LayoutEngine : private Paginator::Listener {
public:
    explicit LayoutEngine(Report& report);
    ~LayoutEngine() override;
    LayoutEngine(const LayoutEngine&) = delete;
    LayoutEngine& operator=(const LayoutEngine&) = delete;

    // Runs the report's before-print handler and opens the first page.
    void start();
    // Lays out until one more page is complete; false once the report is done.
    bool step();
    void run();

    bool isFinished() const { return m_finished; }
    // Pages that are completely laid out (all pages once finished).
    int completedPages() const { return m_completed; }
    std::shared_ptr<Document> document() const { return m_document; }

    // Lays a report out to the end.
    static std::shared_ptr<Document> layout(Report& report);

private:
    class PageSink;
    struct Entry {
        CustomReport* report = nullptr;
        std::unique_ptr<PageSink> sink;
        std::unique_ptr<Flow> flow;
    };
    // The current rows of the pipelines being traversed.
    using Rows = std::vector<std::pair<Pipeline*, int>>;

    double openPage(int page) override;
    void closePage(int page) override;
    void placeColumnHeader(int level, int page, int column, double x, double y) override;
    void bodyPlaced(int block, int page) override;

    void pushChild(SubReport& subReport, double x);
    Rows currentRows() const;
    static void moveTo(const Rows& rows);
    void placeBlock(const Block& block, const Rows& rows);
    void placeUnit(const std::vector<Block>& blocks, const std::vector<Rows>& rows);
    void takePendingOutline(Block& block);
    void emitSlice(const Block& block, const Slice& slice);
    void emitBlock(const Block& block, int page, double x, double y);
    void alignLate(TextRun& run);
    void finish();

    Report& m_report;
    std::shared_ptr<Document> m_document;
    TextMeasure m_measure;
    PrintContext m_context;
    InlineRunner m_runner;
    std::unique_ptr<BandLayout> m_bands;
    std::unique_ptr<Paginator> m_paginator;
    std::vector<Entry> m_stack;
    // The rows each block of the current placement was laid out on, and those
    // of the last block on the current page: its footer prints them.
    std::vector<Rows> m_placing;
    Rows m_pageRows;
    // Outline captions waiting for the next block placed.
    std::vector<QString> m_pendingOutline;
    // Groups being printed, with the page their first block landed on (-1: none yet).
    struct OpenGroup {
        Group* group = nullptr;
        int firstPage = -1;
    };
    std::vector<OpenGroup> m_openGroups;
    bool m_started = false;
    bool m_finished = false;
    int m_completed = 0;
    size_t m_itemsPerPage = 0;
};

}  // namespace report
