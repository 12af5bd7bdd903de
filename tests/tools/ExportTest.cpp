// The report's other outputs and its archive, read back with tools that are not
// ours: the workbook (xlsx2csv and the sheets' XML), the CSV (Python's csv
// module), the archival PDF and its bookmarks (qpdf, poppler), the check of an
// archive against the database, and the preview's save, which writes what
// r08-report writes.
#include <algorithm>
#include <memory>

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QPlainTextEdit>
#include <QComboBox>
#include <QCheckBox>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QToolButton>

#include <gtest/gtest.h>

#include "Clock.h"
#include "U_ZANTO7.h"
#include "CloseDialogHelper.h"
#include "DocumentsFolder.h"
#include "GTestQt.h"
#include "LookupDialogs.h"
#include "MessageBox.h"
#include "ModuleSession.h"
#include "PdfEdits.h"
#include "PdfText.h"
#include "ProcessLocale.h"
#include "R08Saving.h"
#include "R08FixtureDay.h"
#include "ReportProcess.h"
#include "U_Preview7.h"
#include "U_RMapeamentoCamaraResfriamentoV7.h"
#include "report/LayoutEngine.h"

namespace {

const QString kSisbovWithZeros = QStringLiteral("000105001000185");
const QString kChamberWithAccents = QStringLiteral("2 - Refrigeração Dois");
const QString kFormulaLike = QStringLiteral("=HIPERLINK(\"http://exemplo\";\"a\")");

QJsonObject readExport(const QString& kind, const QString& file) {
    const QString reader = QStringLiteral(R08_TEST_SOURCE_DIR "/read_export.py");
    // Debian's interpreter, with the Debian package of openpyxl.
    const QString json = pdftext::run(QStringLiteral("/usr/bin/python3"), {reader, kind, file});
    const QJsonDocument doc = QJsonDocument::fromJson(json.toUtf8());
    EXPECT_TRUE(doc.isObject()) << json.toStdString();
    return doc.object();
}

QList<QStringList> rowsOf(const QJsonValue& rows) {
    QList<QStringList> out;
    for (const QJsonValue& row : rows.toArray()) {
        QStringList cells;
        for (const QJsonValue& cell : row.toArray()) {
            cells.append(cell.toString());
        }
        out.append(cells);
    }
    return out;
}

QJsonObject sheet(const QJsonObject& book, const QString& name) {
    for (const QJsonValue& s : book.value(QStringLiteral("sheets")).toArray()) {
        if (s.toObject().value(QStringLiteral("name")).toString() == name) {
            return s.toObject();
        }
    }
    ADD_FAILURE() << "no sheet " << name.toStdString();
    return {};
}

// A whole number as the report prints it, without grouping.
QString whole(const QVariant& value) {
    return value.isNull() ? QString() : QString::number(value.toDouble(), 'f', 0);
}

// The report window on the fixture day's line and date, in-process, with the module's
// session and lookup dialogs, as the host shows it.
class FixtureWindow {
public:
    FixtureWindow() {
        QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
        CriarDialogosPesquisa();
        m_session = std::make_unique<ModuleSession>();
        window = std::make_unique<TF_RMapeamentoCamaraResfriamentoV7>(mainConnection());
        window->show();
        window->DBLookupComboBoxLinha->setCurrentIndex(window->DBLookupComboBoxLinha->findData(10.0));
        window->DBLookupComboBoxLinhaCloseUp();
        window->setDataAbate(QDate(2026, 12, 14));
    }
    ~FixtureWindow() {
        window.reset();
        m_session.reset();
        LiberarDialogosPesquisa();
        QLocale::setDefault(m_previous);
    }
    FixtureWindow(const FixtureWindow&) = delete;
    FixtureWindow& operator=(const FixtureWindow&) = delete;

