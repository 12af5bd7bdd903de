#include "SampleReport.h"

#include <set>

#include <QLinearGradient>
#include <QPainter>
#include <QRegularExpression>

#include "report/Pipeline.h"

namespace report::sample {

namespace {

constexpr double kWidth = 284.3;  // A4 landscape inside 6.35 mm margins
const QColor kSilver(192, 192, 192);

FontStyle font(double points = 8, bool bold = false) {
    FontStyle f;
    f.pointSize = points;
    f.bold = bold;
    return f;
}

template <class T>
T* styled(T* item, const FontStyle& f, Qt::Alignment align = Qt::AlignLeft) {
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

Shape* box(ItemContainer& c, const QString& name, const QRectF& r, const QColor& brush = QColor(),
           bool stretch = false) {
    Shape* s = c.add<Shape>(name, r);
    s->setBrush(brush);
    s->setStretchWithParent(stretch);
    return s;
}

Line* rule(ItemContainer& c, const QString& name, const QRectF& r, Line::Position position,
           bool stretch = false) {
    Line* l = c.add<Line>(name, r, position);
    l->setStretchWithParent(stretch);
    return l;
}

QStringList pieces(const QString& text) {
    static const QRegularExpression separators(QStringLiteral("[,\\s]+"));
    return text.split(separators, Qt::SkipEmptyParts);
}

}  // namespace

QImage makeLogo() {
    QImage logo(480, 180, QImage::Format_RGB32);
    QPainter p(&logo);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 480, 180);
    sky.setColorAt(0, QColor(18, 52, 110));
    sky.setColorAt(1, QColor(60, 130, 190));
    p.fillRect(logo.rect(), sky);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(240, 240, 240));
    p.drawEllipse(QPointF(90, 90), 62, 62);
    p.setBrush(QColor(18, 52, 110));
    p.drawEllipse(QPointF(90, 90), 40, 40);
    p.setBrush(QColor(240, 200, 60));
    p.drawRect(QRectF(180, 60, 270, 24));
    p.drawRect(QRectF(180, 100, 200, 24));
    return logo;
}

struct SampleReport::Impl {
    Options options;
    Data data;
    Report report;
    MemoryPipeline master;
    MemoryPipeline halves;
    MemoryPipeline lots;
    MemoryPipeline summary;
    MemoryPipeline destinations;
    MemoryPipeline conforme;
    MemoryPipeline anomalies;
    int printings = 0;

    explicit Impl(const Options& o) : options(o), data(generate(o.rows, o.seed)) {
        loadMaster();
        halves.setData(
            {QStringLiteral("SEQ_LOTE"), QStringLiteral("SEQUENCIA_ABATE"), QStringLiteral("BANDA"),
             QStringLiteral("CLASSIFICACAO"), QStringLiteral("NUMERO_DIA"), QStringLiteral("ANOMALIAS"),
             QStringLiteral("STATUS"), QStringLiteral("GRAXARIA"), QStringLiteral("TOTAL_CAMARA")},
            {});
        lots.setData({QStringLiteral("LOTE")}, {});
        summary.setData(
            {QStringLiteral("CAMARA"), QStringLiteral("CLASSIFICACAO_RASTREABILIDADE"),
             QStringLiteral("STATUS"), QStringLiteral("ANOMALIAS"), QStringLiteral("TOTAL_CAMARA"),
             QStringLiteral("DESCLASSIFICADOS"), QStringLiteral("CLASSIFICADOS")},
            {});
        destinations.setData({QStringLiteral("DESCRICAO")}, {});
        conforme.setData({QStringLiteral("DESCRICAO")}, {});
        anomalies.setData({QStringLiteral("DESCRICAO")}, {});

        report.setName(QStringLiteral("ppRel"));
        report.setDocumentName(QStringLiteral("R08 - Mapeamento de Câmaras de Resfriamento"));
        report.setDataPipeline(&master);
        if (options.printTime.isValid()) {
            const QDateTime moment = options.printTime;
            report.setClock([moment] { return moment; });
        }
        report.setBeforePrint([this] { reportBeforePrint(); });
        buildPageHeader();
        buildChamberGroup();
        buildHalvesList();
        buildPageFooter();
        buildSummary();
    }

