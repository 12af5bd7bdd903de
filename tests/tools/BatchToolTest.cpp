// r08-report --pasta and --verificar over many files, on the plant's demo database: line 1
// (company 1) and line 4 (company 2) slaughtered on 14/12/2026, neither on 12/12 nor 13/12.
#include <tuple>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "GTestQt.h"
#include "PdfEdits.h"
#include "PdfText.h"
#include "ReportProcess.h"

namespace {

using namespace pdfedits;

// Runs r08-report as a separate process and judges it by exit code, standard output, standard
// error and the files it leaves. Batch runs fill a temporary folder, company by company; the tests
// then damage or rename files there and run the tool again to see them kept, rewritten or
// reported. Steps within a test build on each other, because the folder carries its state from one
// run to the next. The usage cases at the end need neither folder nor connection, since their
// arguments are refused first.
const QString kLine1 = QStringLiteral("R08-linha1-14-12-2026.pdf");
const QString kLine4 = QStringLiteral("R08-linha4-14-12-2026.pdf");

// The company is chosen by replacing text in the connection settings, so it works only while they
// contain exactly "DEFAULT COMPANY=1"; without that text the replacement does nothing and every
// run keeps the company the settings name.
Result onThePlant(const QStringList& arguments, const QString& company = QStringLiteral("1")) {
    return runReport(arguments, Via::StandardInput,
                     plantConnectionText().replace(QStringLiteral("DEFAULT COMPANY=1"),
                                                   QStringLiteral("DEFAULT COMPANY=") + company));
}

// Reads the fingerprint from the XMP metadata that pdfinfo prints. Without a match of 64 lowercase
// hex digits captured(1) is an empty string, so a PDF that lacks the field shows up as a failed
// comparison with the tool's output.
QString fingerprintIn(const QString& pdf) {
    const QString meta = pdftext::run(QStringLiteral("pdfinfo"), {QStringLiteral("-meta"), pdf});
    static const QRegularExpression field(QStringLiteral("<r08:impressaoDigital>([0-9a-f]{64})<"));
    return field.match(meta).captured(1);
}

class BatchTest : public ::testing::Test {
protected:
    // The session company's lines: line 1 for company 1, line 4 for company 2.
    Result batch(const QStringList& extra = {}, const QString& company = QStringLiteral("1")) {
        // The range includes both ends, so each run covers three days: 14/12 gives a file, 12/12
        // and 13/12 do not. That is why the totals below add up to 3. Extra options go last.
        return onThePlant(QStringList{QStringLiteral("--pasta"), dir.path(), QStringLiteral("--de"),
                                      QStringLiteral("12/12/2026"), QStringLiteral("--ate"), QStringLiteral("14/12/2026")} +
                              extra,
                          company);
    }
    QString file(const QString& name) const { return dir.filePath(name); }
    // Without QDir::Hidden, dot files are left out. The names come sorted, so a test can compare
    // the whole list, and a stray visible file left by a run fails it.
    QStringList files() const { return QDir(dir.path()).entryList(QDir::Files, QDir::Name); }