    ui::MessageRecorder messages;
    std::unique_ptr<TF_RMapeamentoCamaraResfriamentoV7> window;

private:
    QLocale m_previous;
    std::unique_ptr<ModuleSession> m_session;
};

// What the report read, in-process: the window on the same screen, laid out as the preview does.
struct ReadRows {
    QList<QStringList> halves;  // per half: chamber number and caption, lot, sequence, band, destination,
                                // SISBOV, anomalies, status; as the datasets hold them
    QList<QStringList> summary;
    QString fingerprint;
    std::vector<report::OutlineEntry> outline;
};

ReadRows readInProcess(const QStringList& lots) {
    ReadRows read;
    {
        FixtureWindow fixture;
        TF_RMapeamentoCamaraResfriamentoV7& window = *fixture.window;
        window.edtLote->setPlainText(lots.join(u'\n'));
        EXPECT_TRUE(window.prepararRelatorio());
        read.outline = report::LayoutEngine::layout(window.ppRel)->outline();
        const r08::R08Record& record = *window.registro();
        for (const r08::R08Record::Chamber& chamber : record.chambers()) {
            const r08::DatasetRows& halves = record.halves(chamber);
            for (int row = 0; row < halves.rows.size(); ++row) {
                QStringList cells{whole(chamber.master.value(0, QStringLiteral("NUMERO_CAMARA"))),
                                  chamber.master.value(0, QStringLiteral("CAMARA")).toString()};
                for (const char* field : {"SEQ_LOTE", "SEQUENCIA_ABATE"}) {
                    cells.append(whole(halves.value(row, QString::fromLatin1(field))));
                }
                for (const char* field : {"BANDA", "CLASSIFICACAO", "NUMERO_DIA", "ANOMALIAS", "STATUS"}) {
                    cells.append(halves.value(row, QString::fromLatin1(field)).toString());
                }
                read.halves.append(cells);
            }
        }
        const r08::DatasetRows& summary = record.summary();
        for (int row = 0; row < summary.rows.size(); ++row) {
            read.summary.append({summary.value(row, QStringLiteral("CAMARA")).toString(),
                                 whole(summary.value(row, QStringLiteral("TOTAL_CAMARA")))});
        }
        read.fingerprint = record.fingerprint();
    }
    return read;
}

const QStringList kHalfHeaders{
    QStringLiteral("Nº Câmara"), QStringLiteral("Câmara"),      QStringLiteral("Maturação"),
    QStringLiteral("Data Fechamento"), QStringLiteral("Lote"),   QStringLiteral("Seq."),
    QStringLiteral("Banda"),     QStringLiteral("Habilitação"), QStringLiteral("SISBOV"),
    QStringLiteral("Motivo Desclassificação"), QStringLiteral("Conforme Para")};
// The columns of kHalfHeaders that ReadRows::halves holds, in its order.
const std::vector<int> kReadColumns{0, 1, 4, 5, 6, 7, 8, 9, 10};

class ExportTest : public ::testing::Test {
protected:
    // The fixture day with a SISBOV that starts with zeros, a chamber with accents and a status
    // that a spreadsheet would take for a formula (carcass 2's A half goes to rendering).
    static void SetUpTestSuite() {
        r08fixture::loadDay();
        testdb::Connection admin;
        admin.exec(QStringLiteral("UPDATE zanto_pec.dia SET numero_dia = '%1' WHERE id_dia = 1").arg(kSisbovWithZeros));
        admin.exec(QStringLiteral("UPDATE zanto_mat.camara SET descricao = 'Refrigeração Dois' WHERE id_camara = 1"));
        admin.exec(QStringLiteral("UPDATE zanto_pec.tipificacao_gado SET motivo_desclassificacao = '%1' "
                                  "WHERE id_tipificacao_gado = 2")
                       .arg(QString(kFormulaLike).replace(u'\'', QStringLiteral("''"))));
    }
    static void TearDownTestSuite() { r08fixture::loadDay(); }

    QString write(const QStringList& arguments, const QString& name) {
        const QString file = dir.filePath(name);
        const Result r = runReport(kFixtureDay + arguments + QStringList{QStringLiteral("--saida"), file});
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        return file;
    }

    Result verify(const QString& file) {
        return runReport({QStringLiteral("--verificar"), file});
    }