    void loadMaster() {
        std::vector<QList<QVariant>> rows;
        for (const Chamber& c : data.chambers) {
            rows.push_back(
                {c.number, c.description, c.maturation,
                 c.closing.isValid() ? QVariant(c.closing) : QVariant(QMetaType(QMetaType::QDateTime)),
                 data.line, data.slaughterDate, data.chambersFilter, data.inspection, data.user});
        }
        master.setData(
            {QStringLiteral("NUMERO_CAMARA"), QStringLiteral("CAMARA"), QStringLiteral("DESC_MATURACAO"),
             QStringLiteral("DATA_FECHAMENTO_CAMARA"), QStringLiteral("DESCRICAO_LINHA"),
             QStringLiteral("DATA_ABATE"), QStringLiteral("DESCRICAOFILTROCAMARA"), QStringLiteral("SIF"),
             QStringLiteral("USUARIO")},
            std::move(rows));
    }

    void reportBeforePrint() {
        ++printings;
        report.find<Label>(QStringLiteral("pplblProcedencia"))->setCaption(data.destinationsFilter);
        report.find<Label>(QStringLiteral("pplblLote"))->setCaption(data.lotsFilter);
        report.find<Label>(QStringLiteral("ppLabel18"))
            ->setCaption(options.bandClassification ? QStringLiteral("Total de Meias Carcaças na Câmara:")
                                                    : QStringLiteral("Total de Carcaças na Câmara:"));
    }

    // Reopens the lots and halves of the chamber of the current master row.
    void chamberBeforePrint() {
        const Chamber& chamber = data.chambers.at(size_t(master.currentRow()));
        std::vector<QList<QVariant>> lotRows;
        for (int lot : chamber.lots) {
            lotRows.push_back({lot});
        }
        lots.setRows(std::move(lotRows));
        std::vector<QList<QVariant>> rows;
        rows.reserve(chamber.halves.size());
        const int total = int(chamber.halves.size());
        for (const Half& h : chamber.halves) {
            rows.push_back(
                {h.lot, h.sequence, h.band, h.classification, h.identity,
                 h.anomalies.isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(h.anomalies),
                 h.status, h.rendering ? 1.0 : 0.0, total});
        }
        halves.setRows(std::move(rows));
    }

    void summaryBeforePrint() {
        std::vector<QList<QVariant>> rows;
        for (const SummaryRow& r : data.summary) {
            rows.push_back(
                {r.chamber, r.classification, r.status,
                 r.anomalies.isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(r.anomalies),
                 r.total, r.disqualified, r.qualified});
        }
        summary.setRows(std::move(rows));
    }

    // The legends list exactly the codes that occur in the summary.
    void legendsBeforePrint() {
        std::set<QString> destinationCodes;
        std::set<int> anomalyCodes;
        std::set<QString> statusCodes;
        for (summary.first(); !summary.eof(); summary.next()) {
            destinationCodes.insert(
                summary.value(QStringLiteral("CLASSIFICACAO_RASTREABILIDADE")).toString());
            for (const QString& piece : pieces(summary.value(QStringLiteral("ANOMALIAS")).toString())) {
                bool ok = false;
                const int code = piece.toInt(&ok);
                if (ok) {
                    anomalyCodes.insert(code);
                }
            }
            for (const QString& piece : pieces(summary.value(QStringLiteral("STATUS")).toString())) {
                statusCodes.insert(piece);
            }
        }
        auto line = [](const QString& code, const QString& description) {
            return QList<QVariant>{code + QStringLiteral(" - ") + description};
        };
        std::vector<QList<QVariant>> rows;
        for (const QString& code : destinationCodes) {
            if (auto it = data.destinations.find(code); it != data.destinations.end()) {
                rows.push_back(line(code, it->second));
            }
        }
        destinations.setRows(rows);
        rows.clear();
        for (const QString& code : statusCodes) {
            if (auto it = data.destinations.find(code); it != data.destinations.end()) {
                rows.push_back(line(code, it->second));
            }
        }
        conforme.setRows(rows);
        rows.clear();
        for (int code : anomalyCodes) {
            if (auto it = data.anomalies.find(code); it != data.anomalies.end()) {
                rows.push_back(line(QString::number(code), it->second));
            }
        }
        anomalies.setRows(rows);
    }