    // GoogleTest builds a new fixture for each test, so files pile up across the runs of one test
    // but do not reach the next; the folder is deleted with the fixture.
    QTemporaryDir dir;
};

TEST_F(BatchTest, ARangeArchivesItsDaysWithAMappingAndARerunKeepsThemOrRewritesTheOneThatDiffers) {
    Result r = batch();
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    // One day archived and two without a mapping, 1 + 2 = 3 days. A missing mapping is not a
    // failure, hence the exit code 0.
    EXPECT_EQ(r.out, "total;gerados=1;mantidos=0;reescritos=0;sem_mapeamento=2;falhas=0\n");
    EXPECT_EQ(files(), (QStringList{kLine1}));
    r = batch({}, QStringLiteral("2"));
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    // The second company writes into the same folder, and the file of the first must still be
    // there.
    EXPECT_EQ(files(), (QStringList{kLine1, kLine4}));
    // One line per file or day without a mapping, as each finishes.
    EXPECT_EQ(r.err.count(u'\n'), 3) << r.err.toStdString();
    // Searched for anywhere in the output rather than at a fixed position, as lines appear when
    // each day finishes and that order is not promised.
    EXPECT_TRUE(r.err.contains(kLine4 + QStringLiteral(": gerado, "))) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QStringLiteral("linha 4, 13/12/2026: sem mapeamento"))) << r.err.toStdString();

    // The batch's archives hold the fingerprints a run of each line and day prints.
    for (const auto& [name, line, company] : {std::tuple{kLine1, QStringLiteral("1"), QStringLiteral("1")},
                                              std::tuple{kLine4, QStringLiteral("4"), QStringLiteral("2")}}) {
        // The same line and day is run on its own, with --fingerprint in place of a folder, as an
        // independent source for the value stored in the archive.
        const Result single = onThePlant({QStringLiteral("--linha"), line, QStringLiteral("--data"),
                                          QStringLiteral("14/12/2026"), QStringLiteral("--fingerprint")},
                                         company);
        ASSERT_EQ(single.exitCode, 0) << single.err.toStdString();
        // trimmed() drops the line end of the printed value, which the captured metadata does not
        // have.
        EXPECT_EQ(fingerprintIn(file(name)), QString::fromLatin1(single.out).trimmed()) << name.toStdString();
    }

    // A rerun keeps what verifies, byte for byte.
    const QByteArray line1 = readAll(file(kLine1));
    // A single task here, where the first run left the number to the tool; the totals and the
    // bytes on disk must not depend on it.
    r = batch({QStringLiteral("--tarefas"), QStringLiteral("1")});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, "total;gerados=0;mantidos=1;reescritos=0;sem_mapeamento=2;falhas=0\n");
    EXPECT_EQ(readAll(file(kLine1)), line1);

    // One made to differ (a digit of its first page) is written again and then verifies.
    const QString tampered = edited(file(kLine4), file(QStringLiteral("alterado.tmp")),
                                    [](QPDF& pdf) { changeDigit(pdf, 0, u'1', u'3'); });
    // QFile::rename does not overwrite an existing file, so the archive is removed first. Moving
    // the edited copy over also leaves no alterado.tmp behind in the folder.
    ASSERT_TRUE(QFile::remove(file(kLine4)) && QFile::rename(tampered, file(kLine4)));
    r = batch({}, QStringLiteral("2"));
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    // The altered file counts as rewritten, not as generated or kept, and the two days without a
    // mapping are counted again: 1 + 2 = 3.
    EXPECT_EQ(r.out, "total;gerados=0;mantidos=0;reescritos=1;sem_mapeamento=2;falhas=0\n");
    EXPECT_TRUE(r.err.contains(kLine4 + QStringLiteral(": reescrito, "))) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QStringLiteral("difere: linha 4, 14/12/2026"))) << r.err.toStdString();
    r = onThePlant({QStringLiteral("--verificar"), file(kLine4)});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString() << r.out.toStdString();
}

