#pragma once

#include <functional>
#include <memory>
#include <vector>

#include <QDateTime>
#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QSizeF>
#include <QString>

#include "report/ReportItems.h"

namespace report {

class CustomReport;
class Pipeline;

enum class BandType {
    Title,
    PageHeader,
    ColumnHeader,
    GroupHeader,
    Detail,
    GroupFooter,
    PageFooter,
    Summary
};

// A horizontal strip of items printed as a unit: once per page, per group, per
// row or once per report, by its type. A dynamic band (the default) grows to
// hold its items; a static one keeps its design height. A band whose items
// are all hidden prints nothing. Page footers keep their design height.
class Band : public ItemContainer {
public:
    enum class PrintHeight { Static, Dynamic };
    using Handler = std::function<void(Band&)>;

    Band(BandType type, double height);

    BandType type() const { return m_type; }
    const QString& name() const { return m_name; }
    void setName(const QString& name) { m_name = name; }
    double height() const { return m_height; }
    void setHeight(double mm) { m_height = mm; }
    PrintHeight printHeight() const { return m_printHeight; }
    void setPrintHeight(PrintHeight printHeight) { m_printHeight = printHeight; }
    bool isVisible() const { return m_visible; }
    void setVisible(bool visible) { m_visible = visible; }
    // A title with it is followed by a new page; a summary with it starts on one.
    bool newPage() const { return m_newPage; }
    void setNewPage(bool on) { m_newPage = on; }

    // A band with a caption makes an entry of the document's outline each time
    // it prints (a summary, say); without one, none.
    const QString& outlineCaption() const { return m_outlineCaption; }
    void setOutlineCaption(const QString& caption) { m_outlineCaption = caption; }

    // Runs each time just before the band prints, with the pipelines on the
    // rows the band is about to print; it may change captions, colours,
    // visibility and reopen the data of the subreports in the band.
    void setBeforePrint(Handler handler) { m_beforePrint = std::move(handler); }
    void fireBeforePrint() {
        if (m_beforePrint) {
            m_beforePrint(*this);
        }
    }

private:
    BandType m_type;
    QString m_name;
    double m_height;
    PrintHeight m_printHeight = PrintHeight::Dynamic;
    bool m_visible = true;
    bool m_newPage = false;
    QString m_outlineCaption;
    Handler m_beforePrint;
};

// Rows of a report with the same value in the break field: a header before
// them and a footer after them.
class Group {
public:
    explicit Group(QString breakField);

    const QString& breakField() const { return m_breakField; }
    const QString& name() const { return m_name; }
    void setName(const QString& name) { m_name = name; }
    Band& header() { return m_header; }
    Band& footer() { return m_footer; }
    // Printed below the page header at the top of every later page the group
    // runs onto (its first page has the header); a band without items prints nothing.
    Band& continuation() { return m_continuation; }
    bool newPage() const { return m_newPage; }
    void setNewPage(bool on) { m_newPage = on; }
    bool newColumn() const { return m_newColumn; }
    void setNewColumn(bool on) { m_newColumn = on; }
    // Header, rows and footer go to one column where they fit in one.
    bool keepTogether() const { return m_keepTogether; }
    void setKeepTogether(bool on) { m_keepTogether = on; }

    // Names each printing of the group in the document's outline: evaluated when
    // the group's header prints (after its before-print handler), with the
    // pipelines on the group's first row. A group without one makes no entry.
    using Caption = std::function<QString()>;
    const Caption& outlineCaption() const { return m_outlineCaption; }
    void setOutlineCaption(Caption caption) { m_outlineCaption = std::move(caption); }

private:
    QString m_breakField;
    QString m_name;
    Band m_header{BandType::GroupHeader, 0};
    Band m_footer{BandType::GroupFooter, 0};
    Band m_continuation{BandType::GroupHeader, 0};
    bool m_newPage = false;
    bool m_newColumn = false;
    bool m_keepTogether = false;
    Caption m_outlineCaption;
};

enum class ColumnTraversal {
    TopToBottom,  // newspaper columns: down the first column, then the next
    LeftToRight   // a grid: across a row of columns, then the next row
};

// What main reports and child reports share: a data pipeline traversed once
// per printing, the bands and groups, and columns.
class CustomReport {
public:
    CustomReport();
    virtual ~CustomReport();
    CustomReport(const CustomReport&) = delete;
    CustomReport& operator=(const CustomReport&) = delete;

    const QString& name() const { return m_name; }
    void setName(const QString& name) { m_name = name; }

