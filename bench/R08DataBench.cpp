// The data of one generation of report R08 on the large demo day, with ten
// earlier slaughter days in the tables, at 5,000 and 25,000 carcasses (10,000
// and 50,000 halves):
//   (a) the Oracle report's statements translated to PostgreSQL (four-member
//       unions, the destination and anomaly routines per half, one statement
//       per chamber, one scratch insert per summary row and anomaly code),
//       with the traced total computed once, bare through libpq;
//   (b) our statements, the same way, with the legend keys filled with one
//       insert per distinct value;
//   (c) the same generation through R08Datasets and the module's session.
// (a) and (b) must return the same rows; (c) the same numbers of rows as (b).
// Each benchmark database is built once from the schema and demo scripts as the
// administrator over the private socket and rebuilt when a script changes.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <vector>

#include <QGuiApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStringList>

#include <libpq-fe.h>

#include "BenchSupport.h"
#include "Dialect.h"
#include "NamedParameters.h"
#include "Connection.h"
#include "PlantSession.h"
#include "R08Generation.h"
#include "R08Sql.h"

namespace {

// The day in ISO form, bound as $3 by the bare runs and parsed with Qt::ISODate for the module's
// run. kHistory, the copying function and the r08-report call in measure() spell the same day out
// themselves, so a change here must be made there too.
const char* const kLargeDay = "2026-12-15";

using bench::die;
using bench::env;

// Ten earlier days, each a copy of the large day under other keys and dates.
const char* const kHistory = R"SQL(
DO $$
BEGIN
  FOR d IN 1..10 LOOP
    PERFORM pg_temp.copiar_dia_grande(d, DATE '2026-12-15' - 4 - d, NULL, 0);
  END LOOP;
END $$;
ANALYZE;
)SQL";

// The private server, and the demo login the benchmark's datasets read as.
struct Server : bench::Server {
    // Server stays an aggregate: main() fills it with the base part first, then login and
    // password, so these two fields must keep their order.
    QString login;
    QString password;
};

// Full paths in file name order, which is also the order ensureDatabase runs them in. A script
// that needs another's objects must therefore sort after it.
QStringList scripts(const QString& folder) {
    QStringList out;
    for (const QString& f : QDir(folder).entryList({QStringLiteral("*.sql")}, QDir::Files, QDir::Name)) {
        out << folder + u'/' + f;
    }
    return out;
}

// Creates the database (schemas, demo data with `carcacas` on the large day,
// ten days of history) unless it exists from the same scripts.
QString ensureDatabase(const Server& s, int carcacas) {
    // Each size has a database of its own, for example r08_bench_5000 beside r08_bench_25000, so
    // measuring one size never forces the other to be rebuilt.
    const QString db = QStringLiteral("r08_bench_%1").arg(carcacas);
    const QString root = QStringLiteral(R08_SOURCE_DIR);
    // The hash covers both script folders, the copying function and the history block, and the
    // size follows it after a colon. An edit to any of these gives another mark and so a rebuild.
    const QString mark = bench::databaseMark({root + QStringLiteral("/db/schema"), root + QStringLiteral("/db/demo")},
                                             QByteArray(bench::kCopiaDoDiaGrande) + kHistory, carcacas);
    if (bench::databaseIsMarked(s, db, mark)) {
        return db;
    }
    std::printf("building %s (%d carcasses on the large day, ten days of history)...\n", qPrintable(db),
                carcacas);
    std::fflush(stdout);
    // Run from the postgres database, since a session cannot drop the database it is connected to.
    // The two statements go as separate -c options because psql runs one -c string of several
    // statements as a single transaction, and neither statement is allowed inside one.
    s.psql(QStringLiteral("postgres"),
           {QStringLiteral("-c"), QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(db),
            QStringLiteral("-c"), QStringLiteral("CREATE DATABASE %1").arg(db)});
    for (const QString& f : scripts(root + QStringLiteral("/db/schema"))) {
        s.psql(db, {QStringLiteral("-f"), f});
    }
    for (const QString& f : scripts(root + QStringLiteral("/db/demo"))) {
        // The demo scripts take the number of carcasses and the login as psql variables, which is
        // how the same scripts serve both sizes.
        s.psql(db, {QStringLiteral("-v"), QStringLiteral("carcacas=%1").arg(carcacas), QStringLiteral("-v"),
                    QStringLiteral("login=%1").arg(s.login), QStringLiteral("-f"), f});
    }
    // The function lives in pg_temp and vanishes with its session, so it must travel in the same
    // psql call as the block that uses it. That block copies the large day to 10/12/2026 for d = 1
    // and back to 01/12/2026 for d = 10; the null line keeps the day's own line, and the 0 leaves
    // the store addresses as they are.
    s.psql(db, {QStringLiteral("-c"), QString::fromUtf8(bench::kCopiaDoDiaGrande) + QString::fromUtf8(kHistory)});
    // The mark is written last. A build that stops halfway leaves an unmarked database, which the
    // next run drops and builds again.
    bench::finishDatabase(s, db, mark);
    return db;
}

// --- bare libpq ---------------------------------------------------------------

using Rows = std::vector<QStringList>;

// PostgreSQL's fixed type number for numeric, written out because libpq's header does not define
// it.
constexpr Oid kNumericOid = 1700;

// One libpq session and the statements prepared in it. Role, company and the rows of
// ZANTO.CLAUSULA_IN carry over from one exec() to the next, so a generation's statements must run
// on the same object and in order.
class Bare {
public:
    Bare(const Server& s, const QString& db) {
        const QByteArray info = QStringLiteral("host=%1 port=%2 dbname=%3 user=%4 password=%5")
                                    .arg(s.socket, s.port, db, s.login, s.password)
                                    .toUtf8();
        m_conn = PQconnectdb(info.constData());
        if (PQstatus(m_conn) != CONNECTION_OK) {
            die(QString::fromUtf8(PQerrorMessage(m_conn)));
        }
        // These settings belong to the session and come before any report statement: the role the
        // statements run under, then the number and date settings, then company 1. If one of them
        // fails, exec() ends the benchmark.
        exec(QStringLiteral("SET ROLE zanto_user"));
        exec(QStringLiteral("SELECT zanto.set_nls_parameters()"));
        exec(QStringLiteral("SELECT zanto.pkg_zanto__set_empresa(1)"));
    }
    ~Bare() { PQfinish(m_conn); }
    // Two copies would both call PQfinish on the same connection.
    Bare(const Bare&) = delete;
    Bare& operator=(const Bare&) = delete;

