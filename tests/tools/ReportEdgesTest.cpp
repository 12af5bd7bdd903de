// r08-report at its edges: dates and filter values the command line refuses,
// database text that stays one record per line, inputs with limits, failures
// told in one Portuguese line, outputs that are not regular files, and the
// connection text gone from the process's environment once read.
#include <cstdio>

#include <sys/stat.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFWriter.hh>

#include <gtest/gtest.h>

#include "GTestQt.h"
#include "PdfText.h"
#include "R08Archive.h"
#include "R08ConciliacaoFixture.h"
#include "ReportOptions.h"
#include "ReportProcess.h"
#include "StandardErrorCapture.h"
#include "report/PdfFinish.h"

namespace {

// A server that is not there: a case that ends with its own message never reached it.
QString unreachable(const QString& text = testdb::connectionText()) {
    // The argument is const and replace() edits in place, so the change is made on a copy. Only
    // the socket directory differs: login, company and port stay as the caller gave them. A run
    // that did try to connect would end with code 1 and this path in its message, as the
    // ServerUnreachable case expects, which sets it apart from a refusal with code 2.
    return QString(text).replace(testdb::settings().socketDir, QStringLiteral("/nonexistent/r08-socket"));
}

// Gives the working connection text with one value swapped and its CRLF line ends kept. The key
// must be spelled as in the text, case included. A key found on no line leaves the text unchanged,
// and a case built on it would then run with a working connection.
QString withLine(const QString& key, const QString& value) {
    QStringList lines = testdb::connectionText().split(QStringLiteral("\r\n"));
    for (QString& line : lines) {
        // The equals sign is part of the match, so a key that merely begins a longer key is not
        // touched. An empty value leaves "USER NAME=" in place: present but blank, which is not
        // the same input as a key left out.
        if (line.startsWith(key + u'=')) {
            line = key + u'=' + value;
        }
    }
    return lines.join(QStringLiteral("\r\n"));
}

// False also when stat() fails, so a pipe that was deleted counts as lost. A regular file renamed
// over the pipe gives false too, which is how the output tests notice that a run replaced the node
// instead of writing into it.
bool isFifo(const QString& path) {
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 && S_ISFIFO(st.st_mode);
}

// --- dates -------------------------------------------------------------------------

struct DateCase {
    // Read as UTF-8, because one row writes its year in full-width digits: digits to Unicode, but
    // not the ASCII ones the option takes.
    const char* text;
    bool accepted;
};

class DateOptionTest : public ::testing::TestWithParam<DateCase> {};

// The parser runs in this process, so these rows need neither the program nor a database. Each way
// out is checked against the row: returned options must belong to an accepted text and a
// UsageError to a refused one. No line is given, so the accepted rows also rely on parse() not
// asking for --linha.
TEST_P(DateOptionTest, OnlyAnExistingDayFrom1900To2099WrittenAsDdMmAaaaPasses) {
    const DateCase& c = GetParam();
    const QString text = QString::fromUtf8(c.text);
    const QStringList arguments{QStringLiteral("r08-report"), QStringLiteral("--data"), text,
                                QStringLiteral("--fingerprint")};
    QString help;
    try {
        const std::optional<r08report::ReportOptions> options = r08report::ReportOptions::parse(arguments, &help);
        // Fatal, because the lines below dereference both optionals. A result without options or
        // without a date ends the row here.
        ASSERT_TRUE(options && options->data);
        EXPECT_TRUE(c.accepted) << "accepted as " << options->data->toString(Qt::ISODate).toStdString();
        // The parsed day written back must be the text that was typed. This catches a date that
        // was accepted but changed on the way, such as a day rolled over into the next month or a
        // year put in another century.
        EXPECT_EQ(options->data->toString(QStringLiteral("dd/MM/yyyy")), text);
    } catch (const r08report::UsageError& e) {
        EXPECT_FALSE(c.accepted) << e.what();
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("--data: '"))) << e.what();
    }
}

