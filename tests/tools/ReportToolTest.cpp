// r08-report run as a process on the fixture day in the test database: its exit
// codes and messages, its PDF against the same report laid out in-process, the
// evidence in the PDF's metadata and the fingerprint of the rows it printed.
#include <algorithm>
#include <memory>

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QPlainTextEdit>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "Clock.h"
#include "GTestQt.h"
#include "U_ZANTO7.h"
#include "LookupDialogs.h"
#include "MessageBox.h"
#include "ModuleSession.h"
#include "PdfText.h"
#include "R08FixtureDay.h"
#include "ReportProcess.h"
#include "ReportOptions.h"
#include "U_RMapeamentoCamaraResfriamentoV6.h"
#include "report/LayoutEngine.h"

namespace {

QString withCompany(const QString& company) {
    return testdb::connectionText(company);
}

// A server that is not there: a case that ends with its own message never reached it.
QString unreachable(const QString& connectionText = testdb::connectionText()) {
    // Works on a copy, as replace() changes its string. It can be put around withCompany(), which
    // makes a text with a bad company and an absent server at once.
    return QString(connectionText).replace(testdb::settings().socketDir, QStringLiteral("/nonexistent/r08-socket"));
}

// Replaces the key and the value together, so a password that also occurs elsewhere in the text,
// as a user name might, is not changed there.
QString withPassword(const QString& password) {
    QString text = testdb::connectionText();
    return text.replace(QStringLiteral("PASSWORD=") + testdb::settings().password,
                        QStringLiteral("PASSWORD=") + password);
}

// Declared ahead because the server warning test calls it long before its definition, which stands
// with the evidence tests.
QString fingerprint();

// The day is loaded once for each suite built on this class, not before each test. A test that
// changes rows or functions in the database therefore has to put them back itself.
class ReportToolTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { r08fixture::loadDay(); }

    // Declared before pdf, whose path is made from it; members are initialised in this order.
    QTemporaryDir dir;
    QString pdf = dir.filePath(QStringLiteral("R08.pdf"));
};

// --- exit codes and messages ---------------------------------------------------

struct FailureCase {
    const char* name;
    QStringList arguments;  // --saida is added, over a file that must stay as it was
    // The table uses 1 for a run that failed, 2 for an input that was refused and 3 for a day or
    // filter with nothing to print.
    int exitCode;
    QString message;  // on standard error
    Via via = Via::StandardInput;
    // A working server by default, because several refusals, such as an unknown line, can only be
    // decided with the database. Cases that must be refused earlier name the unreachable one.
    QString connectionText = testdb::connectionText();
    // Empty means the prepared file. A case that sets it still has the prepared file checked,
    // though the run never names it.
    QString output = {};  // another output file than the one prepared
};

// Takes its parameters through WithParamInterface because ReportToolTest is already a
// ::testing::Test; TestWithParam would bring in that base a second time.
class ReportToolFailureTest : public ReportToolTest, public ::testing::WithParamInterface<FailureCase> {};

// Qt's own texts (the command-line parser's) are Brazilian Portuguese, as the program's are.
TEST(ReportToolLanguageTest, HelpAndUnknownOptionsSpeakPortuguese) {
    // No connection text is given at all, so help must be answered before the program asks for
    // one. It goes to standard output with code 0, while the unknown option below is an error on
    // the other stream.
    const Result help = runReport({QStringLiteral("--help")}, Via::Nowhere);
    EXPECT_EQ(help.exitCode, 0);
    const QString text = QString::fromUtf8(help.out);
    EXPECT_TRUE(text.startsWith(QStringLiteral("Uso: "))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("\nOpções:\n"))) << text.toStdString();
    const Result unknown = runReport({QStringLiteral("--desconhecida")}, Via::Nowhere);
    EXPECT_EQ(unknown.exitCode, 2);
    EXPECT_TRUE(unknown.err.contains(QStringLiteral("Opção desconhecida"))) << unknown.err.toStdString();
}