    void buildPageHeader() {
        Band& b = report.pageHeader();
        b.setName(QStringLiteral("ppHeaderBand2"));
        b.setHeight(42.3);
        Image* logo = b.add<Image>(QStringLiteral("ppImage2"), QRectF(0, 0, 40.7, 15.3));
        logo->setPicture(makeLogo());
        label(b, QStringLiteral("ppLabel11"), QRectF(90, 2, kWidth - 90, 7),
              QStringLiteral("Mapeamento de Câmaras de Resfriamento"), font(14, true), Qt::AlignRight);
        box(b, QStringLiteral("ppShape9"), QRectF(0, 16.3, kWidth, 25.5), QColor(), true);
        const QStringList captions = {QStringLiteral("Linha Produção:"), QStringLiteral("Data do Abate:"),
                                      QStringLiteral("Habilitação:"), QStringLiteral("Lote:"),
                                      QStringLiteral("Câmara:")};
        const QStringList captionNames = {QStringLiteral("ppLabel13"), QStringLiteral("ppLabel14"),
                                          QStringLiteral("ppLabel4"), QStringLiteral("ppLabel6"),
                                          QStringLiteral("ppLabel3")};
        std::vector<TextItem*> values;
        auto y = [](int i) { return 17.5 + i * 4.3; };
        values.push_back(field(b, QStringLiteral("ppDBText5"), QRectF(31, y(0), 129, 4), &master,
                               QStringLiteral("DESCRICAO_LINHA")));
        DBText* date = field(b, QStringLiteral("ppDBText8"), QRectF(31, y(1), 129, 4), &master,
                             QStringLiteral("DATA_ABATE"));
        date->setDisplayFormat(QStringLiteral("dd/mm/yyyy"));
        values.push_back(date);
        for (const QString& name : {QStringLiteral("pplblProcedencia"), QStringLiteral("pplblLote")}) {
            Label* l = label(b, name, QRectF(31, y(int(values.size())), 129, 4), QString());
            l->setWordWrap(true);
            l->setStretch(true);
            values.push_back(l);
        }
        values.push_back(field(b, QStringLiteral("pplblCamara"), QRectF(31, y(4), 129, 4), &master,
                               QStringLiteral("DESCRICAOFILTROCAMARA")));
        for (int i = 0; i < captions.size(); ++i) {
            Label* caption = label(b, captionNames.at(i), QRectF(2, y(i), 28, 4), captions.at(i),
                                   font(8, true), Qt::AlignRight);
            if (i >= 3) {
                caption->setShiftRelativeTo(values[size_t(i - 1)]);
                values[size_t(i)]->setShiftRelativeTo(values[size_t(i - 1)]);
            }
        }
        DBText* sif = field(b, QStringLiteral("ppDBText18"), QRectF(165, 35.8, 93, 4), &master,
                            QStringLiteral("SIF"), font(), Qt::AlignRight);
        sif->setShiftWithParent(true);
        box(b, QStringLiteral("ppShape10"), QRectF(260.3, 35.8, 23.5, 5.5), kSilver)
            ->setShiftWithParent(true);
        label(b, QStringLiteral("ppLabel22"), QRectF(260.3, 36.2, 23.5, 5), QStringLiteral("R08"),
              font(11, true), Qt::AlignHCenter)
            ->setShiftWithParent(true);
    }

