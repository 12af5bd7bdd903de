// r08-render-sample <rows> <out.pdf>: lays the sample report out over
// <rows> synthetic carcass halves and writes it as PDF.
#include <cstdio>

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QLocale>

#include "report/LayoutEngine.h"
#include "report/PdfExport.h"
#include "sample_report/SampleReport.h"

int main(int argc, char** argv) {
    // Qt reads this variable while the application object is constructed, so it must be set before
    // that. A platform already chosen by the caller is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    bool ok = false;
    // A wrong argument count leaves ok false, so it ends in the same usage message as a bad
    // number. Zero rows are accepted.
    const int rows = args.size() == 3 ? args.at(1).toInt(&ok) : 0;
    if (!ok || rows < 0) {
        std::fprintf(stderr, "usage: r08-render-sample <rows> <out.pdf>\n");
        return 2;
    }
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
    report::sample::Options options;
    options.rows = rows;
    report::sample::SampleReport sample(options);
    QElapsedTimer timer;
    timer.start();
    const auto document = report::LayoutEngine::layout(sample.report());
    // restart() returns the layout time and starts again from zero, so elapsed() below covers the
    // PDF alone. Building the sample comes before the timer and is not counted.
    const qint64 layoutMs = timer.restart();
    if (!report::exportPdf(*document, args.at(2))) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(args.at(2)));
        return 1;
    }
    std::printf("%d pages; layout %lld ms, PDF %lld ms\n", document->pageCount(), layoutMs, timer.elapsed());
    return 0;
}