    QTemporaryDir dir;
};

// --- workbook and CSV ------------------------------------------------------------

struct Run {
    const char* name;
    QStringList lots;
};

class ExportRunTest : public ExportTest, public ::testing::WithParamInterface<Run> {};

TEST_P(ExportRunTest, WorkbookAndCsvHoldTheHalvesTheReportRead) {
    QStringList args;
    for (const QString& lot : GetParam().lots) {
        args << QStringLiteral("--lote") << lot;
    }
    const ReadRows read = readInProcess(GetParam().lots);
    ASSERT_FALSE(read.halves.isEmpty());
    // The format from the extension, or named (a CSV under another name).
    const QJsonObject book = readExport(QStringLiteral("xlsx"), write(args, QStringLiteral("R08.xlsx")));
    const QJsonObject csv = readExport(
        QStringLiteral("csv"), write(args + QStringList{QStringLiteral("--formato"), QStringLiteral("csv")},
                                     QStringLiteral("R08.txt")));

    // CSV: UTF-8 with a byte-order mark, CRLF, the header and one row per half in the report's order.
    EXPECT_TRUE(csv.value(QStringLiteral("bom")).toBool());
    EXPECT_TRUE(csv.value(QStringLiteral("crlf")).toBool());
    const QList<QStringList> csvRows = rowsOf(csv.value(QStringLiteral("rows")));
    ASSERT_EQ(csvRows.size(), read.halves.size() + 1);
    EXPECT_EQ(csvRows.first(), kHalfHeaders);

    QStringList sheetNames;
    for (const QJsonValue& s : book.value(QStringLiteral("sheets")).toArray()) {
        sheetNames.append(s.toObject().value(QStringLiteral("name")).toString());
    }
    EXPECT_EQ(sheetNames, (QStringList{QStringLiteral("Meias Carcaças"), QStringLiteral("Resumo"),
                                       QStringLiteral("Parâmetros")}));
    const QJsonObject halves = sheet(book, QStringLiteral("Meias Carcaças"));
    const QList<QStringList> bookRows = rowsOf(halves.value(QStringLiteral("rows")));
    const QList<QStringList> types = rowsOf(halves.value(QStringLiteral("types")));
    ASSERT_EQ(bookRows.size(), read.halves.size() + 1);
    EXPECT_EQ(bookRows.first(), kHalfHeaders);
    EXPECT_EQ(halves.value(QStringLiteral("frozenRows")).toInt(), 1);
    EXPECT_TRUE(halves.value(QStringLiteral("autoFilter")).toString().startsWith(QStringLiteral("A1:K")));
    EXPECT_EQ(halves.value(QStringLiteral("widths")).toInt(), kHalfHeaders.size());

    for (int h = 0; h < read.halves.size(); ++h) {
        const QStringList& expected = read.halves.at(h);
        const QStringList& inCsv = csvRows.at(h + 1);
        const QStringList& inBook = bookRows.at(h + 1);
        for (size_t i = 0; i < kReadColumns.size(); ++i) {
            const int c = kReadColumns[i];
            const QString value = expected.at(int(i));
            EXPECT_EQ(inBook.value(c), value) << "half " << h << " column " << c;
            // In the CSV a text that a spreadsheet would take for a formula follows an apostrophe.
            EXPECT_EQ(inCsv.value(c), value.startsWith(u'=') ? u'\'' + value : value)
                << "half " << h << " column " << c;
        }
        // Numbers as numbers, codes as text, the closing date as a date; no formula anywhere.
        const QStringList& cellTypes = types.at(h + 1);
        for (int c : {0, 4, 5}) {
            EXPECT_EQ(cellTypes.value(c), QStringLiteral("n")) << "half " << h << " column " << c;
        }
        for (int c : {1, 2, 6, 8}) {
            EXPECT_EQ(cellTypes.value(c), QStringLiteral("s")) << "half " << h << " column " << c;
        }
        EXPECT_TRUE(cellTypes.value(3) == u"d" || (cellTypes.value(3).isEmpty() && inBook.value(3).isEmpty()));
        EXPECT_FALSE(cellTypes.contains(QStringLiteral("f")));
    }
    const auto column = [](const QList<QStringList>& rows, int c) {
        QStringList values;
        for (const QStringList& row : rows) {
            values.append(row.value(c));
        }
        return values;
    };
    EXPECT_TRUE(column(bookRows, 8).contains(kSisbovWithZeros));
    EXPECT_TRUE(column(csvRows, 8).contains(kSisbovWithZeros));
    EXPECT_TRUE(column(bookRows, 1).contains(kChamberWithAccents));
    EXPECT_TRUE(column(bookRows, 10).contains(kFormulaLike));
    EXPECT_TRUE(column(csvRows, 10).contains(u'\'' + kFormulaLike));

    // The summary's rows in order, then the totals; the parameters with the fingerprint of these rows.
    const QList<QStringList> summary = rowsOf(sheet(book, QStringLiteral("Resumo")).value(QStringLiteral("rows")));
    ASSERT_EQ(summary.size(), read.summary.size() + 2);
    int total = 0;
    for (int s = 0; s < read.summary.size(); ++s) {
        EXPECT_EQ(summary.at(s + 1).value(0), read.summary.at(s).at(0));
        EXPECT_EQ(summary.at(s + 1).value(4), read.summary.at(s).at(1));
        total += read.summary.at(s).at(1).toInt();
    }
    EXPECT_EQ(summary.last().value(0), QStringLiteral("Total"));
    EXPECT_EQ(summary.last().value(4), QString::number(total));
    const QList<QStringList> parameters =
        rowsOf(sheet(book, QStringLiteral("Parâmetros")).value(QStringLiteral("rows")));
    EXPECT_TRUE(parameters.contains(QStringList{QStringLiteral("Impressão digital"), read.fingerprint}));
    EXPECT_TRUE(parameters.contains(QStringList{QStringLiteral("Data do Abate"), kDay}));
    // The line as the pages print it; the slaughter date and the emission moment typed as dates.
    EXPECT_TRUE(parameters.contains(QStringList{QStringLiteral("Linha Produção"), QStringLiteral("10 - Abate Bovinos")}));
    const QList<QStringList> parameterTypes =
        rowsOf(sheet(book, QStringLiteral("Parâmetros")).value(QStringLiteral("types")));
    for (const QString& name : {QStringLiteral("Data do Abate"), QStringLiteral("Emissão")}) {
        const auto row = std::find_if(parameters.begin(), parameters.end(),
                                      [&](const QStringList& r) { return r.value(0) == name; });
        ASSERT_NE(row, parameters.end()) << name.toStdString();
        EXPECT_EQ(parameterTypes.value(int(row - parameters.begin())).value(1), QStringLiteral("d")) << name.toStdString();
    }
    // The summary's filter covers its rows, not the totals row below them.
    const QString summaryFilter = sheet(book, QStringLiteral("Resumo")).value(QStringLiteral("autoFilter")).toString();
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^A1:[A-Z]+%1$").arg(summary.size() - 1)).match(summaryFilter).hasMatch())
        << summaryFilter.toStdString();
    EXPECT_TRUE(parameters.last().value(1).startsWith(QStringLiteral("r08-report "))) << parameters.last().join(u';').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Runs, ExportRunTest,
                         ::testing::Values(Run{"Day", {}}, Run{"Lot1", {QStringLiteral("1")}}),
                         [](const ::testing::TestParamInfo<Run>& info) { return std::string(info.param.name); });

// A format or a check asked for wrongly is a usage error, before any database work.
struct UsageCase {
    const char* name;
    QStringList arguments;
    QString message;
};

class ExportUsageTest : public ExportTest, public ::testing::WithParamInterface<UsageCase> {};

TEST_P(ExportUsageTest, EndsWithCode2AndNamesTheOption) {
    const Result r = runReport(GetParam().arguments, Via::Nowhere);
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_TRUE(r.out.isEmpty());
    EXPECT_TRUE(r.err.contains(GetParam().message)) << r.err.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ExportUsageTest,
    ::testing::Values(
        UsageCase{"UnknownFormat",
                  kFixtureDay + QStringList{QStringLiteral("--saida"), QStringLiteral("R08.ods"),
                                            QStringLiteral("--formato"), QStringLiteral("ods")},
                  QStringLiteral("--formato: 'ods'")},
        UsageCase{"FormatWithoutOutput",
                  kFixtureDay + QStringList{QStringLiteral("--fingerprint"), QStringLiteral("--formato"),
                                            QStringLiteral("csv")},
                  QStringLiteral("--formato só vale com --saida")},
        UsageCase{"CheckWithScreenValues",
                  {QStringLiteral("--verificar"), QStringLiteral("R08.pdf"), QStringLiteral("--data"), kDay},
                  QStringLiteral("--data: --verificar usa os parâmetros gravados no arquivo")},
        UsageCase{"CheckAndOutput",
                  {QStringLiteral("--verificar"), QStringLiteral("R08.pdf"), QStringLiteral("--saida"),
                   QStringLiteral("R08.xlsx")},
                  QStringLiteral("escolha uma saída")}),
    [](const ::testing::TestParamInfo<UsageCase>& info) { return std::string(info.param.name); });

// --- the archival PDF --------------------------------------------------------------

TEST_F(ExportTest, PdfIsArchivalAndCarriesTheOutlineAsBookmarks) {
    const QString pdf = write({}, QStringLiteral("R08.pdf"));
    EXPECT_FALSE(pdftext::run(QStringLiteral("qpdf"), {QStringLiteral("--check"), pdf}).isEmpty());
    QProcess check;
    check.start(QStringLiteral("qpdf"), {QStringLiteral("--check"), pdf});
    ASSERT_TRUE(check.waitForFinished(60000));
    EXPECT_EQ(check.exitCode(), 0) << check.readAll().toStdString();

    // Every font embedded (pdffonts: the "emb" column).
    const QStringList fonts = pdftext::run(QStringLiteral("pdffonts"), {pdf}).split(u'\n', Qt::SkipEmptyParts);
    ASSERT_GT(fonts.size(), 2);
    for (const QString& font : fonts.mid(2)) {
        EXPECT_TRUE(font.contains(QRegularExpression(QStringLiteral("\\s+yes\\s+(yes|no)\\s+(yes|no)\\s+\\d+\\s+\\d+$"))))
            << font.toStdString();
    }
    const QString meta = pdftext::run(QStringLiteral("pdfinfo"), {QStringLiteral("-meta"), pdf});
    EXPECT_TRUE(meta.contains(QStringLiteral("<pdfaid:part>1</pdfaid:part>"))) << meta.toStdString();
    EXPECT_TRUE(meta.contains(QStringLiteral("<pdfaid:conformance>B</pdfaid:conformance>")));
    EXPECT_TRUE(pdftext::run(QStringLiteral("pdfinfo"), {pdf}).contains(QRegularExpression(QStringLiteral("PDF version: +1\\.4\\n"))));

    // The bookmarks as qpdf lists them: the preview's outline, each at its first page.
    const std::vector<report::OutlineEntry> outline = readInProcess({}).outline;
    const QJsonDocument json = QJsonDocument::fromJson(
        pdftext::run(QStringLiteral("qpdf"), {QStringLiteral("--json"), QStringLiteral("--json-key=outlines"), pdf})
            .toUtf8());
    const QJsonArray bookmarks = json.object().value(QStringLiteral("outlines")).toArray();
    ASSERT_EQ(size_t(bookmarks.size()), outline.size());
    ASSERT_GE(outline.size(), 3u);  // two chambers and "Resumo"
    EXPECT_EQ(outline.back().caption, QStringLiteral("Resumo"));
    for (size_t i = 0; i < outline.size(); ++i) {
        const QJsonObject b = bookmarks.at(int(i)).toObject();
        EXPECT_EQ(b.value(QStringLiteral("title")).toString(), outline[i].caption);
        EXPECT_EQ(b.value(QStringLiteral("destpageposfrom1")).toInt(), outline[i].page + 1);
    }
}

// --- checking an archive ------------------------------------------------------------

TEST_F(ExportTest, AnArchiveVerifiesDiffersWhenAHalfMovesAndVerifiesAgainWhenItIsBack) {
    const QString pdf = write({}, QStringLiteral("R08-linha10-14-12-2026.pdf"));
    Result r = verify(pdf);
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.startsWith("R08-linha10-14-12-2026.pdf: confere")) << r.out.toStdString();
    EXPECT_EQ(r.out.count('\n'), 1);