// A file stands at the output path before the run, and a failed run must not touch it: not empty
// it, not replace it and not leave a temporary file next to it. The message must be one line that
// gives neither password away.
TEST_P(ReportToolFailureTest, EndsWithItsCodeAndMessageAndLeavesTheOutputAlone) {
    const FailureCase& c = GetParam();
    const QByteArray before = "o mapeamento arquivado antes";
    QFile existing(pdf);
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.write(before);
    existing.close();

    // The output is added here so that each row lists only what makes it fail.
    const Result r =
        runReport(c.arguments + QStringList{QStringLiteral("--saida"), c.output.isEmpty() ? pdf : c.output},
                  c.via, c.connectionText);
    EXPECT_EQ(r.exitCode, c.exitCode) << r.err.toStdString();
    EXPECT_TRUE(r.err.startsWith(QLatin1String("r08-report: "))) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(c.message)) << r.err.toStdString();
    EXPECT_EQ(r.err.count(u'\n'), 1) << r.err.toStdString();
    EXPECT_TRUE(r.out.isEmpty());
    EXPECT_FALSE(r.err.contains(testdb::settings().password));
    // The password that LoginRefused sends. It is not the one in the settings, so the check above
    // would miss it in the message.
    EXPECT_FALSE(r.err.contains(QLatin1String("Segredo-Recusado")));
    ASSERT_TRUE(existing.open(QIODevice::ReadOnly));
    EXPECT_EQ(existing.readAll(), before);
    // The folder must hold the prepared file and nothing else; a half-written file left behind by
    // a failed run would be listed here.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("R08.pdf")});
}

// In the rows with unreachable() the code 2 shows that the value was refused before any
// connection, which would have ended with 1. The filter of 4001 characters is one past the limit;
// 2147483647 is the largest signed 32-bit number, so it parses and is refused as a line that does
// not exist. "102 " fails for its trailing blank, while the leading blank of " 2" is accepted in
// the preview cases below.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReportToolFailureTest,
    ::testing::Values(
        FailureCase{
            "NoDataOnTheDay",
            {QStringLiteral("--linha"), kLine, QStringLiteral("--data"), QStringLiteral("13/12/2026")},
            3,
            QStringLiteral("Nenhum Mapeamento Encontrado Nesta Data! ")},
        FailureCase{"NoDataForTheFilters",
                    kFixtureDay + QStringList{QStringLiteral("--lote"), QStringLiteral("999")}, 3,
                    QStringLiteral("Nenhum Mapeamento Encontrado Nesta Data! ")},
        FailureCase{
            "DateThatDoesNotExist",
            {QStringLiteral("--linha"), kLine, QStringLiteral("--data"), QStringLiteral("31/02/2026")},
            2,
            QStringLiteral("'31/02/2026'")},
        FailureCase{"LotThatIsNoNumber",
                    kFixtureDay + QStringList{QStringLiteral("--lote"), QStringLiteral("12a")}, 2,
                    QStringLiteral("'12a' não é um valor inteiro válido")},
        FailureCase{"ChamberThatIsNoNumber",
                    kFixtureDay + QStringList{QStringLiteral("--camara"), QStringLiteral("102 ")}, 2,
                    QStringLiteral("'102 ' não é um valor inteiro válido")},
        FailureCase{"UnknownLine",
                    {QStringLiteral("--linha"), QStringLiteral("99"), QStringLiteral("--data"), kDay},
                    2,
                    QStringLiteral("linha de produção 99 ")},
        FailureCase{"LargestLine",
                    {QStringLiteral("--linha"), QStringLiteral("2147483647"), QStringLiteral("--data"), kDay},
                    2,
                    QStringLiteral("linha de produção 2147483647 não está entre")},
        FailureCase{"UnknownVersion",
                    kFixtureDay + QStringList{QStringLiteral("--versao"), QStringLiteral("5")}, 2,
                    QStringLiteral("--versao: '5'")},
        FailureCase{"NoConnectionText", kFixtureDay, 2, QStringLiteral("R08_CONEXAO"), Via::Nowhere},
        FailureCase{"LoginRefused", kFixtureDay, 1, QStringLiteral("password authentication failed"),
                    Via::File, withPassword(QStringLiteral("Segredo-Recusado"))},
        FailureCase{"DatabaseUnreachable", kFixtureDay, 1, QStringLiteral("/nonexistent/r08-socket"),
                    Via::Environment,
                    testdb::connectionText().replace(testdb::settings().socketDir,
                                                     QStringLiteral("/nonexistent/r08-socket"))},
        FailureCase{"OutputNotWritable", kFixtureDay, 1, QStringLiteral("/nonexistent/R08.pdf"),
                    Via::StandardInput, testdb::connectionText(), QStringLiteral("/nonexistent/R08.pdf")},
        // Bad values: refused before the database is reached (the server named is not there).
        FailureCase{"MemoLineLongerThanTheScratchTable",
                    kFixtureDay + QStringList{QStringLiteral("--habilitacao"), QString(4001, u'U')}, 2,
                    QStringLiteral("--habilitacao: uma linha de 4001 caracteres passa do limite de 4000"),
                    Via::StandardInput, unreachable()},
        FailureCase{"ControlCharacterInAValue",
                    kFixtureDay + QStringList{QStringLiteral("--lote"), QStringLiteral("1\x1b[2J")}, 2,
                    QStringLiteral("--lote: '1\\x1b[2J' tem um caractere de controle"), Via::StandardInput,
                    unreachable()},
        FailureCase{"CompanyBlank", kFixtureDay, 2, QStringLiteral("DEFAULT COMPANY (texto de conexão): vazio"),
                    Via::StandardInput, unreachable(withCompany(QString()))},
        FailureCase{"CompanyNotAWholeNumber", kFixtureDay, 2,
                    QStringLiteral("DEFAULT COMPANY (texto de conexão): '1,0' não é um código de empresa"),
                    Via::StandardInput, unreachable(withCompany(QStringLiteral("1,0")))},
        FailureCase{"CompanyNotTheLogins", kFixtureDay, 2,
                    QStringLiteral("a empresa 3 não está entre as empresas que o usuário"), Via::StandardInput,
                    withCompany(QStringLiteral("3"))}),
    [](const ::testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.name); });