TEST_F(BatchTest, AFolderIsVerifiedInOneRunOneLinePerFileAndATotal) {
    ASSERT_EQ(batch().exitCode, 0);
    ASSERT_EQ(batch({}, QStringLiteral("2")).exitCode, 0);
    Result r = onThePlant({QStringLiteral("--verificar"), dir.path()});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    // The whole output is compared, so the order matters too: files come by name, linha1 before
    // linha4, and the total is last.
    EXPECT_EQ(QString::fromUtf8(r.out), QStringLiteral("confere;%1\nconfere;%2\ntotal;conferem=2;diferem=0;ilegiveis=0;nao_verificados=0\n")
                                            .arg(file(kLine1), file(kLine4)));

    // A damaged copy cannot be read: 2 while nothing differs.
    const QByteArray bytes = readAll(file(kLine4));
    writeAll(file(QStringLiteral("danificado.pdf")), bytes.left(bytes.size() / 2));
    r = onThePlant({QStringLiteral("--verificar"), dir.path()});
    EXPECT_EQ(r.exitCode, 2) << r.err.toStdString();
    EXPECT_TRUE(r.out.startsWith(QStringLiteral("confere;%1\nconfere;%2\nilegivel;%3;não é um PDF legível")
                                     .arg(file(kLine1), file(kLine4), file(QStringLiteral("danificado.pdf")))
                                     .toUtf8()))
        << r.out.toStdString();
    EXPECT_TRUE(r.out.endsWith("total;conferem=2;diferem=0;ilegiveis=1;nao_verificados=0\n")) << r.out.toStdString();

    // One tampered archive: 4, and its line names it; the files may also follow --verificar.
    const QString tampered = edited(file(kLine1), file(QStringLiteral("alterado.tmp")),
                                    [](QPDF& pdf) { changeDigit(pdf, 1, u'0', u'8'); });
    // The edit was made on page index 1, the second page, which the message below counts from one
    // as "páginas alteradas: 2".
    ASSERT_TRUE(QFile::remove(file(kLine1)) && QFile::rename(tampered, file(kLine1)));
    // Only the two named files are checked: danificado.pdf is still in the folder, yet ilegiveis
    // is 0 in the total.
    r = onThePlant({QStringLiteral("--verificar"), file(kLine1), file(kLine4)});
    // A difference ends with 4, distinct from the 2 of a file that could not be read, so a script
    // can tell the two apart.
    EXPECT_EQ(r.exitCode, 4) << r.err.toStdString();
    const QStringList lines = QString::fromUtf8(r.out).split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 3) << r.out.toStdString();
    EXPECT_TRUE(lines.at(0).startsWith(QStringLiteral("difere;%1;linha 1, 14/12/2026;").arg(file(kLine1))))
        << lines.at(0).toStdString();
    EXPECT_TRUE(lines.at(0).contains(QStringLiteral("páginas alteradas: 2"))) << lines.at(0).toStdString();
    EXPECT_EQ(lines.at(1), QStringLiteral("confere;%1").arg(file(kLine4)));
    EXPECT_EQ(lines.at(2), QStringLiteral("total;conferem=1;diferem=1;ilegiveis=0;nao_verificados=0"));
}