// The rows come in pairs around each rule: 01/01/1900 and 31/12/2099 pass while 31/12/1899 and
// 01/01/2100, one day further out, do not; 29/02/2028 exists and 29/02/2027 does not. The others
// are texts a lenient parser might let through: a signed year, a fifth digit, a blank or line feed
// at either end, a day of one digit.
INSTANTIATE_TEST_SUITE_P(Dates, DateOptionTest,
                         ::testing::Values(DateCase{"14/12/2026", true}, DateCase{"01/01/1900", true},
                                           DateCase{"31/12/2099", true}, DateCase{"29/02/2028", true},
                                           DateCase{"14/12/-2026", false}, DateCase{"14/12/+2026", false},
                                           DateCase{"14/12/0000", false}, DateCase{"31/12/1899", false},
                                           DateCase{"01/01/2100", false}, DateCase{"14/12/20260", false},
                                           DateCase{"14/12/2026x", false}, DateCase{" 14/12/2026", false},
                                           DateCase{"14/12/2026 ", false}, DateCase{"14/12/2026\n", false},
                                           DateCase{"1/12/2026", false},
                                           DateCase{"14-12-2026", false}, DateCase{"31/02/2026", false},
                                           DateCase{"29/02/2027", false}, DateCase{"14/12/２０２６", false},
                                           DateCase{"", false}));

// --- whole numbers -------------------------------------------------------------------

// Digits as typed, for every option that takes a number: nothing around them.
TEST(NumberOptionTest, BlanksAndLineEndsAroundTheDigitsAreRefused) {
    // Four options with five texts each make twenty combinations, parsed in-process. A new option
    // that takes a whole number belongs in this list.
    for (const char* option : {"--linha", "--copias", "--tarefas", "--versao"}) {
        for (const char* text : {"1\n", " 1", "1 ", "1\t", "\n1"}) {
            const QStringList arguments{QStringLiteral("r08-report"), QString::fromUtf8(option),
                                        QString::fromUtf8(text), QStringLiteral("--fingerprint")};
            QString help;
            try {
                r08report::ReportOptions::parse(arguments, &help);
                // Reached only when parse() did not throw. The failure is not fatal, so the
                // remaining combinations still run and one report shows every option that is too
                // lenient.
                ADD_FAILURE() << option << " accepted '" << text << "'";
            } catch (const r08report::UsageError& e) {
                EXPECT_TRUE(e.message().contains(QStringLiteral("não é um número inteiro"))) << e.what();
                // Three of the texts hold a line feed or a tab, and the message quotes what was
                // typed. A raw line feed in it would split the error over two lines, so the quoted
                // value has to arrive escaped.
                EXPECT_FALSE(e.message().contains(u'\n')) << e.what();
            }
        }
    }
}

// --- refused before the database -----------------------------------------------------

struct RefusedCase {
    const char* name;
    QStringList arguments;  // %DIR% stands for the test's folder
    QString shell;          // how the program runs, "$0" "$@"; empty: directly
    QString message;        // on standard error, after "r08-report: "
    // Nowhere suits the cases whose own arguments already name a --conexao source; StandardInput
    // would make runReport() add a second one. Cases about something else choose StandardInput or
    // Environment so that the connection text is present and cannot be what is refused.
    Via via = Via::Nowhere;
    // Handed over only when via names a channel; with Nowhere it goes unused. The absent server
    // shows the order of the checks: an input looked at after connecting would end with code 1
    // instead of 2.
    QString connectionText = unreachable();
};

class RefusedInputTest : public ::testing::TestWithParam<RefusedCase> {};