// The parser runs in-process, so no file is made under the damaged name. The byte 0xff occurs in
// no UTF-8 text, and the dot after it ends the hexadecimal escape in the literal.
TEST(ReportOptionsTest, AnOutputPathThatIsNotUtf8IsRefused) {
    // Bytes that are not UTF-8 reach the program's arguments as replacement characters.
    const QStringList arguments{QStringLiteral("r08-report"), QStringLiteral("--saida"),
                                QString::fromLocal8Bit("R08-\xff.pdf"), QStringLiteral("--data"), kDay};
    QString help;
    try {
        r08report::ReportOptions::parse(arguments, &help);
        // Reached only if parse() returned. Writing to a path with replacement characters would
        // create a file under another name than the one asked for.
        ADD_FAILURE() << "the path was accepted";
    } catch (const r08report::UsageError& e) {
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("--saida: "))) << e.what();
        EXPECT_TRUE(e.message().contains(QStringLiteral("UTF-8"))) << e.what();
    }
}

// --- standard output and the server's words --------------------------------------

struct OutputCase {
    const char* name;
    QStringList output;  // the output options
    // Run by bash, as closing or redirecting the program's output is the shell's work. The
    // connection text still arrives on standard input, which the program inherits from bash.
    QString shell;       // how the program runs, "$0" "$@"
    int exitCode;
    QString message;  // empty: standard error stays empty
};

class ReportToolOutputTest : public ReportToolTest, public ::testing::WithParamInterface<OutputCase> {};

