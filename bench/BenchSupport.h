#pragma once

// What the benchmarks of report R08 share: a quiet message handler, their
// settings from ./run's environment, the private server reached through psql
// with databases of their own built once, and a timed run of r08-report as a
// child process, with its own peak memory.
#include <cstdio>
#include <cstdlib>
#include <vector>

#include <QByteArray>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSet>
#include <QString>
#include <QStringList>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace bench {

// A copy of the large demo day (15/12/2026) under keys offset by k, slaughtered on
// dia, on the line given (null: the large day's own), its store addresses offset by
// deslocamento and its chambers by a tenth of it: a function of the session, for
// the benchmarks' databases of many days.
inline const char* const kCopiaDoDiaGrande = R"SQL(
CREATE FUNCTION pg_temp.copiar_dia_grande(k INT, dia DATE, linha NUMERIC, deslocamento INT) RETURNS VOID AS $f$
BEGIN
  INSERT INTO zanto_pec.ordem_compra_gado
    SELECT o.id_ordem_compra_gado + k * 100000, o.codigo_empresa, COALESCE(linha, o.id_linha_producao)
      FROM zanto_pec.ordem_compra_gado o JOIN zanto_pec.lote_abate a USING (id_ordem_compra_gado)
     WHERE a.data = DATE '2026-12-15';
  INSERT INTO zanto_pec.lote_abate
    SELECT id_lote_abate + k * 100000, id_ordem_compra_gado + k * 100000, sequencia, dia, id_destino_abate,
           id_pecuarista, id_propriedade_rural
      FROM zanto_pec.lote_abate WHERE data = DATE '2026-12-15';
  INSERT INTO zanto_pec.dia
    SELECT x.id_dia + k * 1000000, x.numero_dia, x.desclassificado
      FROM zanto_pec.dia x JOIN zanto_pec.registro_abate r ON r.id_dia = x.id_dia
     WHERE r.data_abate = DATE '2026-12-15';
  INSERT INTO zanto_pec.registro_abate
    SELECT id_registro_abate + k * 1000000, id_lote_abate + k * 100000, codigo_empresa, dia, sequencia_abate,
           numero_brinco, id_dia + k * 1000000, id_tipificacao, id_tipificacao_b,
           id_endereco_almoxarifado + deslocamento, id_endereco_almoxarifado_b + deslocamento,
           procedencia_camara, procedencia_camara_b, procedencia_classfinal, procedencia_classfinal_b,
           motivo_desclassificacao, resultado_classificacao
      FROM zanto_pec.registro_abate WHERE data_abate = DATE '2026-12-15';
  INSERT INTO zanto_pec.registro_abate_destino
    SELECT x.id_registro_abate + k * 1000000, x.banda, x.id_destino_abate
      FROM zanto_pec.registro_abate_destino x JOIN zanto_pec.registro_abate r USING (id_registro_abate)
     WHERE r.data_abate = DATE '2026-12-15';
  INSERT INTO zanto_pec.historico_anomalia
    SELECT x.id_historico_anomalia + k::BIGINT * 100000000, x.id_registro_abate + k * 1000000, x.banda,
           x.ponto_controle, x.codigo_motivo, x.resultado_classificacao
      FROM zanto_pec.historico_anomalia x JOIN zanto_pec.registro_abate r USING (id_registro_abate)
     WHERE r.data_abate = DATE '2026-12-15';
  INSERT INTO zanto_pec.historico_abertura_camara
    SELECT id_historico_abertura_camara + k * 1000, id_camara + deslocamento / 10, dia,
           data_fechamento_camara - (DATE '2026-12-15' - dia) * INTERVAL '1 day', maturacao
      FROM zanto_pec.historico_abertura_camara WHERE data_abate = DATE '2026-12-15';
END $f$ LANGUAGE plpgsql;
)SQL";

