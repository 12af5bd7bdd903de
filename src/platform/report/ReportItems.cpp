/*
 * Builds the items of a report and works out the texts they print. Text items answer text() when
 * asked: database items read the current row of a pipeline they point to but do not own, and
 * calculated ones print a total gathered beforehand by accumulate(). Page numbers take another
 * path: text() gives nothing for them and late() says which wording is still to be filled in.
 */
#include "ReportItems.h"

#include "report/DisplayFormat.h"
#include "report/Pipeline.h"
#include "report/Report.h"

namespace report {

Item::Item(QString name, const QRectF& rect) : m_name(std::move(name)), m_rect(rect) {}

Item::~Item() = default;

ItemContainer::ItemContainer() = default;

ItemContainer::~ItemContainer() = default;

// Searches depth first in the order items were added, testing a region's own name before its
// content. With duplicate names the first one met wins; null means no match.
Item* ItemContainer::findItem(const QString& name) const {
    for (const auto& item : m_items) {
        if (item->name() == name) {
            return item.get();
        }
        if (item->kind() == ItemKind::Region) {
            if (Item* inner = static_cast<Region*>(item.get())->findItem(name)) {
                return inner;
            }
        }
    }
    return nullptr;
}

Label::Label(QString name, const QRectF& rect, QString caption)
    : TextItem(std::move(name), rect), m_caption(std::move(caption)) {}

DBText::DBText(QString name, const QRectF& rect, Pipeline* pipeline, QString field)
    : TextItem(std::move(name), rect), m_pipeline(pipeline), m_field(std::move(field)) {}

QString DBText::text(const PrintContext&) const {
    if (!m_pipeline || m_pipeline->eof()) {
        return {};
    }
    const int field = fieldIndex();
    // A negative index becomes a null value, so an unknown field still goes through formatting and
    // the handler below.
    QString text = formatValue(field < 0 ? QVariant() : m_pipeline->value(field), m_displayFormat, m_blankWhenZero);
    if (m_onGetText) {
        m_onGetText(text);
    }
    return text;
}

DBMemo::DBMemo(QString name, const QRectF& rect, Pipeline* pipeline, QString field)
    : DBText(std::move(name), rect, pipeline, std::move(field)) {
    // Only defaults: both can be switched off later. kind() stays DBText, so a memo is told apart
    // by these settings alone.
    setWordWrap(true);
    setStretch(true);
}

int DBText::fieldIndex() const {
    const quint64 version = m_pipeline->fieldsVersion();
    // Version 0 is never trusted as cached, so the field is looked up on each call. The caller
    // must have checked that the pipeline is not null.
    if (version == 0 || version != m_fieldsVersion) {
        m_fieldIndex = m_pipeline->fieldIndex(m_field);
        m_fieldsVersion = version;
    }
    return m_fieldIndex;
}

SystemVariable::SystemVariable(QString name, const QRectF& rect, Type type)
    : TextItem(std::move(name), rect), m_type(type) {}

QString SystemVariable::text(const PrintContext& context) const {
    switch (m_type) {
        case Type::PrintDateTime:
            return formatDateTime(context.printTime, m_displayFormat.isEmpty()
                                                         ? QStringLiteral("dd/mm/yyyy hh:nn:ss")
                                                         : m_displayFormat);
        case Type::PrintDate:
            return formatDateTime(context.printTime,
                                  m_displayFormat.isEmpty() ? QStringLiteral("dd/mm/yyyy") : m_displayFormat);
        case Type::PrintTime:
            return formatDateTime(context.printTime,
                                  m_displayFormat.isEmpty() ? QStringLiteral("hh:nn:ss") : m_displayFormat);
        default:
            return {};  // page texts are worded when the page is known
    }
}

// Must name the same types for which text() falls to its default.
LateText SystemVariable::late() const {
    switch (m_type) {
        case Type::PageNo:
            return LateText::PageNo;
        case Type::PageNoDesc:
            return LateText::PageNoDesc;
        case Type::PageCount:
            return LateText::PageCount;
        default:
            return LateText::None;
    }
}

DBCalc::DBCalc(QString name, const QRectF& rect, Type type, Pipeline* pipeline, QString field)
    : TextItem(std::move(name), rect), m_type(type), m_pipeline(pipeline), m_field(std::move(field)) {}

// Prints the total as it stands now, so a row counts only if accumulate() ran before.
QString DBCalc::text(const PrintContext&) const {
    return formatValue(m_value, m_displayFormat, m_blankWhenZero);
}

void DBCalc::accumulate() {
    if (!m_pipeline || m_pipeline->eof()) {
        return;
    }
    const QVariant v = m_pipeline->value(m_field);
    if (v.isNull()) {
        return;
    }
    // Nulls were skipped above: rows 5, null, 7 give a count of 2 and a sum of 12.
    m_value += m_type == Type::Count ? 1.0 : v.toDouble();
}

Shape::Shape(QString name, const QRectF& rect) : Item(std::move(name), rect) {}

Line::Line(QString name, const QRectF& rect, Position position)
    : Item(std::move(name), rect), m_position(position) {}

Image::Image(QString name, const QRectF& rect) : Item(std::move(name), rect) {}

SubReport::SubReport(QString name, const QRectF& rect)
    : Item(std::move(name), rect), m_report(std::make_unique<ChildReport>()) {}

// Defined here because the header only declares ChildReport, and unique_ptr needs the complete
// type to delete it.
SubReport::~SubReport() = default;

Region::Region(QString name, const QRectF& rect) : Item(std::move(name), rect) {}

}  // namespace report
