// Report R08's model on its own, with no window and no widget (this binary links
// no Qt Widgets): a generation takes a screen and gives pages, a record and an
// identification; a chamber holding a carcass whose lot is dated another day
// prints all of its halves, and the reconciliation counts what the generation
// printed.
#include <clocale>
#include <string>

#include <QBuffer>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include "GTestQt.h"
#include "ModuleSession.h"
#include "ProcessLocale.h"
#include "R08ConciliacaoFixture.h"
#include "R08Generation.h"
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

    // The screen generated to its last page.
    r08::Result gerar(const r08::Screen& s) {
        std::optional<r08::Result> result = geracao->run(s);
        EXPECT_TRUE(result) << "nothing to print";
        return result.value_or(r08::Result{});
    }

    static QStringList linhasCsv(const r08::Result& result) {
        QBuffer csv;
        csv.open(QIODevice::WriteOnly);
        QString error;
        EXPECT_TRUE(r08::save(r08::Format::Csv, result, QStringLiteral("teste"), csv, &error))
            << error.toStdString();
        QStringList lines = QString::fromUtf8(csv.data()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
        lines.removeFirst();  // the header
        return lines;
    }

    // How many scratch rows the key holds in the session.
    int linhasDaChave(int chave) {
        data::Query rows(session.connection());
        rows.setSql(QStringLiteral("SELECT COUNT(*) FROM ZANTO.CLAUSULA_IN WHERE CHAVE = %1").arg(chave));
        return rows.scalar().toInt();
    }

    ModuleSession session;
    std::unique_ptr<r08::Generation> geracao = r08::Generation::of(7, session.connection());
};

// The workbook and the CSV are written with the C locale's numbers whatever the process's locale:
// the plant's machines run in Brazilian Portuguese (a decimal comma), and the host's preview saves
// in it. (A PDF's bytes hold the moment of the save and a new file identifier: two saves in one
// locale differ already; its numbers are Qt's and qpdf's, which follow no C locale.)
TEST_F(R08ModelTest, TheWorkbookAndTheCsvAreTheSameBytesInTheCAndThePlantsLocales) {
    const r08::Result result = gerar(tela());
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
            ASSERT_TRUE(r08::save(format, result, QStringLiteral("teste"), out, &error))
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
    const r08::Result result = gerar(tela());
    const report::Document* document = result.document.get();
    const r08conciliacao::Conciliacao c =
        r08::R08Report::conciliacaoDoDia(session.connection(), kLinha, kDia);

    // "Dois" prints its own halves and the moved carcass's two, once.
    EXPECT_EQ(c.impressas, 9);
    EXPECT_EQ(c.impressas + c.naoImpressas.size(), c.esperadas);
    EXPECT_FALSE(r08conciliacao::linhasTexto(c).join(u'\n').contains(QStringLiteral("lote_outro_dia")));
    EXPECT_EQ(linhasCsv(result).size(), c.impressas);
    EXPECT_EQ(int(r08conciliacao::metadesImpressas(*result.record).size()), c.impressas);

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
    const r08::Result result = gerar(tela());
    const r08conciliacao::Conciliacao c =
        r08::R08Report::conciliacaoDoDia(session.connection(), kLinha, kDia);
    const QStringList lines = r08conciliacao::linhasTexto(c);
    EXPECT_TRUE(lines.contains(QStringLiteral("lote_outro_dia;60;1;A;105001000000602")));
    EXPECT_TRUE(lines.contains(QStringLiteral("lote_outro_dia;60;1;B;105001000000602")));
    EXPECT_EQ(lines.constLast(), QStringLiteral("total;esperadas=14;impressas=7;nao_impressas=7"));
    EXPECT_EQ(linhasCsv(result).size(), c.impressas);
}