// A folder check sees every entry: a tampered archive under a hidden name or a name that is not
// UTF-8 differs (the name printed with its bytes escaped); a folder, a symbolic link and a named
// pipe are not checked, and each is named and counted (2 when nothing differs).
TEST_F(BatchTest, AFolderCheckSeesEveryEntryAndNamesThoseItDoesNotCheck) {
    const QString original = file(kLine1);
    ASSERT_EQ(onThePlant({QStringLiteral("--linha"), QStringLiteral("1"), QStringLiteral("--data"),
                          QStringLiteral("14/12/2026"), QStringLiteral("--saida"), original})
                  .exitCode,
              0);
    // Paths are built as bytes and passed to POSIX calls, because a name that is not valid UTF-8
    // may not survive the trip through QString.
    const QByteArray folder = QFile::encodeName(dir.path()) + '/';
    // A hex escape runs on for as long as hex digits follow; "o" is not one, so \xe3 ends where it
    // should.
    const QByteArray latin1Name = "R08-\xe7\xe3o.pdf";  // "R08-ção.pdf" in Latin-1
    for (const QByteArray& name : {QByteArray(".R08-oculto.pdf"), latin1Name}) {
        const QString tampered = edited(original, file(QStringLiteral("alterado.tmp")),
                                        [](QPDF& pdf) { changeDigit(pdf, 0, u'1', u'3'); });
        // Each pass edits the untouched original into alterado.tmp and moves it away, so the
        // temporary name is free for the next pass and is not an extra entry in the check.
        ASSERT_EQ(::rename(QFile::encodeName(tampered).constData(), (folder + name).constData()), 0);
    }
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("sub")));
    // The link points to an archive that verifies; if it were followed, conferem would be 2
    // instead of 1.
    ASSERT_EQ(::symlink(QFile::encodeName(original).constData(), (folder + "link.pdf").constData()), 0);
    // Opening a pipe for reading normally blocks until someone writes to it, so a check that
    // opened it like a file would hang here.
    ASSERT_EQ(::mkfifo((folder + "fila.pdf").constData(), 0600), 0);

    Result r = onThePlant({QStringLiteral("--verificar"), dir.path()});
    EXPECT_EQ(r.exitCode, 4) << r.err.toStdString();
    const QStringList lines = QString::fromUtf8(r.out).split(u'\n', Qt::SkipEmptyParts);
    // Six entries and the total. They come in byte order: "." first, then "R08-l" before
    // "R08-\xe7" (0x6c before 0xe7), then fila, link and sub.
    ASSERT_EQ(lines.size(), 7) << r.out.toStdString();
    EXPECT_TRUE(lines.at(0).startsWith(QStringLiteral("difere;%1;linha 1, 14/12/2026;").arg(file(QStringLiteral(".R08-oculto.pdf")))))
        << lines.at(0).toStdString();
    EXPECT_EQ(lines.at(1), QStringLiteral("confere;%1").arg(original));
    // The doubled backslashes stand for single ones in the output: the tool prints the four
    // characters \xe7 for one byte, which keeps the line valid UTF-8.
    EXPECT_TRUE(lines.at(2).startsWith(QStringLiteral("difere;%1;").arg(file(QStringLiteral("R08-\\xe7\\xe3o.pdf")))))
        << lines.at(2).toStdString();
    EXPECT_EQ(lines.at(3), QStringLiteral("nao_verificado;%1;não é um arquivo comum: é um pipe").arg(file(QStringLiteral("fila.pdf"))));
    EXPECT_EQ(lines.at(4), QStringLiteral("nao_verificado;%1;não é um arquivo comum: é um link simbólico (não é seguido)")
                               .arg(file(QStringLiteral("link.pdf"))));
    EXPECT_EQ(lines.at(5), QStringLiteral("nao_verificado;%1;não é um arquivo comum: é uma pasta").arg(file(QStringLiteral("sub"))));
    // The counts cover every entry, 1 + 2 + 0 + 3 = 6. The exit code is 4 because a difference
    // outranks entries left unchecked.
    EXPECT_EQ(lines.at(6), QStringLiteral("total;conferem=1;diferem=2;ilegiveis=0;nao_verificados=3"));

    // Without the tampered files, what is not checked still keeps the answer from 0.
    ASSERT_EQ(::unlink((folder + ".R08-oculto.pdf").constData()), 0);
    // Removed by the same raw bytes it was created with; the escaped name in the output is not the
    // name on disk.
    ASSERT_EQ(::unlink((folder + latin1Name).constData()), 0);
    r = onThePlant({QStringLiteral("--verificar"), dir.path()});
    EXPECT_EQ(r.exitCode, 2) << r.err.toStdString();
    EXPECT_TRUE(r.out.endsWith("total;conferem=1;diferem=0;ilegiveis=0;nao_verificados=3\n")) << r.out.toStdString();
}

// A batch asked for wrongly is a usage error, before any database work.
struct BatchUsage {
    // Becomes the suffix of the test's name, where GoogleTest accepts only letters, digits and
    // underscores.
    const char* name;
    QStringList arguments;
    // A part of the expected error text, not all of it.
    QString message;
};

class BatchUsageTest : public ::testing::TestWithParam<BatchUsage> {};