    testdb::Connection admin;
    // Carcass 1's B half moves from chamber 2 to chamber 10.
    admin.exec(QStringLiteral("UPDATE zanto_pec.registro_abate SET id_endereco_almoxarifado_b = 21 "
                              "WHERE id_registro_abate = 1"));
    r = verify(pdf);
    admin.exec(QStringLiteral("UPDATE zanto_pec.registro_abate SET id_endereco_almoxarifado_b = NULL "
                              "WHERE id_registro_abate = 1"));
    EXPECT_EQ(r.exitCode, 4) << r.err.toStdString();
    const QString answer = QString::fromUtf8(r.out);
    EXPECT_TRUE(answer.contains(QStringLiteral("difere"))) << answer.toStdString();
    EXPECT_TRUE(answer.contains(kChamberWithAccents)) << answer.toStdString();
    EXPECT_TRUE(answer.contains(QStringLiteral("10 - Dez"))) << answer.toStdString();
    EXPECT_TRUE(answer.contains(QStringLiteral("resumo alterado"))) << answer.toStdString();
    EXPECT_EQ(answer.count(u'\n'), 1);

    r = verify(pdf);
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString() << r.out.toStdString();
}

// Archives written before the pages came straight from the drawing items were painted by Qt's PDF
// engine, a glyph at a time: they record no writer, and their pages are painted that way again to
// be compared, so that they still confere, and a digit changed on one still differs.
TEST_F(ExportTest, AnArchivePaintedByQtsEngineIsComparedWithPagesPaintedTheSameWay) {
    const QString painted = dir.filePath(QStringLiteral("pintado.pdf"));
    {
        FixtureWindow fixture;
        ASSERT_TRUE(fixture.window->prepararRelatorio());
        const r08::Result result = fixture.window->geracao().layOut();
        QFile out(painted);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        QString why;
        ASSERT_TRUE(r08::writePdf(*result.document, result.identification, QStringLiteral("r08-report 7.0"), out,
                                  &why, {}, nullptr, report::PdfPageWriter::PaintEngine))
            << why.toStdString();
    }
    const QString info = pdftext::run(QStringLiteral("pdfinfo"), {painted});
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Producer:\\s+Qt ")))) << info.toStdString();
    EXPECT_FALSE(pdfedits::readAll(painted).contains("escritorPaginas>itens"));

    Result r = verify(painted);
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString() << r.out.toStdString();
    EXPECT_TRUE(r.out.contains("confere")) << r.out.toStdString();

    const QString changed = pdfedits::edited(painted, dir.filePath(QStringLiteral("pintado-alterado.pdf")),
                                             [](QPDF& pdf) { pdfedits::changeDigit(pdf, 0, u'1', u'3'); });
    r = verify(changed);
    EXPECT_EQ(r.exitCode, 4) << r.err.toStdString() << r.out.toStdString();
    EXPECT_TRUE(r.out.contains("páginas alteradas: 1")) << r.out.toStdString();
}

