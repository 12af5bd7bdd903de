#pragma once

#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include <QColor>
#include <QDateTime>
#include <QImage>
#include <QRectF>
#include <QString>

#include "report/Document.h"
#include "report/Fonts.h"

namespace report {

class ChildReport;
class Group;
class Pipeline;

enum class ItemKind { Label, DBText, SystemVariable, DBCalc, Shape, Line, Image, SubReport, Region };

// Something printed in a band. Its rectangle is in millimetres from the top-left
// corner of the band (also for items inside a region). Layout moves and
// stretches items only as their settings say:
// - shiftRelativeTo: the item keeps its design distance below another item of
//   the same band or region and moves down as that one grows; when the other
//   item is hidden it takes that item's place;
// - stretchWithParent: the item's bottom follows the bottom of its band or region;
// - shiftWithParent: the item stays anchored to the bottom of its band or region.
class Item {
public:
    Item(QString name, const QRectF& rect);
    virtual ~Item();
    Item(const Item&) = delete;
    Item& operator=(const Item&) = delete;

    virtual ItemKind kind() const = 0;

    const QString& name() const { return m_name; }
    const QRectF& rect() const { return m_rect; }
    void setRect(const QRectF& rect) { m_rect = rect; }

    bool isVisible() const { return m_visible; }
    void setVisible(bool visible) { m_visible = visible; }

    Item* shiftRelativeTo() const { return m_shiftRelativeTo; }
    void setShiftRelativeTo(Item* item) { m_shiftRelativeTo = item; }
    bool stretchWithParent() const { return m_stretchWithParent; }
    void setStretchWithParent(bool on) { m_stretchWithParent = on; }
    bool shiftWithParent() const { return m_shiftWithParent; }
    void setShiftWithParent(bool on) { m_shiftWithParent = on; }

private:
    QString m_name;
    QRectF m_rect;
    bool m_visible = true;
    Item* m_shiftRelativeTo = nullptr;
    bool m_stretchWithParent = false;
    bool m_shiftWithParent = false;
};

// Owner of items: bands and regions.
class ItemContainer {
public:
    ItemContainer();
    virtual ~ItemContainer();

    template <class T, class... Args>
    T* add(Args&&... args) {
        auto item = std::make_unique<T>(std::forward<Args>(args)...);
        T* raw = item.get();
        m_items.push_back(std::move(item));
        return raw;
    }
    const std::vector<std::unique_ptr<Item>>& items() const { return m_items; }
    // Searches this container and the regions in it.
    Item* findItem(const QString& name) const;

private:
    std::vector<std::unique_ptr<Item>> m_items;
};

// What text items may need while they print.
struct PrintContext {
    QDateTime printTime;
};

// An item that prints text in a font and colour, aligned in its box
// (horizontally left, centre or right; vertically top, centre or bottom).
// With wordWrap the text breaks into lines at the box's width; with stretch
// the box grows downward to hold all lines (a memo), which a page or column
// break may part. With wrapToFit a text that does not fit its box wraps inside
// it and the box grows to hold its lines, kept together: the cell of a list's
// row, never cut, never spilled over its neighbours, the row growing to its
// tallest cell (and the frames that stretch with the row growing with it).
class TextItem : public Item {
public:
    using Item::Item;

    const FontStyle& font() const { return m_font; }
    void setFont(const FontStyle& font) { m_font = font; }
    QColor color() const { return m_color; }
    void setColor(const QColor& color) { m_color = color; }
    // Invalid colour: transparent.
    QColor background() const { return m_background; }
    void setBackground(const QColor& color) { m_background = color; }
    Qt::Alignment alignment() const { return m_alignment; }
    void setAlignment(Qt::Alignment alignment) { m_alignment = alignment; }
    bool wordWrap() const { return m_wordWrap; }
    void setWordWrap(bool on) { m_wordWrap = on; }
    bool stretch() const { return m_stretch; }
    void setStretch(bool on) { m_stretch = on; }
    bool wrapToFit() const { return m_wrapToFit; }
    void setWrapToFit(bool on) { m_wrapToFit = on; }
    // A wrapped text of more lines shows only that many (0: no limit), the last
    // one ending in the elision text.
    int maxLines() const { return m_maxLines; }
    void setMaxLines(int lines) { m_maxLines = lines; }
    const QString& elision() const { return m_elision; }
    void setElision(const QString& text) { m_elision = text; }