// Every case gets the same folder with a named pipe and an oversized file, whether it uses them or
// not. The program must then refuse its input without waiting on it or reading it through; a run
// that hangs fails after the 120 seconds that runReport() allows.
TEST_P(RefusedInputTest, EndsWithCode2AtOnceAndNamesTheInput) {
    const RefusedCase& c = GetParam();
    QTemporaryDir dir;
    // Nobody writes to this pipe. A plain blocking open for reading would wait here for ever, so
    // the refusal shows that the kind of file is found out without such an open.
    ASSERT_EQ(::mkfifo(QFile::encodeName(dir.filePath(QStringLiteral("fifo"))).constData(), 0600), 0);
    // A file past the archive's limit that takes no room: it must not be read.
    QFile sparse(dir.filePath(QStringLiteral("enorme.pdf")));
    ASSERT_TRUE(sparse.open(QIODevice::WriteOnly));
    // 513 MiB is one more than the 512 MiB the message names. Growing an empty file by resize()
    // leaves a hole on file systems that support it, so the size is real to stat() while hardly a
    // block is used.
    ASSERT_TRUE(sparse.resize(qint64(513) * 1024 * 1024));
    sparse.close();
    QStringList arguments;
    for (const QString& a : c.arguments) {
        // The folder's name exists only once the test runs, while the table is built before, so
        // the marker is replaced here and again in the expected message below.
        arguments.append(QString(a).replace(QStringLiteral("%DIR%"), dir.path()));
    }
    const Result r = runReport(arguments, c.via, c.connectionText, c.shell);
    EXPECT_EQ(r.exitCode, 2) << r.err.toStdString();
    const QString message = QString(c.message).replace(QStringLiteral("%DIR%"), dir.path());
    EXPECT_TRUE(r.err.startsWith(QStringLiteral("r08-report: ") + message)) << r.err.toStdString();
    // Exactly one line feed means one complete line: none would be a message left unfinished, two
    // a value that broke the line or a second complaint.
    EXPECT_EQ(r.err.count(u'\n'), 1) << r.err.toStdString();
    EXPECT_TRUE(r.out.isEmpty());
}

// kFixtureDay is an inline variable defined in the header above this point, so it is initialised
// before this constant is built from it.
const QStringList kFingerprintOfTheDay = kFixtureDay + QStringList{QStringLiteral("--fingerprint")};
const QString kLimit = QStringLiteral("passa do limite de 64 KiB");

INSTANTIATE_TEST_SUITE_P(
    Cases, RefusedInputTest,
    ::testing::Values(
        RefusedCase{"DateWithASign",
                    {QStringLiteral("--linha"), kLine, QStringLiteral("--data"), QStringLiteral("14/12/-2026"),
                     QStringLiteral("--fingerprint")},
                    {},
                    QStringLiteral("--data: '14/12/-2026' não é uma data")},
        RefusedCase{"LotWithALineSeparator",
                    kFingerprintOfTheDay + QStringList{QStringLiteral("--lote"), QStringLiteral("12\u202813")},
                    {},
                    QStringLiteral("--lote: '12\\u202813' tem um caractere de controle (\\u2028, posição 3)")},
        RefusedCase{"DestinationWithAParagraphSeparator",
                    kFingerprintOfTheDay + QStringList{QStringLiteral("--habilitacao"), QStringLiteral("UE\u2029")},
                    {},
                    QStringLiteral("--habilitacao: 'UE\\u2029' tem um caractere de controle")},
        RefusedCase{"ConnectionTextFromADevice",
                    kFingerprintOfTheDay + QStringList{QStringLiteral("--conexao"), QStringLiteral("/dev/zero")},
                    {},
                    QStringLiteral("--conexao: /dev/zero: não é um arquivo comum")},
        RefusedCase{"ConnectionTextFromANamedPipeWithNoWriter",
                    kFingerprintOfTheDay + QStringList{QStringLiteral("--conexao"), QStringLiteral("%DIR%/fifo")},
                    {},
                    QStringLiteral("--conexao: %DIR%/fifo: não é um arquivo comum")},
        RefusedCase{"EndlessStandardInput",
                    kFingerprintOfTheDay + QStringList{QStringLiteral("--conexao"), QStringLiteral("-")},
                    QStringLiteral("exec \"$0\" \"$@\" </dev/zero"),
                    QStringLiteral("--conexao: a entrada padrão: ") + kLimit},
        RefusedCase{"EndlessPipe",
                    kFingerprintOfTheDay + QStringList{QStringLiteral("--conexao"), QStringLiteral("-")},
                    QStringLiteral("yes 'SERVER NAME=x' | \"$0\" \"$@\"; exit ${PIPESTATUS[1]}"),
                    QStringLiteral("--conexao: a entrada padrão: ") + kLimit},
        RefusedCase{"ConnectionTextInTheEnvironmentTooLong", kFingerprintOfTheDay, {},
                    QStringLiteral("R08_CONEXAO ") + kLimit, Via::Environment,
                    unreachable() + QString(70 * 1024, u'#')},
        RefusedCase{"ArchiveThatIsADevice", {QStringLiteral("--verificar"), QStringLiteral("/dev/zero")}, {},
                    QStringLiteral("--verificar: /dev/zero não pode ser verificado: não é um arquivo comum"), Via::StandardInput},
        RefusedCase{"ArchiveThatIsANamedPipe", {QStringLiteral("--verificar"), QStringLiteral("%DIR%/fifo")}, {},
                    QStringLiteral("--verificar: %DIR%/fifo não pode ser verificado: não é um arquivo comum"), Via::StandardInput},
        RefusedCase{"ArchivePastItsLimit", {QStringLiteral("--verificar"), QStringLiteral("%DIR%/enorme.pdf")},
                    {}, QStringLiteral("--verificar: %DIR%/enorme.pdf não pode ser verificado: passa do limite de 512 MiB"),
                    Via::StandardInput},
        RefusedCase{"AKeyGivenTwice", kFingerprintOfTheDay, {},
                    QStringLiteral("password (texto de conexão): a chave aparece mais de uma vez"), Via::StandardInput,
                    unreachable() + QStringLiteral("\r\npassword=outra\r\n")},
        RefusedCase{"BlankUserName", kFingerprintOfTheDay, {},
                    QStringLiteral("USER NAME (texto de conexão): vazio"), Via::StandardInput,
                    unreachable(withLine(QStringLiteral("USER NAME"), QString()))}),
    [](const ::testing::TestParamInfo<RefusedCase>& info) { return std::string(info.param.name); });