// The least any generation must read: the day's carcasses of the line with their
// lots and purchase orders, each band of a carcass once, and the two per-half
// routines (destination and status, anomalies) called once per half.
// Its parameters: $1 the line, $2 the day.
inline const char* const kDataFloor =
    "SELECT R.ID_REGISTRO_ABATE, B.BANDA, DC.DESTINOS, AC.ANOMALIAS\n"
    "  FROM ZANTO_PEC.REGISTRO_ABATE R\n"
    "  JOIN ZANTO_PEC.LOTE_ABATE L ON L.ID_LOTE_ABATE = R.ID_LOTE_ABATE\n"
    "  JOIN ZANTO_PEC.ORDEM_COMPRA_GADO OC ON OC.ID_ORDEM_COMPRA_GADO = L.ID_ORDEM_COMPRA_GADO\n"
    "  LEFT JOIN ZANTO_PEC.PARAMETROS PR ON PR.CODIGO_EMPRESA = OC.CODIGO_EMPRESA\n"
    "  CROSS JOIN LATERAL (SELECT CASE WHEN COALESCE(PR.UTILIZA_DESCLASSIFICACAO_BANDA, 0) = 1"
    " THEN 'A' ELSE 'AB' END AS BANDA\n"
    "                       UNION ALL SELECT 'B' WHERE COALESCE(PR.UTILIZA_DESCLASSIFICACAO_BANDA, 0) = 1) B\n"
    "  CROSS JOIN LATERAL ZANTO_PEC.PKG_DESTINO_ABATE__CONCATENA_DESTINO_CAMARA_TAB(R.ID_REGISTRO_ABATE, B.BANDA) DC\n"
    "  CROSS JOIN LATERAL ZANTO_PEC.PKG_HISTORICO_ANOMALIA__CONCATENA_ANOMALIAS_PONTO_CTRL_TAB("
    "R.ID_REGISTRO_ABATE, 'CAM', 0, 0, B.BANDA) AC\n"
    " WHERE OC.ID_LINHA_PRODUCAO = $1 AND R.DATA_ABATE = $2";

// Qt's messages, each distinct one once: an offscreen window repeats its
// platform warnings for every window shown.
inline void printEachMessageOnce() {
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& message) {
        static QSet<QString> printed;
        if (!printed.contains(message)) {
            printed.insert(message);
            std::fprintf(stderr, "%s\n", qPrintable(message));
        }
    });
}

// A goal of the report's speed or memory beside its figure from this run: printed, and kept in
// the file R08_BENCH_GOALS names (./run bench sets it), so that the run ends with every goal in
// one table. met says whether the figure reaches it.
inline void goal(const char* measure, const QString& figure, const char* target, bool met) {
    const QByteArray line = QStringLiteral("  %1 %2  goal %3  %4\n")
                                .arg(QString::fromUtf8(measure), -58)
                                .arg(figure, 16)
                                .arg(QString::fromUtf8(target), -12)
                                .arg(met ? QStringLiteral("met") : QStringLiteral("NOT MET"))
                                .toUtf8();
    std::fputs(line.constData(), stdout);
    std::fflush(stdout);
    const QString goals = qEnvironmentVariable("R08_BENCH_GOALS");
    if (!goals.isEmpty()) {
        QFile file(goals);
        if (file.open(QIODevice::Append)) {
            file.write(line);
        }
    }
}

// Ends the benchmark with its message.
[[noreturn]] inline void die(const QString& message) {
    std::fprintf(stderr, "%s: %s\n", qPrintable(QCoreApplication::applicationName()), qPrintable(message));
    std::exit(2);
}

// A setting of ./run's environment; without one and without a fallback, the benchmark ends.
inline QString env(const char* name, const QString& fallback = {}) {
    const QString v = qEnvironmentVariable(name);
    if (v.isEmpty() && fallback.isEmpty()) {
        die(QStringLiteral("%1 is not set (run through ./run bench)").arg(QLatin1String(name)));
    }
    return v.isEmpty() ? fallback : v;
}

// The private server, as its administrator reaches it.
struct Server {
    QString socket;
    QString port;
    QString admin;
    QString pgBin;

    static Server fromEnvironment() {
        return {env("R08_PG_SOCKET"), env("R08_PG_PORT"), env("R08_PG_ADMIN"),
                env("R08_PG_BIN", QStringLiteral("/usr/lib/postgresql/15/bin"))};
    }

    // Runs psql on a database and gives its output, unaligned; a failure ends the benchmark.
    QString psql(const QString& db, const QStringList& args) const {
        QProcess p;
        p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
        e.insert(QStringLiteral("PGOPTIONS"), QStringLiteral("-c client_min_messages=warning"));
        p.setProcessEnvironment(e);
        p.start(pgBin + QStringLiteral("/psql"),
                QStringList{QStringLiteral("-X"), QStringLiteral("-q"), QStringLiteral("-A"), QStringLiteral("-t"),
                            QStringLiteral("-v"), QStringLiteral("ON_ERROR_STOP=1"), QStringLiteral("-h"), socket,
                            QStringLiteral("-p"), port, QStringLiteral("-U"), admin, QStringLiteral("-d"), db} +
                    args);
        p.waitForFinished(-1);
        if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
            die(QStringLiteral("psql on %1 failed: %2").arg(db, args.join(u' ').left(200)));
        }
        return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
    }
};

