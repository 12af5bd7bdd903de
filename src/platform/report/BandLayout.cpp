/*
 * Turns a band and its items into a block of positioned drawing pieces plus the offsets where a
 * page break may split it. A container is handled in a fixed order: items are placed from top to
 * bottom and measured, the container's height is settled, items tied to that height are stretched
 * or shifted, and then pieces and break points are produced. Regions go through the same path
 * recursively, and subreports come in as finished blocks from the runner. Positions stay relative
 * to the container until its block is appended to the parent.
 */
#include "BandLayout.h"

#include <algorithm>
#include <numeric>

namespace report {

namespace {
// Tolerance for comparing positions, since sums of heights that should be equal can differ in
// their last digits.
constexpr double kEps = 1e-6;

// Frames and rules that follow the bottom of their band or region.
bool isStretching(const Item& item) {
    // Texts and regions with the same flag are left out: they have content of their own and still
    // count when break points are sought.
    return item.stretchWithParent() && (item.kind() == ItemKind::Shape || item.kind() == ItemKind::Line);
}

// What keeps a subreport or region in one piece: its break points become
// fallback points, used only when it fits on no page whole.
void keepTogether(Block& content) {
    // Merged and sorted again, because breakPoints walks such a list from top to bottom.
    content.fallbackBreaks.insert(content.fallbackBreaks.end(), content.breaks.begin(), content.breaks.end());
    std::sort(content.fallbackBreaks.begin(), content.fallbackBreaks.end());
    content.breaks.clear();
}

QRgb rgba(const QColor& color) {
    // An invalid colour becomes 0, which is fully transparent, so a missing brush paints nothing.
    return color.isValid() ? color.rgba() : 0;
}
}  // namespace

// Working state of one item while its container is laid out. The design values keep the drawn
// position, relative to the container's top; top and height start from them and change as content
// grows and anchors move. Both are needed, because shifts and growth are computed as differences
// between the two.
struct BandLayout::Placed {
    Item* item = nullptr;
    bool visible = false;
    double designTop = 0;
    double designBottom = 0;
    double top = 0;
    double height = 0;
    QStringList lines;        // text items
    double lineHeight = 0;    // text items
    double ascent = 0;        // text items
    // While it is -1, emitText measures the width of each line itself.
    double wholeWidth = -1;   // a text that fits whole on one line: its width, measured once
    bool linesSplit = false;  // memo lines are break points
    Block content;            // regions and stretching subreports
    double bottom() const { return top + height; }
};

BandLayout::BandLayout(TextMeasure& measure, FontTable& fonts, const PrintContext& context,
                       StretchRunner& runner)
    : m_measure(measure), m_fonts(fonts), m_context(context), m_runner(runner) {}

Block BandLayout::layout(Band& band) {
    // The page footer's room is reserved before anything else is laid out.
    const bool dynamic =
        band.printHeight() == Band::PrintHeight::Dynamic && band.type() != BandType::PageFooter;
    // The whole band is one part: the range from 0 to infinity takes in every item except flowing
    // subreports.
    return layoutPart(band, Part{0, std::numeric_limits<double>::infinity(), band.height(), dynamic});
}

Block BandLayout::layoutPart(Band& band, const Part& part) {
    std::vector<Item*> items;
    items.reserve(band.items().size());
    for (const auto& item : band.items()) {
        const double top = item->rect().top();
        const bool flowing = item->kind() == ItemKind::SubReport &&
                             static_cast<SubReport*>(item.get())->mode() == SubReport::Mode::Flow;
        // Flowing subreports are not laid out as items of a part.
        if (flowing) {
            continue;
        }
        const bool first = part.from <= kEps;
        // The range is half open: with parts 0 to 30 and 30 to 50, an item whose top is 30 belongs
        // to the second. The first part also takes items placed above 0. An item goes wholly with
        // its top, even if it reaches into the next part.
        if ((first || top >= part.from - kEps) && top < part.to - kEps) {
            items.push_back(item.get());
        }
    }
    const bool keepsHeight =
        band.printHeight() == Band::PrintHeight::Static || band.type() == BandType::PageFooter;
    // Text is cut to the height only where the height is kept. A part that is not dynamic in a
    // band with another print height neither grows nor loses lines.
    return layoutContainer(items, 0, part.from, part.height, part.dynamic, !part.dynamic && keepsHeight);
}

// Settles the height and content of one visible item; its top plays no part here. Shapes, lines
// and images keep their design height.
void BandLayout::measure(Placed& p) {
    Item& item = *p.item;
    const double designHeight = item.rect().height();
    p.height = designHeight;
    switch (item.kind()) {
        case ItemKind::Label:
        case ItemKind::DBText:
        case ItemKind::SystemVariable:
        case ItemKind::DBCalc: {
            auto& text = static_cast<TextItem&>(item);
            const QString value = text.text(m_context);
            const TextMeasure::LineMetrics& metrics = m_measure.line(text.font());
            p.lineHeight = metrics.height;
            p.ascent = metrics.ascent;
            if (text.late() != LateText::None) {
                // One empty line holds the place of a late text, so it takes the room of a single
                // line whatever its value turns out to be.
                p.lines = QStringList{QString()};
            } else if (const std::optional<double> whole =
                           text.wordWrap() || text.wrapToFit()
                               ? m_measure.fitsWhole(text.font(), value, item.rect().width())
                               : std::nullopt) {
                p.lines = QStringList{value};
                // Kept so that emitText can align the line without measuring it again.
                p.wholeWidth = *whole;
            } else if (text.wordWrap() || text.wrapToFit()) {
                p.lines = m_measure.wrap(text.font(), value, item.rect().width(), text.maxLines());
                // More lines than the maximum mean that text was left over, which the elision
                // marks on the last line kept.
                if (text.maxLines() > 0 && p.lines.size() > text.maxLines()) {
                    p.lines = elide(text, p.lines.mid(0, text.maxLines()));
                }
            } else if (!value.isEmpty()) {
                // Without wrapping, only line feeds in the value separate lines. An empty value
                // leaves no lines, and just its background is drawn.
                p.lines =
                    value.contains(QLatin1Char('\n')) ? value.split(QLatin1Char('\n')) : QStringList{value};
            }
            // Three lines of height 4 need 12: in a box of height 5, a stretching text grows to
            // 12, while a fixed one keeps one line.
            const double needed = double(p.lines.size()) * p.lineHeight;
            if (text.wrapToFit() || text.stretch()) {
                p.height = std::max(designHeight, needed);
                // A value wrapped to fit its cell keeps its lines together.
                p.linesSplit = text.stretch() && !text.wrapToFit() && text.wordWrap() && p.lines.size() > 1;
            } else if (needed > designHeight + kEps && p.lines.size() > 1) {
                // A box that does not grow shows the lines it has room for.
                const auto fit = std::max<qsizetype>(1, qsizetype((designHeight + kEps) / p.lineHeight));
                p.lines = p.lines.mid(0, fit);
            }
            break;
        }
        case ItemKind::SubReport: {
            auto& sub = static_cast<SubReport&>(item);
            p.content = m_runner.runStretch(sub);
            if (sub.keepTogether()) {
                keepTogether(p.content);
            }
            // The content alone decides, so a subreport with little to show becomes lower than it
            // was designed.
            p.height = p.content.height;
            break;
        }
        case ItemKind::Region: {
            auto& region = static_cast<Region&>(item);
            std::vector<Item*> children;
            for (const auto& child : region.items()) {
                children.push_back(child.get());
            }
            // Children have coordinates of the same system as the region, so its own design corner
            // is the origin that makes them relative to it. The region may grow with its children,
            // and its actual top is added later when the content is appended.
            p.content =
                layoutContainer(children, item.rect().left(), item.rect().top(), designHeight, true, false);
            // A region is kept in one piece without an option to turn this off, unlike a
            // subreport.
            keepTogether(p.content);
            p.height = p.content.height;
            break;
        }
        default:
            break;
    }
}

// Lays out the items of a band part or region. The origin is subtracted from item coordinates,
// dynamic lets the height follow the content, and fit cuts texts at the bottom of a fixed height.
// The steps depend on one another: shifts need measured anchors, the height needs shifted items,
// and stretching needs the final height.
Block BandLayout::layoutContainer(const std::vector<Item*>& items, double originX, double originY,
                                  double designHeight, bool dynamic, bool fit) {
    std::vector<Placed> placed(items.size());
    for (size_t i = 0; i < items.size(); ++i) {
        placed[i].item = items[i];
        placed[i].designTop = items[i]->rect().top() - originY;
        placed[i].designBottom = placed[i].designTop + items[i]->rect().height();
    }
    std::vector<size_t> order(items.size());
    std::iota(order.begin(), order.end(), size_t(0));
    // An anchor has to be measured before the items that shift after it, and it normally lies
    // above them. The stable sort keeps items with equal tops in list order.
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return placed[a].designTop < placed[b].designTop; });
    std::vector<bool> done(items.size(), false);

    for (size_t i : order) {
        Placed& p = placed[i];
        Item& item = *p.item;
        p.top = p.designTop;
        if (Item* anchor = item.shiftRelativeTo()) {
            // A band holds a few dozen items at most: looked for in place, with no index built per printing.
            const auto it = std::find(items.begin(), items.end(), anchor);
            // An anchor from another container, or one not placed yet, is ignored and the item
            // keeps its design top.
            if (it != items.end() && done[size_t(it - items.begin())]) {
                const Placed& a = placed[size_t(it - items.begin())];
                // Keeps the designed distance to the anchor: if the anchor was to end at 10 and
                // the item to start at 12, an anchor that now ends at 18 puts the item at 20. A
                // negative distance is kept as well.
                p.top = a.bottom() + (p.designTop - a.designBottom);
            }
        }
        p.visible = item.isVisible();
        if (p.visible) {
            measure(p);
            // Done after the top is settled, because the room left depends on it.
            if (fit) {
                fitText(p, designHeight);
            }
        } else {
            p.height = 0;  // a hidden item takes no room from the items that shift after it
        }
        done[i] = true;
    }

    if (dynamic) {
        // Replaces the design height for the steps below, so growth is added to the reduced
        // height.
        designHeight = heightWithoutHiddenTail(placed, designHeight);
    }
    double growth = 0;
    // Growth is the largest amount by which one item passes its own design bottom. In a container
    // of height 20, an item designed to end at 10 that ends at 16 gives height 26, so the space
    // below it is kept. Items that shift with the parent are left out, as their position depends
    // on this result. Starting from 0 means that items ending higher do not shrink the container.
    for (const Placed& p : placed) {
        if (p.visible && !p.item->shiftWithParent()) {
            growth = std::max(growth, p.bottom() - p.designBottom);
        }
    }
    Block block;
    block.height = dynamic ? designHeight + growth : designHeight;
    // Zero when the height is fixed; then nothing below is shifted or enlarged by the container.
    const double delta = block.height - designHeight;
    for (Placed& p : placed) {
        if (p.item->stretchWithParent()) {
            // The larger value wins, so an item that already grew further through its content is
            // not cut back.
            p.height = std::max(p.height, p.item->rect().height() + delta);
            if (p.item->kind() == ItemKind::Region) {
                // The region's content was laid out before this height was known, so the new
                // height has to be passed on to it.
                p.content.stretchTo(p.height);
            }
        }
        if (p.item->shiftWithParent()) {
            p.top += delta;
        }
    }
    double contentBottom = 0;
    // Pieces are added in list order, not in the sorted order used for placing, so overlapping
    // items keep the sequence of the design.
    for (const Placed& p : placed) {
        if (p.visible) {
            emitItem(p, originX, block);
            contentBottom = std::max(contentBottom, p.bottom());
        }
    }
    if (contentBottom < block.height - kEps) {
        // Marks where the empty tail of the block starts; it is left unset when content reaches
        // the bottom.
        block.blankFrom = contentBottom;
    }
    // Comes last, since break points are taken from the final positions.
    findBreaks(placed, block);
    return block;
}