TEST_P(BatchUsageTest, EndsWithCode2AndNamesTheOption) {
    // No connection settings are supplied, so a case that got past the argument checks would not
    // end with the expected message.
    const Result r = runReport(GetParam().arguments, Via::Nowhere);
    EXPECT_EQ(r.exitCode, 2);
    // Exit code 2 also has other meanings, such as an unreadable file in a check, so the message
    // is what proves the right refusal.
    EXPECT_TRUE(r.err.contains(GetParam().message)) << r.err.toStdString();
    EXPECT_TRUE(r.out.isEmpty());
}

// A complete, valid batch request, so that in the cases that append to it the added option is the
// one thing wrong.
const QStringList kRange{QStringLiteral("--pasta"), QStringLiteral("arquivo"), QStringLiteral("--de"),
                         QStringLiteral("01/12/2026"), QStringLiteral("--ate"), QStringLiteral("31/12/2026")};

// Dates sit just past what is allowed: an end one day before its start, and 31/11 in a month of 30
// days. 01/01/2020 to 01/01/2031 is 11 × 365 + 3 leap days = 4018 days, over the limit of 3660.
INSTANTIATE_TEST_SUITE_P(
    Cases, BatchUsageTest,
    ::testing::Values(
        BatchUsage{"NoRange", {QStringLiteral("--pasta"), QStringLiteral("arquivo")},
                   QStringLiteral("--pasta pede --de e --ate")},
        BatchUsage{"EndBeforeStart",
                   {QStringLiteral("--pasta"), QStringLiteral("a"), QStringLiteral("--de"), QStringLiteral("02/12/2026"),
                    QStringLiteral("--ate"), QStringLiteral("01/12/2026")},
                   QStringLiteral("--ate: 01/12/2026 é antes de --de 02/12/2026")},
        BatchUsage{"ADayThatDoesNotExist",
                   {QStringLiteral("--pasta"), QStringLiteral("a"), QStringLiteral("--de"), QStringLiteral("31/11/2026"),
                    QStringLiteral("--ate"), QStringLiteral("01/12/2026")},
                   QStringLiteral("--de: '31/11/2026' não é uma data")},
        BatchUsage{"ElevenYears",
                   {QStringLiteral("--pasta"), QStringLiteral("a"), QStringLiteral("--de"), QStringLiteral("01/01/2020"),
                    QStringLiteral("--ate"), QStringLiteral("01/01/2031")},
                   QStringLiteral("mais de 3660 dias")},
        BatchUsage{"AFilter", kRange + QStringList{QStringLiteral("--lote"), QStringLiteral("1")},
                   QStringLiteral("--lote não vale com --pasta")},
        BatchUsage{"NoTasks", kRange + QStringList{QStringLiteral("--tarefas"), QStringLiteral("0")},
                   QStringLiteral("--tarefas: '0' não é um número de tarefas de 1 a 64")},
        BatchUsage{"TasksWithoutABatch",
                   {QStringLiteral("--linha"), QStringLiteral("1"), QStringLiteral("--fingerprint"),
                    QStringLiteral("--tarefas"), QStringLiteral("2")},
                   QStringLiteral("--tarefas só vale com --pasta ou --verificar")},
        BatchUsage{"RangeWithoutABatch",
                   {QStringLiteral("--linha"), QStringLiteral("1"), QStringLiteral("--fingerprint"),
                    QStringLiteral("--de"), QStringLiteral("01/12/2026")},
                   QStringLiteral("--de só vale com --pasta")},
        BatchUsage{"TwoLinesWithoutABatch",
                   {QStringLiteral("--linha"), QStringLiteral("1"), QStringLiteral("--linha"), QStringLiteral("4"),
                    QStringLiteral("--fingerprint")},
                   QStringLiteral("--linha dado mais de uma vez")},
        BatchUsage{"BatchAndAnotherOutput", kRange + QStringList{QStringLiteral("--fingerprint")},
                   QStringLiteral("escolha uma saída")}),
    [](const ::testing::TestParamInfo<BatchUsage>& info) { return std::string(info.param.name); });

}  // namespace