// Each row gives the program an output that fails in another way. An empty message in the row asks
// for silence on standard error, not for any message at all.
TEST_P(ReportToolOutputTest, AWriteThatFailsEndsTheRunWithItsCode) {
    const OutputCase& c = GetParam();
    const Result r = runReport(kFixtureDay + c.output, Via::StandardInput, testdb::connectionText(), c.shell);
    EXPECT_EQ(r.exitCode, c.exitCode) << r.err.toStdString();
    if (c.message.isEmpty()) {
        EXPECT_TRUE(r.err.isEmpty()) << r.err.toStdString();
    } else {
        EXPECT_TRUE(r.err.startsWith(QStringLiteral("r08-report: ") + c.message)) << r.err.toStdString();
        EXPECT_EQ(r.err.count(u'\n'), 1) << r.err.toStdString();
    }
}

const QStringList kToStandardOutput{QStringLiteral("--saida"), QStringLiteral("-")};
const QStringList kFingerprint{QStringLiteral("--fingerprint")};
// The reader of the pipe is gone before the report is written; bash gives the program's own status.
const QString kReaderGone = QStringLiteral("\"$0\" \"$@\" | true; exit ${PIPESTATUS[0]}");

// /dev/full refuses each write as a full disk would, and >&- starts the program with no standard
// output. 141 is 128 + 13, the status a shell gives for SIGPIPE. An ignored signal stays ignored
// in the programs bash starts, so with the trap the write returns an error instead: the program
// then has to tell it and end with 141 by itself.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReportToolOutputTest,
    ::testing::Values(
        OutputCase{"PdfToAFullDisk", kToStandardOutput, QStringLiteral("exec \"$0\" \"$@\" >/dev/full"), 1,
                   QStringLiteral("não foi possível escrever na saída padrão: ")},
        OutputCase{"FingerprintToAFullDisk", kFingerprint, QStringLiteral("exec \"$0\" \"$@\" >/dev/full"), 1,
                   QStringLiteral("não foi possível escrever na saída padrão: ")},
        OutputCase{"HelpToAFullDisk", {QStringLiteral("--help")},
                   QStringLiteral("exec \"$0\" \"$@\" >/dev/full"), 1,
                   QStringLiteral("não foi possível escrever na saída padrão: ")},
        OutputCase{"PdfToAClosedOutput", kToStandardOutput, QStringLiteral("exec \"$0\" \"$@\" >&-"), 1,
                   QStringLiteral("a saída padrão está fechada")},
        OutputCase{"FingerprintToAClosedOutput", kFingerprint, QStringLiteral("exec \"$0\" \"$@\" >&-"), 1,
                   QStringLiteral("a saída padrão está fechada")},
        OutputCase{"PdfToAReaderGone", kToStandardOutput, kReaderGone, 141, QString()},
        OutputCase{"PdfToAReaderGoneWithSigpipeIgnored", kToStandardOutput,
                   QStringLiteral("trap '' PIPE; ") + kReaderGone, 141,
                   QStringLiteral("não foi possível escrever na saída padrão: ")}),
    [](const ::testing::TestParamInfo<OutputCase>& info) { return std::string(info.param.name); });

// Compares a run during which the server warns with one before it. Standard error must stay empty
// and the fingerprint the same, so the warning is neither shown nor mixed into the result.
TEST_F(ReportToolTest, AWarningOfTheServerNeverReachesStandardError) {
    // Taken before the function is replaced, as the value to compare with.
    const QString plain = fingerprint();
    testdb::Connection admin;
    // The language settings warn at every connect while the test runs.
    struct Restore {
        testdb::Connection& admin;
        // Runs at every way out of the test, an exception included. Without it, later tests would
        // go on with the warning function. The object is declared after admin, so it is destroyed
        // first and the connection is still open.
        ~Restore() {
            admin.exec(QStringLiteral("CREATE OR REPLACE FUNCTION zanto.set_nls_parameters() RETURNS VOID "
                                      "LANGUAGE sql AS $$ SELECT set_config('datestyle', 'ISO, DMY', false) $$"));
        }
    } restore{admin};
    // Written in plpgsql because RAISE does not exist in plain SQL functions. It sets the same
    // date style as the restored one, so the warning is the only difference between the two runs.
    admin.exec(QStringLiteral(
        "CREATE OR REPLACE FUNCTION zanto.set_nls_parameters() RETURNS VOID LANGUAGE plpgsql AS $$ "
        "BEGIN RAISE WARNING 'configuração de idioma obsoleta'; "
        "PERFORM set_config('datestyle', 'ISO, DMY', false); END $$"));
    const Result r = runReport(kFixtureDay + kFingerprint);
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.err.isEmpty()) << r.err.toStdString();
    EXPECT_EQ(QString::fromLatin1(r.out).trimmed(), plain);
}