TEST_F(R08ModelTest, ASectionUnderNarrowedListsCountsTheWholeDayAndSaysSo) {
    r08::Screen s = tela();
    s.lotes = QStringLiteral("61");
    const QStringList all = testreport::allTexts(*gerar(s).document);
    // The map prints lot 61 only; the section still counts what the whole day's map prints.
    EXPECT_TRUE(all.contains(QStringLiteral("Carcaças abatidas: 7    Meias carcaças esperadas: 14    "
                                            "Impressas no mapa: 7    Não impressas: 7")));
    EXPECT_TRUE(all.contains(r08layout::kConciliacaoAlcance));
    // The whole day is read without touching the screen's lists: they stay as the generation wrote them.
    data::Query lotes(session.connection());
    lotes.setSql(QStringLiteral("SELECT COUNT(*) FROM ZANTO.CLAUSULA_IN WHERE CHAVE = 4 AND NUMERO = 61"));
    EXPECT_EQ(lotes.scalar().toInt(), 1);
    EXPECT_EQ(linhasDaChave(4), 1);
}

TEST_F(R08ModelTest, TheScreenIsAValueAndAListValueNamesItsList) {
    r08::Screen s = tela(false);
    s.lotes = QStringLiteral("61\nabc");
    try {
        geracao->run(s);
        FAIL() << "a lot that is no whole number was taken";
    } catch (const r08::ListaError& e) {
        EXPECT_EQ(e.lista(), r08::Lista::Lotes);
        EXPECT_EQ(e.message(), QStringLiteral("Lote: 'abc' não é um valor inteiro válido"));
    }
    s.lotes = QStringLiteral("61\n\n  ");
    const r08::Result result = gerar(s);
    EXPECT_EQ(result.identification.tela, s);
    EXPECT_EQ(s.listaLoteFiltro(), QStringLiteral("61"));
    EXPECT_TRUE(s.filtrada());

    // A line that is not the session's names the lines there are.
    s.linha = 999;
    try {
        geracao->run(s);
        FAIL() << "a line of no one was taken";
    } catch (const r08::LinhaError& e) {
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("a linha de produção 999 não está entre as da sessão: ")))
            << e.message().toStdString();
        EXPECT_FALSE(e.known().isEmpty());
    }
}

// Screens in; pages, the chambers and halves of the record, and the identification out.
TEST_F(R08ModelTest, AScreenGivesItsPagesRecordAndIdentification) {
    struct Case {
        const char* name;
        QString habilitacoes;
        QString lotes;
        QString camaras;
        int chambers;
        int halves;
        QStringList onFirstPage;
    };
    const Case cases[] = {
        {"the whole day", {}, {}, {}, 2, 7, {QStringLiteral("<Todas>"), QStringLiteral("2 - Dois")}},
        {"a lot", {}, QStringLiteral("61"), {}, 1, 6, {QStringLiteral("61"), QStringLiteral("2 - Dois")}},
        // Chamber "Dez" holds only a half of another day's lot: listed, with no half.
        {"a chamber by its code", {}, {}, QStringLiteral("110"), 1, 0, {QStringLiteral("10 - Dez")}},
        {"a lot no one has", {}, QStringLiteral("99999"), {}, -1, -1, {}},
    };
    for (const Case& c : cases) {
        r08::Screen s = tela(false);
        s.habilitacoes = c.habilitacoes;
        s.lotes = c.lotes;
        s.camaras = c.camaras;
        const std::optional<r08::Result> result = geracao->run(s);
        if (c.chambers < 0) {
            EXPECT_FALSE(result) << c.name;
            continue;
        }
        ASSERT_TRUE(result) << c.name;
        EXPECT_EQ(int(result->record->chambers().size()), c.chambers) << c.name;
        EXPECT_EQ(linhasCsv(*result).size(), c.halves) << c.name;
        const r08::Identification& id = result->identification;
        EXPECT_EQ(id.tela, s) << c.name;
        EXPECT_EQ(id.paginas, result->document->pageCount()) << c.name;
        EXPECT_EQ(id.impressaoDigital, result->record->fingerprint()) << c.name;
        EXPECT_EQ(id.impressaoDigitalCamaras.size(), int(result->record->chambers().size())) << c.name;
        const QStringList first = testreport::pageTexts(*result->document, 0);
        for (const QString& text : c.onFirstPage) {
            EXPECT_TRUE(first.contains(text)) << c.name << ": " << text.toStdString();
        }
    }
}

}  // namespace
