/*
 * Builds small reports in memory and picks texts and boxes out of the laid-out document. A test
 * fills a TestReport with rows through data(), sets up its bands, calls layout() and then looks
 * through the pages with the free functions. Text is matched run by run and as a whole, so a label
 * is not found by a part of it.
 */
#pragma once

#include <memory>
#include <vector>

#include <QPageSize>
#include <QStringList>

#include "report/LayoutEngine.h"
#include "report/Pipeline.h"
#include "report/Report.h"

// Small reports on a 100 x 100 mm page without margins, and ways to look at
// what layout made of them.
namespace testreport {

struct TestReport {
    report::Report report;
    // Owns the row sources the report reads from. Each sits behind its own unique_ptr, so pointers
    // given out by data() stay valid when the vector grows.
    std::vector<std::unique_ptr<report::MemoryPipeline>> pipelines;

    TestReport() {
        // ExactMatch keeps Qt from replacing the size with a standard page size close to it, which
        // would shift every expected position.
        report.setPageSize(
            QPageSize(QSizeF(100, 100), QPageSize::Millimeter, QString(), QPageSize::ExactMatch));
        report.setOrientation(QPageLayout::Portrait);
        report.setMargins(QMarginsF(0, 0, 0, 0));
    }

    // The pointer is borrowed: it is good as long as this TestReport lives.
    report::MemoryPipeline* data(QStringList fields, std::vector<QList<QVariant>> rows) {
        pipelines.push_back(std::make_unique<report::MemoryPipeline>(std::move(fields), std::move(rows)));
        return pipelines.back().get();
    }

    std::shared_ptr<report::Document> layout() { return report::LayoutEngine::layout(report); }
};

// Rows with one text column, "prefix1", "prefix2", ...
inline std::vector<QList<QVariant>> numbered(const QString& prefix, int count) {
    std::vector<QList<QVariant>> rows;
    for (int i = 1; i <= count; ++i) {
        rows.push_back({prefix + QString::number(i)});
    }
    return rows;
}

// Empty when no run on the page has exactly this text. The pointers are those the document gave,
// so keep the document while using them.
inline std::vector<const report::TextRun*> runs(const report::Document& doc, int page, const QString& text) {
    std::vector<const report::TextRun*> out;
    for (const report::TextRun* run : doc.texts(page)) {
        if (run->text == text) {
            out.push_back(run);
        }
    }
    return out;
}

// Goes through the pages in order and returns null if the text is nowhere. In that case page is
// left untouched, so callers set their own "not found" value first.
inline const report::TextRun* firstRun(const report::Document& doc, const QString& text,
                                       int* page = nullptr) {
    for (int p = 0; p < doc.pageCount(); ++p) {
        const auto found = runs(doc, p, text);
        if (!found.empty()) {
            if (page) {
                *page = p;
            }
            return found.front();
        }
    }
    return nullptr;
}

inline QStringList pageTexts(const report::Document& doc, int page) {
    QStringList out;
    for (const report::TextRun* run : doc.texts(page)) {
        out << run->text;
    }
    return out;
}

// Every text of the document, page after page.
inline QStringList allTexts(const report::Document& doc) {
    QStringList out;
    for (int page = 0; page < doc.pageCount(); ++page) {
        out += pageTexts(doc, page);
    }
    return out;
}

// Returns copies in the order the page holds its items, so the result can be used after the
// document is gone.
inline std::vector<report::BoxItem> boxes(const report::Document& doc, int page) {
    std::vector<report::BoxItem> out;
    for (const report::DrawItem& item : doc.page(page).items) {
        if (const auto* box = std::get_if<report::BoxItem>(&item)) {
            out.push_back(*box);
        }
    }
    return out;
}

}  // namespace testreport
