/*
 * Turns version 7 of the report into version 6 by handing the base constructor another layout
 * variant and extending three of its hooks, each of which runs the base code first. The extra
 * legend gets its data through a scratch key: montarLegendas writes there the pieces of the
 * summary's status texts, and the statement set in the constructor selects by them. The key
 * therefore has to be filled before ppSummaryBand5BeforePrint reopens the legend's dataset.
 */
#include "R08ReportV6.h"

#include <set>

#include "Dialect.h"
#include "Error.h"
#include "R08Sql.h"
#include "U_ZANTO7.h"
#include "report/ReportItems.h"

namespace r08 {

namespace {

r08layout::Variant layoutVersao6() {
    r08layout::Variant v;
    v.chamberHeaderHeight = 17.5;
    v.closingCaptionName = QStringLiteral("ppLabel26");
    v.closingValueName = QStringLiteral("ppDBText22");
    v.closingFormat = QStringLiteral("dd/mm/yyyy hh:nn");
    v.closingBold = true;
    v.captionsRightAligned = true;
    v.countRightAligned = true;
    v.lotColumns = 8;
    v.lotColumnWidth = 5.033;
    v.keepLotsTogether = true;
    return v;
}

// The destinations named in the summary's status texts (any type), and the
// rendering line when GRAX is among them; in the order the server gives.
QString conformeParaSql(const data::Dialect& d) {
    // The parentheses belong to the text, since it is placed straight after IN, once in each half
    // of the union.
    const QString chave7 = QStringLiteral("(SELECT CARACTER FROM ZANTO.CLAUSULA_IN WHERE  CHAVE = %1)")
                               .arg(r08sql::chave::kLegendaConformePara);
    // The first half describes the stored codes found in DESTINO_ABATE; the second builds the GRAX
    // row from constants, so it needs no row in that table and appears only when the key holds
    // GRAX.
    return QStringLiteral(
               "SELECT  TMP.*\n"
               "  FROM (SELECT DISTINCT A.SIGLA AS CLASSIFICACAO_RASTREABILIDADE,\n"
               "               %1 AS DESCRICAO\n"
               "          FROM ZANTO_PEC.DESTINO_ABATE A\n"
               "         WHERE A.SIGLA IN %3\n"
               "        UNION ALL\n"
               "        SELECT CAST('GRAX' AS VARCHAR) AS CLASSIFICACAO_RASTREABILIDADE,\n"
               "               %2 AS DESCRICAO\n"
               "        %4\n"
               "         WHERE 'GRAX' IN %3) TMP")
        .arg(d.concat({QStringLiteral("A.SIGLA"), QStringLiteral("' - '"), QStringLiteral("A.DESCRICAO")}),
             d.concat({QStringLiteral("'GRAX'"), QStringLiteral("' - '"), QStringLiteral("'GRAXARIA'")}),
             chave7, d.fromNoTable);
}

}  // namespace

R08ReportV6::R08ReportV6(data::Connection& connection)
    : R08Report(connection, layoutVersao6()), Q_ConformePara(connection), cds_ConformePara(&Q_ConformePara) {
    Q_ConformePara.setSql(conformeParaSql(Q_ConformePara.connection().dialect()));
    dados().setLegendaSomenteTipoP(true);

    r08layout::addConformeParaLegend(ppRel, &ppResumoConformePara);
}

R08ReportV6::~R08ReportV6() = default;

void R08ReportV6::ppSummaryBand5BeforePrint(report::Band& band) {
    R08Report::ppSummaryBand5BeforePrint(band);
    dados().reabrir(R08Datasets::Leitura::Legenda, cds_ConformePara);
}

void R08ReportV6::montarLegendas() {
    R08Report::montarLegendas();
    // Cleared first, so that codes of an earlier summary do not stay in the legend.
    DeleteClausulaIn(connection(), r08sql::chave::kLegendaConformePara);
    std::set<QString> written;
    data::Dataset& cds_Resumo = dados().cds_Resumo;
    data::Field& status = cds_Resumo.fieldByName(QStringLiteral("STATUS"));
    for (cds_Resumo.first(); !cds_Resumo.eof(); cds_Resumo.next()) {
        if (status.isNull()) {
            continue;
        }
        for (const QString& piece : pedacos(status.asString())) {
            // A piece repeated within a text or across rows is stored once: "AA, BB" followed by
            // "BB" inserts AA and BB. One whose insert failed is also remembered and not tried
            // again.
            if (!written.insert(piece).second) {
                continue;
            }
            try {
                InsertClausulaIn(connection(), r08sql::chave::kLegendaConformePara, TaggedValue::text(piece));
            } catch (const data::Error&) {
                // A piece that cannot be stored is left out of the legend.
            }
        }
    }
}

void R08ReportV6::exibirConformePara(bool visible) {
    R08Report::exibirConformePara(visible);
    // ppSubReport3 sits in the report nested inside ppSubReport5, so it is looked up there, not in
    // ppRel.
    ppRel.find<report::SubReport>(QStringLiteral("ppSubReport5"))
        ->report()
        .findItem(QStringLiteral("ppSubReport3"))
        ->setVisible(visible);
}

}  // namespace r08