    // perCallPlans: sent as an unnamed statement, planned for its values on every
    // call; otherwise prepared once per text and session, as the original client does.
    Rows exec(const QString& sql, const QStringList& params = {}, bool perCallPlans = false) {
        const QByteArray text = sql.toUtf8();
        // This vector owns the UTF-8 bytes that the pointers below refer to, so it must be filled
        // first and live until the statement has been sent.
        std::vector<QByteArray> values;
        for (const QString& p : params) {
            values.push_back(p.toUtf8());
        }
        std::vector<const char*> pointers;
        for (qsizetype i = 0; i < params.size(); ++i) {
            // A null QString is sent as SQL NULL, while an empty but non-null one is sent as an
            // empty text. The master list and the summary rely on this when they pass QString()
            // for $1.
            pointers.push_back(params.at(i).isNull() ? nullptr : values.at(size_t(i)).constData());
        }
        // One prepared statement per text, as a client that prepares does. The
        // first parameter is numeric even where a statement does not read it.
        std::vector<Oid> types(size_t(params.size()), 0);
        // The other types stay 0, which leaves them to the server to infer. It cannot infer a
        // parameter the text never mentions, such as $1 in originalRelatorio(), and would refuse
        // the statement without a declared type.
        if (!types.empty()) {
            types[0] = kNumericOid;
        }
        // Three ways to send follow from this iterator and the parameters. Without parameters the
        // text goes through PQexec; with them, an iterator at the end means PQexecParams, and any
        // other means the prepared statement it points to.
        auto it = m_prepared.find(sql);
        if (perCallPlans && !params.isEmpty()) {
            it = m_prepared.end();
        } else if (it == m_prepared.end() && !params.isEmpty()) {
            // Names follow the map's size before the insertion: s0, s1 and so on. Entries are
            // never removed, so no name is given twice in a session.
            const QByteArray name = QByteArray("s") + QByteArray::number(int(m_prepared.size()));
            check(PQprepare(m_conn, name.constData(), text.constData(), int(params.size()), types.data()));
            it = m_prepared.emplace(sql, name).first;
        }
        PGresult* r = nullptr;
        if (params.isEmpty()) {
            r = PQexec(m_conn, text.constData());
        } else if (it == m_prepared.end()) {
            r = PQexecParams(m_conn, text.constData(), int(params.size()), types.data(), pointers.data(),
                             nullptr, nullptr, 0);
        } else {
            r = PQexecPrepared(m_conn, it->second.constData(), int(params.size()), pointers.data(), nullptr,
                               nullptr, 0);
        }
        // Commands such as DELETE or SET return no tuples and so give an empty Rows. Every value
        // is kept as the server's text, and a null becomes the text <null>, which legendKeys() and
        // sameRows() look for.
        Rows rows;
        if (PQresultStatus(r) == PGRES_TUPLES_OK) {
            for (int i = 0; i < PQntuples(r); ++i) {
                QStringList row;
                for (int j = 0; j < PQnfields(r); ++j) {
                    row << (PQgetisnull(r, i, j) ? QStringLiteral("<null>")
                                                 : QString::fromUtf8(PQgetvalue(r, i, j)));
                }
                rows.push_back(row);
            }
        }
        // Must come after the rows are copied, because check() frees the result.
        check(r);
        return rows;
    }

    // The plan of a statement with the values bound, as the server ran it.
    QString explain(const QString& sql, const QStringList& params) {
        // With ANALYZE the server really executes the statement, so this costs as much as a run
        // and must be given reads only.
        const QByteArray text = QStringLiteral("EXPLAIN (ANALYZE, BUFFERS) ").toUtf8() + sql.toUtf8();
        std::vector<QByteArray> values;
        std::vector<const char*> pointers;
        for (const QString& p : params) {
            values.push_back(p.toUtf8());
        }
        for (qsizetype i = 0; i < params.size(); ++i) {
            pointers.push_back(params.at(i).isNull() ? nullptr : values.at(size_t(i)).constData());
        }
        std::vector<Oid> types(size_t(params.size()), 0);
        // Needs at least one parameter, unlike exec(), which tests for an empty list first.
        types[0] = kNumericOid;
        PGresult* r = PQexecParams(m_conn, text.constData(), int(params.size()), types.data(),
                                   pointers.data(), nullptr, nullptr, 0);
        QStringList lines;
        for (int i = 0; i < PQntuples(r); ++i) {
            lines << QString::fromUtf8(PQgetvalue(r, i, 0));
        }
        check(r);
        return lines.join(u'\n');
    }

private:
    // Takes ownership of the result and frees it whether it succeeded or not; callers must not
    // touch it afterwards. The error text is copied out before PQclear, since it belongs to the
    // result.
    void check(PGresult* r) {
        const ExecStatusType status = PQresultStatus(r);
        const bool ok = status == PGRES_TUPLES_OK || status == PGRES_COMMAND_OK;
        const QString error = QString::fromUtf8(PQresultErrorMessage(r));
        PQclear(r);
        if (!ok) {
            die(error);
        }
    }

    PGconn* m_conn;
    // Statement text to the name it was prepared under. The names exist only in this server
    // session, so the map must not outlive or be shared beyond the connection.
    std::map<QString, QByteArray> m_prepared;
};

// What one generation returned: every dataset's rows, by name.
using Generation = std::map<QString, Rows>;

// --- (a) the original statements ------------------------------------------------

// Oracle's || and TO_CHAR as PostgreSQL writes them: nulls are empty texts and
// numbers lose trailing zeros.
const QString kSideA = QStringLiteral("A");
const QString kSideB = QStringLiteral("B");

