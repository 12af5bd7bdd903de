// Report R08 on the large demo day (15/12/2026, line 1): from Visualiza to the
// first page and to the whole report laid out, against the generation's data
// alone (the same statements in the same order, without layout), in one run;
// PDF bytes per page, pages per second and peak memory; and the day's
// reconciliation against the same data time.
#include <cstdio>
#include <memory>

#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QLocale>

#include <sys/resource.h>

#include "LookupDialogs.h"
#include "R08Conciliacao.h"
#include "U_Global_Library.h"
#include "U_RMapeamentoCamaraResfriamentoV7.h"
#include "report/LayoutEngine.h"
#include "report/PdfExport.h"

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

// The window, with the legends' scratch keys within reach.
struct Window : TF_RMapeamentoCamaraResfriamentoV7 {
    using TF_RMapeamentoCamaraResfriamentoV7::montarLegendas;
};

// What one generation reads, in the order the report reads it.
double dataSeconds(Window& w) {
    QElapsedTimer t;
    t.start();
    w.abrirRelatorio(w.linhaProducao(), w.dataAbate(), w.filtrarProcedencia, w.filtrarLote);
    for (w.cds_Relatorio.first(); !w.cds_Relatorio.eof(); w.cds_Relatorio.next()) {
        w.abrirCamara(w.filtrarProcedencia, w.filtrarLote);
    }
    w.abrirResumo(w.linhaProducao(), w.dataAbate(), w.filtrarProcedencia, w.filtrarLote);
    w.montarLegendas();
    w.abrirLegendas();
    return t.nsecsElapsed() / 1e9;
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
    Global_Library = new TGlobal_Library();
    data::Connection& c = Global_Library->DBXConnection;
    c.setDatabase(
        QStringLiteral("%1:%2/%3").arg(env("R08_PG_SOCKET"), env("R08_PG_PORT"), env("R08_PLANT_DB")));
    c.setUserName(env("R08_DB_LOGIN"));
    c.setPassword(env("R08_DB_PASSWORD"));
    c.setParam(QString::fromLatin1(TGlobal_Library::kDefaultCompanyParam), QStringLiteral("1"));
    CriarDialogosPesquisa();
    {
        Window w;
        w.show();
        w.setDataAbate(kLargeDay);
        if (!w.prepararRelatorio()) {
            std::fprintf(stderr, "r08-bench-report: the large demo day has no data\n");
            return 1;
        }
        double data = 1e9, firstPage = 1e9, whole = 1e9, reconciliation = 1e9;
        r08conciliacao::Conciliacao conciliacao;
        int pages = 0;
        std::shared_ptr<report::Document> doc;
        for (int run = 0; run < kRuns; ++run) {
            data = std::min(data, dataSeconds(w));
            QElapsedTimer r;
            r.start();
            conciliacao = r08conciliacao::conciliar(c, w.linhaProducao(), w.dataAbate());
            reconciliation = std::min(reconciliation, r.nsecsElapsed() / 1e9);
            QElapsedTimer t;
            t.start();
            w.prepararRelatorio();  // Visualiza: filters, master list
            report::LayoutEngine engine(w.ppRel);
            engine.start();
            while (engine.completedPages() < 1 && engine.step()) {
            }
            firstPage = std::min(firstPage, t.nsecsElapsed() / 1e9);
            engine.run();
            whole = std::min(whole, t.nsecsElapsed() / 1e9);
            doc = engine.document();
            pages = doc->pageCount();
        }
        QBuffer pdf;
        pdf.open(QIODevice::WriteOnly);
        report::exportPdf(*doc, &pdf);
        std::printf("R08 version 7, large demo day (%d chambers), best of %d runs\n",
                    w.cds_Relatorio.recordCount(), kRuns);
        std::printf("  data alone                 %8.3f s\n", data);
        std::printf("  Visualiza to first page    %8.3f s   (%.2f x whole generation)\n", firstPage,
                    firstPage / whole);
        std::printf("  Visualiza to last page     %8.3f s   (%.2f x data)\n", whole, whole / data);
        std::printf("  pages                      %8d     (%.1f pages/s)\n", pages, pages / whole);
        std::printf("  PDF                        %8.1f KB per page\n", pdf.size() / 1024.0 / pages);
        std::printf("  peak memory                %8.1f MB\n", peakMegabytes());
        std::printf(
            "  reconciliation             %8.3f s   (%.2f x data; %d carcasses, %d halves expected, "
            "%d printed, %lld not)\n",
            reconciliation, reconciliation / data, conciliacao.carcacas, conciliacao.esperadas,
            conciliacao.impressas, static_cast<long long>(conciliacao.naoImpressas.size()));
    }
    LiberarDialogosPesquisa();
    delete Global_Library;
    Global_Library = nullptr;
    return 0;
}
