// The sample report at 1,000 and 10,000 carcass halves: layout of all pages,
// time to the first page, PDF export (and its bytes per page), peak memory,
// layout plus painting against painting the same drawing items with bare
// QPainter calls in the same run, and the preview window's time to its first
// page with the outline and thumbnails shown against without them.
#include <cstdio>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QLocale>
#include <QPainter>
#include <QProcess>
#include <QTabWidget>

#include <benchmark/benchmark.h>

#include "BenchSupport.h"
#include "U_Preview7.h"
#include "report/LayoutEngine.h"
#include "report/PagePainter.h"
#include "report/PdfExport.h"
#include "report/viewer/Viewer.h"
#include "sample_report/SampleReport.h"

namespace {

using namespace report;

using sample::makeSample;

// A screen-sized page image at 96 dpi.
QImage screenImage(const Document& doc) {
    const double dotsPerMm = 96 / 25.4;
    QImage image(int(doc.pageSize().width() * dotsPerMm), int(doc.pageSize().height() * dotsPerMm),
                 QImage::Format_ARGB32_Premultiplied);
    image.setDotsPerMeterX(qRound(dotsPerMm * 1000));
    image.setDotsPerMeterY(qRound(dotsPerMm * 1000));
    return image;
}

void paintAll(const Document& doc, QImage& image) {
    for (int page = 0; page < doc.pageCount(); ++page) {
        image.fill(Qt::white);
        QPainter painter(&image);
        paintPage(doc, page, painter, 96 / 25.4);
    }
}

// The same items drawn with nothing between them and QPainter.
void paintBare(const Document& doc, QImage& image) {
    const double s = kTextUnitsPerMm;
    std::vector<QFont> fonts;
    for (int i = 0; i < doc.fonts().size(); ++i) {
        fonts.push_back(toQFont(doc.fonts().at(i)));
    }
    for (int page = 0; page < doc.pageCount(); ++page) {
        image.fill(Qt::white);
        QPainter p(&image);
        p.scale(96 / 25.4 / s, 96 / 25.4 / s);
        p.setRenderHint(QPainter::Antialiasing);
        for (const DrawItem& item : doc.page(page).items) {
            if (const auto* run = std::get_if<TextRun>(&item)) {
                p.setFont(fonts[size_t(run->font)]);
                p.setPen(QColor::fromRgba(run->color));
                p.drawText(QPointF(run->pos.x() * s, (run->pos.y() + run->ascent) * s), run->text);
            } else if (const auto* box = std::get_if<BoxItem>(&item)) {
                const QRectF r(box->rect.x() * s, box->rect.y() * s, box->rect.width() * s,
                               box->rect.height() * s);
                if (qAlpha(box->fill)) {
                    p.fillRect(r, QColor::fromRgba(box->fill));
                }
                if (box->penWidth > 0) {
                    p.setPen(QPen(QColor::fromRgba(box->pen), box->penWidth * s));
                    p.setBrush(Qt::NoBrush);
                    p.drawRect(r);
                }
            } else if (const auto* line = std::get_if<LineItem>(&item)) {
                p.setPen(QPen(QColor::fromRgba(line->color), line->width * s));
                p.drawLine(line->from * s, line->to * s);
            } else if (const auto* image = std::get_if<ImageItem>(&item)) {
                p.drawImage(QRectF(image->rect.topLeft() * s, image->rect.size() * s), image->image);
            }
        }
    }
}

void Layout(benchmark::State& state) {
    auto s = makeSample(int(state.range(0)));
    int pages = 0;
    for (auto _ : state) {
        auto doc = LayoutEngine::layout(s->report());
        pages = doc->pageCount();
        benchmark::DoNotOptimize(doc);
    }
    state.counters["pages"] = pages;
    state.counters["rows_per_s"] =
        benchmark::Counter(double(state.range(0)), benchmark::Counter::kIsIterationInvariantRate);
}

void FirstPage(benchmark::State& state) {
    auto s = makeSample(int(state.range(0)));
    for (auto _ : state) {
        LayoutEngine engine(s->report());
        engine.step();
        benchmark::DoNotOptimize(engine.completedPages());
    }
}

void PdfExport(benchmark::State& state) {
    auto s = makeSample(int(state.range(0)));
    const auto doc = LayoutEngine::layout(s->report());
    qint64 bytes = 0;
    for (auto _ : state) {
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        exportPdf(*doc, &buffer);
        bytes = buffer.size();
    }
    state.counters["pages"] = doc->pageCount();
    state.counters["pdf_KiB"] = double(bytes) / 1024;
    state.counters["KiB_per_page"] = double(bytes) / 1024 / doc->pageCount();
}

// The last figures of layout plus paint by rows, for the goals printed after the run.
struct LayoutPaintFigures {
    double pagesPerSecond = 0;
    double ratioToBare = 0;
};
std::map<int, LayoutPaintFigures>& layoutPaintFigures() {
    static std::map<int, LayoutPaintFigures> figures;
    return figures;
}

// Layout plus paint of every page against bare painting of the same items,
// timed side by side in each iteration.
void LayoutPaintVsBarePaint(benchmark::State& state) {
    auto s = makeSample(int(state.range(0)));
    double engineNs = 0;
    double bareNs = 0;
    int pages = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        auto doc = LayoutEngine::layout(s->report());
        pages = doc->pageCount();
        QImage image = screenImage(*doc);
        paintAll(*doc, image);
        engineNs += double(timer.nsecsElapsed());
        timer.restart();
        paintBare(*doc, image);
        bareNs += double(timer.nsecsElapsed());
    }
    state.counters["layout_paint_ms"] = engineNs / 1e6 / double(state.iterations());
    state.counters["bare_paint_ms"] = bareNs / 1e6 / double(state.iterations());
    state.counters["ratio"] = engineNs / bareNs;
    state.counters["layout_paint_pages_per_s"] = pages * double(state.iterations()) / (engineNs / 1e9);
    state.counters["goal_min_pages_per_s"] = 500;
    layoutPaintFigures()[int(state.range(0))] = {pages * double(state.iterations()) / (engineNs / 1e9),
                                                 engineNs / bareNs};
}