// The SQL expressions in which the two sides of a carcass differ: the band's label, its typing,
// its store address, and its destination with and without the chamber's say. They are pasted into
// the statements as text and use the aliases PR, R and L.
struct Side {
    QString band, typ, address, destination, finalDestination;
};
Side side(const QString& s) {
    // Where the company does not treat the bands apart, side A is labelled 'AB' and its one row
    // stands for the whole carcass. The destination is the first that is set of the chamber's, the
    // final classification's and the lot's.
    if (s == kSideA) {
        return {QStringLiteral(
                    "CASE WHEN COALESCE(PR.UTILIZA_DESCLASSIFICACAO_BANDA, 0) = 1 THEN 'A' ELSE 'AB' END"),
                QStringLiteral("R.ID_TIPIFICACAO"), QStringLiteral("R.ID_ENDERECO_ALMOXARIFADO"),
                QStringLiteral(
                    "COALESCE(R.PROCEDENCIA_CAMARA, COALESCE(R.PROCEDENCIA_CLASSFINAL, L.ID_DESTINO_ABATE))"),
                QStringLiteral("COALESCE(R.PROCEDENCIA_CLASSFINAL, L.ID_DESTINO_ABATE)")};
    }
    // Side B falls back on side A's address when it has none of its own, so a carcass stored whole
    // is still found in its chamber.
    return {QStringLiteral("'B'"), QStringLiteral("R.ID_TIPIFICACAO_B"),
            QStringLiteral("COALESCE(R.ID_ENDERECO_ALMOXARIFADO_B, R.ID_ENDERECO_ALMOXARIFADO)"),
            QStringLiteral(
                "COALESCE(R.PROCEDENCIA_CAMARA_B, COALESCE(R.PROCEDENCIA_CLASSFINAL_B, L.ID_DESTINO_ABATE))"),
            QStringLiteral("COALESCE(R.PROCEDENCIA_CLASSFINAL_B, L.ID_DESTINO_ABATE)")};
}

// Each filter is a flag and a list in ZANTO.CLAUSULA_IN: $4 with key 3 for destinations, $5 with
// key 4 for lots. A flag of 0 lets every row through and the list is not consulted; the bare runs
// bind 0 for both.
const QString kFilters = QStringLiteral(
    " AND (($4 = 1 AND DA.SIGLA IN (SELECT CARACTER FROM ZANTO.CLAUSULA_IN WHERE CHAVE = 3)) OR $4 = 0)"
    " AND (($5 = 1 AND L.SEQUENCIA IN (SELECT NUMERO FROM ZANTO.CLAUSULA_IN WHERE CHAVE = 4)) OR $5 = 0)");

// True when this band has an NR or NE anomaly at a control point of order below 7. A point missing
// from the view counts as order 0 and so is included. The band is compared with the side's own
// label, so a carcass labelled 'AB' matches only anomalies recorded under 'AB'.
QString anomalyTest(const Side& s) {
    return QStringLiteral(
               "EXISTS (SELECT 1 FROM zanto_pec.historico_anomalia hh LEFT JOIN "
               "zanto_pec.v_descricao_ponto_controle vp"
               " ON hh.ponto_controle = vp.PONTO_CONTROLE WHERE COALESCE(vp.ORDEM, 0) < 7 AND "
               "hh.id_registro_abate ="
               " r.id_registro_abate AND hh.resultado_classificacao in ('NR','NE') AND hh.banda = %1)")
        .arg(s.band);
}

// One member of the four-member unions: side, conforming or not, the destination
// expression, the columns, the joins beyond the carcass-half ones and the conditions.
QString member(const QString& sideName, bool conforming, bool lots, const QString& columns,
               const QString& moreFrom, const QString& moreWhere) {
    // The marks <band> and <tipo> in the columns are filled in here, so the same column text
    // serves all four members. All numbered places are filled by a single arg() call, which does
    // not search the inserted texts for further places.
    const Side s = side(sideName);
    // The lots go by the final destination, leaving out the chamber's; the halves and the summary
    // put the chamber's first.
    const QString destination = lots ? s.finalDestination : s.destination;
    QString sql = QStringLiteral(
                      "SELECT %1 FROM ZANTO_PCP.LINHA_PRODUCAO LP, ZANTO_PEC.REGISTRO_ABATE R"
                      " LEFT JOIN ZANTO_PEC.DIA D ON D.ID_DIA = R.ID_DIA"
                      " LEFT JOIN ZANTO_PEC.MOTIVO_DESCLASSIFICACAO M ON R.MOTIVO_DESCLASSIFICACAO = M.SIGLA,"
                      " ZANTO_PEC.TIPIFICACAO_GADO T, ZANTO_PEC.LOTE_ABATE L, ZANTO_PEC.ORDEM_COMPRA_GADO OC"
                      " LEFT JOIN ZANTO_PEC.PARAMETROS PR ON PR.CODIGO_EMPRESA = OC.CODIGO_EMPRESA,"
                      " ZANTO_MAT.ENDERECO_ALMOXARIFADO E, ZANTO_PEC.DESTINO_ABATE DA%2"
                      " WHERE %3 = T.ID_TIPIFICACAO_GADO AND R.ID_LOTE_ABATE = L.ID_LOTE_ABATE"
                      " AND R.CODIGO_EMPRESA = LP.CODIGO_EMPRESA AND %4 = E.ID_ENDERECO_ALMOXARIFADO"
                      " AND L.ID_ORDEM_COMPRA_GADO = OC.ID_ORDEM_COMPRA_GADO AND OC.ID_LINHA_PRODUCAO = "
                      "LP.ID_LINHA_PRODUCAO"
                      " AND DA.ID_DESTINO_ABATE = %5 AND LP.ID_LINHA_PRODUCAO = $2 AND R.DATA_ABATE = $3%6%7")
                      .arg(QString(columns).replace(QStringLiteral("<band>"), s.band), moreFrom, s.typ,
                           s.address, destination, kFilters, moreWhere);
    // For the lots, conforming means a result of 'EX'. A null result satisfies neither comparison,
    // so such a carcass appears in neither member.
    if (lots) {
        sql += conforming ? QStringLiteral(" AND r.resultado_classificacao  = 'EX'")
                          : QStringLiteral(" AND r.resultado_classificacao  <> 'EX'");
    } else {
        // For the halves and the summary, conforming means no anomaly passes the test. EXISTS is
        // never null, so each half falls into exactly one of the two members.
        sql += (conforming ? QStringLiteral(" AND NOT ") : QStringLiteral(" AND ")) + anomalyTest(s);
    }
    // Without this condition a carcass already returned whole as 'AB' would come a second time as
    // 'B'.
    if (sideName == kSideB) {
        sql += QStringLiteral(" AND COALESCE(PR.UTILIZA_DESCLASSIFICACAO_BANDA, 0) = 1");
    }
    // Replaced on the finished text because the mark may occur several times in the columns; the
    // summary has it twice, inside its CASE expressions.
    return sql.replace(QStringLiteral("<tipo>"), conforming ? QStringLiteral("'Carcaças Conforme'")
                                                            : QStringLiteral("'Carcaças não Conforme'"));
}

