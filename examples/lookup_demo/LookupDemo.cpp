// Opens a lookup dialog on the plant database, to try it by keyboard alone.
//
//   r08-lookup-demo CONNECTION_FILE [camaras|destinos|lotes|unica] [DD/MM/YYYY]
//
// CONNECTION_FILE holds the connection text that `./run db` prints. The chosen
// keys are printed, one per line; a cancelled dialog prints nothing and exits 1.
#include <cstdio>

#include <QApplication>
#include <QFile>
#include <QTextStream>

#include "C_PesquisaGlobal7.h"
#include "C_PesquisaGlobal7Report.h"
#include "ConnectionText.h"
#include "Error.h"
#include "FormatSettings.h"
#include "LookupDialogs.h"
#include "U_Global_Library.h"

namespace {

// Lists chambers of type C that have an address in a store of the company and an opening recorded
// for the date, leaving out those already in the scratch list under key 1. The two-argument arg()
// fills %1 and %2 in a single pass, so a percent sign in the company text is not taken for the
// next placeholder.
QString chambersStatement(const QString& company, const QString& date) {
    return QStringLiteral(
               "SELECT 0 SEL, C.CODIGO_CAMARA \"Código\", C.DESCRICAO \"Descrição\", C.ATIVO "
               "FROM ZANTO_MAT.CAMARA C "
               "WHERE C.TIPO_CAMARA = 'C' "
               "AND C.CODIGO_CAMARA NOT IN (SELECT NUMERO FROM ZANTO.CLAUSULA_IN WHERE CHAVE = 1) "
               "AND EXISTS (SELECT 1 FROM ZANTO_MAT.ENDERECO_ALMOXARIFADO E, ZANTO_MAT.ALMOXARIFADO A "
               "WHERE E.CODIGO_ALMOXARIFADO = A.CODIGO_ALMOXARIFADO AND A.CODIGO_EMPRESA = %1 "
               "AND E.ID_CAMARA = C.ID_CAMARA) "
               "AND EXISTS (SELECT 1 FROM ZANTO_PEC.HISTORICO_ABERTURA_CAMARA H "
               "WHERE H.ID_CAMARA = C.ID_CAMARA AND H.DATA_ABATE = '%2') "
               "ORDER BY C.CODIGO_CAMARA")
        .arg(company, date);
}

// Depends on neither company nor date. Scratch rows under key 3 are matched by their text column,
// since a destination is identified by its letters, while chambers and lots are matched by number.
QString destinationsStatement() {
    return QStringLiteral(
        "SELECT 0 SEL, d.sigla \"Destino\", d.descricao \"Descrição\", d.ativo "
        "FROM zanto_pec.destino_abate d "
        "WHERE d.tipo_destino = 'P' "
        "AND NOT EXISTS (SELECT 1 FROM zanto.clausula_in c WHERE c.chave = 3 AND c.caracter = d.sigla) "
        "ORDER BY prioridade");
}

// Each lot's caption is put together in SQL: sequence 12 gives "( 12 )", then the producer's name,
// " - " and the rural property. Lots already in the scratch list under key 4 are left out.
QString lotsStatement(const QString& company, const QString& date) {
    return QStringLiteral(
               "SELECT 0 SEL, l.sequencia \"Sequência\", "
               "'( ' || l.sequencia || ' )' || "
               "zanto_pec.pkg_lote_abate__nome_pecuarista_lote(l.id_lote_abate) "
               "|| ' - ' || zanto_pec.pkg_lote_abate__propriedade_rural_lote(l.id_lote_abate) "
               "\"Propriedade Rural\" "
               "FROM zanto_pec.lote_abate l, zanto_pec.ordem_compra_gado o "
               "WHERE l.id_ordem_compra_gado = o.id_ordem_compra_gado AND o.codigo_empresa = %1 "
               "AND l.data = '%2' "
               "AND NOT EXISTS (SELECT 1 FROM zanto.clausula_in c WHERE c.chave = 4 AND c.numero = "
               "l.sequencia) "
               "ORDER BY l.sequencia")
        .arg(company, date);
}

// Returns the exit code as well as printing, so main can write "return fail(...)". The 2 keeps
// usage, file and database errors apart from the 1 of a cancelled dialog.
int fail(const QString& message) {
    std::fprintf(stderr, "r08-lookup-demo: %s\n", message.toLocal8Bit().constData());
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // Taken from the application object after Qt has removed its own options, such as -platform,
    // so these do not shift the positions read below.
    const QStringList args = app.arguments();
    if (args.size() < 2) {
        return fail(QStringLiteral(
            "usage: r08-lookup-demo CONNECTION_FILE [camaras|destinos|lotes|unica] [DD/MM/YYYY]"));
    }
    QFile file(args.at(1));
    if (!file.open(QIODevice::ReadOnly)) {
        return fail(QStringLiteral("cannot read %1").arg(args.at(1)));
    }
    const ConnectionText text = ConnectionText::parse(QString::fromUtf8(file.readAll()));
    const QString which = args.size() > 2 ? args.at(2) : QStringLiteral("camaras");
    const QString date = args.size() > 3 ? args.at(3) : QStringLiteral("14/12/2026");
    // A connection text with a missing or blank company falls back to company 1, so the statements
    // always get a value for %1.
    const QString company =
        text.defaultCompany.trimmed().isEmpty() ? QStringLiteral("1") : text.defaultCompany.trimmed();

    core::FormatSettings::instance().shortDateFormat = QStringLiteral("dd/MM/yyyy");
    Global_Library = new TGlobal_Library();
    Global_Library->DBXConnection.setDatabase(text.serverName);
    Global_Library->DBXConnection.setUserName(text.userName);
    Global_Library->DBXConnection.setPassword(text.password);
    Global_Library->DBXConnection.setParam(QString::fromLatin1(TGlobal_Library::kDefaultCompanyParam),
                                           company);
    CriarDialogosPesquisa();

    // Stays 1 unless a branch below gets a result, so a cancelled dialog needs no code of its own.
    // A result sets 0 and a database error 2.
    int status = 1;
    QTextStream out(stdout);
    try {
        if (which == QLatin1String("unica")) {
            // The single-choice dialog gives one value, and a null one means that nothing was
            // chosen.
            const QVariant value = F_PesquisaGlobal7->Open(
                QStringLiteral(
                    "SELECT C.CODIGO_CAMARA \"Código\", C.DESCRICAO \"Descrição\", C.ATIVO \"Ativo\" "
                    "FROM ZANTO_MAT.CAMARA C WHERE C.TIPO_CAMARA = 'C'"),
                1, 2, 3, pgWordSearch, QStringLiteral("Código"));
            if (!value.isNull()) {
                out << value.toString() << Qt::endl;
                status = 0;
            }
        } else {
            TF_PesquisaGlobal7Report& dialog = *F_PesquisaGlobal7Report;
            // Only "destinos" and "lotes" are tested, so "camaras" and any unknown word both open
            // the chambers list.
            dialog.parametrosPesquisa.Sql = which == QLatin1String("destinos") ? destinationsStatement()
                                            : which == QLatin1String("lotes")
                                                ? lotsStatement(company, date)
                                                : chambersStatement(company, date);
            dialog.parametrosPesquisa.utilizaMultiplasSelecao = true;
            // An empty optional means no result. A list that is present but has no keys still
            // counts as success: nothing is printed and the exit code is 0.
            if (const std::optional<QStringList> keys = dialog.Open()) {
                for (const QString& key : *keys) {
                    // Qt::endl flushes, so each key has left the program before the dialogs and
                    // the library are torn down.
                    out << key << Qt::endl;
                }
                status = 0;
            }
        }
    } catch (const data::Error& e) {
        // Catching the error here rather than letting it leave main means the dialogs and the
        // library are still released below.
        status = fail(e.message());
    }
    // Teardown runs in the reverse order of creation: the dialogs first, then the library with its
    // connection, and last the application object when main returns.
    LiberarDialogosPesquisa();
    delete Global_Library;
    Global_Library = nullptr;
    return status;
}