// --- connection failures ---------------------------------------------------------------

struct ConnectFailureCase {
    const char* name;
    QString connectionText;
    QString sentence;    // what failed and what to do
    // Checked after the first parenthesis only, so the foreign words cannot stand in for the
    // Portuguese sentence.
    QString libraryText;  // libpq's or the server's own words, in parentheses after it
};

class ConnectFailureTest : public ::testing::TestWithParam<ConnectFailureCase> {};

// These texts are well formed enough to be tried, so the run ends with code 1, a failure, and not
// with 2, a refused input. The shape checked is: prefix, sentence, semicolon, advice, then the
// library's words in parentheses at the very end.
TEST_P(ConnectFailureTest, IsOnePortugueseLineWithTheServersWordsInParentheses) {
    const ConnectFailureCase& c = GetParam();
    const Result r = runReport(kFingerprintOfTheDay, Via::StandardInput, c.connectionText);
    EXPECT_EQ(r.exitCode, 1) << r.err.toStdString();
    EXPECT_TRUE(r.err.startsWith(QStringLiteral("r08-report: ") + c.sentence + u';')) << r.err.toStdString();
    const qsizetype open = r.err.indexOf(u'(');
    // indexOf() gives -1 for a text that is not there, which is never greater than open, so
    // missing library words fail here as well as words placed before the parenthesis.
    EXPECT_GT(r.err.indexOf(c.libraryText), open) << r.err.toStdString();
    EXPECT_TRUE(r.err.endsWith(QStringLiteral(")\n"))) << r.err.toStdString();
    EXPECT_EQ(r.err.count(u'\n'), 1) << r.err.toStdString();
    // The library's words are passed on, and with them could come parts of the connection text;
    // the password must not be among them.
    EXPECT_FALSE(r.err.contains(testdb::settings().password));
}