// --- the PDF is the report the window lays out --------------------------------

// What a page shows, compared as a reader would: pdftotext joins texts that
// stand close (the lot grid's numbers run into one word), so the comparison
// ignores blanks: the page holds each text of the preview's page, and nothing
// more (the same characters, as many times). The print time of the emission
// differs between two generations and is left out: the PDF's as its archive
// records it, the preview's as the clock the test sets.
struct PageText {
    QString all;        // the page's characters, blanks and print time left out
    // Kept one by one beside the joined text, so that a failure can name the text that is missing
    // from the page.
    QStringList texts;  // each text of the page, the same way
};

// A fixed moment, so that the exact characters to take out of the preview are known beforehand.
const QDateTime kPreviewMoment(QDate(2027, 3, 9), QTime(23, 59, 58));

// The order matters. Blanks go first, so "09/03/2027 23:59:58" has become "09/03/202723:59:58"
// when the moment, formatted without a blank, is looked for. The other way round it would not be
// found.
QString withoutBlanksAndPrintTime(QString text, const QDateTime& printed) {
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    return text.remove(blanks).remove(printed.toString(QStringLiteral("dd/MM/yyyyHH:mm:ss")));
}

// The moment the archive says it was generated at (its XMP), the one its pages print.
QDateTime generatedAt(const QString& pdf) {
    const QString meta = pdftext::run(QStringLiteral("pdfinfo"), {QStringLiteral("-meta"), pdf});
    static const QRegularExpression field(QStringLiteral("<r08:geradoEm>([^<]*)</r08:geradoEm>"));
    const QDateTime moment = QDateTime::fromString(field.match(meta).captured(1), Qt::ISODate);
    // Not fatal, because gtest's fatal checks work only in functions that return nothing. A
    // missing field gives an empty capture and so an invalid moment, which is reported here.
    EXPECT_TRUE(moment.isValid()) << "no generation moment in " << pdf.toStdString();
    return moment;
}

// Turns a text into its characters in order, so two pages compare equal when they hold the same
// characters equally often, wherever they stand: "102" and "201" both become "012". Where the
// characters belong is left to the search for each text.
QString sortedCharacters(QString text) {
    std::sort(text.begin(), text.end());
    return text;
}

// Collects the words of each page in the order pdftotext gives them. The page number of a word is
// used as the index, so it counts from 0.
std::vector<PageText> pdfPages(const QString& file) {
    // max() turns a negative count into 0 before the conversion to size_t, where it would become a
    // huge size.
    std::vector<PageText> pages(size_t(std::max(pdftext::pageCount(file), 0)));
    for (const pdftext::Word& w : pdftext::words(file)) {
        pages[size_t(w.page)].all += w.text;
    }
    const QDateTime printed = generatedAt(file);
    for (PageText& page : pages) {
        // Done once the whole page is joined. pdftotext gives date and time as separate words, and
        // the moment cannot be found in either of them alone.
        page.all = withoutBlanksAndPrintTime(page.all, printed);
    }
    return pages;
}

