/*
 * Builds the pages of report R08 as bands and items measured in millimetres, each item tied to the
 * pipeline and field it prints from. build sets up the page and passes the report to one helper
 * per part: page header, chamber group, halves list, footer and summary. What depends on the rows
 * waits in callbacks that run at print time, such as fitting the lot grid to its widest number.
 * Later additions find the parts by item name, so build has to run before addConformeParaLegend
 * and addConciliacao, and addConciliacao before setConciliacaoAlcance.
 */
#include "R08Layout.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include <QPageSize>

#include "report/Pipeline.h"
#include "report/Report.h"
#include "report/ReportItems.h"
#include "report/TextMeasure.h"

namespace r08layout {

namespace {

using namespace report;

const QColor kSilver(192, 192, 192);

// Measures of the bands, in millimetres.
constexpr double kHeaderHeight = 42.3;
constexpr double kLogoWidth = 40.7;
constexpr double kLogoHeight = 15.3;
constexpr int kListLines = 8;
// The halves list's two columns share the width inside the margins; its cells
// were drawn for columns of 145.325 mm, which put the second past the right
// margin, and keep those proportions.
constexpr double kHalvesColumnWidth = kWidth / 2;
// The cell widths in halvesList are multiplied by this. They add up to 144 of the 145.325 mm, so
// the scaled cells fill about 99.1% of a column and leave a narrow gap before the next one.
constexpr double kHalvesCellScale = kHalvesColumnWidth / 145.325;
constexpr double kHalvesHeaderHeight = 6.6;
constexpr double kHalfRowHeight = 3.4;
constexpr double kLotTotalHeight = 3.2;
constexpr double kFooterHeight = 6;
constexpr double kSummaryTitleHeight = 7;
constexpr double kSummaryRowHeight = 4.2;
// Room for the totals row, the legends and, from 50 to 68.5 mm, the signatures. Moving or
// enlarging one of these blocks in summary means adjusting this height too.
constexpr double kSummaryTotalsHeight = 68.5;
constexpr double kLegendWidth = 107;
// The lot grid stands right of its caption and may reach the chamber frame's right edge.
constexpr double kLotGridLeft = 39;
constexpr double kLotGridRoom = kWidth - kLotGridLeft - 1;
constexpr double kLotGap = 0.3;    // between a lot number and its cell's right edge
constexpr double kLotSpace = 0.85;  // the least blank between two lot numbers (three digits leave 0.9 in 5.033 mm)

FontStyle font(double points = 8, bool bold = false) {
    FontStyle f;
    f.pointSize = points;
    f.bold = bold;
    return f;
}

// Returns the item under its own type rather than a base type, so that callers can chain setters
// of the concrete class, as they do with setWrapToFit on a DBText.
template <class T>
T* styled(T* item, const FontStyle& f, Qt::Alignment align) {
    item->setFont(f);
    item->setAlignment(align);
    return item;
}

Label* label(ItemContainer& c, const QString& name, const QRectF& r, const QString& caption,
             const FontStyle& f = font(), Qt::Alignment align = Qt::AlignLeft) {
    return styled(c.add<Label>(name, r, caption), f, align);
}

DBText* field(ItemContainer& c, const QString& name, const QRectF& r, Pipeline* p, const QString& fieldName,
              const FontStyle& f = font(), Qt::Alignment align = Qt::AlignLeft) {
    return styled(c.add<DBText>(name, r, p, fieldName), f, align);
}

DBMemo* memo(ItemContainer& c, const QString& name, const QRectF& r, Pipeline* p, const QString& fieldName,
             const FontStyle& f = font(), Qt::Alignment align = Qt::AlignLeft) {
    return styled(c.add<DBMemo>(name, r, p, fieldName), f, align);
}

Shape* box(ItemContainer& c, const QString& name, const QRectF& r, const QColor& brush = QColor()) {
    Shape* s = c.add<Shape>(name, r);
    s->setBrush(brush);
    return s;
}

// A rule is one edge of its rectangle, chosen by position, and the rectangle may have no width or
// no height. The right border of a legend, for instance, is the Left edge of a box of zero width
// at kLegendWidth.
Line* rule(ItemContainer& c, const QString& name, const QRectF& r, Line::Position position) {
    return c.add<Line>(name, r, position);
}

// Page header: logo, title, the framed filter lines, the inspection text and the "R08" box.
void pageHeader(Report& ppRel, const Pipelines& p) {
    Band& b = ppRel.pageHeader();
    b.setName(QStringLiteral("ppHeaderBand2"));
    b.setHeight(kHeaderHeight);
    Image* logo = b.add<Image>(QStringLiteral("ppImage2"), QRectF(0, 0, kLogoWidth, kLogoHeight));
    logo->setStretch(true);
    logo->setMaintainAspectRatio(false);
    logo->setCenter(true);
    label(b, QStringLiteral("ppLabel11"), QRectF(90, 2, kWidth - 90, 7),
          QStringLiteral("Mapeamento de Câmaras de Resfriamento"), font(14, true), Qt::AlignRight);
    // The frame spans 16.3 to 41.8 mm of the 42.3 mm band and stretches with it, so it still
    // encloses the values when wrapped text makes the header taller.
    b.add<Shape>(QStringLiteral("ppShape9"), QRectF(0, 16.3, kWidth, 25.5))->setStretchWithParent(true);

    // Captions right-aligned in one column, values beside them; the two lists the
    // user typed may wrap, and the lines below move down with them. A list longer
    // than kListLines lines ends in an ellipsis, so that the header leaves the page
    // room for its body however long the list.
    constexpr double captionLeft = 2, captionWidth = 28, valueLeft = 31, valueWidth = 129, lineHeight = 4;
    auto top = [](int line) { return 17.5 + line * 4.3; };
    auto value = [&](int line) { return QRectF(valueLeft, top(line), valueWidth, lineHeight); };
    // Holds the values in the order they stand on the page. The captions below are matched to them
    // by index, so a value added here needs its caption at the same place.
    std::vector<TextItem*> values;
    // Every value wraps where it is wider than its box, and the lines below move
    // down with it.
    values.push_back(
        field(b, QStringLiteral("ppDBText5"), value(0), p.master, QStringLiteral("DESCRICAO_LINHA")));
    values.back()->setWrapToFit(true);
    DBText* date = field(b, QStringLiteral("ppDBText8"), value(1), p.master, QStringLiteral("DATA_ABATE"));
    date->setDisplayFormat(QStringLiteral("dd/mm/yyyy"));
    values.push_back(date);
    for (const QString& name : {QStringLiteral("pplblProcedencia"), QStringLiteral("pplblLote")}) {
        // The line is taken from the number of values already placed: 2 for the first list, 3 for
        // the second. Both labels are created empty; building the layout gives them no text.
        Label* list = label(b, name, value(int(values.size())), QString());
        list->setWordWrap(true);
        list->setStretch(true);
        list->setMaxLines(kListLines);
        values.push_back(list);
    }
    values.push_back(
        field(b, QStringLiteral("pplblCamara"), value(4), p.master, QStringLiteral("DESCRICAOFILTROCAMARA")));
    values.back()->setWrapToFit(true);
    const std::vector<std::pair<QString, QString>> captions = {
        {QStringLiteral("ppLabel13"), QStringLiteral("Linha Produção:")},
        {QStringLiteral("ppLabel14"), QStringLiteral("Data do Abate:")},
        {QStringLiteral("ppLabel4"), QStringLiteral("Habilitação:")},
        {QStringLiteral("ppLabel6"), QStringLiteral("Lote:")},
        {QStringLiteral("ppLabel3"), QStringLiteral("Câmara:")},
    };
    for (size_t i = 0; i < captions.size(); ++i) {
        Label* caption =
            label(b, captions[i].first, QRectF(captionLeft, top(int(i)), captionWidth, lineHeight),
                  captions[i].second, font(8, true), Qt::AlignRight);
        if (i >= 1) {
            caption->setShiftRelativeTo(values[i - 1]);
            values[i]->setShiftRelativeTo(values[i - 1]);
        }
    }
    // The SIF text follows the last value down and, wrapped, grows the band itself.
    DBText* sif = field(b, QStringLiteral("ppDBText18"), QRectF(165, 35.8, 93, 4), p.master,
                        QStringLiteral("SIF"), font(), Qt::AlignRight);
    sif->setWrapToFit(true);
    sif->setShiftRelativeTo(values.back());
    // The box and the text on it both shift with the parent; if only one did, they would part as
    // soon as the band grew.
    box(b, QStringLiteral("ppShape10"), QRectF(260.3, 35.8, 23.5, 5.5), kSilver)->setShiftWithParent(true);
    label(b, QStringLiteral("ppLabel22"), QRectF(260.3, 36.2, 23.5, 5), QStringLiteral("R08"), font(11, true),
          Qt::AlignHCenter)
        ->setShiftWithParent(true);
}

// Chamber header: the chamber on a silver bar, its maturation, closing date,
// the count of its halves and the grid of its lots.
void chamberGroup(Report& ppRel, const Pipelines& p, const Variant& v) {
    // The group breaks on the chamber's number, while the header and the outline print the CAMARA
    // field. Each chamber starts a new page, and the group's footer is hidden because nothing is
    // placed in it.
    Group& g = ppRel.addGroup(QStringLiteral("NUMERO_CAMARA"));
    g.setName(QStringLiteral("ppGroup2"));
    g.setNewPage(true);
    g.footer().setVisible(false);
    // The preview's outline: a node per chamber, captioned as its header.
    Pipeline* master = p.master;
    // The callback copies the pipeline pointer instead of referring to p, because it runs long
    // after this function has returned. The pipeline itself has to live as long as the report may
    // ask for the caption.
    g.setOutlineCaption(
        [master] { return QStringLiteral("Câmara: ") + master->value(QStringLiteral("CAMARA")).toString(); });
    Band& b = g.header();
    b.setName(QStringLiteral("ppGroupHeaderBand2"));
    b.setHeight(v.chamberHeaderHeight);
    const Qt::Alignment captionAlign = v.captionsRightAligned ? Qt::AlignRight : Qt::AlignLeft;
    // The frame starts 0.5 mm down and is 0.75 mm shorter than the band, so it ends 0.25 mm above
    // the bottom: a 20 mm header gets a frame from 0.5 to 19.75 mm.
    b.add<Shape>(QStringLiteral("ppShape14"), QRectF(0, 0.5, kWidth, v.chamberHeaderHeight - 0.75))
        ->setStretchWithParent(true);
    box(b, QStringLiteral("ppShape11"), QRectF(0.5, 1, 228, 5), kSilver)->setPen(QColor());
    label(b, QStringLiteral("ppLabel24"), QRectF(2, 1.5, 27, 4), QStringLiteral("Câmara:"), font(8, true),
          captionAlign);
    field(b, QStringLiteral("ppDBText13"), QRectF(30, 1.5, 195, 4), p.master, QStringLiteral("CAMARA"),
          font(8, true))
        ->setWrapToFit(true);
    // The silver bar before it ends at 228.5 mm, so half a millimetre of blank separates the two.
    // The text placed on this black box has to be white to be readable.
    box(b, QStringLiteral("ppShape15"), QRectF(229, 1, 54.8, 5), Qt::black);
    field(b, QStringLiteral("ppDBText14"), QRectF(229, 1.5, 54.8, 4), p.master,
          QStringLiteral("DESC_MATURACAO"), font(8, true), Qt::AlignHCenter)
        ->setColor(Qt::white);
    label(b, v.closingCaptionName, QRectF(2, 7, 27, 4), QStringLiteral("Data Fechamento:"), font(8, true),
          captionAlign);
    // Item names, weight and date format come from the variant, as do the alignments, so one
    // function can build differing chamber headers. Code that looks these two items up has to use
    // the variant's names.
    field(b, v.closingValueName, QRectF(30, 7, 45, 4), p.master, QStringLiteral("DATA_FECHAMENTO_CAMARA"),
          font(8, v.closingBold))
        ->setDisplayFormat(v.closingFormat);
    label(b, QStringLiteral("ppLabel18"), QRectF(90, 7, 62, 4), QString(), font(8, true));
    // The count is read from the halves' pipeline and not from the master, so the chamber's halves
    // have to be open when its header prints, although they are listed only in the detail band
    // below. A count of zero prints as blank.
    DBText* count = field(b, QStringLiteral("ppDBText17"), QRectF(153, 7, 20, 4), p.halves,
                          QStringLiteral("TOTAL_CAMARA"), font(8, true),
                          v.countRightAligned ? Qt::AlignRight : Qt::AlignLeft);
    count->setBlankWhenZero(true);
    count->setWrapToFit(true);
    label(b, QStringLiteral("ppLabel25"), QRectF(2, 12.5, 36, 4), QStringLiteral("Identificação dos Lotes:"),
          font(8, true));

    // Later pages of the chamber name it on a bar like the header's first row.
    Band& more = g.continuation();
    more.setName(QStringLiteral("ppContinuacaoCamara"));
    more.setHeight(6.5);
    box(more, QStringLiteral("ppShapeContinuacao"), QRectF(0.5, 1, 228, 5), kSilver)->setPen(QColor());
    label(more, QStringLiteral("ppLabelContinuacao"), QRectF(2, 1.5, 27, 4), QStringLiteral("Câmara:"),
          font(8, true), captionAlign);
    Label* continued = label(more, QStringLiteral("ppLabelCamaraContinuacao"), QRectF(30, 1.5, 195, 4),
                             QString(), font(8, true));
    // The label stays empty until the band is about to print, because its text joins the current
    // chamber with a fixed suffix: "Câmara 3" becomes "Câmara 3 (continuação)". A field item would
    // give the chamber alone.
    more.setBeforePrint([master, continued](Band&) {
        continued->setCaption(master->value(QStringLiteral("CAMARA")).toString() +
                              QStringLiteral(" (continuação)"));
    });

    // This size and the columns below are provisional, taken straight from the variant; the
    // callback at the end replaces them once the lots of the chamber can be measured.
    SubReport* grid = b.add<SubReport>(QStringLiteral("ppSubReport1"),
                                       QRectF(kLotGridLeft, 12, v.lotColumns * v.lotColumnWidth, 4));
    ChildReport& child = grid->report();
    child.setName(QStringLiteral("ppChildReport1"));
    child.setDataPipeline(p.lots);
    child.setColumns(v.lotColumns, v.lotColumnWidth, ColumnTraversal::LeftToRight);
    child.detail().setHeight(3.6);
    DBText* lot = field(child.detail(), QStringLiteral("ppDBText2"), QRectF(0, 0.2, v.lotColumnWidth - kLotGap, 3.2),
                        p.lots, QStringLiteral("LOTE"), font(7), Qt::AlignRight);
    lot->setBlankWhenZero(true);
    // Once the chamber's lots are open, its grid takes their widest number.
    auto measure = std::make_shared<TextMeasure>();
    // The variant is captured by value since the callback outlives this call, and the measuring
    // object is shared so that it is made once and not per chamber.
    child.setBeforePrint([grid, lot, lots = p.lots, v, measure] {
        double widest = 0;
        // The item's text follows the pipeline's current row, so the pipeline has to be walked to
        // measure it. The call to first() after the loop brings it back, or the grid would start
        // at the end of the rows. Without lots the widest stays 0 and the variant's cell width is
        // the guide.
        for (lots->first(); !lots->eof(); lots->next()) {
            widest = std::max(widest, measure->width(lot->font(), lot->text({})));
        }
        lots->first();
        const LotGrid fitted = lotGrid(v, widest);
        // Columns, sub-report width and number box have to change together, or the numbers would
        // no longer sit in their cells. The box is kLotGap narrower than its cell, which keeps a
        // right-aligned number off the next cell.
        grid->report().setColumns(fitted.columns, fitted.cellWidth, ColumnTraversal::LeftToRight);
        grid->setRect(QRectF(kLotGridLeft, 12, fitted.columns * fitted.cellWidth, 4));
        lot->setRect(QRectF(0, 0.2, fitted.cellWidth - kLotGap, 3.2));
    });
}

// The halves of the chamber in two newspaper columns, a total row per lot.
void halvesList(Report& ppRel, const Pipelines& p, const Variant& v) {
    Band& detail = ppRel.detail();
    detail.setName(QStringLiteral("ppDetailBand3"));
    detail.setHeight(4);
    SubReport* sub = detail.add<SubReport>(QStringLiteral("ppSubReport4"), QRectF(0, 1, kWidth, 3));
    sub->setMode(SubReport::Mode::Flow);
    ChildReport& child = sub->report();
    child.setName(QStringLiteral("ppChildReport4"));
    child.setDataPipeline(p.halves);
    child.setColumns(2, kHalvesColumnWidth);
    child.setColumnPositions({0, kHalvesColumnWidth});

    struct Column {
        QString caption;
        QString fieldName;
        double width;
        Qt::Alignment align;
        bool boldCaption;
    };
    // The order here is the printed order, and the widths are the drawn ones, scaled in the loop.
    // The status column has to stay last, because the loop recognises it by its place and not by
    // its name.
    const std::vector<Column> columns = {
        {QStringLiteral("Lote"), QStringLiteral("SEQ_LOTE"), 11, Qt::AlignRight, false},
        {QStringLiteral("Seq."), QStringLiteral("SEQUENCIA_ABATE"), 11, Qt::AlignRight, false},
        {QStringLiteral("Banda"), QStringLiteral("BANDA"), 10, Qt::AlignRight, false},
        {QStringLiteral("Habilitação"), QStringLiteral("CLASSIFICACAO"), 19, Qt::AlignLeft, false},
        {QStringLiteral("SISBOV"), QStringLiteral("NUMERO_DIA"), 25, Qt::AlignHCenter, true},
        {QStringLiteral("Motivo Des-\nclassificação"), QStringLiteral("ANOMALIAS"), 24, Qt::AlignHCenter,
         false},
        {QStringLiteral("Conforme Para"), QStringLiteral("STATUS"), 44, Qt::AlignHCenter, false},
    };
    Band& header = child.columnHeader();
    header.setHeight(kHalvesHeaderHeight);
    Band& row = child.detail();
    row.setName(QStringLiteral("ppDetailBand6"));
    row.setHeight(kHalfRowHeight);
    double x = 0;
    for (size_t i = 0; i < columns.size(); ++i) {
        Column c = columns[i];
        // For example the status column's 44 mm become 44 / 145.325, about 30.3%, of
        // kHalvesColumnWidth.
        c.width *= kHalvesCellScale;
        const bool status = i + 1 == columns.size();
        ItemContainer* head = &header;
        ItemContainer* cell = &row;
        // The status column goes into a region in the heading and another in the row, so that its
        // box and text can be handled as one item. Both keep using x, as items in a region are
        // placed in the coordinates of the band.
        if (status) {
            head = header.add<Region>(QStringLiteral("ppRegionConformePara"),
                                      QRectF(x, 0, c.width, kHalvesHeaderHeight));
            auto* region = row.add<Region>(QStringLiteral("ppRegionDadosConformePara"),
                                           QRectF(x, 0, c.width, kHalfRowHeight));
            // The region stretches with the row and the box inside it stretches with the region.
            // Both are needed for the frame to reach the row's bottom when a value in another
            // column wraps.
            region->setStretchWithParent(true);
            cell = region;
        }
        // The names carry the column's index, so reordering the columns gives these items other
        // names, which matters to code that finds them by name.
        box(*head, QStringLiteral("ppShapeCabecalho%1").arg(i), QRectF(x, 0, c.width, kHalvesHeaderHeight),
            kSilver);
        label(*head, QStringLiteral("ppLabelCabecalho%1").arg(i),
              QRectF(x + 0.4, 0, c.width - 0.8, kHalvesHeaderHeight), c.caption, font(7, c.boldCaption),
              Qt::AlignHCenter | Qt::AlignVCenter);
        box(*cell, status ? QStringLiteral("ppShape45") : QStringLiteral("ppShapeCelula%1").arg(i),
            QRectF(x, 0, c.width, kHalfRowHeight))
            ->setStretchWithParent(true);
        // A value wider than its cell (eight anomaly codes, a long destination list)
        // wraps inside it and the row grows: never cut, never over its neighbours.
        field(*cell, status ? QStringLiteral("ppDBText4") : QStringLiteral("ppDBTextCelula%1").arg(i),
              QRectF(x + 0.5, 0.2, c.width - 1, 3), p.halves, c.fieldName, font(7), c.align)
            ->setWrapToFit(true);
        x += c.width;
    }

    // A total closes each run of rows with the same SEQ_LOTE, so the rows have to arrive with each
    // lot's halves together; a lot split in two runs would print two totals.
    Group& lot = child.addGroup(QStringLiteral("SEQ_LOTE"));
    lot.setName(QStringLiteral("ppGroup1"));
    lot.setKeepTogether(v.keepLotsTogether);
    lot.footer().setName(QStringLiteral("ppGroupFooterBand1"));
    lot.footer().setHeight(kLotTotalHeight);
    // After the loop x is the summed width of the scaled cells, so the total row ends flush with
    // the last column. This part therefore has to stay below the loop.
    Region* total =
        lot.footer().add<Region>(QStringLiteral("ppRegionTotalPorLote"), QRectF(0, 0, x, kLotTotalHeight));
    box(*total, QStringLiteral("ppShape46"), QRectF(0, 0, x, kLotTotalHeight));
    label(*total, QStringLiteral("ppLabel47"), QRectF(40, 0.1, 30, 3), QStringLiteral("TOTAL:"),
          font(7, true), Qt::AlignRight);
    DBCalc* count = total->add<DBCalc>(QStringLiteral("ppDBCalc1"), QRectF(71, 0.1, 20, 3),
                                       DBCalc::Type::Count, p.halves, QStringLiteral("SEQUENCIA_ABATE"));
    styled(count, font(7, true), Qt::AlignLeft);
    // The count starts again with each lot; without a reset group it would run on from one lot's
    // total into the next.
    count->setResetGroup(&lot);
    count->setDisplayFormat(QStringLiteral("#,0;-#,0"));
}

// Page footer: the software, the database user, the emission moment and the page.
void pageFooter(Report& ppRel, const Pipelines& p) {
    Band& b = ppRel.pageFooter();
    b.setName(QStringLiteral("ppFooterBand2"));
    b.setHeight(kFooterHeight);
    rule(b, QStringLiteral("ppLine1"), QRectF(0, 0.5, kWidth, 0), Line::Position::Top);
    label(b, QStringLiteral("ppLabel34"), QRectF(0, 1.5, 50, 4), QStringLiteral("TREMONTA Software"));
    label(b, QStringLiteral("ppLabel37"), QRectF(70, 1.5, 14, 4), QStringLiteral("Usuário:"), font(8, true));
    field(b, QStringLiteral("ppDBText31"), QRectF(84, 1.5, 40, 4), p.master, QStringLiteral("USUARIO"));
    label(b, QStringLiteral("ppLabel40"), QRectF(130, 1.5, 14, 4), QStringLiteral("Emissão:"), font(8, true));
    // In this display format mm stands for months and nn for minutes, unlike in Qt's own formats,
    // where minutes are mm.
    b.add<SystemVariable>(QStringLiteral("ppSystemVariable2"), QRectF(144, 1.5, 40, 4),
                          SystemVariable::Type::PrintDateTime)
        ->setDisplayFormat(QStringLiteral("dd/mm/yyyy hh:nn:ss"));
    auto* page = b.add<SystemVariable>(QStringLiteral("ppSystemVariable4"), QRectF(kWidth - 80, 1.5, 80, 4),
                                       SystemVariable::Type::PageNoDesc);
    // The box ends at the right margin and its text is right-aligned, so a longer page count grows
    // to the left and not off the page.
    page->setAlignment(Qt::AlignRight);
}

// The summary on a new page: a row per chamber, destination, status and
// anomalies, the totals, the legends and the signatures.
void summary(Report& ppRel, const Pipelines& p) {
    Band& main = ppRel.summary();
    main.setName(QStringLiteral("ppSummaryBand4"));
    // The summary starts on a page of its own, with an entry in the outline beside those of the
    // chambers.
    main.setNewPage(true);
    main.setOutlineCaption(QStringLiteral("Resumo"));
    main.setHeight(4);
    SubReport* sub = main.add<SubReport>(QStringLiteral("ppSubReport5"), QRectF(0, 0, kWidth, 4));
    sub->setMode(SubReport::Mode::Flow);
    sub->setKeepTogether(true);
    ChildReport& child = sub->report();
    child.setName(QStringLiteral("ppChildReport5"));
    child.setDataPipeline(p.summary);

    struct Column {
        QString caption;
        QString fieldName;
        QString itemName;
        double width;
        Qt::Alignment captionAlign;
        Qt::Alignment align;
        bool memo;
    };
    // The first six widths add up to 251 mm and the last column takes what is left of kWidth, so a
    // change to one width is balanced there and the table still ends at the right margin.
    const std::vector<Column> columns = {
        {QStringLiteral("Câmara"), QStringLiteral("CAMARA"), QStringLiteral("ppDBText9"), 60, Qt::AlignLeft,
         Qt::AlignLeft, false},
        {QStringLiteral("Habilitação"), QStringLiteral("CLASSIFICACAO_RASTREABILIDADE"),
         QStringLiteral("ppDBText10"), 22, Qt::AlignHCenter, Qt::AlignHCenter, false},
        {QStringLiteral("Conforme Para"), QStringLiteral("STATUS"), QStringLiteral("ppDbmStatus"), 62,
         Qt::AlignHCenter, Qt::AlignLeft, true},
        {QStringLiteral("Motivo Desclassificação"), QStringLiteral("ANOMALIAS"),
         QStringLiteral("ppDbmAnomalias"), 55, Qt::AlignHCenter, Qt::AlignLeft, true},
        {QStringLiteral("Total"), QStringLiteral("TOTAL_CAMARA"), QStringLiteral("ppDBText11"), 20,
         Qt::AlignRight, Qt::AlignRight, false},
        {QStringLiteral("Desclassificadas Abate"), QStringLiteral("DESCLASSIFICADOS"),
         QStringLiteral("ppDBText12"), 32, Qt::AlignHCenter, Qt::AlignRight, false},
        {QStringLiteral("Habilitadas p/ Exportação"), QStringLiteral("CLASSIFICADOS"),
         QStringLiteral("ppDBText15"), kWidth - 251, Qt::AlignHCenter, Qt::AlignRight, false},
    };
    // One name per summed column, in column order: index 4 takes ppDBCalc4, 5 takes ppDBCalc5 and
    // 6 takes ppDBCalc6.
    const QStringList sums = {QStringLiteral("ppDBCalc4"), QStringLiteral("ppDBCalc5"),
                              QStringLiteral("ppDBCalc6")};
    // These two indexes follow the order of the columns above. Inserting a column before them
    // means moving both, and another summed column needs another name in sums.
    constexpr size_t statusColumn = 2;
    constexpr size_t firstSummed = 4;
    constexpr double totalsRowHeight = 5;

    // The headings top every page the summary runs onto.
    Band& title = child.columnHeader();
    title.setHeight(kSummaryTitleHeight);
    Band& row = child.detail();
    row.setName(QStringLiteral("ppDetailBand5"));
    row.setHeight(kSummaryRowHeight);
    Band& totals = child.summary();
    totals.setName(QStringLiteral("ppSummaryBand5"));
    totals.setHeight(kSummaryTotalsHeight);
    double x = 0;
    for (size_t i = 0; i < columns.size(); ++i) {
        const Column& c = columns[i];
        ItemContainer* head = &title;
        ItemContainer* cell = &row;
        ItemContainer* foot = &totals;
        // The status column gets a region in the heading, the row and the totals, so that each
        // piece can be handled as one item. The region in the totals is only as high as the totals
        // row, not as the whole band, which also holds legends and signatures.
        if (i == statusColumn) {
            head = title.add<Region>(QStringLiteral("ppRegionResumoConformePara"),
                                     QRectF(x, 0, c.width, kSummaryTitleHeight));
            cell = row.add<Region>(QStringLiteral("ppRegionResumoDadosConformePara"),
                                   QRectF(x, 0, c.width, kSummaryRowHeight));
            foot = totals.add<Region>(QStringLiteral("ppRegionResumoTotalConformePara"),
                                      QRectF(x, 0, c.width, totalsRowHeight));
        }
        box(*head, QStringLiteral("ppShapeResumo%1").arg(i), QRectF(x, 0, c.width, kSummaryTitleHeight),
            kSilver);
        label(*head, QStringLiteral("ppLabelResumo%1").arg(i),
              QRectF(x + 0.7, 0, c.width - 1.4, kSummaryTitleHeight), c.caption, font(8, true),
              c.captionAlign | Qt::AlignVCenter)
            ->setWordWrap(true);
        // The rows are framed by single rules: each column draws its left edge here, and the right
        // edge and the base follow after the loop. They stretch so that the lines stay unbroken
        // when a cell wraps and the row grows.
        rule(row, QStringLiteral("ppLineResumo%1").arg(i), QRectF(x, 0, 0, kSummaryRowHeight),
             Line::Position::Left)
            ->setStretchWithParent(true);
        const QRectF valueBox(x + 0.7, 0.4, c.width - 1.4, 3.4);
        // Status and anomalies print through a memo item; the other columns are plain fields.
        if (c.memo) {
            memo(*cell, c.itemName, valueBox, p.summary, c.fieldName, font(), c.align);
        } else {
            // The other cells wrap too where their value is wider (a long chamber caption).
            field(*cell, c.itemName, valueBox, p.summary, c.fieldName, font(), c.align)->setWrapToFit(true);
        }
        // The totals row: a box under every column, the sums under the last three.
        box(*foot, QStringLiteral("ppShapeTotal%1").arg(i), QRectF(x, 0, c.width, totalsRowHeight));
        if (i >= firstSummed) {
            // The sum goes straight into the totals band and not into foot. The two are the same
            // for the summed columns, since only the status column has a region there.
            auto* sum = totals.add<DBCalc>(sums.at(qsizetype(i - firstSummed)),
                                           QRectF(x + 0.7, 0.8, c.width - 1.4, 3.4), DBCalc::Type::Sum,
                                           p.summary, c.fieldName);
            styled(sum, font(8, true), Qt::AlignRight);
        }
        x += c.width;
    }
    // The left edges drawn in the loop leave the table open on the right; this rule closes it at
    // kWidth, where the last column ends.
    rule(row, QStringLiteral("ppLineResumoFim"), QRectF(kWidth, 0, 0, kSummaryRowHeight),
         Line::Position::Left)
        ->setStretchWithParent(true);
    rule(row, QStringLiteral("ppLineResumoBase"), QRectF(0, 0, kWidth, kSummaryRowHeight),
         Line::Position::Bottom)
        ->setStretchWithParent(true);
    // Stands in the box of the first column, which at 60 mm has room for its 40 mm.
    label(totals, QStringLiteral("ppLabelTotal"), QRectF(0.7, 0.8, 40, 3.4), QStringLiteral("Total"),
          font(8, true));

    // The legend starts at 9 mm, which leaves 4 mm below the 5 mm totals row. It is kept in a
    // variable because the anomaly legend is positioned from it.
    SubReport* destinations = addLegend(totals,
                                        {QStringLiteral("ppSubReport6"), QStringLiteral("ppChildReport6"),
                                         QStringLiteral("ppLabel52"), QStringLiteral("ppDBText19")},
                                        9, QStringLiteral("Legenda Habilitações"), p.destinations);
    // Placed 2 mm below the first legend, which spans 9 to 19 mm as built. The shift is needed
    // because that legend grows with its rows and would otherwise run into this one.
    addLegend(totals,
              {QStringLiteral("ppSubReport2"), QStringLiteral("ppChildReport2"), QStringLiteral("ppLabel53"),
               QStringLiteral("ppDBText20")},
              21, QStringLiteral("Legenda Anomalias"), p.anomalies)
        ->setShiftRelativeTo(destinations);

    // The items inside are given in the band's coordinates, not counted from the region's top: the
    // line at 60 mm lies 10 mm into a region that spans 50 to 68.5 mm. The region shifts with its
    // parent, so longer legends push the signatures down.
    Region* signature = totals.add<Region>(QStringLiteral("ppRegionAssinatura"), QRectF(0, 50, kWidth, 18.5));
    signature->setShiftWithParent(true);
    rule(*signature, QStringLiteral("ppLine20"), QRectF(20, 60, 90, 0), Line::Position::Top);
    label(*signature, QStringLiteral("ppLabel50"), QRectF(20, 61, 90, 4),
          QStringLiteral("Inspetor da Rastreabilidade"), font(), Qt::AlignHCenter);
    rule(*signature, QStringLiteral("ppLine21"), QRectF(kWidth - 110, 60, 90, 0), Line::Position::Top);
    label(*signature, QStringLiteral("ppLabel51"), QRectF(kWidth - 110, 61, 90, 4),
          QStringLiteral("Supervisor da Rastreabilidade"), font(), Qt::AlignHCenter);
}

}  // namespace

// Fits the grid to the widest lot number: the cell is never narrower than the variant's, and
// columns are given up once wider cells no longer fit. With a variant cell of 5.033 mm, a number
// 6.2 mm wide needs 7.05 mm with its blank, rounded up to 7.1 mm, and the grid gets as many 7.1 mm
// cells as kLotGridRoom holds, up to the variant's own count.
LotGrid lotGrid(const Variant& variant, double widestLot) {
    // Cells widen by tenths of a millimetre, so that a grid's measure reads plainly.
    const double needed = std::ceil((widestLot + kLotSpace) * 10 - 1e-6) / 10;
    const double cell = std::max(variant.lotColumnWidth, needed);
    // The conversion cuts the fraction off, so a cell that fits only in part is not counted: 240
    // mm would hold 33 cells of 7.1 mm. The tiny addition keeps an exact fit from losing its last
    // cell to rounding.
    const int fit = int((kLotGridRoom + 1e-6) / cell);
    // At least one column remains even when a single number is wider than the room. std::clamp
    // requires the variant's column count to be 1 or more.
    return {std::clamp(fit, 1, variant.lotColumns), cell};
}

// Builds a framed list in three parts: a silver title, a detail row per record with a rule on
// either side, and a summary whose top rule closes the frame. The pipeline has to offer a
// DESCRICAO field. The sub-report is returned so that the caller can position other items relative
// to it.
SubReport* addLegend(Band& band, const LegendNames& names, double top, const QString& title,
                     Pipeline* pipeline) {
    const QString& name = names.subReport;
    SubReport* sub = band.add<SubReport>(name, QRectF(0, top, kLegendWidth, 10));
    sub->setKeepTogether(true);
    ChildReport& child = sub->report();
    child.setName(names.childReport);
    child.setDataPipeline(pipeline);
    Band& t = child.title();
    t.setHeight(6);
    // The names of the box and the rules are derived from the sub-report's name, which keeps them
    // distinct between legends as long as the sub-reports are named differently.
    box(t, name + QStringLiteral("Titulo"), QRectF(0, 0, kLegendWidth, 6), kSilver);
    label(t, names.titleLabel, QRectF(2, 0.8, kLegendWidth - 4, 4.5), title, font(9, true));
    Band& d = child.detail();
    d.setHeight(4.2);
    // The side rules stretch with the row, because a long description wraps and makes it taller;
    // at a fixed 4.2 mm the frame would show gaps.
    rule(d, name + QStringLiteral("Esquerda"), QRectF(0, 0, 0, 4.2), Line::Position::Left)
        ->setStretchWithParent(true);
    rule(d, name + QStringLiteral("Direita"), QRectF(kLegendWidth, 0, 0, 4.2), Line::Position::Left)
        ->setStretchWithParent(true);
    DBText* text =
        field(d, names.text, QRectF(2, 0.5, kLegendWidth - 4, 3.4), pipeline, QStringLiteral("DESCRICAO"));
    text->setWordWrap(true);
    text->setStretch(true);
    Band& s = child.summary();
    s.setHeight(1);
    rule(s, name + QStringLiteral("Fim"), QRectF(0, 0, kLegendWidth, 0), Line::Position::Top);
    return sub;
}

// Inserts a third legend between the two that summary placed, and relinks the shifts so that each
// legend follows the one above it. Both the summary sub-report and the legends are found by name
// and used without a test, so build must have run on this report. A second call would add another
// legend under the same names.
SubReport* addConformeParaLegend(Report& ppRel, Pipeline* pipeline) {
    Band& totals = ppRel.find<SubReport>(QStringLiteral("ppSubReport5"))->report().summary();
    Item* destinations = totals.findItem(QStringLiteral("ppSubReport6"));
    SubReport* conforme =
        addLegend(totals,
                  {QStringLiteral("ppSubReport3"), QStringLiteral("ppChildReport3"),
                   QStringLiteral("ppLabel16"), QStringLiteral("ppDBText1")},
                  destinations->rect().bottom() + 2, QStringLiteral("Legenda Conforme Para"), pipeline);
    conforme->setShiftRelativeTo(destinations);
    Item* anomalies = totals.findItem(QStringLiteral("ppSubReport2"));
    // Moves the anomaly legend to 2 mm below the new one. The destination legend ends at 19 mm, so
    // the new one spans 21 to 31 mm, and the anomalies move from 21 to 33 mm and end at 43 mm,
    // still above the signatures at 50 mm.
    anomalies->setRect(
        anomalies->rect().translated(0, conforme->rect().bottom() + 2 - anomalies->rect().top()));
    // Replaces the link to the destination legend: the anomalies now have to give way to the
    // growth of the new legend, which itself follows the destinations.
    anomalies->setShiftRelativeTo(conforme);
    return conforme;
}

// Adds the reconciliation block to the report's own summary band, below the sub-report that holds
// the summary table. Rows come grouped by GRUPO, and each row carries either the fields of a half
// or a warning text.
SubReport* addConciliacao(Report& ppRel, Pipeline* pipeline) {
    constexpr double titleHeight = 6, line = 4.5, rowHeight = 3.6, groupHeight = 9;
    SubReport* sub =
        ppRel.summary().add<SubReport>(QStringLiteral("ppSubReportConciliacao"), QRectF(0, 8, kWidth, 4));
    sub->setMode(SubReport::Mode::Flow);
    // Hidden from the start, so adding the block does not print it until the returned sub-report
    // is made visible.
    sub->setVisible(false);
    ChildReport& child = sub->report();
    child.setName(QStringLiteral("ppChildReportConciliacao"));
    child.setDataPipeline(pipeline);
    // A complete day has no rows, and its counts are the news.
    child.setPrintWithoutRows(true);

    Band& title = child.title();
    // Comes to 20.5 mm: the 6 mm bar, three lines of 4.5 mm and 1 mm of air. The three labels
    // below start at 7, 11.5 and 16 mm, and the first two are created without text.
    title.setHeight(titleHeight + 3 * line + 1);
    title.setOutlineCaption(QStringLiteral("Conciliação"));
    box(title, QStringLiteral("ppShapeConciliacao"), QRectF(0, 0, kWidth, titleHeight), kSilver);
    label(title, QStringLiteral("ppLabelConciliacao"), QRectF(2, 0.8, kWidth - 4, 4.5),
          QStringLiteral("Conciliação"), font(9, true));
    label(title, QStringLiteral("ppLabelConciliacaoTotais"), QRectF(2, titleHeight + 1, kWidth - 4, 4),
          QString(), font(8, true));
    label(title, QStringLiteral("ppLabelConciliacaoCompleta"),
          QRectF(2, titleHeight + 1 + line, kWidth - 4, 4), QString());
    // Last, so that hidden it leaves no gap.
    label(title, QStringLiteral("ppLabelConciliacaoAlcance"), QRectF(2, titleHeight + 1 + 2 * line, kWidth - 4, 4),
          kConciliacaoAlcance)
        ->setVisible(false);

    // Lot, sequence, band and SISBOV columns of a half; a warning's text spans them.
    struct Column {
        QString caption;
        QString fieldName;
        double left;
        double width;
        Qt::Alignment align;
    };
    // The headings are fields of the pipeline and not fixed texts, so the rows decide what a group
    // shows above its columns, and blank values leave a group without headings.
    const std::vector<Column> columns = {
        {QStringLiteral("CAP_LOTE"), QStringLiteral("LOTE"), 2, 14, Qt::AlignRight},
        {QStringLiteral("CAP_SEQ"), QStringLiteral("SEQ"), 18, 14, Qt::AlignRight},
        {QStringLiteral("CAP_BANDA"), QStringLiteral("BANDA"), 34, 12, Qt::AlignHCenter},
        {QStringLiteral("CAP_SISBOV"), QStringLiteral("SISBOV"), 48, 40, Qt::AlignLeft},
    };
    // Rows of the same GRUPO have to arrive together, as the group's heading prints again when the
    // value changes.
    Group& reason = child.addGroup(QStringLiteral("GRUPO"));
    reason.setName(QStringLiteral("ppGroupConciliacao"));
    Band& header = reason.header();
    header.setHeight(groupHeight);
    field(header, QStringLiteral("ppDBTextConciliacaoGrupo"), QRectF(2, 1.5, kWidth - 4, 4), pipeline,
          QStringLiteral("GRUPO"), font(8, true));
    Band& row = child.detail();
    row.setName(QStringLiteral("ppDetailBandConciliacao"));
    row.setHeight(rowHeight);
    for (const Column& c : columns) {
        // Heading and cell take the same left edge, width and alignment, so they line up. Their
        // names differ because the heading's field name begins with CAP_.
        field(header, QStringLiteral("ppDBTextConciliacao") + c.caption, QRectF(c.left, 5.5, c.width, 3.4),
              pipeline, c.caption, font(7, true), c.align);
        field(row, QStringLiteral("ppDBTextConciliacao") + c.fieldName, QRectF(c.left, 0.2, c.width, 3.2),
              pipeline, c.fieldName, font(7), c.align);
    }
    // This field covers the same place as the four columns, so a row should fill either TEXTO or
    // the columns; with both filled they would print over each other.
    field(row, QStringLiteral("ppDBTextConciliacaoTexto"), QRectF(2, 0.2, kWidth - 4, 3.2), pipeline,
          QStringLiteral("TEXTO"), font(7));
    Band& end = child.summary();
    end.setHeight(1);
    rule(end, QStringLiteral("ppLineConciliacaoFim"), QRectF(0, 0.5, kWidth, 0), Line::Position::Top);
    return sub;
}

// Shows or hides the scope line of the reconciliation title. The sub-report is looked up and used
// without a test, so addConciliacao must have run on this report before, whether or not the block
// is visible.
void setConciliacaoAlcance(Report& ppRel, bool filtrosNaTela) {
    ppRel.find<SubReport>(QStringLiteral("ppSubReportConciliacao"))
        ->report()
        .findItem(QStringLiteral("ppLabelConciliacaoAlcance"))
        ->setVisible(filtrosNaTela);
}

// Fills a report with the whole layout and is meant for an empty one, since the helpers add their
// items and groups without looking for earlier ones. The pipelines are kept by pointer in items
// and callbacks, so they have to outlive the report's use; the variant is needed during this call
// only, as the one callback that uses it holds a copy.
void build(Report& ppRel, const Pipelines& pipelines, const Variant& variant) {
    ppRel.setName(QStringLiteral("ppRel"));
    ppRel.setDocumentName(QStringLiteral("R08 - Mapeamento de Câmaras de Resfriamento"));
    ppRel.setPageSize(QPageSize(QPageSize::A4));
    ppRel.setOrientation(QPageLayout::Landscape);
    // On the 297 mm of landscape A4 these margins leave 284.3 mm of width for the bands, so
    // changing paper or margins affects the positions written out in the helpers.
    ppRel.setMargins(QMarginsF(6.35, 6.35, 6.35, 6.35));
    // The master drives the report: its rows, one per chamber, move the detail band and the
    // chamber group, while halves, lots and summary have pipelines of their own in the
    // sub-reports.
    ppRel.setDataPipeline(pipelines.master);
    pageHeader(ppRel, pipelines);
    chamberGroup(ppRel, pipelines, variant);
    halvesList(ppRel, pipelines, variant);
    pageFooter(ppRel, pipelines);
    summary(ppRel, pipelines);
}

}  // namespace r08layout