// The first two cases need the real server, as it is the one that refuses the login. The port is
// replaced together with its colon and slash, so the same digits elsewhere in the text stay. 99999
// is a number but lies above 65535, the highest port; "abc" is none at all, and both must lead to
// the same sentence.
INSTANTIATE_TEST_SUITE_P(
    Cases, ConnectFailureTest,
    ::testing::Values(
        ConnectFailureCase{"PasswordRefused", withLine(QStringLiteral("PASSWORD"), QStringLiteral("Recusada-1")),
                           QStringLiteral("O banco de dados recusou o usuário ou a senha"),
                           QStringLiteral("password authentication failed")},
        ConnectFailureCase{"NoPassword", withLine(QStringLiteral("PASSWORD"), QString()),
                           QStringLiteral("O servidor pede uma senha e o texto de conexão não tem nenhuma"),
                           QStringLiteral("no password supplied")},
        ConnectFailureCase{"ServerUnreachable", unreachable(),
                           QStringLiteral("Não foi possível alcançar o servidor do banco de dados"),
                           QStringLiteral("/nonexistent/r08-socket")},
        ConnectFailureCase{"BadPort",
                           testdb::connectionText().replace(
                               QStringLiteral(":%1/").arg(testdb::settings().port), QStringLiteral(":99999/")),
                           QStringLiteral("A porta do servidor não é válida"), QStringLiteral("99999")},
        // A port that is no number is no part of the host's name.
        ConnectFailureCase{"PortNotANumber",
                           testdb::connectionText().replace(
                               QStringLiteral(":%1/").arg(testdb::settings().port), QStringLiteral(":abc/")),
                           QStringLiteral("A porta do servidor não é válida"), QStringLiteral("invalid port number")}),
    [](const ::testing::TestParamInfo<ConnectFailureCase>& info) { return std::string(info.param.name); });

// --- database text on one line -----------------------------------------------------------

// An identity document with a line feed, a carriage return, a line separator and what a script
// or a spreadsheet would read as a record or a formula of its own.
const QString kBrokenSisbov = QStringLiteral("10500\ntotal;x=1\r=12\u2028");

class OneRecordOneLineTest : public ::testing::Test {
protected:
    // Loads the plain day and then spoils the identity number of two animals, once for the whole
    // suite. The tests here only read, so they can share it.
    static void SetUpTestSuite() {
        r08fixture::loadConciliacaoDay();
        testdb::Connection admin;
        // The control characters are written with chr() because the SQL literal would not show
        // them: 10 is the line feed, 13 the carriage return and 8232 the line separator, 0x2028.
        admin.exec(QStringLiteral("UPDATE zanto_pec.dia SET numero_dia = '10500' || chr(10) || 'total;x=1' || "
                                  "chr(13) || '=12' || chr(8232) WHERE id_dia IN (1, 602)"));
    }
    // Loads the plain day again, so that a suite run after this one does not meet the spoiled
    // numbers.
    static void TearDownTestSuite() { r08fixture::loadDay(); }
};

// Asks for the reconciliation alone, on a day and chamber where it has something to tell: the run
// ends with code 4 and still prints its records on standard output.
TEST_F(OneRecordOneLineTest, TheReconciliationLinesShowControlCharactersEscaped) {
    const Result r = runReport({QStringLiteral("--linha"), kLine, QStringLiteral("--data"),
                                QStringLiteral("16/12/2026"), QStringLiteral("--camara"), QStringLiteral("102"),
                                QStringLiteral("--conciliacao-somente")});
    EXPECT_EQ(r.exitCode, 4) << r.err.toStdString();
    // Split at line feeds only. A raw carriage return or line separator therefore stays inside its
    // line, where the check in the loop finds it.
    const QStringList lines = QString::fromUtf8(r.out).split(u'\n', Qt::SkipEmptyParts);
    ASSERT_FALSE(lines.isEmpty());
    // The semicolon of the value has become a comma, because fields here are separated by
    // semicolons without quotes. Kept as it was, "total;x=1" would shift the fields after it. The
    // control characters become visible escapes.
    EXPECT_TRUE(lines.contains(QStringLiteral("lote_outro_dia;60;1;A;10500\\x0atotal,x=1\\x0d=12\\u2028")))
        << r.out.toStdString();
    // One record a line: the totals once, last; every other line a reason or a warning.
    EXPECT_TRUE(lines.last().startsWith(QStringLiteral("total;esperadas=14;")));
    for (const QString& line : lines.mid(0, lines.size() - 1)) {
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^[a-z_]+;")).match(line).hasMatch()) << line.toStdString();
        // The pattern above would match "total;" too, so a forged totals record in the middle
        // needs its own check.
        EXPECT_FALSE(line.startsWith(QStringLiteral("total;"))) << line.toStdString();
        EXPECT_FALSE(line.contains(u'\r') || line.contains(QChar(0x2028))) << line.toStdString();
    }
}