    // Without a pipeline the detail band prints once.
    Pipeline* dataPipeline() const { return m_pipeline; }
    void setDataPipeline(Pipeline* pipeline) { m_pipeline = pipeline; }

    // A child report without rows prints nothing, unless it prints its title
    // and summary then (a section that says it found nothing).
    bool printWithoutRows() const { return m_printWithoutRows; }
    void setPrintWithoutRows(bool on) { m_printWithoutRows = on; }

    // Bands are created on first use.
    Band& title() { return band(BandType::Title); }
    Band& columnHeader() { return band(BandType::ColumnHeader); }
    Band& detail() { return band(BandType::Detail); }
    Band& summary() { return band(BandType::Summary); }
    Band& band(BandType type);
    // The band of a type, or nullptr when the report has none.
    Band* findBand(BandType type) const;

    Group& addGroup(const QString& breakField);
    const std::vector<std::unique_ptr<Group>>& groups() const { return m_groups; }

    void setColumns(int count, double width, ColumnTraversal traversal = ColumnTraversal::TopToBottom);
    // Left edges of the columns relative to the report's left edge; by default
    // the columns stand side by side at their width.
    void setColumnPositions(std::vector<double> positions) { m_columnPositions = std::move(positions); }
    int columnCount() const { return m_columnCount; }
    double columnWidth() const { return m_columnWidth; }
    ColumnTraversal columnTraversal() const { return m_traversal; }
    std::vector<double> columnPositions() const;

    using Handler = std::function<void()>;
    // Runs once when the report starts printing (a child: each time it starts).
    void setBeforePrint(Handler handler) { m_beforePrint = std::move(handler); }
    void fireBeforePrint() {
        if (m_beforePrint) {
            m_beforePrint();
        }
    }

    // An item of any band, regions included (not inside subreports).
    Item* findItem(const QString& name) const;
    template <class T>
    T* find(const QString& name) const {
        return dynamic_cast<T*>(findItem(name));
    }

    // The count and sum items of this report's bands, in band order.
    std::vector<DBCalc*> calcs() const;

private:
    QString m_name;
    Pipeline* m_pipeline = nullptr;
    bool m_printWithoutRows = false;
    std::vector<std::unique_ptr<Band>> m_bands;  // indexed by BandType
    std::vector<std::unique_ptr<Group>> m_groups;
    int m_columnCount = 1;
    double m_columnWidth = 0;
    ColumnTraversal m_traversal = ColumnTraversal::TopToBottom;
    std::vector<double> m_columnPositions;
    Handler m_beforePrint;
};

// The report inside a subreport.
class ChildReport : public CustomReport {};

enum class DeviceType { Screen, Printer };

// The report proper: paper, margins, page header and footer.
class Report : public CustomReport {
public:
    Report();

    // Paper and margins in millimetres; A4 landscape with 6.35 mm margins by default.
    QPageSize pageSize() const { return m_pageSize; }
    void setPageSize(const QPageSize& size) { m_pageSize = size; }
    QPageLayout::Orientation orientation() const { return m_orientation; }
    void setOrientation(QPageLayout::Orientation orientation) { m_orientation = orientation; }
    QMarginsF margins() const { return m_margins; }
    void setMargins(const QMarginsF& margins) { m_margins = margins; }
    // The paper as it lies, in millimetres.
    QSizeF paperSize() const;
    // The area inside the margins, in millimetres from the paper's corner.
    QRectF printableRect() const;

    Band& pageHeader() { return band(BandType::PageHeader); }
    Band& pageFooter() { return band(BandType::PageFooter); }

    // The document title given to printer jobs and PDF files.
    const QString& documentName() const { return m_documentName; }
    void setDocumentName(const QString& name) { m_documentName = name; }

    // Where the next printing goes; what sends a report somewhere sets it.
    DeviceType deviceType() const { return m_deviceType; }
    void setDeviceType(DeviceType type) { m_deviceType = type; }

    // The moment printed as the print date and time; the process clock by default.
    QDateTime now() const;
    void setClock(std::function<QDateTime()> clock) { m_clock = std::move(clock); }

private:
    QPageSize m_pageSize{QPageSize::A4};
    QPageLayout::Orientation m_orientation = QPageLayout::Landscape;
    QMarginsF m_margins{6.35, 6.35, 6.35, 6.35};
    QString m_documentName;
    DeviceType m_deviceType = DeviceType::Screen;
    std::function<QDateTime()> m_clock;
};

}  // namespace report
