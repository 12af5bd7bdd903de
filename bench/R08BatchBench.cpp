// A month of archives in one run: two lines of company 1, each slaughtering a day of the
// large demo day's size on every day of November 2026 (60 reports), archived by
//   (a) r08-report --pasta with one task,
//   (b) r08-report --pasta with its default (one task per core),
//   (c) one r08-report process per report, one after another, as a shell loop would.
// Pages per second and the total of each; the three folders must hold the same fingerprints.
// Its database, r08_bench_lote, is the plant's demo database with the month added (a copy of
// the large day under other keys and dates, and for the second line 42 chambers of its own);
// it is built once and rebuilt when the demo scripts change. R08_BENCH_LOTE_DIAS shortens the
// month for a quick look.
#include <cstdio>
#include <cstdlib>
#include <map>

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <fcntl.h>
#include <unistd.h>

#include "BenchSupport.h"
#include "R08Archive.h"
#include "report/PdfFinish.h"

namespace {

const QString kDatabase = QStringLiteral("r08_bench_lote");
const QDate kFirstDay(2026, 11, 1);

// Line 6, company 1's second slaughter line, with chambers 211 to 252; then every day of the
// month for lines 1 and 6, each a copy of line 1's large day (15/12/2026) under keys of its own.
const char* const kMonth = R"SQL(
INSERT INTO zanto_pcp.linha_producao (id_linha_producao, codigo_empresa, descricao, ativa, tipo_processo, sif,
  local_producao) VALUES (6, 1, 'Abate Bovinos 2', 1, 'M', '1234', 'Campo Grande - MS');
INSERT INTO zanto_mat.camara (id_camara, codigo_camara, numero_camara, descricao, ativo, tipo_camara)
  SELECT c + 200, 1000 + c, c + 200, 'Resfriamento ' || (c + 200), 1, 'C' FROM generate_series(11, 52) c;
INSERT INTO zanto_mat.endereco_almoxarifado (id_endereco_almoxarifado, codigo_almoxarifado, id_camara, descricao)
  SELECT id_endereco_almoxarifado + 2000, codigo_almoxarifado, id_camara + 200, descricao
    FROM zanto_mat.endereco_almoxarifado WHERE id_camara BETWEEN 11 AND 52;
DO $$
DECLARE d INT; l INT;
BEGIN
  FOR d IN 0..:dias - 1 LOOP
    FOR l IN 0..1 LOOP
      PERFORM pg_temp.copiar_dia_grande(1 + d * 2 + l, DATE '2026-11-01' + d, CASE WHEN l = 0 THEN 1 ELSE 6 END,
                                        CASE WHEN l = 0 THEN 0 ELSE 2000 END);
    END LOOP;
  END LOOP;
END $$;
)SQL";

using bench::die;
using bench::env;
using bench::Server;

// The month's database, unless it exists from the same demo scripts and month.
void ensureDatabase(const Server& s, const QString& plant, int days) {
    const QString root = QStringLiteral(R08_SOURCE_DIR);
    const QString mark = bench::databaseMark({root + QStringLiteral("/db/schema"), root + QStringLiteral("/db/demo")},
                                             QByteArray(bench::kCopiaDoDiaGrande) + kMonth, days);
    if (bench::databaseIsMarked(s, kDatabase, mark)) {
        return;
    }
    std::printf("building %s (the demo database and %d days of two lines of the large day's size)...\n",
                qPrintable(kDatabase), days);
    std::fflush(stdout);
    s.psql(QStringLiteral("postgres"),
           {QStringLiteral("-c"), QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(kDatabase),
            QStringLiteral("-c"), QStringLiteral("CREATE DATABASE %1 TEMPLATE %2").arg(kDatabase, plant)});
    s.psql(kDatabase, {QStringLiteral("-c"), QString::fromUtf8(bench::kCopiaDoDiaGrande) +
                                                  QString::fromUtf8(kMonth).replace(QStringLiteral(":dias"),
                                                                                    QString::number(days))});
    bench::finishDatabase(s, kDatabase, mark);
}

// r08-report with its own output and messages out of the way: the bench prints the figures.
bench::ChildRun runQuietly(const QStringList& arguments, const QByteArray& connectionText) {
    std::fflush(stdout);
    const int out = dup(STDOUT_FILENO);
    const int err = dup(STDERR_FILENO);
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, STDOUT_FILENO);
    dup2(null, STDERR_FILENO);
    const bench::ChildRun run = bench::runReportProgram(arguments, connectionText);
    dup2(out, STDOUT_FILENO);
    dup2(err, STDERR_FILENO);
    close(out);
    close(err);
    close(null);
    return run;
}