// Joins side A conforming, A not conforming, B conforming and B not conforming. The members do not
// overlap, so UNION ALL counts no half twice and spares the server a search for duplicates.
QString fourMembers(bool lots, const QString& columns, const QString& moreFrom, const QString& moreWhere) {
    QStringList members;
    for (const QString& s : {kSideA, kSideB}) {
        for (bool conforming : {true, false}) {
            members << member(s, conforming, lots, columns, moreFrom, moreWhere);
        }
    }
    return members.join(QStringLiteral(" UNION ALL "));
}

// A type with GRAXARIA = 1 shows its own reason and skips the routine; any other calls it once per
// half. The mark <band> is resolved later, by member().
const QString kStatus = QStringLiteral(
    "SUBSTR(CASE WHEN T.GRAXARIA = 1 THEN T.MOTIVO_DESCLASSIFICACAO ELSE "
    "ZANTO_PEC.PKG_DESTINO_ABATE__CONCATENA_DESTINO_CAMARA(R.ID_REGISTRO_ABATE, <band>) END, 1, 100)");
const QString kAnomalies = QStringLiteral(
    "SUBSTR(ZANTO_PEC.PKG_HISTORICO_ANOMALIA__CONCATENA_ANOMALIAS_PONTO_CTRL(R.ID_REGISTRO_ABATE, 'CAM', 0, "
    "0, "
    "<band>), 1, 40)");

// $1 is the chamber, so this runs once for each row of the master list. The window count repeats
// the chamber's total on every row without a second statement.
QString originalClassificado() {
    const QString columns =
        QStringLiteral(
            "<band> BANDA, <tipo> TIPO, R.SEQUENCIA_ABATE, L.SEQUENCIA SEQ_LOTE,"
            " COALESCE(D.NUMERO_DIA, R.NUMERO_BRINCO) NUMERO_DIA, D.DESCLASSIFICADO,"
            " DA.SIGLA CLASSIFICACAO, %1 STATUS, %2 ANOMALIAS,"
            " CASE WHEN R.RESULTADO_CLASSIFICACAO = 'NR' THEN 'NR' ELSE M.DESCRICAO END MOTIVO,"
            " TRIM(CAST(SESSION_USER AS VARCHAR)) USUARIO, DA.ID_DESTINO_ABATE, T.GRAXARIA")
            .arg(kStatus, kAnomalies);
    return QStringLiteral(
               "/*PRG# 8425*/ SELECT T.*, count(1) over() TOTAL_CAMARA FROM (%1) T"
               " ORDER BY T.SEQ_LOTE, T.SEQUENCIA_ABATE, T.BANDA")
        .arg(fourMembers(false, columns, QString(), QStringLiteral(" AND E.ID_CAMARA = $1")));
}

// DISTINCT brings the chamber's halves down to one row per lot. The members still select the
// anomalies per half, although the outer statement reads the lot number alone.
QString originalLotes() {
    const QString columns = QStringLiteral(
        "<band> BANDA, <tipo> TIPO, R.SEQUENCIA_ABATE, L.SEQUENCIA SEQ_LOTE,"
        " SUBSTR(ZANTO_PEC.PKG_HISTORICO_ANOMALIA__CONCAT_ANOMALIAS_MAIOR_Q_PONTO(R.ID_REGISTRO_ABATE, "
        "'CAM', 0, 1, "
        "<band>), 1, 40) ANOMALIAS");
    return QStringLiteral("SELECT DISTINCT seq_lote lote FROM (%1) T ORDER BY lote")
        .arg(fourMembers(true, columns, QString(), QStringLiteral(" AND E.ID_CAMARA = $1")));
}

// Key 1 lists the chambers wanted. When it holds no rows the second branch of the union supplies
// every chamber code, so an empty list means all chambers, still limited to active ones of type
// 'C'.
const QString kChamberFilter = QStringLiteral(
    " AND C.CODIGO_CAMARA IN (SELECT NUMERO FROM ZANTO.CLAUSULA_IN WHERE CHAVE = 1 UNION ALL SELECT "
    "C2.CODIGO_CAMARA"
    " FROM ZANTO_MAT.CAMARA C2 WHERE NOT EXISTS (SELECT 1 FROM ZANTO.CLAUSULA_IN WHERE CHAVE = 1))"
    " AND C.ATIVO = 1 AND C.TIPO_CAMARA = 'C'");

// Each half brings a 1 in one column and a 0 in the other, so the sums count halves: three
// conforming and two not, in the same group, give 3, 2 and a total of 5. $1 is not used, as the
// summary covers all chambers.
QString originalResumo() {
    const QString columns =
        QStringLiteral(
            "<band> banda, CONCAT(C.NUMERO_CAMARA, ' - ', C.descricao) camara,"
            " DA.SIGLA classificacao_rastreabilidade, CASE WHEN <tipo> = 'Carcaças Conforme'"
            " THEN 1 ELSE 0 END classificados, CASE WHEN <tipo> = 'Carcaças Conforme' THEN 0 ELSE"
            " 1 END desclassificados, %1 STATUS, %2 ANOMALIAS")
            .arg(kStatus, kAnomalies);
    return QStringLiteral(
               "/*PRG# 8425*/ select camara, classificacao_rastreabilidade, status, anomalias,"
               " sum(classificados) classificados, sum(desclassificados) desclassificados,"
               " sum(classificados) + sum(desclassificados) total_camara FROM (%1) T"
               " group by camara, classificacao_rastreabilidade, status, anomalias"
               " order by camara, classificacao_rastreabilidade")
        .arg(fourMembers(false, columns, QStringLiteral(", zanto_mat.camara C"),
                         QStringLiteral(" AND C.id_camara = E.Id_Camara") + kChamberFilter));
}