// A benchmark database is built once for what it is built from: the project's SQL
// scripts of these folders, the benchmark's own script and its size. The mark of
// that, kept as the database's comment, says whether it must be built again.
inline QString databaseMark(const QStringList& scriptFolders, const QByteArray& ownScript, int size) {
    QCryptographicHash hash(QCryptographicHash::Sha256);
    for (const QString& folder : scriptFolders) {
        const QDir dir(folder);
        for (const QString& f : dir.entryList({QStringLiteral("*.sql")}, QDir::Files, QDir::Name)) {
            QFile file(dir.filePath(f));
            file.open(QIODevice::ReadOnly);
            hash.addData(file.readAll());
        }
    }
    hash.addData(ownScript);
    return QString::fromLatin1(hash.result().toHex().left(16)) + u':' + QString::number(size);
}

inline bool databaseIsMarked(const Server& s, const QString& db, const QString& mark) {
    return s.psql(QStringLiteral("postgres"),
                  {QStringLiteral("-c"), QStringLiteral("SELECT shobj_description(oid, 'pg_database') FROM "
                                                        "pg_database WHERE datname = '%1'")
                                             .arg(db)}) == mark;
}

// Vacuumed now rather than by autovacuum, which may start on the freshly loaded
// tables in the middle of the first measurement; then marked as built.
inline void finishDatabase(const Server& s, const QString& db, const QString& mark) {
    s.psql(db, {QStringLiteral("-c"), QStringLiteral("VACUUM (ANALYZE)")});
    s.psql(QStringLiteral("postgres"),
           {QStringLiteral("-c"), QStringLiteral("COMMENT ON DATABASE %1 IS '%2'").arg(db, mark)});
}

// The module's connection text for a database of the private server, company 1.
inline QByteArray connectionText(const QString& socket, const QString& port, const QString& database,
                                 const QString& login, const QString& password) {
    return QStringLiteral("SERVER NAME=%1:%2/%3\nUSER NAME=%4\nPASSWORD=%5\nDEFAULT COMPANY=1\n")
        .arg(socket, port, database, login, password)
        .toUtf8();
}

struct ChildRun {
    int exitCode = -1;
    double seconds = 0;
    double cpuSeconds = 0;  // user and system
    double peakMegabytes = 0;
};

// What a rusage says of processor time, user and system, in seconds.
inline double cpuSecondsOf(const rusage& usage) {
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Runs r08-report (beside this program) with the arguments, the connection text
// on its standard input, and waits for it: wall time (to within the 20 ms it is
// looked at), processor time and its peak resident memory. Its standard output is
// this program's, or nothing when discarded.
inline ChildRun runReportProgram(const QStringList& arguments, const QByteArray& connectionText,
                                 bool discardOutput = false) {
    const QByteArray program =
        (QCoreApplication::applicationDirPath() + QStringLiteral("/r08-report")).toLocal8Bit();
    std::vector<QByteArray> args{program};
    for (const QString& a : arguments) {
        args.push_back(a.toLocal8Bit());
    }
    std::vector<char*> argv;
    for (QByteArray& a : args) {
        argv.push_back(a.data());
    }
    argv.push_back(nullptr);
    int input[2];
    if (pipe(input) != 0) {
        return {};
    }
    QElapsedTimer timer;
    timer.start();
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(input[0], STDIN_FILENO);
        close(input[0]);
        close(input[1]);
        if (discardOutput) {
            const int nothing = open("/dev/null", O_WRONLY);
            dup2(nothing, STDOUT_FILENO);
            close(nothing);
        }
        execv(argv[0], argv.data());
        _exit(127);
    }
    close(input[0]);
    const ssize_t written = write(input[1], connectionText.constData(), size_t(connectionText.size()));
    close(input[1]);
    // The child's own peak, read while it runs: the peak that wait4 reports
    // would count this process's memory, which the child had until its exec.
    ChildRun run;
    const QString status = QStringLiteral("/proc/%1/status").arg(pid);
    int exitStatus = 0;
    rusage usage{};
    while (wait4(pid, &exitStatus, WNOHANG, &usage) == 0) {
        QFile file(status);
        if (file.open(QIODevice::ReadOnly)) {
            for (const QByteArray& line : file.readAll().split('\n')) {
                if (line.startsWith("VmHWM:")) {
                    run.peakMegabytes = line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
                }
            }
        }
        usleep(20000);
    }
    run.seconds = double(timer.nsecsElapsed()) / 1e9;
    run.cpuSeconds = cpuSecondsOf(usage);
    run.exitCode = written == connectionText.size() && WIFEXITED(exitStatus) ? WEXITSTATUS(exitStatus) : -1;
    return run;
}

}  // namespace bench
