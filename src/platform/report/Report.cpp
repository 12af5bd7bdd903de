/*
 * Holds a report's bands and groups and works out its column and paper geometry. Bands live in
 * slots indexed by type and are made when first asked for, so searches skip the empty slots.
 * Searches go through the report's own bands first, then the groups in the order they were added.
 */
#include "Report.h"

#include "Clock.h"

namespace report {

namespace {
// Regions are containers themselves, so the search descends into them and keeps the items in
// container order.
void collectCalcs(const ItemContainer& container, std::vector<DBCalc*>& out) {
    for (const auto& item : container.items()) {
        if (item->kind() == ItemKind::DBCalc) {
            out.push_back(static_cast<DBCalc*>(item.get()));
        } else if (item->kind() == ItemKind::Region) {
            collectCalcs(*static_cast<Region*>(item.get()), out);
        }
    }
}
}  // namespace

Band::Band(BandType type, double height) : m_type(type), m_height(height) {}

Group::Group(QString breakField) : m_breakField(std::move(breakField)) {}

// Summary is the last band type, so its value plus one gives a slot to each type.
CustomReport::CustomReport() : m_bands(size_t(BandType::Summary) + 1) {}

CustomReport::~CustomReport() = default;

Band& CustomReport::band(BandType type) {
    auto& slot = m_bands[size_t(type)];
    if (!slot) {
        // The new band has height 0 until the caller sets one. Merely asking for a band creates
        // it; findBand() tests without doing so.
        slot = std::make_unique<Band>(type, 0);
    }
    return *slot;
}

Band* CustomReport::findBand(BandType type) const {
    return m_bands[size_t(type)].get();
}

Group& CustomReport::addGroup(const QString& breakField) {
    m_groups.push_back(std::make_unique<Group>(breakField));
    // The group is held by pointer, so this reference survives later additions to the vector.
    return *m_groups.back();
}

void CustomReport::setColumns(int count, double width, ColumnTraversal traversal) {
    m_columnCount = std::max(1, count);
    m_columnWidth = width;
    m_traversal = traversal;
}

// Explicit positions come first and the rest fall on multiples of the width: 3 columns of 60 mm
// with only {5} set give 5, 60, 120.
std::vector<double> CustomReport::columnPositions() const {
    std::vector<double> positions = m_columnPositions;
    for (int i = int(positions.size()); i < m_columnCount; ++i) {
        positions.push_back(i * m_columnWidth);
    }
    // Drops positions beyond the column count.
    positions.resize(size_t(m_columnCount));
    return positions;
}

// Returns the first match, so an item whose name repeats an earlier one is not reached.
Item* CustomReport::findItem(const QString& name) const {
    for (const auto& band : m_bands) {
        if (band) {
            if (Item* item = band->findItem(name)) {
                return item;
            }
        }
    }
    for (const auto& group : m_groups) {
        if (Item* item = group->header().findItem(name)) {
            return item;
        }
        if (Item* item = group->footer().findItem(name)) {
            return item;
        }
        if (Item* item = group->continuation().findItem(name)) {
            return item;
        }
    }
    return nullptr;
}

std::vector<DBCalc*> CustomReport::calcs() const {
    std::vector<DBCalc*> out;
    for (const auto& band : m_bands) {
        if (band) {
            collectCalcs(*band, out);
        }
    }
    for (const auto& group : m_groups) {
        collectCalcs(group->header(), out);
        collectCalcs(group->footer(), out);
    }
    return out;
}

Report::Report() = default;

QSizeF Report::paperSize() const {
    const QSizeF portrait = m_pageSize.size(QPageSize::Millimeter);
    return m_orientation == QPageLayout::Landscape ? portrait.transposed() : portrait;
}

QRectF Report::printableRect() const {
    const QSizeF paper = paperSize();
    // Each margin is taken off once per side: A4 landscape with 6.35 mm margins leaves 284.3 x
    // 197.3 mm.
    return QRectF(m_margins.left(), m_margins.top(), paper.width() - m_margins.left() - m_margins.right(),
                  paper.height() - m_margins.top() - m_margins.bottom());
}

QDateTime Report::now() const {
    // A clock set on the report takes precedence, which lets a caller fix the printed date.
    return m_clock ? m_clock() : core::Clock::instance().now();
}

}  // namespace report