    void buildChamberGroup() {
        Group& g = report.addGroup(QStringLiteral("NUMERO_CAMARA"));
        g.setName(QStringLiteral("ppGroup2"));
        g.setNewPage(true);
        g.footer().setVisible(false);
        g.setOutlineCaption([this] {
            return QStringLiteral("Câmara: %1").arg(master.value(QStringLiteral("CAMARA")).toString());
        });
        Band& b = g.header();
        b.setName(QStringLiteral("ppGroupHeaderBand2"));
        b.setHeight(19.05);
        b.setBeforePrint([this](Band&) { chamberBeforePrint(); });
        box(b, QStringLiteral("ppShape14"), QRectF(0, 0.5, kWidth, 18.3), QColor(), true);
        box(b, QStringLiteral("ppShape11"), QRectF(0.5, 1, 228, 5), kSilver)->setPen(QColor());
        label(b, QStringLiteral("ppLabel24"), QRectF(2, 1.5, 15, 4), QStringLiteral("Câmara:"),
              font(8, true));
        field(b, QStringLiteral("ppDBText13"), QRectF(17, 1.5, 200, 4), &master, QStringLiteral("CAMARA"),
              font(8, true));
        box(b, QStringLiteral("ppShape15"), QRectF(229, 1, 54.8, 5), Qt::black);
        field(b, QStringLiteral("ppDBText14"), QRectF(229, 1.5, 54.8, 4), &master,
              QStringLiteral("DESC_MATURACAO"), font(8, true), Qt::AlignHCenter)
            ->setColor(Qt::white);
        label(b, QStringLiteral("ppLabel26"), QRectF(2, 7, 28, 4), QStringLiteral("Data Fechamento:"),
              font(8, true), Qt::AlignRight);
        field(b, QStringLiteral("ppDBText22"), QRectF(31, 7, 40, 4), &master,
              QStringLiteral("DATA_FECHAMENTO_CAMARA"), font(8, true))
            ->setDisplayFormat(QStringLiteral("dd/mm/yyyy hh:nn"));
        label(b, QStringLiteral("ppLabel18"), QRectF(90, 7, 70, 4), QString(), font(8, true), Qt::AlignRight);
        DBText* total = field(b, QStringLiteral("ppDBText17"), QRectF(161, 7, 20, 4), &halves,
                              QStringLiteral("TOTAL_CAMARA"), font(8, true), Qt::AlignRight);
        total->setBlankWhenZero(true);
        total->setDisplayFormat(QStringLiteral("#,0"));
        label(b, QStringLiteral("ppLabel25"), QRectF(2, 12, 36, 4),
              QStringLiteral("Identificação dos Lotes:"), font(8, true));
        SubReport* grid = b.add<SubReport>(QStringLiteral("ppSubReport1"), QRectF(39, 12, 20 * 3.918, 4));
        ChildReport& child = grid->report();
        child.setName(QStringLiteral("ppChildReport1"));
        child.setDataPipeline(&lots);
        child.setColumns(20, 3.918, ColumnTraversal::LeftToRight);
        child.detail().setHeight(3.6);
        DBText* lot = field(child.detail(), QStringLiteral("ppDBText2"), QRectF(0, 0.2, 3.7, 3.2), &lots,
                            QStringLiteral("LOTE"), font(7), Qt::AlignRight);
        lot->setBlankWhenZero(true);
    }