// A hidden item takes no room: what hidden items fill below every visible item
// leaves the band (a signature block switched off, say), down to the lowest
// visible item or the top of the highest such hidden item.
double BandLayout::heightWithoutHiddenTail(const std::vector<Placed>& placed, double designHeight) {
    // Design bottoms are compared, not measured ones, because the result takes the place of the
    // design height and growth is added afterwards.
    double visibleBottom = 0;
    for (const Placed& p : placed) {
        if (p.visible) {
            visibleBottom = std::max(visibleBottom, p.designBottom);
        }
    }
    // In a band of height 40 whose visible items end at 15, a hidden item at 20 reduces the height
    // to 20. If the hidden item starts at 10, beside visible ones, it does not count and the
    // height stays 40.
    double hiddenTop = designHeight;
    for (const Placed& p : placed) {
        if (!p.visible && p.designTop >= visibleBottom - kEps) {
            hiddenTop = std::min(hiddenTop, p.designTop);
        }
    }
    // The result reaches at least the lowest visible design bottom, even where that lies below the
    // design height.
    return std::max(visibleBottom, hiddenTop);
}

// The list must not be empty; measure calls this only with a positive maximum that was exceeded.
QStringList BandLayout::elide(const TextItem& text, QStringList lines) {
    // Words leave the last line until the elision text fits after them.
    QString last = lines.last();
    const auto fits = [&](const QString& line) {
        return m_measure.width(text.font(), line) <= text.rect().width() + kEps;
    };
    while (!last.isEmpty() && !fits(last + QLatin1Char(' ') + text.elision())) {
        const qsizetype blank = last.lastIndexOf(QLatin1Char(' '));
        // A single word too long to fit with the elision is dropped whole, which ends the loop.
        last = blank < 0 ? QString() : last.left(blank);
        while (last.endsWith(QLatin1Char(' '))) {
            last.chop(1);
        }
    }
    // When no word is left the elision stands alone, whether or not it fits the width.
    lines.last() = last.isEmpty() ? text.elision() : last + QLatin1Char(' ') + text.elision();
    return lines;
}