// The counterpart of pdfPages() for a document in memory. The moment is removed from each run by
// itself, so it must stand within one run to be found.
std::vector<PageText> documentPages(const report::Document& doc) {
    std::vector<PageText> pages;
    for (int page = 0; page < doc.pageCount(); ++page) {
        PageText p;
        for (const report::TextRun* run : doc.texts(page)) {
            const QString text = withoutBlanksAndPrintTime(run->text, kPreviewMoment);
            p.all += text;
            // A run of blanks or of the print time alone is empty by now. It would be found in any
            // page, so it would test nothing.
            if (!text.isEmpty()) {
                p.texts.append(text);
            }
        }
        pages.push_back(p);
    }
    return pages;
}

struct Screen {
    const char* name;
    QStringList lots;
    QStringList chambers;
    // These defaults are those of the command line: the test adds an option only where a screen
    // departs from them.
    bool conformePara = true;
    bool signatures = false;
    int version = 7;
};

class ReportToolPreviewTest : public ReportToolTest, public ::testing::WithParamInterface<Screen> {
protected:
    // The same screen in the window, in-process, laid out as the preview does.
    std::shared_ptr<report::Document> preview(const Screen& s) {
        // A QLocale made without arguments is a copy of the current default. It is kept to be put
        // back at the end, since the default is shared by the whole process and other tests would
        // inherit the Brazilian one.
        const QLocale previous;
        QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
        // The lookup dialogs are made before the window and released after the block below has
        // destroyed it, so the window has them for its whole life.
        CriarDialogosPesquisa();
        std::shared_ptr<report::Document> doc;
        {
            // The clock stays fixed for as long as this object lives, so it must cover the layout,
            // where the print time that documentPages() removes is set.
            const core::ScopedClock clock(kPreviewMoment);
            ModuleSession session;
            ui::MessageRecorder messages;
            // Declared last in the block and so destroyed first, while the session and the message
            // recorder still exist. The version 6 window is held through the version 7 type, so
            // the steps below serve both.
            std::unique_ptr<TF_RMapeamentoCamaraResfriamentoV7> shown =
                s.version == 6 ? std::make_unique<TF_RMapeamentoCamaraResfriamentoV6>(mainConnection())
                               : std::make_unique<TF_RMapeamentoCamaraResfriamentoV7>(mainConnection());
            TF_RMapeamentoCamaraResfriamentoV7& window = *shown;
            window.show();
            // The list keeps its codes as floating-point numbers, hence 10.0 and not 10.
            // findData() gives -1 for a code it does not find, which would leave the box without a
            // line.
            window.DBLookupComboBoxLinha->setCurrentIndex(window.DBLookupComboBoxLinha->findData(10.0));
            // Called by hand because choosing an index from code does not close the list, and this
            // handler is what the window does when a user has picked a line.
            window.DBLookupComboBoxLinhaCloseUp();
            window.setDataAbate(QDate(2026, 12, 14));
            // The field takes one lot in each line, where the command line takes one --lote for
            // each.
            window.edtLote->setPlainText(s.lots.join(u'\n'));
            window.edtCamara->setPlainText(s.chambers.join(u'\n'));
            window.chkExibirConformePara->setChecked(s.conformePara);
            window.chkExibirAssinatura->setChecked(s.signatures);
            EXPECT_TRUE(window.prepararRelatorio());
            // The document is returned after the window is gone, so it has to stand by itself.
            doc = report::LayoutEngine::layout(window.ppRel);
        }
        LiberarDialogosPesquisa();
        QLocale::setDefault(previous);
        return doc;
    }
};

