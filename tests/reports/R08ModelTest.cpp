// Report R08's model on its own, with no window and no widget: it takes a
// screen, generates, saves and reconciles; a chamber holding a carcass whose lot
// is dated another day prints all of its halves, and the reconciliation counts
// what the generation printed.
#include <clocale>
#include <string>

#include <QBuffer>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include "GTestQt.h"
#include "ModuleSession.h"
#include "ProcessLocale.h"
#include "R08ConciliacaoFixture.h"
#include "R08Report.h"
#include "Query.h"
#include "R08Saving.h"
#include "ReportBuilder.h"
#include "report/Document.h"

namespace {

const double kLinha = 10;
const QDate kDia(2026, 12, 16);

// Carcass 1 of the reconciliation day (lot 60, dated 15/12) moved from its own
// chamber "Dez" into "Dois", beside the day's halves; put back afterwards.
class LoteDeOutroDiaNaCamara {
public:
    LoteDeOutroDiaNaCamara() { mover(11); }
    ~LoteDeOutroDiaNaCamara() { mover(21); }

private:
    static void mover(int endereco) {
        testdb::Connection admin;
        admin.exec(QStringLiteral("UPDATE zanto_pec.registro_abate SET id_endereco_almoxarifado = %1 "
                                  "WHERE id_registro_abate = 601")
                       .arg(endereco));
    }
};

class R08ModelTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { r08fixture::loadConciliacaoDay(); }

    r08::Screen tela(bool conciliacao = true) const {
        r08::Screen s;
        s.linha = kLinha;
        s.dataAbate = kDia;
        s.exibirConciliacao = conciliacao;
        return s;
    }

    // The report prepared and laid out on the screen.
    std::shared_ptr<report::Document> gerar(const r08::Screen& s) {
        modelo.abrirTela();
        EXPECT_TRUE(modelo.preparar(s));
        return modelo.gerar();
    }