    void buildHalvesList() {
        Band& detail = report.detail();
        detail.setName(QStringLiteral("ppDetailBand3"));
        detail.setHeight(4);
        SubReport* sub = detail.add<SubReport>(QStringLiteral("ppSubReport4"), QRectF(0, 1, kWidth, 3));
        sub->setMode(SubReport::Mode::Flow);
        ChildReport& child = sub->report();
        child.setName(QStringLiteral("ppChildReport4"));
        child.setDataPipeline(&halves);
        child.setColumns(2, 145.325);

        struct Column {
            QString caption;
            QString fieldName;
            double width;
            Qt::Alignment align;
            bool bold;
        };
        const std::vector<Column> columns = {
            {QStringLiteral("Lote"), QStringLiteral("SEQ_LOTE"), 11, Qt::AlignRight, false},
            {QStringLiteral("Seq."), QStringLiteral("SEQUENCIA_ABATE"), 11, Qt::AlignRight, false},
            {QStringLiteral("Banda"), QStringLiteral("BANDA"), 10, Qt::AlignRight, false},
            {QStringLiteral("Habilitação"), QStringLiteral("CLASSIFICACAO"), 19, Qt::AlignLeft, false},
            {QStringLiteral("SISBOV"), QStringLiteral("NUMERO_DIA"), 25, Qt::AlignHCenter, true},
            {QStringLiteral("Motivo Des-\nclassificação"), QStringLiteral("ANOMALIAS"), 22, Qt::AlignHCenter,
             false},
            {QStringLiteral("Conforme Para"), QStringLiteral("STATUS"), 41, Qt::AlignHCenter, false},
        };
        const double headerHeight = 6.6;
        const double rowHeight = 3.4;
        Band& header = child.columnHeader();
        header.setHeight(headerHeight);
        Band& row = child.detail();
        row.setName(QStringLiteral("ppDetailBand6"));
        row.setHeight(rowHeight);
        double x = 0;
        for (size_t i = 0; i < columns.size(); ++i) {
            const Column& c = columns[i];
            const bool status = i + 1 == columns.size();
            ItemContainer* head = &header;
            ItemContainer* cell = &row;
            if (status) {
                head = header.add<Region>(QStringLiteral("ppRegionConformePara"),
                                          QRectF(x, 0, c.width, headerHeight));
                auto* region = row.add<Region>(QStringLiteral("ppRegionDadosConformePara"),
                                               QRectF(x, 0, c.width, rowHeight));
                region->setStretchWithParent(true);
                cell = region;
            }
            box(*head, QStringLiteral("ppShapeHead%1").arg(i), QRectF(x, 0, c.width, headerHeight), kSilver);
            label(*head, QStringLiteral("ppLabelHead%1").arg(i),
                  QRectF(x + 0.4, 0, c.width - 0.8, headerHeight), c.caption, font(7, c.bold),
                  Qt::AlignHCenter | Qt::AlignVCenter);
            box(*cell, status ? QStringLiteral("ppShape45") : QStringLiteral("ppShapeCell%1").arg(i),
                QRectF(x, 0, c.width, rowHeight), QColor(), true);
            DBText* value =
                field(*cell, status ? QStringLiteral("ppDBText4") : QStringLiteral("ppDBTextCell%1").arg(i),
                      QRectF(x + 0.5, 0.2, c.width - 1, 3), &halves, c.fieldName, font(7), c.align);
            if (status) {
                value->setWordWrap(true);
                value->setStretch(true);
            }
            x += c.width;
        }
        auto* shape = dynamic_cast<Shape*>(child.findItem(QStringLiteral("ppShape45")));
        auto* text = dynamic_cast<TextItem*>(child.findItem(QStringLiteral("ppDBText4")));
        row.setBeforePrint([this, shape, text](Band&) {
            const bool rendering = halves.value(QStringLiteral("GRAXARIA")).toDouble() == 1.0;
            shape->setBrush(rendering ? QColor(Qt::red) : QColor(Qt::white));
            text->setColor(rendering ? QColor(Qt::white) : QColor(Qt::black));
        });

        Group& lot = child.addGroup(QStringLiteral("SEQ_LOTE"));
        lot.setName(QStringLiteral("ppGroup1"));
        lot.setKeepTogether(true);
        lot.footer().setHeight(3.4);
        Region* total =
            lot.footer().add<Region>(QStringLiteral("ppRegionTotalPorLote"), QRectF(0, 0, x, 3.4));
        box(*total, QStringLiteral("ppShape46"), QRectF(0, 0, x, 3.4), QColor(235, 235, 235));
        label(*total, QStringLiteral("ppLabel47"), QRectF(40, 0.2, 30, 3), QStringLiteral("TOTAL:"),
              font(7, true), Qt::AlignRight);
        DBCalc* count = total->add<DBCalc>(QStringLiteral("ppDBCalc1"), QRectF(71, 0.2, 20, 3),
                                           DBCalc::Type::Count, &halves, QStringLiteral("SEQUENCIA_ABATE"));
        styled(count, font(7, true));
        count->setResetGroup(&lot);
        count->setDisplayFormat(QStringLiteral("#,0;-#,0"));
    }

