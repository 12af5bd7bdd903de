// Report R08 on the large demo day (15/12/2026, line 1): from Visualiza to the
// first page and to the whole report laid out, against the generation's data
// alone (the same statements in the same order, without layout), in one run;
// PDF bytes per page, pages per second and peak memory; the day's
// reconciliation against the same data time; then the saved formats (archival
// PDF, workbook, CSV) written from that generation, and the check of its
// archive against what the generation read.
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <memory>
#include <mutex>
#include <numeric>
#include <vector>

#include <QGuiApplication>
#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLocale>
#include <QProcess>
#include <QTemporaryFile>
#include <QThread>

#include <sys/resource.h>

#include "BenchSupport.h"
#include "Connection.h"
#include "PlantSession.h"
#include "R08Conciliacao.h"
#include "R08Generation.h"
#include "R08Report.h"
#include "report/LayoutEngine.h"
#include "R08Saving.h"
#include "report/PdfExport.h"
#include "report/PdfFinish.h"

namespace {

const QDate kLargeDay(2026, 12, 15);
constexpr int kRuns = 3;

QString env(const char* name) {
    return qEnvironmentVariable(name);
}

double peakMegabytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

// Best of kRuns of one writer saving the last generation; its bytes in out.
double saveSeconds(const r08::Result& generated, r08::Format format, QByteArray* out) {
    double best = 1e9;
    for (int run = 0; run < kRuns; ++run) {
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        QString error;
        QElapsedTimer t;
        t.start();
        if (!r08::save(format, generated, QStringLiteral("r08-bench-report"), buffer, &error)) {
            std::fprintf(stderr, "r08-bench-report: %s\n", qPrintable(error));
        }
        best = std::min(best, t.nsecsElapsed() / 1e9);
        *out = buffer.data();
    }
    return best;
}

double cpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return bench::cpuSecondsOf(usage);
}

double threadCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// The archival PDF painted by Qt's paint engine (how archives written before the drawing-items
// writer are made again to be checked) by so many writers (0: one per core) and joined, best of
// kRuns: its wall-clock and processor seconds (all threads), and the processor seconds of its
// longest part plus all that is not painting: the wall-clock time on as many free cores as
// writers (a shared machine may not give them, and then the wall-clock shows no gain).
struct Timing {
    double wall = 1e9;
    double cpu = 1e9;
    double onFreeCores = 1e9;
};
Timing archivalPdfTiming(const r08::Result& generated, int writers, QByteArray* out) {
    const report::Document& doc = *generated.document;
    report::PdfMetadata metadata = r08::pdfMetadata(generated.identification, QStringLiteral("bench"));
    metadata.archival = true;
    Timing best;
    for (int run = 0; run < kRuns; ++run) {
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        QString error;
        std::mutex partsMutex;
        std::vector<double> parts;
        const double cpu = cpuSeconds();
        QElapsedTimer t;
        t.start();
        if (!report::finishPdf(
                [&](QIODevice* pages, const report::PdfPart& part) {
                    const double start = threadCpuSeconds();
                    const bool painted = report::exportPdf(doc, pages, metadata, part);
                    const std::lock_guard<std::mutex> lock(partsMutex);
                    parts.push_back(threadCpuSeconds() - start);
                    return painted;
                },
                doc, metadata, &buffer, &error, {}, writers)) {
            std::fprintf(stderr, "r08-bench-report: %s\n", qPrintable(error));
        }
        best.wall = std::min(best.wall, t.nsecsElapsed() / 1e9);
        const double used = cpuSeconds() - cpu;
        best.cpu = std::min(best.cpu, used);
        const double painting = std::accumulate(parts.begin(), parts.end(), 0.0);
        best.onFreeCores =
            std::min(best.onFreeCores, used - painting + *std::max_element(parts.begin(), parts.end()));
        *out = buffer.data();
    }
    return best;
}