    static QStringList linhasCsv(const r08::R08Report& modelo, const report::Document& document) {
        QBuffer csv;
        csv.open(QIODevice::WriteOnly);
        QString error;
        EXPECT_TRUE(r08::save(r08::Format::Csv, modelo, document, QStringLiteral("teste"), csv, &error))
            << error.toStdString();
        QStringList lines = QString::fromUtf8(csv.data()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
        lines.removeFirst();  // the header
        return lines;
    }

    ModuleSession session;
    r08::R08Report modelo{session.connection()};
};

// The workbook and the CSV are written with the C locale's numbers whatever the process's locale:
// the plant's machines run in Brazilian Portuguese (a decimal comma), and the host's preview saves
// in it. (A PDF's bytes hold the moment of the save and a new file identifier: two saves in one
// locale differ already; its numbers are Qt's and qpdf's, which follow no C locale.)
TEST_F(R08ModelTest, TheWorkbookAndTheCsvAreTheSameBytesInTheCAndThePlantsLocales) {
    const std::shared_ptr<report::Document> document = gerar(tela());
    for (const r08::Format format : {r08::Format::Workbook, r08::Format::Csv}) {
        SCOPED_TRACE(r08::suffix(format).toStdString());
        QList<QByteArray> saved;
        for (const char* locale : {"C", "pt_BR.UTF-8", "de_DE.UTF-8"}) {
            const ProcessLocale running(locale);
            ASSERT_TRUE(running.isSet()) << locale << " is not generated (./run makes it)";
            ASSERT_EQ(localeconv()->decimal_point, std::string(locale[0] == 'C' ? "." : ","));
            QBuffer out;
            out.open(QIODevice::WriteOnly);
            QString error;
            ASSERT_TRUE(r08::save(format, modelo, *document, QStringLiteral("teste"), out, &error))
                << error.toStdString();
            saved.append(out.data());
        }
        ASSERT_FALSE(saved.at(0).isEmpty());
        EXPECT_TRUE(saved.at(1) == saved.at(0)) << "pt_BR";
        EXPECT_TRUE(saved.at(2) == saved.at(0)) << "de_DE";
    }
}

TEST_F(R08ModelTest, AChamberWithALotOfAnotherDayPrintsAllItsHalvesUnderTheDayAsked) {
    LoteDeOutroDiaNaCamara moved;
    const auto document = gerar(tela());
    const r08conciliacao::Conciliacao c =
        r08::R08Report::conciliacaoDoDia(session.connection(), kLinha, kDia);

    // "Dois" prints its own halves and the moved carcass's two, once.
    EXPECT_EQ(c.impressas, 9);
    EXPECT_EQ(c.impressas + c.naoImpressas.size(), c.esperadas);
    EXPECT_FALSE(r08conciliacao::linhasTexto(c).join(u'\n').contains(QStringLiteral("lote_outro_dia")));
    EXPECT_EQ(linhasCsv(modelo, *document).size(), c.impressas);
    EXPECT_EQ(int(r08conciliacao::metadesImpressas(modelo.registro()).size()), c.impressas);

    // Every page is dated the day asked for, never the other lot's day.
    const QStringList all = testreport::allTexts(*document);
    EXPECT_FALSE(all.contains(QStringLiteral("15/12/2026")));
    for (int page = 0; page < document->pageCount(); ++page) {
        EXPECT_TRUE(testreport::pageTexts(*document, page).contains(QStringLiteral("16/12/2026")))
            << "page " << page + 1;
    }
    // The section states the same counts as the map.
    EXPECT_TRUE(all.contains(QStringLiteral("Carcaças abatidas: 7    Meias carcaças esperadas: 14    "
                                            "Impressas no mapa: 9    Não impressas: 5")));
}

TEST_F(R08ModelTest, ACarcassOfAnotherDaysLotAloneInItsChamberStaysOffTheMap) {
    const auto document = gerar(tela());
    const r08conciliacao::Conciliacao c =
        r08::R08Report::conciliacaoDoDia(session.connection(), kLinha, kDia);
    const QStringList lines = r08conciliacao::linhasTexto(c);
    EXPECT_TRUE(lines.contains(QStringLiteral("lote_outro_dia;60;1;A;105001000000602")));
    EXPECT_TRUE(lines.contains(QStringLiteral("lote_outro_dia;60;1;B;105001000000602")));
    EXPECT_EQ(lines.constLast(), QStringLiteral("total;esperadas=14;impressas=7;nao_impressas=7"));
    EXPECT_EQ(linhasCsv(modelo, *document).size(), c.impressas);
}

TEST_F(R08ModelTest, ASectionUnderNarrowedListsCountsTheWholeDayAndSaysSo) {
    r08::Screen s = tela();
    s.lotes = QStringLiteral("61");
    const QStringList all = testreport::allTexts(*gerar(s));
    // The map prints lot 61 only; the section still counts what the whole day's map prints.
    EXPECT_TRUE(all.contains(QStringLiteral("Carcaças abatidas: 7    Meias carcaças esperadas: 14    "
                                            "Impressas no mapa: 7    Não impressas: 7")));
    EXPECT_TRUE(all.contains(r08layout::kConciliacaoAlcance));
    // The screen's lists are written back for what the generation reads after the section.
    EXPECT_EQ(modelo.listaLoteFiltro, QStringLiteral("61"));
    data::Query lotes(session.connection());
    lotes.setSql(QStringLiteral("SELECT COUNT(*) FROM ZANTO.CLAUSULA_IN WHERE CHAVE = 4 AND NUMERO = 61"));
    EXPECT_EQ(lotes.scalar().toInt(), 1);
}

TEST_F(R08ModelTest, TheScreenIsAValueAndAListValueNamesItsList) {
    r08::Screen s = tela(false);
    s.lotes = QStringLiteral("61\nabc");
    modelo.abrirTela();
    try {
        modelo.preparar(s);
        FAIL() << "a lot that is no whole number was taken";
    } catch (const r08::ListaError& e) {
        EXPECT_EQ(e.lista(), r08::Lista::Lotes);
        EXPECT_EQ(e.message(), QStringLiteral("Lote: 'abc' não é um valor inteiro válido"));
    }
    s.lotes = QStringLiteral("61\n\n  ");
    ASSERT_TRUE(modelo.preparar(s));
    EXPECT_EQ(modelo.tela(), s);
    EXPECT_EQ(modelo.listaLoteFiltro, QStringLiteral("61"));
    EXPECT_TRUE(s.filtrada());
}

}  // namespace