// Puts the same screen through both ways, the program's options and the window's controls, and
// compares page by page. A field added to Screen has to be set on both sides, or the two reports
// differ for that reason alone.
TEST_P(ReportToolPreviewTest, PdfPagesShowWhatThePreviewShows) {
    const Screen& s = GetParam();
    QStringList args = kFixtureDay + QStringList{QStringLiteral("--saida"), pdf, QStringLiteral("--versao"),
                                                 QString::number(s.version)};
    for (const QString& lot : s.lots) {
        args << QStringLiteral("--lote") << lot;
    }
    for (const QString& chamber : s.chambers) {
        args << QStringLiteral("--camara") << chamber;
    }
    // The option switches off something that is on by default, so it is the false value that adds
    // it.
    if (!s.conformePara) {
        args << QStringLiteral("--sem-conforme-para");
    }
    if (s.signatures) {
        args << QStringLiteral("--assinaturas");
    }
    const Result r = runReport(args, Via::File);
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.err.isEmpty()) << r.err.toStdString();  // not a terminal: no progress

    const std::vector<PageText> printed = pdfPages(pdf);
    // The document lives until the end of this statement. That is enough, because documentPages()
    // copies the texts out of it.
    const std::vector<PageText> previewed = documentPages(*preview(s));
    // Fatal, because the loop uses one index for both lists.
    ASSERT_EQ(printed.size(), previewed.size());
    for (size_t page = 0; page < printed.size(); ++page) {
        // Neither check is enough alone. Equal characters show that the PDF has nothing more and
        // nothing less, but not that they form the same texts; the search below finds each text,
        // but would miss extra ones.
        EXPECT_EQ(sortedCharacters(printed[page].all), sortedCharacters(previewed[page].all))
            << "page " << page + 1;
        for (const QString& text : previewed[page].texts) {
            EXPECT_TRUE(printed[page].all.contains(text))
                << "page " << page + 1 << ": " << text.toStdString();
        }
    }
}

// The second screen also shows that a lot with a leading blank, " 2", is accepted by both sides.
// Version6 has to spell out the two switches, since the version comes after them.
INSTANTIATE_TEST_SUITE_P(Screens, ReportToolPreviewTest,
                         ::testing::Values(Screen{"AsTheScreenOpens", {}, {}},
                                           Screen{"FilteredWithoutConformeParaWithSignatures",
                                                  {QStringLiteral("1"), QStringLiteral(" 2")},
                                                  {QStringLiteral("102")},
                                                  false,
                                                  true},
                                           Screen{"Version6", {}, {}, true, false, 6}),
                         [](const ::testing::TestParamInfo<Screen>& info) {
                             return std::string(info.param.name);
                         });

// --- evidence and fingerprint ----------------------------------------------------

// The value of one of the report's fields in the XMP that pdfinfo -meta prints.
QString xmpField(const QString& meta, const QString& name) {
    // The name goes into both tags, as arg() replaces each %1. The value is taken up to the next
    // "<" and stays escaped as in the XML, which is why the chambers are later compared with
    // "&lt;Todas&gt;".
    const QRegularExpression field(QStringLiteral("<r08:%1>([^<]*)</r08:%1>").arg(name));
    const auto m = field.match(meta);
    // A stand-alone "<" cannot occur in an XML value, so this text cannot be mistaken for one that
    // was read.
    return m.hasMatch() ? m.captured(1) : QStringLiteral("<missing>");
}

// The whole day without filters, with the line end cut off. A failed run is reported but still
// returns what was printed, so a comparison after it may fail as well.
QString fingerprint() {
    const Result r = runReport(kFixtureDay + QStringList{QStringLiteral("--fingerprint")});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    return QString::fromLatin1(r.out).trimmed();
}