void BandLayout::fitText(Placed& p, double bandHeight) {
    // A band that keeps its design height shows the lines that fit above its bottom.
    if (p.lines.size() <= 1 || p.bottom() <= bandHeight + kEps) {
        return;
    }
    const double room = bandHeight - p.top;
    // With band height 20, top 9 and lines of 4, the room of 11 holds two lines. At least one line
    // stays, even if it passes the band's bottom.
    const auto fit = std::max<qsizetype>(1, qsizetype((room + kEps) / p.lineHeight));
    p.lines = p.lines.mid(0, fit);
    // Recomputed from the lines kept but not below the design height, so items anchored to this
    // one follow the shortened text.
    p.height = std::max(p.item->rect().height(), double(p.lines.size()) * p.lineHeight);
    p.linesSplit = p.linesSplit && p.lines.size() > 1;
}

// Emits the background and then one run per line. Vertical alignment moves the group of lines as a
// whole, while horizontal alignment is worked out for each line.
void BandLayout::emitText(const Placed& p, double originX, Block& out) {
    const auto& text = static_cast<const TextItem&>(*p.item);
    const QRectF design = text.rect();
    const double x = design.left() - originX;
    const double w = design.width();
    if (text.background().isValid()) {
        out.add(BoxItem{QRectF(x, p.top, w, p.height), rgba(text.background()), 0, 0},
                p.item->stretchWithParent());
    }
    if (p.lines.isEmpty()) {
        return;
    }
    const int font = m_fonts.indexOf(text.font());
    const Qt::Alignment align = text.alignment();
    // Two lines of 4 in a height of 20 total 8, so they start 6 below the top when centred and 12
    // below it when aligned to the bottom.
    const double total = double(p.lines.size()) * p.lineHeight;
    double y = p.top;
    if (align & Qt::AlignVCenter) {
        y += (p.height - total) / 2;
    } else if (align & Qt::AlignBottom) {
        y += p.height - total;
    }
    const LateText late = text.late();
    for (const QString& line : std::as_const(p.lines)) {
        TextRun run;
        run.ascent = float(p.ascent);
        run.height = float(p.lineHeight);
        run.font = std::uint16_t(font);
        run.color = text.color().rgba();
        run.text = line;
        double dx = 0;
        // The width of a late text is not known yet, so its run starts at the left edge of the
        // box.
        if (late == LateText::None && !line.isEmpty()) {
            // The stored width is valid here because it is set only for a text of one line.
            const double lw = p.wholeWidth >= 0 ? p.wholeWidth : m_measure.width(text.font(), line);
            if (align & Qt::AlignRight) {
                dx = w - lw;
            } else if (align & Qt::AlignHCenter) {
                dx = (w - lw) / 2;
            }
            // Wider than its box: the box's edges cut it rather than let it cover its neighbours.
            run.clip = lw > w + kEps;
        }
        run.pos = QPointF(x + dx, y);
        run.late = late;
        // The alignment and the box's edges travel with the run, which gives a late text what it
        // needs to be aligned once its value is known.
        run.align = std::uint8_t(align & Qt::AlignHorizontal_Mask);
        run.boxLeft = float(x);
        run.boxWidth = float(w);
        out.add(std::move(run));
        y += p.lineHeight;
    }
}