// One member per side rather than four, as the master list does not separate conforming halves.
// The totals and the filter's description come from subqueries, and a chamber without an opening
// record for the day is kept by the left join.
QString originalRelatorio() {
    QStringList members;
    for (const QString& name : {kSideA, kSideB}) {
        const Side s = side(name);
        members
            << QStringLiteral(
                   "SELECT CONCAT('Serviço de Inspeção Federal - ', CASE WHEN LP.SIF IS NOT NULL AND"
                   " LP.LOCAL_PRODUCAO IS NOT NULL THEN CONCAT(LP.SIF, ' - ', LP.LOCAL_PRODUCAO) ELSE"
                   " CONCAT(EMP.SIF, ' - ', COALESCE(LP.LOCAL_PRODUCAO, CONCAT(EMP.CIDADE, '-', EMP.UF))) "
                   "END) SIF,"
                   " CONCAT(CAST(TRIM_SCALE(LP.ID_LINHA_PRODUCAO) AS VARCHAR), ' - ', LP.DESCRICAO) "
                   "DESCRICAO_LINHA,"
                   " (SELECT ZANTO_PEC.PKG_ORDEM_COMPRA_GADO__TOTAL_ABATIDO_RASTREADO($2, $3)) TOTAL_ABATIDO,"
                   " l.DATA DATA_ABATE, LP.ID_LINHA_PRODUCAO, H.DATA_FECHAMENTO_CAMARA,"
                   " COALESCE(H.DATA_FECHAMENTO_CAMARA, LOCALTIMESTAMP(0)) DATA, C.ID_CAMARA, "
                   "C.NUMERO_CAMARA,"
                   " CONCAT(C.NUMERO_CAMARA, ' - ', C.DESCRICAO) CAMARA,"
                   " CASE WHEN H.MATURACAO = 1 THEN 'MATURAÇÃO' ELSE 'SEM MATURAÇÃO' END DESC_MATURACAO,"
                   " TRIM(CAST(SESSION_USER AS VARCHAR)) USUARIO, count(1) over(partition by c.id_camara) "
                   "total_camara,"
                   " h.id_historico_abertura_camara, (SELECT "
                   "COALESCE(SUBSTR(STRING_AGG(CAST(TRIM_SCALE(NUMERO)"
                   " AS VARCHAR), ','), 1, 160), '<Todas>') FROM ZANTO.CLAUSULA_IN WHERE CHAVE = 1)"
                   " DescricaofiltroCamara"
                   " FROM ZANTO_FIS.EMPRESA EMP, ZANTO_PCP.LINHA_PRODUCAO LP, ZANTO_PEC.ORDEM_COMPRA_GADO OC,"
                   " ZANTO_PEC.LOTE_ABATE L, ZANTO_PEC.DESTINO_ABATE DA, ZANTO_PEC.REGISTRO_ABATE R,"
                   " ZANTO_MAT.ENDERECO_ALMOXARIFADO E, ZANTO_MAT.CAMARA C LEFT JOIN (SELECT"
                   " HH.DATA_FECHAMENTO_CAMARA, HH.MATURACAO, HH.ID_HISTORICO_ABERTURA_CAMARA, HH.ID_CAMARA"
                   " FROM ZANTO_PEC.HISTORICO_ABERTURA_CAMARA HH WHERE HH.DATA_ABATE = $3) H ON C.ID_CAMARA ="
                   " H.ID_CAMARA"
                   " WHERE EMP.CODIGO_EMPRESA = LP.CODIGO_EMPRESA AND OC.CODIGO_EMPRESA = LP.CODIGO_EMPRESA"
                   " AND OC.ID_LINHA_PRODUCAO = LP.ID_LINHA_PRODUCAO AND OC.ID_ORDEM_COMPRA_GADO ="
                   " L.ID_ORDEM_COMPRA_GADO AND DA.ID_DESTINO_ABATE = %1 AND L.ID_LOTE_ABATE = "
                   "R.ID_LOTE_ABATE"
                   " AND %2 = E.ID_ENDERECO_ALMOXARIFADO AND E.ID_CAMARA = C.ID_CAMARA%3"
                   " AND LP.ID_LINHA_PRODUCAO = $2 AND R.DATA_ABATE = $3%4")
                   .arg(s.destination, s.address, kChamberFilter, kFilters);
    }
    // The order of these columns is relied on by position: 3, 4 and 7 (day, line, chamber) feed
    // the per-chamber statements, 5 and 6 (closing time and DATA) are read by sameRows(), and 9 is
    // the chamber's label in the printed plans. Our own master list must keep the same order.
    return QStringLiteral(
               "/*PRG# 8425*/ select t.sif, t.descricao_linha, t.total_abatido, t.data_abate, "
               "t.id_linha_producao,"
               " t.data_fechamento_camara, t.data, t.id_camara, t.numero_camara, t.camara, t.desc_maturacao,"
               " t.usuario, t.DescricaofiltroCamara, count(*) total_camara from (%1) t"
               " group by t.sif, t.descricao_linha, t.total_abatido, t.data_abate, t.id_linha_producao,"
               " t.data_fechamento_camara, t.data, t.id_camara, t.numero_camara, t.camara, t.desc_maturacao,"
               " t.usuario, t.DescricaofiltroCamara order by NUMERO_CAMARA, DATA")
        .arg(members.join(QStringLiteral(" UNION ALL ")));
}

// Depends on the rows fillKeysBare() has just put under key 5. The inner ORDER BY does not bind
// the order after DISTINCT, so the result is compared sorted.
const QString kOriginalLegenda = QStringLiteral(
    "SELECT DISTINCT * FROM (SELECT A.SIGLA CLASSIFICACAO_RASTREABILIDADE, CONCAT(A.SIGLA, ' - ', "
    "A.DESCRICAO)"
    " DESCRICAO, CONCAT('<= ', CAST(TRIM_SCALE(A.LIMITE_PH) AS VARCHAR)) PH, A.LIMITE_PH FROM "
    "ZANTO_PEC.DESTINO_ABATE"
    " A WHERE A.SIGLA IN (SELECT CARACTER FROM ZANTO.CLAUSULA_IN WHERE CHAVE = 5) ORDER BY A.PRIORIDADE) X");
const QString kOriginalLegendaAnomalias = QStringLiteral(
    "SELECT M.CODIGO, CONCAT(M.CODIGO, ' - ', M.DESCRICAO) DESCRICAO FROM ZANTO_PEC.MOTIVO_DESCLASSIFICACAO M"
    " WHERE M.CODIGO IN (SELECT NUMERO FROM ZANTO.CLAUSULA_IN WHERE CHAVE = 6) ORDER BY M.CODIGO");