// Passes the connection text through the environment and takes the PDF from standard output, then
// follows it through the tools a reader would use. Those read files, so the bytes are saved first.
TEST_F(ReportToolTest, PdfCarriesTheEvidenceAndNoPassword) {
    const Result r = runReport(kFixtureDay + QStringList{QStringLiteral("--lote"), QStringLiteral("1"),
                                                         QStringLiteral("--saida"), QStringLiteral("-")},
                               Via::Environment);
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    // Starts the output with the PDF's own mark: a message printed before it on the same stream
    // would damage the file.
    ASSERT_TRUE(r.out.startsWith("%PDF"));
    QFile file(pdf);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(r.out);
    file.close();

    const QString meta = pdftext::run(QStringLiteral("pdfinfo"), {QStringLiteral("-meta"), pdf});
    const testdb::Settings& db = testdb::settings();
    EXPECT_EQ(xmpField(meta, QStringLiteral("relatorio")),
              QStringLiteral("R08 - Mapeamento de Câmaras de Resfriamento"));
    EXPECT_EQ(xmpField(meta, QStringLiteral("versao")), QStringLiteral("7"));
    EXPECT_EQ(xmpField(meta, QStringLiteral("linha")), kLine);
    EXPECT_EQ(xmpField(meta, QStringLiteral("linhaDescricao")), QStringLiteral("Abate Bovinos"));
    EXPECT_EQ(xmpField(meta, QStringLiteral("dataAbate")), kDay);
    EXPECT_EQ(xmpField(meta, QStringLiteral("empresa")), QStringLiteral("1"));
    EXPECT_EQ(xmpField(meta, QStringLiteral("lotes")), QStringLiteral("1"));
    EXPECT_EQ(xmpField(meta, QStringLiteral("camaras")), QStringLiteral("&lt;Todas&gt;"));
    EXPECT_EQ(xmpField(meta, QStringLiteral("servidor")),
              QStringLiteral("%1:%2").arg(db.socketDir).arg(db.port));
    EXPECT_EQ(xmpField(meta, QStringLiteral("banco")), db.database);
    EXPECT_EQ(xmpField(meta, QStringLiteral("paginas")), QString::number(pdftext::pageCount(pdf)));
    EXPECT_TRUE(QDateTime::fromString(xmpField(meta, QStringLiteral("geradoEm")), Qt::ISODate).isValid());
    EXPECT_TRUE(meta.contains(QLatin1String("<xmp:CreatorTool>r08-report")));
    const QString info = pdftext::run(QStringLiteral("pdfinfo"), {pdf});
    EXPECT_TRUE(info.contains(
        QStringLiteral("R08 - Mapeamento de Câmaras de Resfriamento - Abate Bovinos - 14/12/2026")))
        << info.toStdString();

    // The same rows with the same filter give the fingerprint that --fingerprint prints alone.
    const Result alone = runReport(kFixtureDay + QStringList{QStringLiteral("--lote"), QStringLiteral("1"),
                                                             QStringLiteral("--fingerprint")});
    // The second run repeats the --lote 1 of the first. The helper fingerprint() has no filter, so
    // it would cover other rows.
    EXPECT_EQ(xmpField(meta, QStringLiteral("impressaoDigital")), QString::fromLatin1(alone.out).trimmed());

    // The raw bytes are not enough, since streams in a PDF can be compressed and would hide a
    // password from a plain search. The metadata, the document information and the page text are
    // therefore searched as extracted.
    for (const QByteArray& seen :
         {r.out, meta.toUtf8(), info.toUtf8(), pdftext::text(pdf).toUtf8(), r.err.toUtf8()}) {
        EXPECT_FALSE(seen.contains(db.password.toUtf8()));
    }
}

TEST_F(ReportToolTest, FingerprintChangesWhenAHalfMovesChamberAndOnlyThen) {
    const QString original = fingerprint();
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9a-f]{64}$")).match(original).hasMatch())
        << original.toStdString();
    // Two runs at different times over the same rows must agree, so nothing of the moment may
    // enter the fingerprint. Without this, the difference found below would prove nothing.
    EXPECT_EQ(fingerprint(), original);

    testdb::Connection admin;
    // Carcass 1's B half moves from chamber 2 to chamber 10.
    admin.exec(
        QStringLiteral("UPDATE zanto_pec.registro_abate SET id_endereco_almoxarifado_b = 21 "
                       "WHERE id_registro_abate = 1"));
    const QString moved = fingerprint();
    // Undone before anything is compared, because the day is loaded only once for the suite. NULL
    // is the value the row had, as the last check confirms by finding the first fingerprint again.
    admin.exec(
        QStringLiteral("UPDATE zanto_pec.registro_abate SET id_endereco_almoxarifado_b = NULL "
                       "WHERE id_registro_abate = 1"));
    EXPECT_NE(moved, original);
    EXPECT_EQ(fingerprint(), original);
}

}  // namespace