// Turns one visible item into drawing pieces at its final top and height. The stretch flag given
// with boxes and rules marks those that follow the bottom of the block if it is stretched later.
void BandLayout::emitItem(const Placed& p, double originX, Block& out) {
    Item& item = *p.item;
    const double x = item.rect().left() - originX;
    const double w = item.rect().width();
    const QRectF box(x, p.top, w, p.height);
    const bool stretch = isStretching(item);
    switch (item.kind()) {
        case ItemKind::Label:
        case ItemKind::DBText:
        case ItemKind::SystemVariable:
        case ItemKind::DBCalc:
            emitText(p, originX, out);
            break;
        case ItemKind::Shape: {
            const auto& shape = static_cast<const Shape&>(item);
            // A border needs both a valid colour and a positive width; otherwise both are set to 0
            // and just the fill remains.
            const bool pen = shape.pen().isValid() && shape.penWidth() > 0;
            out.add(BoxItem{box, rgba(shape.brush()), pen ? shape.pen().rgba() : 0,
                            pen ? float(shape.penWidth()) : 0},
                    stretch);
            break;
        }
        case ItemKind::Line: {
            const auto& line = static_cast<const Line&>(item);
            LineItem l;
            l.color = line.color().rgba();
            l.width = float(line.weight());
            // A rule is one edge of its box, taken after stretching: a bottom rule moves down with
            // the container and a side rule grows longer.
            switch (line.position()) {
                case Line::Position::Top:
                    l.from = box.topLeft();
                    l.to = box.topRight();
                    break;
                case Line::Position::Bottom:
                    l.from = box.bottomLeft();
                    l.to = box.bottomRight();
                    break;
                case Line::Position::Left:
                    l.from = box.topLeft();
                    l.to = box.bottomLeft();
                    break;
                case Line::Position::Right:
                    l.from = box.topRight();
                    l.to = box.bottomRight();
                    break;
            }
            out.add(l, stretch);
            break;
        }
        case ItemKind::Image: {
            const auto& image = static_cast<const Image&>(item);
            if (image.picture().isNull()) {
                break;
            }
            QRectF target = box;
            const QSizeF picture = image.picture().size();
            // Three cases: stretching without the aspect ratio fills the box, stretching with it
            // gives the largest size that fits inside, and no stretching uses the natural size,
            // which may exceed the box.
            if (image.maintainAspectRatio() || !image.stretch()) {
                QSizeF size = picture;
                if (image.stretch()) {
                    size.scale(box.size(), Qt::KeepAspectRatio);
                } else {
                    // Natural size from the picture's resolution (96 dpi when it has none).
                    const double dpm =
                        image.picture().dotsPerMeterX() > 0 ? image.picture().dotsPerMeterX() : 3780;
                    // Pixels divided by dots per metre give metres, and 1000 makes them
                    // millimetres: 378 pixels at 3780 per metre become 100.
                    size = picture * (1000.0 / dpm);
                }
                target = QRectF(box.topLeft(), size);
                if (image.center()) {
                    // Without centring the picture stays at the top left corner of its box.
                    target.moveCenter(box.center());
                }
            }
            out.add(ImageItem{target, image.picture()});
            break;
        }
        case ItemKind::SubReport:
            out.append(p.content, x, p.top);
            break;
        case ItemKind::Region: {
            const auto& region = static_cast<const Region&>(item);
            const bool pen = region.pen().isValid() && region.penWidth() > 0;
            // The frame is added before the content, so that its fill comes first in the block.
            if (pen || region.brush().isValid()) {
                out.add(BoxItem{box, rgba(region.brush()), pen ? region.pen().rgba() : 0,
                                pen ? float(region.penWidth()) : 0},
                        region.stretchWithParent());
            }
            // The content's positions are relative to the region, so its left edge and final top
            // are added here.
            out.append(p.content, x, p.top);
            break;
        }
    }
}