    void buildPageFooter() {
        Band& b = report.pageFooter();
        b.setName(QStringLiteral("ppFooterBand2"));
        b.setHeight(6);
        rule(b, QStringLiteral("ppLine1"), QRectF(0, 0.5, kWidth, 0), Line::Position::Top);
        label(b, QStringLiteral("ppLabel34"), QRectF(0, 1.5, 50, 4), QStringLiteral("TREMONTA Software"));
        label(b, QStringLiteral("ppLabel37"), QRectF(70, 1.5, 14, 4), QStringLiteral("Usuário:"),
              font(8, true));
        field(b, QStringLiteral("ppDBText31"), QRectF(84, 1.5, 40, 4), &master, QStringLiteral("USUARIO"));
        label(b, QStringLiteral("ppLabel40"), QRectF(130, 1.5, 14, 4), QStringLiteral("Emissão:"),
              font(8, true));
        auto* printed = b.add<SystemVariable>(QStringLiteral("ppSystemVariable2"), QRectF(144, 1.5, 40, 4),
                                              SystemVariable::Type::PrintDateTime);
        printed->setDisplayFormat(QStringLiteral("dd/mm/yyyy hh:nn"));
        auto* page = b.add<SystemVariable>(QStringLiteral("ppSystemVariable4"),
                                           QRectF(kWidth - 80, 1.5, 80, 4), SystemVariable::Type::PageNoDesc);
        page->setAlignment(Qt::AlignRight);
        report.pageHeader().setBeforePrint([this](Band&) {
            report.findItem(QStringLiteral("ppLabel40"))->setVisible(options.printEmissionDate);
            report.findItem(QStringLiteral("ppSystemVariable2"))->setVisible(options.printEmissionDate);
        });
    }

    SubReport* legend(Band& band, const QString& name, double top, const QString& title,
                      MemoryPipeline* pipeline) {
        SubReport* sub = band.add<SubReport>(name, QRectF(0, top, 107, 10));
        sub->setKeepTogether(true);
        ChildReport& child = sub->report();
        child.setDataPipeline(pipeline);
        Band& t = child.title();
        t.setHeight(6);
        box(t, name + QStringLiteral("Box"), QRectF(0, 0, 107, 6), kSilver);
        label(t, name + QStringLiteral("Title"), QRectF(2, 0.8, 103, 4.5), title, font(9, true));
        Band& d = child.detail();
        d.setHeight(4.2);
        rule(d, name + QStringLiteral("Left"), QRectF(0, 0, 0, 4.2), Line::Position::Left, true);
        rule(d, name + QStringLiteral("Right"), QRectF(107, 0, 0, 4.2), Line::Position::Left, true);
        DBText* text = field(d, name + QStringLiteral("Text"), QRectF(2, 0.5, 103, 3.4), pipeline,
                             QStringLiteral("DESCRICAO"));
        text->setWordWrap(true);
        text->setStretch(true);
        Band& s = child.summary();
        s.setHeight(1);
        rule(s, name + QStringLiteral("Close"), QRectF(0, 0, 107, 0), Line::Position::Top);
        return sub;
    }