// The same spoiled number in the other format. Here the field is quoted, so its semicolon may stay
// and only the control characters are escaped.
TEST_F(OneRecordOneLineTest, TheCsvKeepsEachHalfOnOneLine) {
    const Result r = runReport(kFixtureDay + QStringList{QStringLiteral("--formato"), QStringLiteral("csv"),
                                                         QStringLiteral("--saida"), QStringLiteral("-")});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QString csv = QString::fromUtf8(r.out);
    ASSERT_TRUE(csv.endsWith(QStringLiteral("\r\n")));
    // The last CRLF is cut off first; otherwise split() would add an empty line at the end, which
    // the pattern for a chamber number would refuse.
    const QStringList lines = csv.chopped(2).split(QStringLiteral("\r\n"));
    ASSERT_GT(lines.size(), 2);
    bool shown = false;
    // Starts at the second line, since the first is the heading and has no chamber number.
    for (const QString& line : lines.mid(1)) {
        // Each half's line starts with its chamber's number; a broken record would start a line with
        // the rest of the SISBOV.
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9]+;")).match(line).hasMatch()) << line.toStdString();
        EXPECT_FALSE(line.contains(u'\n') || line.contains(u'\r') || line.contains(QChar(0x2028)))
            << line.toStdString();
        // Remembers whether the spoiled animal appeared at all. Without it the loop would also
        // pass on a CSV that left the animal out.
        shown = shown || line.contains(QStringLiteral(";\"10500\\x0atotal;x=1\\x0d=12\\u2028\";"));
    }
    EXPECT_TRUE(shown) << csv.toStdString();
}

// --- what a library prints by itself ------------------------------------------------------

TEST(StandardErrorCaptureTest, ALibrarysLinesBecomeTextAndNeverReachStandardError) {
    const core::StandardErrorCapture outer;  // stands for the terminal: it must hear nothing
    {
        // A capture inside a capture: the inner one must take over standard error and, when its
        // block ends, give it back to the outer one instead of to the real terminal.
        const core::StandardErrorCapture capture;
        std::fprintf(stderr, "[ERROR] workbook_close(): Error creating 'R08.xlsx'.\n");
        std::fprintf(stderr, "[ERROR] System error = No space left on device\n");
        // Read while the capture is still active. The two lines come back joined by a blank and
        // without the last line feed, ready to be put into a message of one line.
        EXPECT_EQ(capture.text(), QStringLiteral("[ERROR] workbook_close(): Error creating 'R08.xlsx'. "
                                                 "[ERROR] System error = No space left on device"));
    }
    EXPECT_TRUE(outer.text().isEmpty()) << outer.text().toStdString();
    // Written after the inner capture is gone. That it lands in outer shows that the inner
    // destructor restored what was there before it.
    std::fprintf(stderr, "depois");
    EXPECT_EQ(outer.text(), QStringLiteral("depois"));
}

// --- an archive whose filter the screen would refuse -----------------------------------------