// What one generation reads, in the order the report reads it, through the report's datasets
// alone: the data a generation cannot do without.
double dataSeconds(R08Datasets& d, const r08::Screen& tela) {
    QElapsedTimer t;
    t.start();
    d.abrirRelatorio(tela.linha, tela.dataAbate, tela.filtros());
    for (d.cds_Relatorio.first(); !d.cds_Relatorio.eof(); d.cds_Relatorio.next()) {
        d.abrirCamara(tela.filtros());
    }
    d.abrirResumo(tela.linha, tela.dataAbate, tela.filtros());
    r08::R08Report::gravarLegendas(d.Q_Relatorio.connection(), d.cds_Resumo);
    d.abrirLegendas();
    return t.nsecsElapsed() / 1e9;
}

// The PDF's own goals, from paired runs in one sitting (medians of kPairedRuns): r08-report
// writing the large day's PDF against the data floor (one statement over the day's halves
// calling the two per-half routines, run by psql with its own connection), and the processor
// time the PDF adds to the same run with --fingerprint (data and layout, no PDF).
constexpr int kPairedRuns = 5;

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The floor's statement with the large day's line and date, after the session's own setup.
double dataFloorSeconds() {
    const bench::Server server = bench::Server::fromEnvironment();
    QProcess psql;
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    e.insert(QStringLiteral("PGPASSWORD"), env("R08_DB_PASSWORD"));
    psql.setProcessEnvironment(e);
    psql.setStandardOutputFile(QProcess::nullDevice());
    const QString statement =
        QStringLiteral("SET ROLE zanto_user; SELECT zanto.set_nls_parameters(); SELECT zanto.pkg_zanto__set_empresa(1);"
                       "PREPARE piso(NUMERIC, DATE) AS %1; EXECUTE piso(1, '%2');")
            .arg(QString::fromUtf8(bench::kDataFloor), kLargeDay.toString(Qt::ISODate));
    QElapsedTimer t;
    t.start();
    psql.start(server.pgBin + QStringLiteral("/psql"),
               {QStringLiteral("-X"), QStringLiteral("-q"), QStringLiteral("-v"), QStringLiteral("ON_ERROR_STOP=1"),
                QStringLiteral("-h"), server.socket, QStringLiteral("-p"), server.port, QStringLiteral("-U"),
                env("R08_DB_LOGIN"), QStringLiteral("-d"), env("R08_PLANT_DB"), QStringLiteral("-c"), statement});
    psql.waitForFinished(-1);
    if (psql.exitStatus() != QProcess::NormalExit || psql.exitCode() != 0) {
        bench::die(QStringLiteral("the data floor failed: %1").arg(QString::fromLocal8Bit(psql.readAllStandardError())));
    }
    return t.nsecsElapsed() / 1e9;
}