// The legend keys from the summary's rows: destination codes under key 5 and the
// anomaly codes under key 6; `distinct` inserts each value once.
struct LegendKeys {
    QStringList destinations;
    QStringList anomalies;
};
// The column numbers are positions in the summary's select list. An anomaly text is split at
// commas and spaces, and only pieces that read as whole numbers are kept: "12, 7 x" gives 12 and
// 7.
LegendKeys legendKeys(const Rows& resumo, int destinationColumn, int anomaliesColumn, bool distinct) {
    LegendKeys keys;
    for (const QStringList& row : resumo) {
        keys.destinations << row.at(destinationColumn);
        if (row.at(anomaliesColumn) != QStringLiteral("<null>")) {
            for (const QString& piece :
                 row.at(anomaliesColumn)
                     .split(QRegularExpression(QStringLiteral("[, ]")), Qt::SkipEmptyParts)) {
                bool ok = false;
                piece.toInt(&ok);
                if (ok) {
                    keys.anomalies << piece;
                }
            }
        }
    }
    // Without this, every summary row costs an insert for its destination and one more for each of
    // its codes. With it, 300 rows over 6 destinations need 6 destination inserts instead of 300.
    if (distinct) {
        keys.destinations.removeDuplicates();
        keys.anomalies.removeDuplicates();
    }
    return keys;
}

void fillKeysBare(Bare& b, const LegendKeys& keys) {
    // The old keys go first. Otherwise the repeats of a timed generation would pile up rows and
    // the legends would include codes of earlier runs.
    b.exec(QStringLiteral("DELETE FROM ZANTO.CLAUSULA_IN WHERE CHAVE = $1"), {QStringLiteral("5")});
    b.exec(QStringLiteral("DELETE FROM ZANTO.CLAUSULA_IN WHERE CHAVE = $1"), {QStringLiteral("6")});
    for (const QString& d : keys.destinations) {
        b.exec(QStringLiteral("INSERT INTO ZANTO.CLAUSULA_IN (CHAVE, CARACTER) VALUES ($1, $2)"),
               {QStringLiteral("5"), d});
    }
    for (const QString& a : keys.anomalies) {
        b.exec(QStringLiteral("INSERT INTO ZANTO.CLAUSULA_IN (CHAVE, NUMERO) VALUES ($1, $2)"),
               {QStringLiteral("6"), a});
    }
}

// Filled by position in measure(), so the order of the fields matters. The last two differ between
// the sides: the original repeats its key inserts and uses prepared statements, ours inserts each
// value once and is planned on every call.
struct Statements {
    QString relatorio, lotes, classificado, resumo, legenda, legendaAnomalias;
    bool distinctKeys;
    bool perCallPlans;
};

// One generation bare through libpq: master list, then each chamber's lots and
// halves, the summary, the legend keys and the legends.
Generation generateBare(Bare& b, const Statements& s) {
    Generation g;
    const QString zero = QStringLiteral("0");
    const QString day = QString::fromLatin1(kLargeDay);
    // Clears the chamber list, which the chamber filter reads as all chambers.
    b.exec(QStringLiteral("DELETE FROM ZANTO.CLAUSULA_IN WHERE CHAVE = $1"), {QStringLiteral("1")});
    // The parameters follow the order positional() assigns: chamber, line, day, destination flag,
    // lot flag. The chamber is null because neither the master list nor the summary is limited to
    // one.
    g[QStringLiteral("relatorio")] =
        b.exec(s.relatorio, {QString(), QStringLiteral("1"), day, zero, zero}, s.perCallPlans);
    // The loop adds other datasets to the same map while it walks this one. That is sound because
    // inserting into a std::map leaves references to its existing elements valid.
    for (const QStringList& camara : g[QStringLiteral("relatorio")]) {
        const QStringList params = {camara.at(7), camara.at(4), camara.at(3), zero, zero};
        for (const QStringList& row : b.exec(s.lotes, params, s.perCallPlans)) {
            // The chamber's identifier is put in front of each row, so that the same lot read in
            // two chambers stays two different rows when sameRows() compares them.
            g[QStringLiteral("lotes")].push_back(QStringList{camara.at(7)} + row);
        }
        for (const QStringList& row : b.exec(s.classificado, params, s.perCallPlans)) {
            g[QStringLiteral("classificado")].push_back(QStringList{camara.at(7)} + row);
        }
    }
    g[QStringLiteral("resumo")] =
        b.exec(s.resumo, {QString(), QStringLiteral("1"), day, zero, zero}, s.perCallPlans);
    // Must stand between the summary and the legends: the keys come from the summary's columns 1
    // (destination) and 3 (anomalies), and both legends read them from the table.
    fillKeysBare(b, legendKeys(g[QStringLiteral("resumo")], 1, 3, s.distinctKeys));
    g[QStringLiteral("legenda")] = b.exec(s.legenda);
    g[QStringLiteral("legendaAnomalias")] = b.exec(s.legendaAnomalias);
    return g;
}

// Our statements with :NAME parameters in the order the bare runs bind them.
QString positional(const QString& sql) {
    QString text = sql;
    const QStringList names = {r08sql::kIdCamara, r08sql::kIdLinhaProducao, r08sql::kDataAbate,
                               r08sql::kFiltrarProcedencia, r08sql::kFiltrarLote};
    // The name at index 0 becomes $1 and so on to $5, in the order generateBare() binds its
    // values. This is plain text replacement without word boundaries, so a name must not be the
    // beginning of another one replaced after it.
    for (int i = 0; i < names.size(); ++i) {
        text.replace(u':' + names.at(i), QStringLiteral("$%1").arg(i + 1), Qt::CaseInsensitive);
    }
    // The bare runs read the whole day, as the filters' flags at 0 do: the chamber filter off too.
    text.replace(u':' + r08sql::kFiltrarCamara, QStringLiteral("0"), Qt::CaseInsensitive);
    return text;
}

// --- (c) through the module -------------------------------------------------------

// The rows a generation of the module read, counted from its record: the master list,
// the halves of every chamber and the summary.
Generation countsOf(const r08::Result& result) {
    Generation g;
    // Adds empty rows to what the dataset already has, so the chambers add up: 300 halves and then
    // 280 make 580. Only the sizes mean anything, which is why the result may be compared by
    // counts alone.
    const auto count = [&](const QString& name, qsizetype rows) {
        g[name].resize(g[name].size() + size_t(rows));
    };
    count(QStringLiteral("relatorio"), result.record->master().rows.size());
    for (const r08::R08Record::Chamber& chamber : result.record->chambers()) {
        count(QStringLiteral("classificado"), chamber.halves.rows.size());
    }
    count(QStringLiteral("resumo"), result.record->summary().rows.size());
    return g;
}