namespace {
// Offsets where a block may be split without cutting through what must stay
// whole: the candidates that lie inside no span, with spans above and below.
std::vector<double> gaps(const std::vector<std::pair<double, double>>& spans, std::vector<double> candidates,
                         double height) {
    // Sorting brings near-equal candidates together for the removal of duplicates and makes the
    // result ascending.
    std::sort(candidates.begin(), candidates.end());
    candidates.erase(std::unique(candidates.begin(), candidates.end(),
                                 [](double a, double b) { return std::abs(a - b) <= kEps; }),
                     candidates.end());
    std::vector<double> breaks;
    for (double y : candidates) {
        // A break at the very top or bottom would leave one side empty.
        if (y <= kEps || y >= height - kEps) {
            continue;
        }
        bool inside = false;
        bool above = false;
        bool below = false;
        for (const auto& [top, bottom] : spans) {
            // A span that merely touches the offset is not cut. With spans 0 to 10, 10 to 20 and 5
            // to 15, a break at 10 is refused because of the third.
            if (top < y - kEps && bottom > y + kEps) {
                inside = true;
                break;
            }
            above = above || bottom <= y + kEps;
            below = below || top >= y - kEps;
        }
        // Requiring a span on both sides keeps blank space at either end from being split off by
        // itself.
        if (!inside && above && below) {
            breaks.push_back(y);
        }
    }
    return breaks;
}

// The spans of the placed items, with the points inside them where they may be
// split (between memo lines, between rows of a subreport), and their gaps.
std::vector<double> breakPoints(const std::vector<std::vector<double>>& inner,
                                const std::vector<std::pair<double, double>>& extents, double height) {
    std::vector<std::pair<double, double>> spans;
    std::vector<double> candidates;
    spans.reserve(extents.size());
    candidates.reserve(extents.size());
    for (size_t i = 0; i < extents.size(); ++i) {
        double start = extents[i].first;
        // Inner points cut an item into consecutive spans, so they must be ascending. An item from
        // 0 to 12 with points 4 and 8 gives the spans 0 to 4, 4 to 8 and 8 to 12, and the
        // candidates 4, 8 and 12.
        for (double b : inner[i]) {
            spans.emplace_back(start, b);
            candidates.push_back(b);
            start = b;
        }
        spans.emplace_back(start, extents[i].second);
        candidates.push_back(extents[i].second);
    }
    return gaps(spans, std::move(candidates), height);
}
}  // namespace