    virtual QString text(const PrintContext& context) const = 0;
    virtual LateText late() const { return LateText::None; }

private:
    FontStyle m_font;
    QColor m_color = Qt::black;
    QColor m_background;
    Qt::Alignment m_alignment = Qt::AlignLeft | Qt::AlignTop;
    bool m_wordWrap = false;
    bool m_stretch = false;
    bool m_wrapToFit = false;
    int m_maxLines = 0;
    QString m_elision = QStringLiteral("…");
};

class Label : public TextItem {
public:
    Label(QString name, const QRectF& rect, QString caption = {});
    ItemKind kind() const override { return ItemKind::Label; }
    const QString& caption() const { return m_caption; }
    void setCaption(const QString& caption) { m_caption = caption; }
    QString text(const PrintContext&) const override { return m_caption; }

private:
    QString m_caption;
};

// A field of the current row of a pipeline.
class DBText : public TextItem {
public:
    DBText(QString name, const QRectF& rect, Pipeline* pipeline, QString field);
    ItemKind kind() const override { return ItemKind::DBText; }
    Pipeline* pipeline() const { return m_pipeline; }
    const QString& field() const { return m_field; }
    const QString& displayFormat() const { return m_displayFormat; }
    void setDisplayFormat(const QString& format) { m_displayFormat = format; }
    bool blankWhenZero() const { return m_blankWhenZero; }
    void setBlankWhenZero(bool on) { m_blankWhenZero = on; }
    // Runs on the formatted value before it prints and may change it.
    void setOnGetText(std::function<void(QString& text)> handler) { m_onGetText = std::move(handler); }
    QString text(const PrintContext& context) const override;

private:
    // The field's position, looked for again only when the pipeline's fields change.
    int fieldIndex() const;

    Pipeline* m_pipeline;
    QString m_field;
    mutable int m_fieldIndex = -1;
    mutable quint64 m_fieldsVersion = 0;
    QString m_displayFormat;
    bool m_blankWhenZero = false;
    std::function<void(QString& text)> m_onGetText;
};

// A field printed as a memo: wraps at word boundaries and grows downward.
class DBMemo : public DBText {
public:
    DBMemo(QString name, const QRectF& rect, Pipeline* pipeline, QString field);
};

class SystemVariable : public TextItem {
public:
    // PageNoDesc prints "Página N de M".
    enum class Type { PageNo, PageNoDesc, PageCount, PrintDateTime, PrintDate, PrintTime };
    SystemVariable(QString name, const QRectF& rect, Type type);
    ItemKind kind() const override { return ItemKind::SystemVariable; }
    Type type() const { return m_type; }
    const QString& displayFormat() const { return m_displayFormat; }
    void setDisplayFormat(const QString& format) { m_displayFormat = format; }
    QString text(const PrintContext& context) const override;
    LateText late() const override;

private:
    Type m_type;
    QString m_displayFormat;
};

// A running count or sum of a field over the rows its report prints, started
// again when its reset group starts (or, without one, when its report starts).
class DBCalc : public TextItem {
public:
    enum class Type { Count, Sum };
    DBCalc(QString name, const QRectF& rect, Type type, Pipeline* pipeline, QString field);
    ItemKind kind() const override { return ItemKind::DBCalc; }
    Type type() const { return m_type; }
    Group* resetGroup() const { return m_resetGroup; }
    void setResetGroup(Group* group) { m_resetGroup = group; }
    const QString& displayFormat() const { return m_displayFormat; }
    void setDisplayFormat(const QString& format) { m_displayFormat = format; }
    bool blankWhenZero() const { return m_blankWhenZero; }
    void setBlankWhenZero(bool on) { m_blankWhenZero = on; }
    QString text(const PrintContext& context) const override;

