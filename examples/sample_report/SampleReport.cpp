/*
 * Builds a report on cooling chambers from generated data and feeds it from in-memory pipelines.
 * The master pipeline is filled once, with one row per chamber, while the Impl is constructed. The
 * others start with field names and no rows, and callbacks on the bands refill them as the report
 * prints. Order matters there: the chamber callback reads the master's current row, and the
 * legends callback walks the summary rows, so those must already be loaded. Visibility options for
 * the child reports are applied once, after the layout exists; the other options are read during
 * construction or printing.
 */
#include "SampleReport.h"

#include <set>

#include <QLinearGradient>
#include <QPainter>
#include <QRegularExpression>

#include "R08Layout.h"
#include "report/Pipeline.h"

namespace report::sample {

namespace {

// Splits at runs of commas and blanks, so "3, 7,12" gives "3", "7" and "12". A text that is empty
// or holds just separators gives an empty list.
QStringList pieces(const QString& text) {
    static const QRegularExpression separators(QStringLiteral("[,\\s]+"));
    return text.split(separators, Qt::SkipEmptyParts);
}

}  // namespace

// Since the other options keep their defaults, the seed included, two samples made with the same
// count hold the same data.
std::unique_ptr<SampleReport> makeSample(int rows) {
    Options options;
    options.rows = rows;
    return std::make_unique<SampleReport>(options);
}

QImage makeLogo() {
    // The constructor leaves the pixels uninitialised; the gradient below covers the whole
    // rectangle, so it has to be painted before the shapes.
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
    // Painting a smaller disc in the gradient's start colour over the light one leaves a ring 22
    // pixels wide (62 - 40).
    p.setBrush(QColor(18, 52, 110));
    p.drawEllipse(QPointF(90, 90), 40, 40);
    p.setBrush(QColor(240, 200, 60));
    p.drawRect(QRectF(180, 60, 270, 24));
    p.drawRect(QRectF(180, 100, 200, 24));
    return logo;
}

// The report receives pointers to these pipelines and callbacks that capture this, so an Impl must
// stay at one address. SampleReport holds it through a unique_ptr and cannot be copied.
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
        // Field names are set here once and later setRows calls pass values by position, so a
        // change to a field list must be matched where its rows are built.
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
            // The lambda holds its own copy of the moment, so each reading of the clock gives the
            // same time and a printing can be repeated exactly.
            const QDateTime moment = options.printTime;
            report.setClock([moment] { return moment; });
        }
        buildLayout();
    }

    // Rows follow the order of data.chambers. chamberBeforePrint uses the row number as an index
    // into that vector, so sorting or filtering here would give chambers the wrong lots and
    // halves.
    void loadMaster() {
        std::vector<QList<QVariant>> rows;
        for (const Chamber& c : data.chambers) {
            // An open chamber gets a null variant that still carries the date-time type, rather
            // than a value holding an invalid date.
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
        // The option chooses just the wording; chamberBeforePrint computes TOTAL_CAMARA the same
        // way in both cases.
        report.find<Label>(QStringLiteral("ppLabel18"))
            ->setCaption(options.bandClassification ? QStringLiteral("Total de Meias Carcaças na Câmara:")
                                                    : QStringLiteral("Total de Carcaças na Câmara:"));
    }

    // Reopens the lots and halves of the chamber of the current master row.
    void chamberBeforePrint() {
        // at() throws for a row without a chamber. A negative row would throw too, because the
        // cast to size_t turns it into a huge index.
        const Chamber& chamber = data.chambers.at(size_t(master.currentRow()));
        std::vector<QList<QVariant>> lotRows;
        for (int lot : chamber.lots) {
            lotRows.push_back({lot});
        }
        lots.setRows(std::move(lotRows));
        std::vector<QList<QVariant>> rows;
        rows.reserve(chamber.halves.size());
        // The total is repeated in each row: a chamber with 250 halves carries 250 in all 250
        // rows.
        const int total = int(chamber.halves.size());
        for (const Half& h : chamber.halves) {
            // GRAXARIA is stored as 1.0 or 0.0 because the detail callback in buildLayout compares
            // it with 1.0.
            rows.push_back(
                {h.lot, h.sequence, h.band, h.classification, h.identity,
                 h.anomalies.isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(h.anomalies),
                 h.status, h.rendering ? 1.0 : 0.0, total});
        }
        halves.setRows(std::move(rows));
    }

    // Loads the rows for the whole report, not for one chamber. legendsBeforePrint reads them back
    // through the pipeline, so this has to run first.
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
        // The sets drop repeated codes and fix the legend order. Anomaly codes are kept as
        // integers so that 2 comes before 10; as text, "10" would come first.
        std::set<QString> destinationCodes;
        std::set<int> anomalyCodes;
        std::set<QString> statusCodes;
        for (summary.first(); !summary.eof(); summary.next()) {
            // The classification is taken whole as one code, whereas anomalies and status may each
            // hold several codes and are split.
            destinationCodes.insert(
                summary.value(QStringLiteral("CLASSIFICACAO_RASTREABILIDADE")).toString());
            for (const QString& piece : pieces(summary.value(QStringLiteral("ANOMALIAS")).toString())) {
                bool ok = false;
                const int code = piece.toInt(&ok);
                // Pieces that are not integers are skipped: "4, x, 9" adds 4 and 9.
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
            // A code without an entry in the catalogue gets no legend line.
            if (auto it = data.destinations.find(code); it != data.destinations.end()) {
                rows.push_back(line(code, it->second));
            }
        }
        // Passed without a move, since the same vector is cleared and refilled for the next
        // legend.
        destinations.setRows(rows);
        rows.clear();
        for (const QString& code : statusCodes) {
            // Status codes are looked up in the destinations catalogue, as the classifications
            // are.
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

    // The chamber mapping's own layout (with version 6's lots kept together and
    // third legend), over the synthetic data.
    void buildLayout() {
        r08layout::Variant variant;
        variant.keepLotsTogether = true;
        variant.closingFormat = QStringLiteral("dd/mm/yyyy hh:nn");
        // This creates the items that the find calls below look up by name, so it comes first. The
        // pipelines are matched by position, in an order unlike their declaration; all are
        // MemoryPipeline objects, so the compiler may not catch a swap.
        r08layout::build(report, {&master, &halves, &destinations, &summary, &lots, &anomalies}, variant);
        report.find<Image>(QStringLiteral("ppImage2"))->setPicture(makeLogo());
        report.find<SystemVariable>(QStringLiteral("ppSystemVariable2"))
            ->setDisplayFormat(QStringLiteral("dd/mm/yyyy hh:nn"));

        r08layout::addConformeParaLegend(report, &conforme);

        report.setBeforePrint([this] { reportBeforePrint(); });
        report.pageHeader().setBeforePrint([this](Band&) {
            report.findItem(QStringLiteral("ppLabel40"))->setVisible(options.printEmissionDate);
            report.findItem(QStringLiteral("ppSystemVariable2"))->setVisible(options.printEmissionDate);
        });
        // The chamber's rows are loaded from the header of the first group, ahead of the lots and
        // halves that depend on them.
        report.groups().front()->header().setBeforePrint([this](Band&) { chamberBeforePrint(); });
        report.summary().setBeforePrint([this](Band&) { summaryBeforePrint(); });
        report.find<SubReport>(QStringLiteral("ppSubReport5"))
            ->report()
            .summary()
            .setBeforePrint([this](Band&) { legendsBeforePrint(); });
        ChildReport& halvesReport = report.find<SubReport>(QStringLiteral("ppSubReport4"))->report();
        // Both items are looked up once and captured, not searched for on each row. The callback
        // dereferences them, so a rename or change of type in the layout must be matched here.
        auto* shape = dynamic_cast<Shape*>(halvesReport.findItem(QStringLiteral("ppShape45")));
        auto* text = dynamic_cast<TextItem*>(halvesReport.findItem(QStringLiteral("ppDBText4")));
        halvesReport.detail().setBeforePrint([this, shape, text](Band&) {
            const bool rendering = halves.value(QStringLiteral("GRAXARIA")).toDouble() == 1.0;
            // Both colours are set for ordinary rows as well: the same items print each row, and
            // red would otherwise carry over to the next half.
            shape->setBrush(rendering ? QColor(Qt::red) : QColor(Qt::white));
            text->setColor(rendering ? QColor(Qt::white) : QColor(Qt::black));
        });
    }

    // Needs the finished layout, since it finds the regions by name inside the two child reports.
    // It runs once, from the SampleReport constructor.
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

// Defined here, where Impl is complete, because the unique_ptr must be able to delete it.
SampleReport::~SampleReport() = default;

// The reference points into the Impl and is valid as long as this SampleReport lives.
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