    void buildSummary() {
        Band& main = report.summary();
        main.setName(QStringLiteral("ppSummaryBand4"));
        main.setNewPage(true);
        main.setHeight(4);
        main.setOutlineCaption(QStringLiteral("Resumo"));
        main.setBeforePrint([this](Band&) { summaryBeforePrint(); });
        SubReport* sub = main.add<SubReport>(QStringLiteral("ppSubReport5"), QRectF(0, 0, kWidth, 4));
        sub->setMode(SubReport::Mode::Flow);
        sub->setKeepTogether(true);
        ChildReport& child = sub->report();
        child.setName(QStringLiteral("ppChildReport5"));
        child.setDataPipeline(&summary);

        struct Column {
            QString caption;
            QString fieldName;
            double width;
            Qt::Alignment align;
            bool memo;
        };
        const std::vector<Column> columns = {
            {QStringLiteral("Câmara"), QStringLiteral("CAMARA"), 60, Qt::AlignLeft, true},
            {QStringLiteral("Habilitação"), QStringLiteral("classificacao_rastreabilidade"), 22,
             Qt::AlignHCenter, false},
            {QStringLiteral("Conforme Para"), QStringLiteral("STATUS"), 62, Qt::AlignHCenter, true},
            {QStringLiteral("Motivo Desclassificação"), QStringLiteral("ANOMALIAS"), 55, Qt::AlignHCenter,
             true},
            {QStringLiteral("Total"), QStringLiteral("TOTAL_CAMARA"), 20, Qt::AlignRight, false},
            {QStringLiteral("Desclassificadas Abate"), QStringLiteral("DESCLASSIFICADOS"), 32, Qt::AlignRight,
             false},
            {QStringLiteral("Habilitadas p/ Exportação"), QStringLiteral("CLASSIFICADOS"), kWidth - 251,
             Qt::AlignRight, false},
        };
        Band& title = child.title();
        title.setHeight(7);
        Band& row = child.detail();
        row.setHeight(4.2);
        Band& totals = child.summary();
        totals.setName(QStringLiteral("ppSummaryBand5"));
        totals.setHeight(68.5);
        totals.setBeforePrint([this](Band&) { legendsBeforePrint(); });
        double x = 0;
        for (size_t i = 0; i < columns.size(); ++i) {
            const Column& c = columns[i];
            const bool status = i == 2;
            ItemContainer* head = &title;
            ItemContainer* cell = &row;
            ItemContainer* foot = &totals;
            if (status) {
                head =
                    title.add<Region>(QStringLiteral("ppRegionResumoConformePara"), QRectF(x, 0, c.width, 7));
                cell = row.add<Region>(QStringLiteral("ppRegionResumoDadosConformePara"),
                                       QRectF(x, 0, c.width, 4.2));
                foot = totals.add<Region>(QStringLiteral("ppRegionResumoTotalConformePara"),
                                          QRectF(x, 0, c.width, 5));
            }
            box(*head, QStringLiteral("ppShapeResumoHead%1").arg(i), QRectF(x, 0, c.width, 7), kSilver);
            label(*head, QStringLiteral("ppLabelResumoHead%1").arg(i), QRectF(x + 0.7, 0, c.width - 1.4, 7),
                  c.caption, font(8, true), c.align | Qt::AlignVCenter)
                ->setWordWrap(true);
            rule(row, QStringLiteral("ppLineResumo%1").arg(i), QRectF(x, 0, 0, 4.2), Line::Position::Left,
                 true);
            DBText* value =
                field(*cell, QStringLiteral("ppDBTextResumo%1").arg(i),
                      QRectF(x + 0.7, 0.4, c.width - 1.4, 3.4), &summary, c.fieldName, font(), c.align);
            value->setWordWrap(c.memo);
            value->setStretch(c.memo);
            box(*foot, QStringLiteral("ppShapeResumoTotal%1").arg(i), QRectF(x, 0, c.width, 5));
            if (i >= 4) {
                auto* sum = totals.add<DBCalc>(QStringLiteral("ppDBCalc%1").arg(i),
                                               QRectF(x + 0.7, 0.8, c.width - 1.4, 3.4), DBCalc::Type::Sum,
                                               &summary, c.fieldName);
                styled(sum, font(8, true), Qt::AlignRight);
            }
            x += c.width;
        }
        rule(row, QStringLiteral("ppLineResumoEnd"), QRectF(kWidth, 0, 0, 4.2), Line::Position::Left, true);
        rule(row, QStringLiteral("ppLineResumoBottom"), QRectF(0, 0, kWidth, 4.2), Line::Position::Bottom,
             true);
        label(totals, QStringLiteral("ppLabelTotal"), QRectF(0.7, 0.8, 40, 3.4), QStringLiteral("Total"),
              font(8, true));

        SubReport* first = legend(totals, QStringLiteral("ppSubReport6"), 9,
                                  QStringLiteral("Legenda Habilitações"), &destinations);
        SubReport* second = legend(totals, QStringLiteral("ppSubReport3"), 21,
                                   QStringLiteral("Legenda Conforme Para"), &conforme);
        second->setShiftRelativeTo(first);
        SubReport* third = legend(totals, QStringLiteral("ppSubReport2"), 33,
                                  QStringLiteral("Legenda Anomalias"), &anomalies);
        third->setShiftRelativeTo(second);

        Region* signature =
            totals.add<Region>(QStringLiteral("ppRegionAssinatura"), QRectF(0, 50, kWidth, 18.5));
        signature->setShiftWithParent(true);
        rule(*signature, QStringLiteral("ppLineInspetor"), QRectF(20, 60, 90, 0), Line::Position::Top);
        label(*signature, QStringLiteral("ppLabelInspetor"), QRectF(20, 61, 90, 4),
              QStringLiteral("Inspetor da Rastreabilidade"), font(), Qt::AlignHCenter);
        rule(*signature, QStringLiteral("ppLineSupervisor"), QRectF(kWidth - 110, 60, 90, 0),
             Line::Position::Top);
        label(*signature, QStringLiteral("ppLabelSupervisor"), QRectF(kWidth - 110, 61, 90, 4),
              QStringLiteral("Supervisor da Rastreabilidade"), font(), Qt::AlignHCenter);
    }