// The record's digests grow as the rows are heard: the preview's second generation of the same
// window (its chambers now read by their own statements) records the same rows and digests, and
// they are those r08-report prints.
TEST_F(ExportTest, EveryGenerationOfAWindowRecordsTheSameRowsAndDigests) {
    struct Recorded {
        QString all;
        QString summary;
        QList<r08::ChamberPrint> chambers;
        r08::Table halves;
    };
    FixtureWindow fixture;
    TF_RMapeamentoCamaraResfriamentoV7& window = *fixture.window;
    ASSERT_TRUE(window.prepararRelatorio());
    const auto generate = [&] {
        report::LayoutEngine::layout(window.ppRel);
        const r08::R08Record& r = *window.registro();
        return Recorded{r.fingerprint(), r.summaryFingerprint(), r.chamberFingerprints(),
                        r.halvesTable(true)};
    };
    const Recorded first = generate();
    const Recorded second = generate();
    EXPECT_EQ(second.all, first.all);
    EXPECT_EQ(second.summary, first.summary);
    ASSERT_GE(first.chambers.size(), 2);
    ASSERT_EQ(second.chambers.size(), first.chambers.size());
    for (int c = 0; c < first.chambers.size(); ++c) {
        EXPECT_EQ(second.chambers.at(c).id, first.chambers.at(c).id);
        EXPECT_EQ(second.chambers.at(c).fingerprint, first.chambers.at(c).fingerprint);
    }
    EXPECT_FALSE(first.halves.rows.isEmpty());
    EXPECT_EQ(second.halves.rows, first.halves.rows);
    const Result tool = runReport(kFixtureDay + QStringList{QStringLiteral("--fingerprint")});
    EXPECT_EQ(QString::fromLatin1(tool.out).trimmed(), first.all);
}