TEST(ArchiveFilterTest, AFilterLongerThanTheScratchTableTakesIsRefusedAsOnTheCommandLine) {
    r08fixture::loadDay();
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("R08.pdf"));
    const Result written = runReport(kFixtureDay + QStringList{QStringLiteral("--saida"), pdf});
    ASSERT_EQ(written.exitCode, 0) << written.err.toStdString();
    QByteArray xmp;
    QString why;
    ASSERT_TRUE(report::readPdfXmp(pdf, &xmp, &why)) << why.toStdString();
    std::optional<r08::Identification> id = r08::readIdentification(xmp, &why);
    ASSERT_TRUE(id) << why.toStdString();
    // The archive sealed anew with a 5,000-character destination filter, as a tool could.
    id->tela.habilitacoes = QString(5000, u'U');
    // The changed filter goes through the functions that build the metadata, so the seal is
    // computed over the long text. An edit of the XMP bytes alone would break the seal, and the
    // refusal below would then be for that reason and not for the length.
    const QByteArray forged =
        report::xmpPacket(r08::pdfMetadata(*id, QStringLiteral("outra ferramenta")), QStringLiteral("R08"));
    const QString edited = dir.filePath(QStringLiteral("editado.pdf"));
    {
        // QPDF reads objects from its input while the writer runs, so the result goes to a second
        // file and both objects live in this block; the edited file is complete when it is read
        // below.
        QPDF in;
        in.processFile(QFile::encodeName(pdf).constData());
        in.getRoot().getKey("/Metadata").replaceStreamData(forged.toStdString(), QPDFObjectHandle::newNull(),
                                                           QPDFObjectHandle::newNull());
        QPDFWriter out(in, QFile::encodeName(edited).constData());
        out.write();
    }
    ASSERT_TRUE(report::readPdfXmp(edited, &xmp, &why));
    // Rules out the other explanation: the archive can still be read and its seal holds, so what
    // --verificar refuses can only be the filter.
    ASSERT_TRUE(r08::readIdentification(xmp, &why)) << "the edited archive's seal holds: " << why.toStdString();

    const Result r = runReport({QStringLiteral("--verificar"), edited});
    EXPECT_EQ(r.exitCode, 2) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QStringLiteral("não pode ser verificado"))) << r.err.toStdString();
    // The same limit that the command line sets for --habilitacao: 5000 is counted and 4000 named,
    // and the code is 2 as for a value that was typed.
    EXPECT_TRUE(r.err.contains(QStringLiteral("5000 caracteres passa do limite de 4000"))) << r.err.toStdString();
    EXPECT_EQ(r.err.count(u'\n'), 1);
    EXPECT_TRUE(r.out.isEmpty());
}

// --- outputs that are not regular files ------------------------------------------------------

class OutputNodeTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { r08fixture::loadDay(); }
    void SetUp() override {
        // A new pipe for each test, in a folder of its own, so the count of entries at the end of
        // a test is not disturbed by another one.
        ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    }
    // A reader of the named pipe: a shell command with the pipe as "$0" and the copy as "$1".
    void read(QProcess& reader, const QString& command) {
        // sh takes the first word after the command as $0 and the next as $1. Started means only
        // that the shell runs: opening a pipe waits for the other end, so it does not matter which
        // side comes first.
        reader.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), command, fifo, copy});
        ASSERT_TRUE(reader.waitForStarted(30000));
    }

    // Must stay declared before fifo and copy: members are initialised in this order, and both
    // paths are made from the folder.
    QTemporaryDir dir;
    QString fifo = dir.filePath(QStringLiteral("pipe"));
    QString copy = dir.filePath(QStringLiteral("copia.pdf"));
};

TEST_F(OutputNodeTest, ANamedPipeWithAReaderGetsTheWholePdfAndStaysAPipe) {
    QProcess reader;
    // The reader has to be a process of its own, because runReport() blocks until the program ends
    // and a PDF larger than the pipe's buffer needs someone to drain it meanwhile.
    read(reader, QStringLiteral("cat \"$0\" >\"$1\""));
    const Result r = runReport(kFixtureDay + QStringList{QStringLiteral("--saida"), fifo});
    // The copy is complete only when cat has seen the end of the pipe and left, so this wait comes
    // before the file is opened.
    ASSERT_TRUE(reader.waitForFinished(60000));
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.err.isEmpty()) << r.err.toStdString();
    EXPECT_TRUE(isFifo(fifo));
    QFile received(copy);
    ASSERT_TRUE(received.open(QIODevice::ReadOnly));
    const QByteArray bytes = received.readAll();
    EXPECT_TRUE(bytes.startsWith("%PDF-"));
    EXPECT_TRUE(bytes.trimmed().endsWith("%%EOF"));
    EXPECT_GT(pdftext::pageCount(copy), 0);
    // The pipe and the copy: nothing written beside the pipe.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot).size(), 2);
}