    void applyVisibility() {
        ChildReport& halvesReport = report.find<SubReport>(QStringLiteral("ppSubReport4"))->report();
        ChildReport& summaryReport = report.find<SubReport>(QStringLiteral("ppSubReport5"))->report();
        for (const QString& name :
             {QStringLiteral("ppRegionConformePara"), QStringLiteral("ppRegionDadosConformePara"),
              QStringLiteral("ppRegionTotalPorLote")}) {
            halvesReport.findItem(name)->setVisible(options.showConformePara);
        }
        for (const QString& name :
             {QStringLiteral("ppRegionResumoConformePara"), QStringLiteral("ppRegionResumoDadosConformePara"),
              QStringLiteral("ppRegionResumoTotalConformePara"), QStringLiteral("ppSubReport3")}) {
            summaryReport.findItem(name)->setVisible(options.showConformePara);
        }
        summaryReport.findItem(QStringLiteral("ppRegionAssinatura"))->setVisible(options.showSignature);
    }
};

SampleReport::SampleReport(const Options& options) : d(std::make_unique<Impl>(options)) {
    d->applyVisibility();
}

SampleReport::~SampleReport() = default;

Report& SampleReport::report() {
    return d->report;
}

const Data& SampleReport::data() const {
    return d->data;
}

int SampleReport::printings() const {
    return d->printings;
}

}  // namespace report::sample