TEST_F(ExportTest, WhatCannotBeCheckedEndsWithCode2) {
    const QString pdf = write({QStringLiteral("--lote"), QStringLiteral("1")}, QStringLiteral("R08.pdf"));
    QFile file(pdf);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray original = file.readAll();
    file.close();
    ASSERT_TRUE(original.contains("<r08:lotes>1</r08:lotes>")) << "the metadata stream is stored as text";

    const auto saved = [&](const QString& name, const QByteArray& bytes) {
        QFile f(dir.filePath(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return f.fileName();
    };
    // The lot filter edited in place (same length, so the PDF itself stays sound).
    const QString edited = saved(QStringLiteral("editado.pdf"), QByteArray(original).replace(
                                                                     "<r08:lotes>1</r08:lotes>", "<r08:lotes>2</r08:lotes>"));
    // A PDF from elsewhere: the same pages without the report's metadata.
    const QString foreign = dir.filePath(QStringLiteral("outro.pdf"));
    QProcess qpdf;
    qpdf.start(QStringLiteral("qpdf"), {QStringLiteral("--empty"), QStringLiteral("--pages"), pdf, QStringLiteral("--"), foreign});
    ASSERT_TRUE(qpdf.waitForFinished(60000));
    ASSERT_EQ(qpdf.exitCode(), 0);
    for (const QString& bad : {edited, foreign, saved(QStringLiteral("texto.pdf"), "não é um PDF"),
                               dir.filePath(QStringLiteral("nenhum.pdf"))}) {
        const Result r = verify(bad);
        EXPECT_EQ(r.exitCode, 2) << bad.toStdString() << ": " << r.err.toStdString();
        EXPECT_TRUE(r.out.isEmpty());
        EXPECT_TRUE(r.err.contains(QStringLiteral("não pode ser verificado"))) << r.err.toStdString();
    }
}

// The plant's machines run in Brazilian Portuguese, whose decimal comma is no number in a workbook:
// written in that locale or in German, the workbook reads in openpyxl as the one written in C does.
TEST_F(ExportTest, TheWorkbookReadsTheSameWhateverTheLocaleItWasWrittenIn) {
    QList<QJsonObject> books;
    for (const QString& locale : {QStringLiteral("C"), QStringLiteral("pt_BR.UTF-8"), QStringLiteral("de_DE.UTF-8")}) {
        SCOPED_TRACE(locale.toStdString());
        const QString file = dir.filePath(QStringLiteral("R08-%1.xlsx").arg(locale));
        const Result r = runReport(kFixtureDay + QStringList{QStringLiteral("--saida"), file}, Via::StandardInput,
                                   testdb::connectionText(), QStringLiteral("LC_ALL=%1 exec \"$0\" \"$@\"").arg(locale));
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        ASSERT_TRUE(r.err.isEmpty()) << r.err.toStdString();  // a missing locale would say so here
        books.append(readExport(QStringLiteral("openpyxl"), file));
    }
    ASSERT_EQ(books.at(0).value(QStringLiteral("sheets")).toArray().size(), 3);
    EXPECT_EQ(books.at(1), books.at(0));
    EXPECT_EQ(books.at(2), books.at(0));
}

// --- the preview's save --------------------------------------------------------------

// The report's own XMP fields, but the moment of generation, the program that wrote the file and the
// seal that covers them.
QStringList evidenceFields(const QString& pdf) {
    const QString meta = pdftext::run(QStringLiteral("pdfinfo"), {QStringLiteral("-meta"), pdf});
    QStringList fields;
    static const QRegularExpression field(QStringLiteral("<r08:(\\w+)>([^<]*)</r08:\\1>"));
    for (auto m = field.globalMatch(meta); m.hasNext();) {
        const auto match = m.next();
        if (match.captured(1) != u"geradoEm" && match.captured(1) != u"selo" && match.captured(1) != u"programa") {
            fields.append(match.captured(1) + u'=' + match.captured(2));
        }
    }
    return fields;
}

TEST_F(ExportTest, PreviewSavesWhatTheToolWritesUnderTheProposedName) {
    const QString archived = write({}, QStringLiteral("ferramenta.pdf"));
    const QString saved = dir.filePath(QStringLiteral("visualizacao.pdf"));
    const QString savedBook = dir.filePath(QStringLiteral("visualizacao.xlsx"));
    QStringList proposed;

    {
        // The host's process runs in Brazilian Portuguese, as on the plant's machines.
        const ProcessLocale plant("pt_BR.UTF-8");
        ASSERT_TRUE(plant.isSet()) << "pt_BR.UTF-8 is not generated (./run makes it)";
        FixtureWindow fixture;
        ui::CloseDialogHelper helper([&](QDialog&) {
            for (const QString& target : {saved, savedBook}) {
                CF_Preview7->setFileNameChooser([&](QWidget*, const QString& suggested) {
                    proposed.append(suggested);
                    return target;
                });
                CF_Preview7->B_SalvaPDF->click();
            }
        });
        fixture.window->B_VisualizaClick(fixture.window->B_Visualiza);
        ASSERT_TRUE(helper.handled()) << helper.error().toStdString();
        EXPECT_TRUE(helper.error().isEmpty()) << helper.error().toStdString();
        EXPECT_TRUE(fixture.messages.messages().isEmpty());
    }

    // The first save starts in the documents folder, the next where the first went.
    EXPECT_EQ(proposed, QStringList({QDir(core::documentsFolder()).filePath(QStringLiteral("R08-linha10-14-12-2026.pdf")),
                                     dir.filePath(QStringLiteral("R08-linha10-14-12-2026.pdf"))}));
    const QStringList fromTool = evidenceFields(archived);
    EXPECT_GT(fromTool.size(), 20);
    EXPECT_EQ(evidenceFields(saved), fromTool);
    // The saved file is an archive like the tool's: it verifies, bookmarks included.
    const Result r = verify(saved);
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString() << r.out.toStdString();
    EXPECT_EQ(pdftext::run(QStringLiteral("qpdf"), {QStringLiteral("--json"), QStringLiteral("--json-key=outlines"), saved}),
              pdftext::run(QStringLiteral("qpdf"), {QStringLiteral("--json"), QStringLiteral("--json-key=outlines"), archived}));
    const QString toolBook = write({}, QStringLiteral("ferramenta.xlsx"));
    EXPECT_EQ(sheet(readExport(QStringLiteral("xlsx"), savedBook), QStringLiteral("Meias Carcaças"))
                  .value(QStringLiteral("rows")),
              sheet(readExport(QStringLiteral("xlsx"), toolBook), QStringLiteral("Meias Carcaças"))
                  .value(QStringLiteral("rows")));
    // Its numbers read as numbers, as the tool's do (the parameters name the program that wrote each).
    const QJsonObject savedRead = readExport(QStringLiteral("openpyxl"), savedBook);
    const QJsonObject toolRead = readExport(QStringLiteral("openpyxl"), toolBook);
    for (const QString& name : {QStringLiteral("Meias Carcaças"), QStringLiteral("Resumo")}) {
        EXPECT_EQ(sheet(savedRead, name), sheet(toolRead, name)) << name.toStdString();
    }
}

}  // namespace