// --- comparison and report ----------------------------------------------------------

// Unordered statements (the summary beyond chamber and destination, the legends)
// compare as sorted rows; the server clock of open chambers is left out.
bool sameRows(Generation a, Generation b, bool countsOnly, QString* why) {
    // Both arguments are copies, because the rows are altered and sorted here. The walk goes over
    // the names in a; one that b lacks counts there as zero rows.
    for (auto& [name, rows] : a) {
        Rows& other = b[name];
        if (rows.size() != other.size()) {
            *why = QStringLiteral("%1: %2 rows against %3").arg(name).arg(rows.size()).arg(other.size());
            return false;
        }
        if (countsOnly) {
            continue;
        }
        for (Rows* r : {&rows, &other}) {
            if (name == QStringLiteral("relatorio")) {
                for (QStringList& row : *r) {
                    // Column 5 is the closing time and column 6 is that time or, for an open
                    // chamber, the server's clock. The two generations run at different moments,
                    // so for open chambers the clock gives way to the same text on both sides. It
                    // happens before sorting, so the clock cannot affect the order either.
                    row[6] = row[5] == QStringLiteral("<null>") ? QStringLiteral("(relógio)") : row[6];
                }
            }
            std::sort(r->begin(), r->end());
        }
        if (rows != other) {
            *why = name + QStringLiteral(": rows differ");
            return false;
        }
    }
    return true;
}

// Gives the shortest of the runs, which leaves out the delay of a cold cache or a busy moment. The
// callers' lambdas assign their result on every run, so what remains afterwards is the last run's
// data, not necessarily the fastest one's.
template <typename F>
double seconds(F&& f, int repeats) {
    double best = 1e30;
    for (int i = 0; i < repeats; ++i) {
        QElapsedTimer t;
        t.start();
        f();
        best = std::min(best, t.nsecsElapsed() / 1e9);
    }
    return best;
}

struct Result {
    int halves = 0;
    // Seconds of the three ways to run a generation. a stays 0 when the original was not run, and
    // main() tests for that before dividing by it.
    double a = 0, b = 0, c = 0;
    double floor = 0;
    QString db;
    bench::ChildRun program;  // r08-report from start to a written PDF
};

Result measure(const Server& server, int carcacas, bool withOriginal, bool explain) {
    const QString db = ensureDatabase(server, carcacas);
    const data::Dialect& d = data::postgresDialect();
    Statements original{originalRelatorio(),
                        originalLotes(),
                        originalClassificado(),
                        originalResumo(),
                        kOriginalLegenda,
                        kOriginalLegendaAnomalias,
                        false,
                        false};
    // The same positions as above. The legends take no parameters, so they need no positional()
    // and go through PQexec.
    Statements ours{positional(r08sql::relatorio(d)),
                    positional(r08sql::lotes(d)),
                    positional(r08sql::classificado(d)),
                    positional(r08sql::resumo(d)),
                    r08sql::legenda(d, false),
                    r08sql::legendaAnomalias(d),
                    true,
                    true};
    Result result;
    result.db = db;
    // Three runs at 5,000 carcasses and two at 25,000. The original statements are run once at
    // either size.
    const int repeats = carcacas > 10000 ? 2 : 3;

    Bare bare(server, db);
    Generation ga;
    Generation gb;
    if (withOriginal) {
        result.a = seconds([&] { ga = generateBare(bare, original); }, 1);
    }
    result.b = seconds([&] { gb = generateBare(bare, ours); }, repeats);
    result.halves = int(gb[QStringLiteral("classificado")].size());
    size_t floorHalves = 0;
    result.floor = seconds(
        [&] {
            floorHalves = bare.exec(QString::fromUtf8(bench::kDataFloor), {QStringLiteral("1"), QString::fromLatin1(kLargeDay)}, true).size();
        },
        repeats);
    // The floor is meant to be the least work possible, so it must cover at least the halves the
    // report returned. If it read fewer, the ratios to it would mean nothing.
    if (floorHalves < size_t(result.halves)) {
        die(QStringLiteral("%1: the data floor read %2 halves, the report %3").arg(db).arg(floorHalves).arg(result.halves));
    }

    // The whole generation (data and pages) as the window and r08-report run it.
    data::Connection c;
    session::configure(c, QStringLiteral("%1:%2/%3").arg(server.socket, server.port, db), server.login,
                       server.password, QStringLiteral("1"));
    Generation gc;
    {
        // Made outside the timed call, so only run() is measured. The block ends the generation's
        // life before that of the connection it was given.
        const std::unique_ptr<r08::Generation> generation = r08::Generation::of(7, c);
        r08::Screen tela;
        tela.linha = 1;
        tela.dataAbate = QDate::fromString(QString::fromLatin1(kLargeDay), Qt::ISODate);
        result.c = seconds([&] { gc = countsOf(*generation->run(tela)); }, repeats);
    }

    // Only our statements are explained, with the values generateBare() binds for the first row of
    // the master list; that list must not be empty.
    if (explain) {
        // The per-chamber reads of the first chamber, with the lots' plan first.
        const QStringList& camara = gb[QStringLiteral("relatorio")].front();
        const QStringList params = {camara.at(7), camara.at(4), camara.at(3), QStringLiteral("0"),
                                    QStringLiteral("0")};
        std::printf("\n%s, chamber %s, Q_Lotes:\n%s\n", qPrintable(db), qPrintable(camara.at(9)),
                    qPrintable(bare.explain(ours.lotes, params)));
        std::printf("\n%s, chamber %s, Q_Classificado:\n%s\n", qPrintable(db), qPrintable(camara.at(9)),
                    qPrintable(bare.explain(ours.classificado, params)));
    }

    // The command line from start to a written PDF, in a process of its own.
    const QString output = QDir::temp().filePath(QStringLiteral("r08-bench-data.pdf"));
    // The dash after --conexao goes with the connection text that runReportProgram() writes to the
    // child's standard input, which keeps the password off the command line. The time includes
    // starting the process and connecting.
    result.program = bench::runReportProgram(
        {QStringLiteral("--conexao"), QStringLiteral("-"), QStringLiteral("--linha"), QStringLiteral("1"),
         QStringLiteral("--data"), QStringLiteral("15/12/2026"), QStringLiteral("--saida"), output},
        bench::connectionText(server.socket, server.port, db, server.login, server.password));
    // Removed whether or not the program succeeded; its exit code stays in the result and main()
    // reports it.
    QFile::remove(output);

    QString why;
    // Compared only after all timings, so the sorting is not measured. Differing rows end the
    // benchmark, since the times would then not be for the same work.
    if (withOriginal && !sameRows(ga, gb, false, &why)) {
        die(QStringLiteral("%1: the original and our statements differ: %2").arg(db, why));
    }
    // countsOf() has no figures for these three. Left in, they would be compared with zero rows
    // and fail.
    gb.erase(QStringLiteral("lotes"));
    gb.erase(QStringLiteral("legenda"));
    gb.erase(QStringLiteral("legendaAnomalias"));
    if (!sameRows(gb, gc, true, &why)) {
        die(QStringLiteral("%1: the module's generation read other rows than the bare statements: %2").arg(db, why));
    }
    return result;
}

}  // namespace