struct Folder {
    int reports = 0;
    int pages = 0;
    std::map<QString, QString> fingerprints;  // file -> impressaoDigital
};

Folder readFolder(const QString& path) {
    Folder f;
    const QDir dir(path);
    for (const QString& name : dir.entryList({QStringLiteral("*.pdf")}, QDir::Files, QDir::Name)) {
        QByteArray xmp;
        QString why;
        report::readPdfXmp(dir.filePath(name), &xmp, &why);
        const std::optional<r08::Identification> id = r08::readIdentification(xmp, &why);
        if (!id) {
            die(QStringLiteral("%1: %2").arg(name, why));
        }
        ++f.reports;
        f.pages += id->paginas;
        f.fingerprints[name] = id->impressaoDigital;
    }
    return f;
}

void print(const char* what, double seconds, const Folder& f, double baseline) {
    std::printf("  %-34s %8.1f s  %3d reports  %6d pages  %7.1f pages/s  (%.2f x one process each)\n", what,
                seconds, f.reports, f.pages, f.pages / seconds, seconds / baseline);
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const Server server = Server::fromEnvironment();
    const int days = env("R08_BENCH_LOTE_DIAS", QStringLiteral("30")).toInt();
    if (days < 1 || days > 30) {
        die(QStringLiteral("R08_BENCH_LOTE_DIAS: 1 to 30"));
    }
    ensureDatabase(server, env("R08_PLANT_DB"), days);
    const QByteArray connection =
        bench::connectionText(server.socket, server.port, kDatabase, env("R08_DB_LOGIN"), env("R08_DB_PASSWORD"));
    const QDate last = kFirstDay.addDays(days - 1);
    const QStringList range{QStringLiteral("--de"), kFirstDay.toString(QStringLiteral("dd/MM/yyyy")),
                            QStringLiteral("--ate"), last.toString(QStringLiteral("dd/MM/yyyy")),
                            QStringLiteral("--linha"), QStringLiteral("1"), QStringLiteral("--linha"),
                            QStringLiteral("6")};
    std::printf("r08-report archiving %d days of two lines of the large day's size (%d reports), %d cores:\n",
                days, days * 2, QThread::idealThreadCount());
    std::fflush(stdout);

    QTemporaryDir each, one, all;
    bench::ChildRun single;
    single.exitCode = 0;
    for (QDate day = kFirstDay; day <= last; day = day.addDays(1)) {
        for (const QString& line : {QStringLiteral("1"), QStringLiteral("6")}) {
            const QString file = QDir(each.path()).filePath(
                r08::proposedFileName(line.toDouble(), day, QStringLiteral("pdf")));
            const bench::ChildRun r = runQuietly({QStringLiteral("--conexao"), QStringLiteral("-"),
                                                  QStringLiteral("--linha"), line, QStringLiteral("--data"),
                                                  day.toString(QStringLiteral("dd/MM/yyyy")), QStringLiteral("--saida"),
                                                  file},
                                                 connection);
            single.seconds += r.seconds;
            single.exitCode |= r.exitCode;
        }
    }
    const Folder processes = readFolder(each.path());
    print("one process per report", single.seconds, processes, single.seconds);

    const bench::ChildRun oneTask = runQuietly(
        QStringList{QStringLiteral("--conexao"), QStringLiteral("-"), QStringLiteral("--pasta"), one.path(),
                    QStringLiteral("--tarefas"), QStringLiteral("1")} +
            range,
        connection);
    const Folder serial = readFolder(one.path());
    print("--pasta, 1 task", oneTask.seconds, serial, single.seconds);

    const bench::ChildRun allTasks =
        runQuietly(QStringList{QStringLiteral("--conexao"), QStringLiteral("-"), QStringLiteral("--pasta"),
                               all.path()} +
                       range,
                   connection);
    const Folder parallel = readFolder(all.path());
    print("--pasta, default tasks", allTasks.seconds, parallel, single.seconds);
    std::printf("  peak memory: --pasta 1 task %.0f MB, default %.0f MB\n", oneTask.peakMegabytes,
                allTasks.peakMegabytes);

    const bool same = processes.fingerprints == serial.fingerprints &&
                      processes.fingerprints == parallel.fingerprints && processes.reports == days * 2;
    std::printf("  fingerprints of the three folders: %s\n", same ? "the same" : "DIFFER");
    const bool ok = same && single.exitCode == 0 && oneTask.exitCode == 0 && allTasks.exitCode == 0;
    return ok ? 0 : 1;
}