// Either figure reaches the goal: the pages per second on a quiet machine, or the ratio to bare
// painting, which a shared machine leaves as it is.
void printGoals() {
    for (const auto& [rows, f] : layoutPaintFigures()) {
        const bool met = f.pagesPerSecond >= 500 || f.ratioToBare <= 0.6;
        const QByteArray pages = QStringLiteral("Sample report, %1 rows, layout and paint").arg(rows).toUtf8();
        // One goal on two lines: each says the other may meet it.
        bench::goal(pages.constData(), QStringLiteral("%1 pages/s").arg(f.pagesPerSecond, 0, 'f', 0),
                    ">= 500, or", met);
        bench::goal("  or same, / bare painting", QString::number(f.ratioToBare, 'f', 2), "<= 0.6", met);
    }
}

// From opening the preview window to its first page painted, with the outline
// and thumbnails beside the pages and without them, timed side by side.
double previewFirstPageNs(sample::SampleReport& s, bool navigation) {
    QElapsedTimer timer;
    timer.start();
    TCF_Preview7 window;
    window.pcNavegacao->setVisible(navigation);
    window.resize(1280, 800);
    window.attach(s.report());
    window.show();
    window.NumEdit1Enter();  // what the page box's first focus does
    window.repaint();
    const double ns = double(timer.nsecsElapsed());
    benchmark::DoNotOptimize(window.ppViewer1->pageCount());
    return ns;
}

void PreviewFirstPage(benchmark::State& state) {
    auto s = makeSample(int(state.range(0)));
    double withNs = 0;
    double withoutNs = 0;
    for (auto _ : state) {
        withNs += previewFirstPageNs(*s, true);
        withoutNs += previewFirstPageNs(*s, false);
    }
    state.counters["with_outline_thumbnails_ms"] = withNs / 1e6 / double(state.iterations());
    state.counters["without_ms"] = withoutNs / 1e6 / double(state.iterations());
    state.counters["ratio"] = withNs / withoutNs;
}

std::optional<long> statusKiB(const char* key) {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(key)) {
            return line.mid(int(qstrlen(key))).trimmed().split(' ').first().toLong();
        }
    }
    return std::nullopt;
}

// Peak resident memory of a fresh process that lays the sample report out and
// exports it, and its growth over one that does the same with no rows.
constexpr const char* kPeakChild = "--peak-memory-child";

int peakChild(int rows) {
    {
        auto s = makeSample(rows);
        auto doc = LayoutEngine::layout(s->report());
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        exportPdf(*doc, &buffer);
    }
    std::printf("%ld\n", statusKiB("VmHWM:").value_or(0));
    return 0;
}

double childPeakKiB(int rows) {
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(),
                {QString::fromLatin1(kPeakChild), QString::number(rows)});
    child.waitForFinished(600000);
    return child.readAllStandardOutput().trimmed().toDouble();
}

void PeakMemory(benchmark::State& state) {
    double peak = 0;
    double baseline = 0;
    for (auto _ : state) {
        peak = childPeakKiB(int(state.range(0)));
        baseline = childPeakKiB(0);
    }
    state.counters["peak_rss_MiB"] = peak / 1024;
    state.counters["growth_over_empty_MiB"] = (peak - baseline) / 1024;
}

BENCHMARK(Layout)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(FirstPage)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(PdfExport)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(LayoutPaintVsBarePaint)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(PreviewFirstPage)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(PeakMemory)->Arg(1000)->Arg(10000)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    bench::printEachMessageOnce();
    QApplication app(argc, argv);
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
    if (argc == 3 && qstrcmp(argv[1], kPeakChild) == 0) {
        return peakChild(QByteArray(argv[2]).toInt());
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    printGoals();
    return 0;
}