int main(int argc, char** argv) {
    // Installed before the application object, so that messages from the platform's start-up pass
    // through it as well.
    bench::printEachMessageOnce();
    QGuiApplication app(argc, argv);
    const Server server{bench::Server::fromEnvironment(), env("R08_DB_LOGIN"), env("R08_DB_PASSWORD")};
    // --without-original skips (a); --explain prints the plans of one chamber's reads.
    const bool original = !app.arguments().contains(QStringLiteral("--without-original"));
    const bool explain = app.arguments().contains(QStringLiteral("--explain"));
    // --sql prints our statements as the bare runs send them, and ends.
    if (app.arguments().contains(QStringLiteral("--sql"))) {
        // Nothing is run on the server here, but the settings above have been read by now, so
        // --sql needs the same environment as a full run.
        const data::Dialect& d = data::postgresDialect();
        for (const QString& sql : {r08sql::relatorio(d), r08sql::lotes(d), r08sql::classificado(d),
                                   r08sql::lotesDoDia(d), r08sql::classificadoDoDia(d), r08sql::resumo(d)}) {
            std::printf("%s;\n\n", qPrintable(positional(sql)));
        }
        return 0;
    }

    const Result small = measure(server, 5000, original, explain);
    const Result large = measure(server, 25000, original, explain);

    std::printf("\nOne generation of report R08's data (best of runs; ten earlier days in the tables)\n");
    std::printf("%-10s %10s %12s %12s %12s %9s %9s %9s\n", "carcasses", "halves", "(a) orig s", "(b) ours s",
                "(c) module s", "(b)/(a)", "(c)/(b)", "(c)/(a)");
    // A ratio against (a) prints as 0.000 when the original was skipped. Otherwise 0.4 s for (c)
    // against 10 s for (a) gives 0.040, inside the goal printed below.
    for (const auto& [n, r] : {std::pair{5000, small}, std::pair{25000, large}}) {
        std::printf("%-10d %10d %12.3f %12.3f %12.3f %9.3f %9.3f %9.3f\n", n, r.halves, r.a, r.b, r.c,
                    r.a > 0 ? r.b / r.a : 0.0, r.c / r.b, r.a > 0 ? r.c / r.a : 0.0);
    }
    // With five times the halves, work that grows in step with them shows about 5.00x: 0.2 s
    // becoming 1.0 s, for instance. A clearly higher figure means the cost per half rises with the
    // size of the day.
    std::printf("growth from %d to %d halves: (a) %.2fx  (b) %.2fx  (c) %.2fx\n", small.halves, large.halves,
                small.a > 0 ? large.a / small.a : 0.0, large.b / small.b, large.c / small.c);
    std::printf("goal: (c)/(a) <= 0.05\n");

    // Each figure beside its goal, from this run.
    std::printf("\nThe data floor (one statement: the day's carcasses, lots and orders, both bands, the two\n"
                "per-half routines once per half) and r08-report from start to a written PDF\n");
    std::printf("%-10s %10s %9s %12s %10s %16s %16s %10s\n", "carcasses", "halves", "floor s", "r08-report s",
                "peak MB", "/ floor (<= 3)", "/ (a) (<= 0.2)", "(c)/floor");
    for (const auto& [n, r] : {std::pair{5000, small}, std::pair{25000, large}}) {
        // A failed run has a time but no report behind it, so its line gives the exit code instead
        // of ratios, and the other size is still printed.
        if (r.program.exitCode != 0) {
            std::printf("%-10d %10d %9.3f   r08-report failed with exit code %d\n", n, r.halves, r.floor,
                        r.program.exitCode);
            continue;
        }
        const QString ofOriginal =
            r.a > 0 ? QString::number(r.program.seconds / r.a, 'f', 3) : QStringLiteral("-");
        std::printf("%-10d %10d %9.3f %12.3f %10.1f %16.2f %16s %10.2f\n", n, r.halves, r.floor,
                    r.program.seconds, r.program.peakMegabytes, r.program.seconds / r.floor,
                    qPrintable(ofOriginal), r.c / r.floor);
    }
    // The goals are recorded for the larger day only, and only if the program succeeded; after a
    // failure no goal line is written.
    if (large.program.exitCode == 0) {
        std::printf("r08-report on %d halves: %.3f s, peak memory %.1f MB\n", large.halves,
                    large.program.seconds, large.program.peakMegabytes);
        const QByteArray day = QStringLiteral("r08-report to a PDF, %1 halves").arg(large.halves).toUtf8();
        // The test uses the unrounded time: 3.004 s is printed as 3.00 s and still counts as not
        // met. The memory goal below works the same way.
        bench::goal(day.constData(), QStringLiteral("%1 s").arg(large.program.seconds, 0, 'f', 2), "<= 3 s",
                    large.program.seconds <= 3);
        bench::goal("  same, peak memory", QStringLiteral("%1 MB").arg(large.program.peakMegabytes, 0, 'f', 1),
                    "<= 150 MB", large.program.peakMegabytes <= 150);
    }
    // A missed goal does not change the exit code. Failed statements and differing rows have
    // already ended the program with code 2, through die().
    return 0;
}