TEST_F(OutputNodeTest, AReaderThatLeavesEarlyEndsTheRunWithOneAndAMessage) {
    QProcess reader;
    // It opens the pipe, which lets the run go on, and leaves before the report is written.
    read(reader, QStringLiteral("exec 3<\"$0\"; exec 3<&-"));
    const Result r = runReport(kFixtureDay + QStringList{QStringLiteral("--saida"), fifo});
    ASSERT_TRUE(reader.waitForFinished(60000));
    // runReport() gives -1 for a process killed by a signal, so a 1 also shows that the broken
    // pipe came back as a write error and did not end the program by SIGPIPE.
    EXPECT_EQ(r.exitCode, 1) << r.err.toStdString();
    EXPECT_TRUE(r.err.startsWith(QStringLiteral("r08-report: não foi possível gravar %1: o leitor fechou").arg(fifo)))
        << r.err.toStdString();
    EXPECT_EQ(r.err.count(u'\n'), 1) << r.err.toStdString();
    EXPECT_TRUE(isFifo(fifo));
}

// --- the environment -----------------------------------------------------------------------

// The run waits on the named pipe for its reader, long after it read R08_CONEXAO: meanwhile
// the kernel's copy of its environment holds neither the variable nor the password.
TEST_F(OutputNodeTest, TheConnectionTextIsGoneFromTheProcessEnvironmentOnceRead) {
    // Started by hand instead of through runReport(), which returns only after the program has
    // ended; here it must be looked at while it runs.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The fixtures' own variable holds the same password. Left in, it would still be found below
    // even after the program had cleared R08_CONEXAO.
    environment.remove(QStringLiteral("R08_DB_PASSWORD"));
    environment.insert(QStringLiteral("R08_CONEXAO"), testdb::connectionText());
    QProcess report;
    report.setProcessEnvironment(environment);
    report.start(QStringLiteral(R08_REPORT_PROGRAM), kFixtureDay + QStringList{QStringLiteral("--saida"), fifo});
    ASSERT_TRUE(report.waitForStarted(30000));
    // Linux shows here the memory that held the environment at the start of the program. Unsetting
    // a variable does not by itself erase it there, so the test looks at the bytes themselves.
    const QString environ = QStringLiteral("/proc/%1/environ").arg(report.processId());
    QByteArray seen;
    // The program needs some time to read the variable and clear it, so the file is read again
    // every 50 ms, for at most a minute. The last reading is what the checks below judge.
    for (QDeadlineTimer deadline(60000); !deadline.hasExpired(); QThread::msleep(50)) {
        QFile file(environ);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << "the run ended before its reader came";
        seen = file.readAll();
        if (!seen.contains("R08_CONEXAO")) {
            break;
        }
    }
    // Needed after the loop as well, because the loop also ends when its time is up.
    EXPECT_FALSE(seen.contains("R08_CONEXAO"));
    EXPECT_FALSE(seen.contains(testdb::settings().password.toUtf8()));
    // An empty reading would satisfy both checks above; finding PATH shows that they looked at a
    // real environment.
    EXPECT_TRUE(seen.contains("PATH="));  // the rest of the environment is still there
    EXPECT_EQ(report.state(), QProcess::Running);

    QProcess reader;
    // Opening the pipe for reading lets the waiting run continue. That it still ends with 0 and a
    // readable PDF shows that clearing the text did not disturb its connection.
    read(reader, QStringLiteral("cat \"$0\" >\"$1\""));
    ASSERT_TRUE(report.waitForFinished(120000));
    ASSERT_TRUE(reader.waitForFinished(60000));
    EXPECT_EQ(report.exitCode(), 0) << report.readAllStandardError().toStdString();
    EXPECT_GT(pdftext::pageCount(copy), 0);
}

}  // namespace