    double value() const { return m_value; }
    void reset() { m_value = 0; }
    // Takes the current row of its pipeline into the count or sum.
    void accumulate();

private:
    Type m_type;
    Pipeline* m_pipeline;
    QString m_field;
    Group* m_resetGroup = nullptr;
    QString m_displayFormat;
    bool m_blankWhenZero = false;
    double m_value = 0;
};

// A rectangle: border (pen) and fill (brush); an invalid colour draws nothing.
class Shape : public Item {
public:
    Shape(QString name, const QRectF& rect);
    ItemKind kind() const override { return ItemKind::Shape; }
    QColor brush() const { return m_brush; }
    void setBrush(const QColor& color) { m_brush = color; }
    QColor pen() const { return m_pen; }
    void setPen(const QColor& color) { m_pen = color; }
    double penWidth() const { return m_penWidth; }
    void setPenWidth(double mm) { m_penWidth = mm; }

private:
    QColor m_brush;
    QColor m_pen = Qt::black;
    double m_penWidth = 0.25;
};

// A rule along one edge of its box.
class Line : public Item {
public:
    enum class Position { Top, Bottom, Left, Right };
    Line(QString name, const QRectF& rect, Position position = Position::Top);
    ItemKind kind() const override { return ItemKind::Line; }
    Position position() const { return m_position; }
    QColor color() const { return m_color; }
    void setColor(const QColor& color) { m_color = color; }
    double weight() const { return m_weight; }
    void setWeight(double mm) { m_weight = mm; }

private:
    Position m_position;
    QColor m_color = Qt::black;
    double m_weight = 0.25;
};

// A picture: stretched to its box, or fitted inside it keeping its proportions.
class Image : public Item {
public:
    Image(QString name, const QRectF& rect);
    ItemKind kind() const override { return ItemKind::Image; }
    const QImage& picture() const { return m_picture; }
    void setPicture(const QImage& picture) { m_picture = picture; }
    bool stretch() const { return m_stretch; }
    void setStretch(bool on) { m_stretch = on; }
    bool maintainAspectRatio() const { return m_maintainAspectRatio; }
    void setMaintainAspectRatio(bool on) { m_maintainAspectRatio = on; }
    bool center() const { return m_center; }
    void setCenter(bool on) { m_center = on; }

private:
    QImage m_picture;
    bool m_stretch = true;
    bool m_maintainAspectRatio = false;
    bool m_center = true;
};

// A child report inside a band, over its own pipeline.
// - Stretch: the child prints whole inside the band, which grows to hold it
//   (lot grids, legends); the band may split between the child's rows unless
//   the subreport is kept together.
// - Flow: the child's bands flow on the pages after what the band prints above
//   it, with the child's own columns filled down and then across and its column
//   header at the top of every column (long lists); what the band holds below
//   the subreport prints after the child ends. Kept together (without columns),
//   the child moves to a fresh page when it fits there but not where it starts.
//   Flowing subreports belong in body bands, not in page headers or footers.
class SubReport : public Item {
public:
    enum class Mode { Stretch, Flow };
    SubReport(QString name, const QRectF& rect);
    ~SubReport() override;
    ItemKind kind() const override { return ItemKind::SubReport; }
    ChildReport& report() { return *m_report; }
    const ChildReport& report() const { return *m_report; }
    Mode mode() const { return m_mode; }
    void setMode(Mode mode) { m_mode = mode; }
    bool keepTogether() const { return m_keepTogether; }
    void setKeepTogether(bool on) { m_keepTogether = on; }

private:
    std::unique_ptr<ChildReport> m_report;
    Mode m_mode = Mode::Stretch;
    bool m_keepTogether = false;
};

// A group of items shown or hidden together. A hidden region prints nothing and
// leaves its neighbours where they are; a visible one grows with its content and
// is never split across a column or page.
class Region : public Item, public ItemContainer {
public:
    Region(QString name, const QRectF& rect);
    ItemKind kind() const override { return ItemKind::Region; }
    QColor brush() const { return m_brush; }
    void setBrush(const QColor& color) { m_brush = color; }
    QColor pen() const { return m_pen; }
    void setPen(const QColor& color) { m_pen = color; }
    double penWidth() const { return m_penWidth; }
    void setPenWidth(double mm) { m_penWidth = mm; }

private:
    QColor m_brush;
    QColor m_pen;
    double m_penWidth = 0.25;
};

}  // namespace report
