#pragma once

#include <limits>
#include <vector>

#include "report/Block.h"
#include "report/Report.h"
#include "report/TextMeasure.h"

namespace report {

// Prints the whole of a subreport that stretches inside its band.
class StretchRunner {
public:
    virtual ~StretchRunner() = default;
    virtual Block runStretch(SubReport& subReport) = 0;
};

// Lays out one printing of a band into a block: measures text (wrapping memos),
// runs stretching subreports, moves items that shift relative to others, grows
// a dynamic band to hold what grew, stretches and anchors items to its bottom,
// skips hidden items and regions, and finds where the block may be split
// without cutting through text, a region or a kept-together subreport.
class BandLayout {
public:
    // The part of a band between two design offsets, for bands cut by a
    // flowing subreport: items whose top lies in [from, to) print in it.
    struct Part {
        double from = 0;
        double to = std::numeric_limits<double>::infinity();
        double height = 0;  // design height of the part
        bool dynamic = true;
    };

    BandLayout(TextMeasure& measure, FontTable& fonts, const PrintContext& context, StretchRunner& runner);

    Block layout(Band& band);
    Block layoutPart(Band& band, const Part& part);

private:
    struct Placed;
    // dynamic: the container grows to hold what grew; fit: it keeps its design
    // height and text shows only the lines that fit in it.
    Block layoutContainer(const std::vector<Item*>& items, double originX, double originY,
                          double designHeight, bool dynamic, bool fit);
    void measure(Placed& p);
    void emitItem(const Placed& p, double originX, Block& out);
    void emitText(const Placed& p, double originX, Block& out);
    QStringList elide(const TextItem& text, QStringList lines);
    static void fitText(Placed& p, double bandHeight);
    static double heightWithoutHiddenTail(const std::vector<Placed>& placed, double designHeight);
    static void findBreaks(const std::vector<Placed>& placed, Block& block);

    TextMeasure& m_measure;
    FontTable& m_fonts;
    const PrintContext& m_context;
    StretchRunner& m_runner;
};

}  // namespace report