void printPdfGoals(const QByteArray& connection) {
    const QString output = QDir::temp().filePath(QStringLiteral("r08-bench-pdf-goals.pdf"));
    const QStringList day = {QStringLiteral("--conexao"), QStringLiteral("-"), QStringLiteral("--linha"),
                             QStringLiteral("1"), QStringLiteral("--data"),
                             kLargeDay.toString(QStringLiteral("dd/MM/yyyy"))};
    std::vector<double> pdfWall, pdfCpu, fingerprintCpu, floor;
    for (int run = 0; run < kPairedRuns; ++run) {
        const bench::ChildRun pdf =
            bench::runReportProgram(day + QStringList{QStringLiteral("--saida"), output}, connection);
        pdfCpu.push_back(pdf.cpuSeconds);
        pdfWall.push_back(pdf.seconds);
        // The fingerprint itself is not printed here.
        const bench::ChildRun fingerprint =
            bench::runReportProgram(day + QStringList{QStringLiteral("--fingerprint")}, connection, true);
        fingerprintCpu.push_back(fingerprint.cpuSeconds);
        if (pdf.exitCode != 0 || fingerprint.exitCode != 0) {
            bench::die(QStringLiteral("r08-report failed with exit codes %1 (PDF) and %2 (--fingerprint)")
                           .arg(pdf.exitCode)
                           .arg(fingerprint.exitCode));
        }
        floor.push_back(dataFloorSeconds());
    }
    QFile::remove(output);
    const double pdfPart = median(pdfCpu) - median(fingerprintCpu);
    std::printf("  the PDF, medians of %d paired runs of r08-report: to a PDF %.3f s (%.3f s of processor), "
                "--fingerprint %.3f s of processor; data floor %.3f s\n",
                kPairedRuns, median(pdfWall), median(pdfCpu), median(fingerprintCpu), median(floor));
    const double ofFloor = median(pdfWall) / median(floor);
    bench::goal("Large day, r08-report to PDF / data floor", QString::number(ofFloor, 'f', 2), "<= 3",
                ofFloor <= 3);
    const double ofFingerprint = pdfPart / median(fingerprintCpu);
    bench::goal("  same, PDF part's processor time / --fingerprint run", QString::number(ofFingerprint, 'f', 2),
                "<= 0.5", ofFingerprint <= 0.5);
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    bench::printEachMessageOnce();
    QGuiApplication app(argc, argv);
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
    data::Connection c;
    session::configure(c, QStringLiteral("%1:%2/%3").arg(env("R08_PG_SOCKET"), env("R08_PG_PORT"), env("R08_PLANT_DB")),
                       env("R08_DB_LOGIN"), env("R08_DB_PASSWORD"), QStringLiteral("1"));
    {
        const std::unique_ptr<r08::Generation> generation = r08::Generation::of(7, c);
        R08Datasets dados(c);
        r08::Screen tela;
        tela.linha = 1;
        tela.dataAbate = kLargeDay;
        if (!generation->prepare(tela)) {
            std::fprintf(stderr, "r08-bench-report: the large demo day has no data\n");
            return 1;
        }
        double data = 1e9, firstPage = 1e9, whole = 1e9, reconciliation = 1e9;
        r08conciliacao::Conciliacao conciliacao;
        int pages = 0;
        std::shared_ptr<report::Document> doc;
        for (int run = 0; run < kRuns; ++run) {
            data = std::min(data, dataSeconds(dados, tela));
            QElapsedTimer r;
            r.start();
            conciliacao = r08::R08Report::conciliacaoDoDia(c, tela.linha, tela.dataAbate);
            reconciliation = std::min(reconciliation, r.nsecsElapsed() / 1e9);
            QElapsedTimer t;
            t.start();
            generation->prepare(tela);  // Visualiza: the screen's keys, the master list
            report::LayoutEngine engine(generation->layout());
            engine.start();
            while (engine.completedPages() < 1 && engine.step()) {
            }
            firstPage = std::min(firstPage, t.nsecsElapsed() / 1e9);
            engine.run();
            whole = std::min(whole, t.nsecsElapsed() / 1e9);
            doc = engine.document();
            pages = doc->pageCount();
        }
        const r08::Result generated = generation->result(doc);
        QBuffer pdf;
        pdf.open(QIODevice::WriteOnly);
        report::exportPdf(*doc, &pdf);
        // The command line from start to a written PDF, in a process of its own.
        const QByteArray connection =
            bench::connectionText(env("R08_PG_SOCKET"), env("R08_PG_PORT"), env("R08_PLANT_DB"),
                                  env("R08_DB_LOGIN"), env("R08_DB_PASSWORD"));
        const QString output = QDir::temp().filePath(QStringLiteral("r08-bench-report.pdf"));
        const bench::ChildRun program = bench::runReportProgram(
            {QStringLiteral("--conexao"), QStringLiteral("-"), QStringLiteral("--linha"), QStringLiteral("1"),
             QStringLiteral("--data"), kLargeDay.toString(QStringLiteral("dd/MM/yyyy")),
             QStringLiteral("--saida"), output},
            connection);
        QFile::remove(output);
        std::printf("R08 version 7, large demo day (%d chambers), best of %d runs\n",
                    int(generated.record->master().rows.size()), kRuns);
        std::printf("  data alone                 %8.3f s\n", data);
        std::printf("  Visualiza to first page    %8.3f s   (%.2f x whole generation)\n", firstPage,
                    firstPage / whole);
        std::printf("  Visualiza to last page     %8.3f s   (%.2f x data)\n", whole, whole / data);
        bench::goal("Large day, whole generation / its data", QString::number(whole / data, 'f', 2), "<= 1.25",
                    whole / data <= 1.25);
        bench::goal("Large day, preview's first page / whole", QString::number(firstPage / whole, 'f', 2),
                    "<= 0.1", firstPage / whole <= 0.1);
        if (program.exitCode != 0) {
            std::printf("  r08-report                 failed with exit code %d\n", program.exitCode);
        } else {
            std::printf("  r08-report to a PDF        %8.3f s   (%.2f x data), peak memory %.1f MB\n",
                        program.seconds, program.seconds / data, program.peakMegabytes);
        }
        std::printf("  pages                      %8d     (%.1f pages/s)\n", pages, pages / whole);
        std::printf("  PDF                        %8.1f KB per page\n", pdf.size() / 1024.0 / pages);
        QByteArray archive, workbook, csv;
        const double pdfSeconds = saveSeconds(generated, r08::Format::Pdf, &archive);
        const double workbookSeconds = saveSeconds(generated, r08::Format::Workbook, &workbook);
        const double csvSeconds = saveSeconds(generated, r08::Format::Csv, &csv);
        QByteArray oneWriter, perCore;
        const Timing oneWriterTiming = archivalPdfTiming(generated, 1, &oneWriter);
        const Timing perCoreTiming = archivalPdfTiming(generated, 0, &perCore);
        // The check of the archive: its metadata read back and compared with the rows read (the
        // generation it repeats is the one measured above).
        QTemporaryFile file;
        file.open();
        file.write(archive);
        file.flush();
        QElapsedTimer t;
        t.start();
        QByteArray xmp;
        QString why;
        report::readPdfXmp(file.fileName(), &xmp, &why);
        const auto archived = r08::readIdentification(xmp, &why);
        const bool matches = archived && r08::verify(*archived, *generated.record).matches;
        const double checkSeconds = t.nsecsElapsed() / 1e9;
        std::printf("  archival PDF with bookmarks %7.3f s   %8.1f KB   (%.2f x whole generation; from the drawing "
                    "items)\n",
                    pdfSeconds, archive.size() / 1024.0, pdfSeconds / whole);
        std::printf("  painted by Qt's PDF engine, as archives written before it are checked:\n");
        std::printf("  archival PDF, one writer   %8.3f s   %8.1f KB   (%.3f s of processor; the drawing items' "
                    "%.2f x its time)\n",
                    oneWriterTiming.wall, oneWriter.size() / 1024.0, oneWriterTiming.cpu,
                    pdfSeconds / oneWriterTiming.wall);
        std::printf("  archival PDF, %d writers    %8.3f s   %8.1f KB   (%.3f s of processor; %.2f x one writer, "
                    "%.2f x its processor time; %d cores)\n",
                    report::pdfWriters(pages), perCoreTiming.wall, perCore.size() / 1024.0, perCoreTiming.cpu,
                    perCoreTiming.wall / oneWriterTiming.wall, perCoreTiming.cpu / oneWriterTiming.cpu,
                    QThread::idealThreadCount());
        std::printf("    on free cores            %8.3f s   (longest part and the rest; %.2f x one writer's processor "
                    "time)\n",
                    perCoreTiming.onFreeCores, perCoreTiming.onFreeCores / oneWriterTiming.cpu);
        std::printf("  workbook                   %8.3f s   %8.1f KB   (%.2f x archival PDF)\n", workbookSeconds,
                    workbook.size() / 1024.0, workbookSeconds / pdfSeconds);
        std::printf("  CSV                        %8.3f s   %8.1f KB   (%.2f x archival PDF)\n", csvSeconds,
                    csv.size() / 1024.0, csvSeconds / pdfSeconds);
        std::printf("  archive check              %8.3f s   %s (+ one generation: %.2f x whole generation)\n",
                    checkSeconds, matches ? "matches" : "DIFFERS", (checkSeconds + whole) / whole);
        std::printf("  peak memory                %8.1f MB\n", peakMegabytes());
        std::printf(
            "  reconciliation             %8.3f s   (%.2f x data; %d carcasses, %d halves expected, "
            "%d printed, %lld not)\n",
            reconciliation, reconciliation / data, conciliacao.carcacas, conciliacao.esperadas,
            conciliacao.impressas, static_cast<long long>(conciliacao.naoImpressas.size()));
        printPdfGoals(connection);
    }
    return 0;
}