// Fills the block's two lists of offsets: breaks for normal splitting and fallbackBreaks for
// content that fits on no page whole. An inner point of one item is accepted only if it cuts
// through no other item beside it.
void BandLayout::findBreaks(const std::vector<Placed>& placed, Block& block) {
    // Hidden and empty items do not matter for splitting. Stretching frames and rules are skipped
    // because one that spans the block would otherwise forbid the breaks inside it.
    const auto counts = [](const Placed& p) {
        return p.visible && !isStretching(*p.item) && p.height > kEps;
    };
    const auto splits = [](const Placed& p) {
        return (p.linesSplit && p.lines.size() > 1) ||
               ((p.item->kind() == ItemKind::SubReport || p.item->kind() == ItemKind::Region) &&
                (!p.content.breaks.empty() || !p.content.fallbackBreaks.empty()));
    };
    // Most blocks (a list's row) hold nothing that splits inside: they break only between their
    // items, and have nothing to fall back on.
    if (std::none_of(placed.begin(), placed.end(), [&](const Placed& p) { return counts(p) && splits(p); })) {
        std::vector<std::pair<double, double>> extents;
        std::vector<double> bottoms;
        extents.reserve(placed.size());
        bottoms.reserve(placed.size());
        for (const Placed& p : placed) {
            if (counts(p)) {
                extents.emplace_back(p.top, p.bottom());
                bottoms.push_back(p.bottom());
            }
        }
        // The bottoms of the items are the only candidates here; gaps drops those that cut a
        // neighbour.
        block.breaks = gaps(extents, std::move(bottoms), block.height);
        block.fallbackBreaks.clear();
        return;
    }
    std::vector<std::pair<double, double>> extents;
    std::vector<std::vector<double>> strict;
    std::vector<std::vector<double>> loose;
    extents.reserve(placed.size());
    strict.reserve(placed.size());
    loose.reserve(placed.size());
    for (const Placed& p : placed) {
        if (!counts(p)) {
            continue;
        }
        // The three lists grow together, so index i means the same item in extents, strict and
        // loose.
        extents.emplace_back(p.top, p.bottom());
        std::vector<double>& inner = strict.emplace_back();
        std::vector<double>& fallback = loose.emplace_back();
        if (p.linesSplit) {
            for (int k = 1; k < p.lines.size(); ++k) {
                // A text at 2 with three lines of 4 may be split at 6 and 10.
                inner.push_back(p.top + k * p.lineHeight);
            }
        } else if (p.item->kind() == ItemKind::SubReport || p.item->kind() == ItemKind::Region) {
            for (double b : p.content.breaks) {
                // Offsets inside the content start from its own top, so the item's top is added.
                inner.push_back(p.top + b);
            }
            for (double b : p.content.fallbackBreaks) {
                fallback.push_back(p.top + b);
            }
        }
        // The loose list also contains the strict points, sorted because breakPoints expects them
        // ascending.
        fallback.insert(fallback.end(), inner.begin(), inner.end());
        std::sort(fallback.begin(), fallback.end());
    }
    block.breaks = breakPoints(strict, extents, block.height);
    block.fallbackBreaks.clear();
    // Without inner points kept for a last resort the loose breaks are the strict ones: nothing
    // to fall back on.
    if (std::equal(strict.begin(), strict.end(), loose.begin(), loose.end())) {
        return;
    }
    // The gaps are worked out again with the loose points, since an offset inside one item becomes
    // usable only when the items beside it can be split there too. Offsets that are already normal
    // breaks are dropped, which keeps the two lists apart.
    for (double b : breakPoints(loose, extents, block.height)) {
        if (std::none_of(block.breaks.begin(), block.breaks.end(),
                         [b](double strictBreak) { return std::abs(strictBreak - b) <= kEps; })) {
            block.fallbackBreaks.push_back(b);
        }
    }
}

}  // namespace report
