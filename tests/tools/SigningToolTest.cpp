// r08-report --assinar on the plant's demo database, with keys made for the suite by
// openssl (signing/make-keys.sh): an A1 file, an A3 on a SoftHSM2 token, a time-stamp
// authority on the loopback address; the signed archives checked by poppler's pdfsig
// and by --verificar, with the database and alone (--sem-banco).
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <qpdf/QPDF.hh>

#include <gtest/gtest.h>

#include "GTestQt.h"
#include "PdfEdits.h"
#include "ReportProcess.h"

namespace {

using namespace pdfedits;

// Written to senha.txt for most runs and put in the environment for one. The tests also search the
// program's output for it, so the value must be distinctive enough not to turn up there by chance.
const QString kPassphrase = QStringLiteral("senha-de-teste");
// The signer's name as the check prints it. The digits after the colon are the ones the check also
// prints as CNPJ 11.222.333/0001-81.
const QString kSigner = QStringLiteral("FRIGORIFICO MODELO LTDA:11222333000181");

// Set by SigningTest::SetUpTestSuite and null again after its teardown. key() dereferences it
// without a test, so nothing may call key() before a suite built on SigningTest has started.
QTemporaryDir* s_keys = nullptr;

QString key(const QString& name) {
    return s_keys->filePath(name);
}

// Writes the secret with a line end after it, as a text editor would leave it, and returns the
// path because the program is given the file and not the secret.
QString secretFile(const QString& name, const QString& secret) {
    writeAll(key(name), (secret + u'\n').toUtf8());
    return key(name);
}

// The A3's URI: the token's object, through SoftHSM2's module.
QString tokenUri() {
    // The URI carries no PIN: that goes in its own file, and a URI with a pin-value is refused, as
    // SigningUsageTest expects.
    return QStringLiteral("pkcs11:token=r08;object=planta?module-path=/usr/lib/softhsm/libsofthsm2.so");
}

// A folder of PEM files as the ITI's bundle gives them: the root and its intermediate.
QString anchorsWithIntermediate() {
    const QString folder = key(QStringLiteral("ancoras"));
    QDir().mkpath(folder);
    for (const QString& name : {QStringLiteral("raiz.crt"), QStringLiteral("intermediaria.crt")}) {
        // QFile::copy does not overwrite, so a second call in the same suite keeps the copies
        // already there and still returns a complete folder.
        QFile::copy(key(name), QDir(folder).filePath(name));
    }
    return folder;
}

Result onThePlant(const QStringList& arguments) {
    // Standard input is taken by the connection text, so a run through here must give its signing
    // secret by file or by environment variable.
    return runReport(arguments, Via::StandardInput, plantConnectionText());
}

Result signDay(const QString& day, const QString& pdf, const QString& certificate, const QString& secret,
               const QStringList& extra = {}) {
    return onThePlant(QStringList{QStringLiteral("--linha"), QStringLiteral("1"), QStringLiteral("--data"), day,
                                  QStringLiteral("--saida"), pdf, QStringLiteral("--assinar"), certificate,
                                  QStringLiteral("--senha-assinatura"), secret} +
                      extra);
}

Result signDemoDay(const QString& pdf, const QString& certificate, const QString& secret,
                   const QStringList& extra = {}) {
    // kDay is the day shared by most tests; signDay serves the one that needs another.
    return signDay(kDay, pdf, certificate, secret, extra);
}

// The default anchor is evaluated at each call, not at start-up, so key() finds the suite's
// folder. A caller outside SigningTest cannot use this function, even with no anchor of its own in
// mind.
Result checkAlone(const QStringList& files, const QString& anchors = key(QStringLiteral("raiz.crt"))) {
    return runReport(QStringList{QStringLiteral("--verificar")} + files +
                         QStringList{QStringLiteral("--sem-banco"), QStringLiteral("--confianca"), anchors},
                     Via::Nowhere);
}

QString pdfsig(const QString& pdf) {
    QProcess process;
    process.start(QStringLiteral("pdfsig"), {pdf});
    process.waitForFinished(60000);
    // Both outputs are joined so that a failed expectation prints pdfsig's complaints along with
    // its findings.
    return QString::fromUtf8(process.readAllStandardOutput() + process.readAllStandardError());
}

bool pdfsigValid(const QString& pdf) {
    const QString said = pdfsig(pdf);
    // Both phrases are needed. A signature stays valid over its own bytes when something is
    // appended after them; only the second phrase shows that it reaches the end of the file. The
    // search is case-sensitive, so pdfsig's "Not total document signed" does not match.
    return said.contains(QStringLiteral("Signature Validation: Signature is Valid.")) &&
           said.contains(QStringLiteral("Total document signed"));
}

int qpdfCheck(const QString& pdf) {
    QProcess process;
    process.start(QStringLiteral("qpdf"), {QStringLiteral("--check"), pdf});
    process.waitForFinished(60000);
    // qpdf answers 0 only when it has neither errors nor warnings, so a test that expects 0 also
    // rejects a file that qpdf could read with warnings.
    return process.exitCode();
}

// A responder around `openssl ts -reply` on the loopback address, for as long as it lives.
class TimeStampAuthority {
public:
    explicit TimeStampAuthority(bool refuses = false) {
        QStringList arguments{QStringLiteral(R08_SIGNING_DIR "/tsa.py"), key(QStringLiteral("carimbo.cnf"))};
        if (refuses) {
            arguments << QStringLiteral("--recusa");
        }
        m_process.start(QStringLiteral("python3"), arguments);
        // The responder's first output is its port, so waiting for it also waits until there is an
        // address to use. EXPECT is used because a fatal assertion cannot return from a
        // constructor.
        EXPECT_TRUE(m_process.waitForReadyRead(30000));
        m_url = QStringLiteral("http://127.0.0.1:%1/").arg(QString::fromLatin1(m_process.readLine().trimmed()));
    }
    ~TimeStampAuthority() {
        // Closing the channel gives the script end of file on its standard input. It then has ten
        // seconds to end by itself before QProcess's own destructor kills it.
        m_process.closeWriteChannel();
        m_process.waitForFinished(10000);
    }
    QString url() const { return m_url; }

private:
    QProcess m_process;
    QString m_url;
};

// The keys and one signed archive are costly, so they are made once per suite and shared; each
// test writes its own files in dir. The suites derived from this class run the static set-up again
// and get keys of their own.
class SigningTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        s_keys = new QTemporaryDir;
        QProcess make;
        make.start(QStringLiteral("/bin/bash"), {QStringLiteral(R08_SIGNING_DIR "/make-keys.sh"), s_keys->path()});
        ASSERT_TRUE(make.waitForFinished(120000));
        // A failed ASSERT leaves the set-up here, so no archive is signed with keys that were not
        // made.
        ASSERT_EQ(make.exitCode(), 0) << make.readAllStandardError().toStdString();
        // Must be set before the first run that opens the token: child processes take their
        // environment when they start.
        qputenv("SOFTHSM2_CONF", QFile::encodeName(key(QStringLiteral("softhsm2.conf"))));
        secretFile(QStringLiteral("senha.txt"), kPassphrase);
        secretFile(QStringLiteral("pin.txt"), QStringLiteral("1234"));
        // This archive is read by several tests, so none may change it in place; those that need a
        // damaged one write a copy in their own folder. It also needs senha.txt, written just
        // above.
        const Result signedDay = signDemoDay(key(QStringLiteral("assinado.pdf")), key(QStringLiteral("planta.p12")),
                                             key(QStringLiteral("senha.txt")));
        ASSERT_EQ(signedDay.exitCode, 0) << signedDay.err.toStdString();
    }
    static void TearDownTestSuite() {
        delete s_keys;
        // Nulled because the next derived suite sets the pointer anew, and a stale one would point
        // to a folder already removed.
        s_keys = nullptr;
    }
    static QString signedDemoDay() { return key(QStringLiteral("assinado.pdf")); }

    // For what a test produces: the folder is new for each test, so a file name can be reused and
    // the folder can be expected to be empty at first.
    QString file(const QString& name) const { return dir.filePath(name); }
    QTemporaryDir dir;
};

TEST_F(SigningTest, AnA1SignatureIsValidForPdfsigAndTheCheckAloneAndTheArchiveStillVerifiesAgainstTheDatabase) {
    const QString pdf = signedDemoDay();
    EXPECT_TRUE(pdfsigValid(pdf)) << pdfsig(pdf).toStdString();
    // This is the signature format of PAdES, which a plain PKCS#7 signature would not show even
    // when valid.
    EXPECT_TRUE(pdfsig(pdf).contains(QStringLiteral("ETSI.CAdES.detached"))) << pdfsig(pdf).toStdString();
    EXPECT_EQ(qpdfCheck(pdf), 0);

    const Result alone = checkAlone({pdf});
    EXPECT_EQ(alone.exitCode, 0) << alone.err.toStdString();
    EXPECT_TRUE(alone.out.contains(kSigner.toUtf8())) << alone.out.toStdString();
    EXPECT_TRUE(alone.out.contains("CNPJ 11.222.333/0001-81")) << alone.out.toStdString();

    // The same file is checked a second time with the plant's connection, where the answer must
    // cover both the signature and the agreement with the database.
    const Result withDatabase = onThePlant(
        {QStringLiteral("--verificar"), pdf, QStringLiteral("--confianca"), key(QStringLiteral("raiz.crt"))});
    EXPECT_EQ(withDatabase.exitCode, 0) << withDatabase.err.toStdString();
    EXPECT_TRUE(withDatabase.out.contains("assinatura válida")) << withDatabase.out.toStdString();
    EXPECT_TRUE(withDatabase.out.contains(": confere")) << withDatabase.out.toStdString();
    // The passphrase was used to sign this archive and must not come back in what the checks
    // print.
    EXPECT_FALSE((alone.out + withDatabase.out + withDatabase.err.toUtf8()).contains(kPassphrase.toUtf8()));
}

TEST_F(SigningTest, AnA3OnAPkcs11TokenSignsAsTheA1Does) {
    const QString pdf = file(QStringLiteral("a3.pdf"));
    // The PIN file goes through the same option as the passphrase of an A1.
    const Result signing = signDemoDay(pdf, tokenUri(), key(QStringLiteral("pin.txt")));
    ASSERT_EQ(signing.exitCode, 0) << signing.err.toStdString();
    EXPECT_TRUE(pdfsigValid(pdf)) << pdfsig(pdf).toStdString();
    // A token keeps the plant's certificate alone: the inspector's anchors bring the intermediate.
    const Result alone = checkAlone({pdf}, anchorsWithIntermediate());
    EXPECT_EQ(alone.exitCode, 0) << alone.out.toStdString();
    EXPECT_TRUE(alone.out.contains(kSigner.toUtf8()));
}

TEST_F(SigningTest, ATimeStampFromTheAuthorityDatesTheSignature) {
    const TimeStampAuthority authority;
    const QString pdf = file(QStringLiteral("carimbado.pdf"));
    // The passphrase from the environment this time.
    qputenv("R08_SENHA_ASSINATURA", kPassphrase.toUtf8());
    const Result signing = onThePlant({QStringLiteral("--linha"), QStringLiteral("1"), QStringLiteral("--data"), kDay,
                                       QStringLiteral("--saida"), pdf, QStringLiteral("--assinar"),
                                       key(QStringLiteral("planta.p12")), QStringLiteral("--carimbo-tempo"),
                                       authority.url()});
    // Unset before the ASSERT, which would leave the test on failure. A variable left behind would
    // reach later runs, and the NoPassphrase case depends on its absence.
    qunsetenv("R08_SENHA_ASSINATURA");
    ASSERT_EQ(signing.exitCode, 0) << signing.err.toStdString();
    EXPECT_TRUE(pdfsigValid(pdf)) << pdfsig(pdf).toStdString();
    const Result alone = checkAlone({pdf});
    EXPECT_EQ(alone.exitCode, 0) << alone.out.toStdString();
    EXPECT_TRUE(alone.out.contains("(carimbo de tempo)")) << alone.out.toStdString();
}

TEST_F(SigningTest, AnAuthorityThatRefusesOrDoesNotAnswerFailsTheRunAndLeavesNoFile) {
    const TimeStampAuthority refusing(true);
    // Two different failures: an authority that answers with a refusal, and a port where no answer
    // is expected. Both must end the same way, and both rounds use one file name, so the first
    // must leave nothing for the second to find.
    for (const QString& url : {refusing.url(), QStringLiteral("http://127.0.0.1:9/")}) {
        const QString pdf = file(QStringLiteral("sem-carimbo.pdf"));
        const Result r = signDemoDay(pdf, key(QStringLiteral("planta.p12")), key(QStringLiteral("senha.txt")),
                                     {QStringLiteral("--carimbo-tempo"), url});
        EXPECT_EQ(r.exitCode, 1) << url.toStdString();
        EXPECT_EQ(r.err.count(u'\n'), 1) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(QStringLiteral("autoridade de carimbo de tempo"))) << r.err.toStdString();
        EXPECT_FALSE(QFile::exists(pdf));
        // Looks at the whole folder and not only at the requested name, so a partial file left
        // under another visible name fails the test too.
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList());
    }
}

// --- Alterations after signing --------------------------------------------------------------------

struct Alteration {
    // Becomes the end of the test's name, so it must be unique in the list and made of letters,
    // digits or underscores.
    const char* name;
    // Takes the signed bytes and the path they came from; the path is for the alterations that
    // have qpdf parse the file.
    std::function<QByteArray(const QByteArray&, const QString&)> alter;
    // The reason the check must print. It tells an alteration within the signed bytes from one
    // after them.
    const char* why;
};

// The byte at, changed.
QByteArray changedAt(QByteArray bytes, qsizetype at) {
    // Guards the searches that give the position. One that finds nothing returns -1, and with the
    // offsets added here that comes to 26 at most, so a position above 100 means the marker was
    // found.
    EXPECT_GT(at, 100);
    // A '0' becomes '1' and anything else becomes '0', so the byte always differs. The length
    // stays the same, which keeps the file's offsets and the signed range in place.
    bytes[at] = bytes[at] == '0' ? '1' : '0';
    return bytes;
}

// An incremental update as a PDF editor appends it: a new Info object, its cross-reference and trailer.
QByteArray withUpdate(const QByteArray& bytes, const QString& pdf) {
    QPDF parsed;
    parsed.processFile(QFile::encodeName(pdf).constData());
    // Object numbers run from 0 to /Size - 1, so /Size itself is the first free number and serves
    // for the new object.
    const int size = int(parsed.getTrailer().getKey("/Size").getIntValue());
    const QPDFObjGen root = parsed.getTrailer().getKey("/Root").getObjGen();
    // Anchored to the end of the text, so it takes the last startxref, the one a reader follows.
    // An ending of "startxref\n51234\n%%EOF\n" gives "51234".
    static const QRegularExpression startxref(QStringLiteral("startxref\\s+(\\d+)\\s+%%EOF\\s*$"));
    const QString previous = startxref.match(QString::fromLatin1(bytes.right(64))).captured(1);
    QByteArray update = QStringLiteral("%1 0 obj\n<< /Producer (alterado) >>\nendobj\n").arg(size).toLatin1();
    // The new object starts where the original bytes end, and its table follows it. With 50000
    // original bytes and /Size 40 the object takes 43 bytes, so the table is at 50043.
    const qsizetype xref = bytes.size() + update.size();
    // The entry must be exactly 20 bytes, hence the ten-digit offset padded with zeros (50000
    // gives 0000050000) and the space before the line end. /Prev leads to the original table,
    // where the other objects are still found; /Size grows by one for the added object.
    update += QStringLiteral("xref\n%1 1\n%2 00000 n \ntrailer\n<< /Size %3 /Root %4 0 R /Info %1 0 R /Prev %5 >>\n"
                             "startxref\n%6\n%%EOF\n")
                  .arg(size)
                  .arg(bytes.size(), 10, 10, QChar(u'0'))
                  .arg(size + 1)
                  .arg(root.getObj())
                  .arg(previous)
                  .arg(xref)
                  .toLatin1();
    // The signed bytes stay intact as a prefix, so their digest still matches. Only a check that
    // compares the signed range with the file's length can notice this update.
    return bytes + update;
}

// The start of the first page's content stream's data.
qsizetype pageStream(const QByteArray& bytes, const QString& pdf) {
    QPDF parsed;
    parsed.processFile(QFile::encodeName(pdf).constData());
    QPDFObjectHandle page = parsed.getAllPages().front();
    QPDFObjectHandle contents = page.getKey("/Contents");
    // /Contents may be one stream or an array of them; the first is enough here.
    if (contents.isArray()) {
        contents = contents.getArrayItem(0);
    }
    // The line end before the number keeps object 12 from being found inside "112 0 obj".
    const qsizetype object = bytes.indexOf(QStringLiteral("\n%1 0 obj").arg(contents.getObjectID()).toLatin1());
    // 7 bytes pass "stream" and its line end, and 20 more land inside the data. Searching from the
    // object's header finds its opening keyword before the end of "endstream".
    return bytes.indexOf("stream\n", object) + 7 + 20;
}

class AlterationTest : public SigningTest, public ::testing::WithParamInterface<Alteration> {};

TEST_P(AlterationTest, BreaksTheSignatureForTheCheckAloneAndForPdfsig) {
    const Alteration& a = GetParam();
    const QString pdf = file(QStringLiteral("alterado.pdf"));
    // The alteration receives a copy of the bytes and the result goes to this test's folder, so
    // the shared archive serves the next case unchanged.
    writeAll(pdf, a.alter(readAll(signedDemoDay()), signedDemoDay()));
    const Result alone = checkAlone({pdf});
    // 4 is the answer for an altered file, kept apart from 5, for a sound signature whose root is
    // not trusted.
    EXPECT_EQ(alone.exitCode, 4) << alone.out.toStdString() << alone.err.toStdString();
    EXPECT_TRUE(alone.out.contains(a.why)) << alone.out.toStdString();
    // For the appended update this rests on the "Total document signed" half of pdfsigValid, as
    // the signed bytes themselves are unchanged.
    EXPECT_FALSE(pdfsigValid(pdf)) << pdfsig(pdf).toStdString();
}

// The first three cases change one byte inside the signed range, in the page, the metadata and the
// trailer; the last changes none and adds bytes after it.
INSTANTIATE_TEST_SUITE_P(
    Alterations, AlterationTest,
    ::testing::Values(
        Alteration{"PageStream",
                   [](const QByteArray& b, const QString& pdf) { return changedAt(b, pageStream(b, pdf)); },
                   "o conteúdo assinado foi alterado"},
        Alteration{"Xmp",
                   [](const QByteArray& b, const QString&) {
                       // The tag is 22 characters long, so this is the first character of its
                       // value. The search works on raw bytes and therefore needs the metadata
                       // stream uncompressed.
                       return changedAt(b, b.indexOf("<r08:impressaoDigital>") + 22);
                   },
                   "o conteúdo assinado foi alterado"},
        Alteration{"Trailer",
                   [](const QByteArray& b, const QString&) {
                       // "/ID [<" has 6 characters, so 7 is the second hexadecimal digit of the
                       // first identifier, and the replacement is a digit too: the trailer still
                       // parses. Starting from the last "trailer" avoids an earlier match in the
                       // file.
                       return changedAt(b, b.indexOf("/ID [<", b.lastIndexOf("trailer")) + 7);
                   },
                   "o conteúdo assinado foi alterado"},
        Alteration{"IncrementalUpdate", withUpdate, "depois do fim assinado"}),
    [](const auto& info) { return std::string(info.param.name); });

// --- Keys refused and anchors not trusted ---------------------------------------------------------

TEST_F(SigningTest, AnotherRootIsNotTrustedAndAnswers5) {
    // The archive is intact and only the anchor differs, so the answer must be about trust and not
    // about alteration.
    const Result alone = checkAlone({signedDemoDay()}, key(QStringLiteral("outra-raiz.crt")));
    EXPECT_EQ(alone.exitCode, 5) << alone.out.toStdString();
    EXPECT_TRUE(alone.out.contains("não confiável")) << alone.out.toStdString();
}

struct Refusal {
    const char* name;
    // A function and not a path, because googletest builds the parameter values before the suite's
    // set-up, when s_keys is still null. The test calls it once the keys exist.
    std::function<QString()> certificate;
    // Deferred for the same reason, and it lets a case write its own wrong secret when it runs.
    std::function<QString()> secret;
    const char* message;
};

class RefusalTest : public SigningTest, public ::testing::WithParamInterface<Refusal> {};

TEST_P(RefusalTest, EndsWithCode2OneLineAndNoFile) {
    const Refusal& c = GetParam();
    const QString pdf = file(QStringLiteral("recusado.pdf"));
    // A refused key ends the run with 2, unlike a failing time-stamp authority, which gives 1.
    const Result r = signDemoDay(pdf, c.certificate(), c.secret());
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_EQ(r.err.count(u'\n'), 1) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.message))) << r.err.toStdString();
    // The error may name the file or the problem, but must not repeat the passphrase, which is the
    // right one in several of these cases.
    EXPECT_FALSE(r.err.contains(kPassphrase));
    EXPECT_FALSE(QFile::exists(pdf));
}

INSTANTIATE_TEST_SUITE_P(
    Keys, RefusalTest,
    ::testing::Values(
        Refusal{"WrongPassphrase", [] { return key(QStringLiteral("planta.p12")); },
                [] { return secretFile(QStringLiteral("errada.txt"), QStringLiteral("errada")); },
                "a senha do certificado"},
        Refusal{"Expired", [] { return key(QStringLiteral("vencido.p12")); },
                [] { return key(QStringLiteral("senha.txt")); }, "o certificado venceu em"},
        Refusal{"ReadableByOthers",
                [] {
                    // The permissions are loosened on a copy, since planta.p12 itself is used by
                    // other cases and must stay acceptable.
                    const QString copy = key(QStringLiteral("aberto.p12"));
                    // QFile::copy fails when the target exists, so any earlier copy goes first.
                    QFile::remove(copy);
                    QFile::copy(key(QStringLiteral("planta.p12")), copy);
                    // Gives mode 644: the owner reads and writes, the group and others read. The
                    // passphrase is correct, so the permissions are what must cause the refusal.
                    QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup |
                                                    QFile::ReadOther);
                    return copy;
                },
                [] { return key(QStringLiteral("senha.txt")); }, "pode ser lido por outros usuários"},
        Refusal{"WithoutItsKey", [] { return key(QStringLiteral("planta.crt")); },
                [] { return key(QStringLiteral("senha.txt")); }, "não é um arquivo PKCS#12"},
        Refusal{"WrongPin", [] { return tokenUri(); },
                [] { return secretFile(QStringLiteral("pin-errado.txt"), QStringLiteral("9999")); },
                "o PIN do token está errado"}),
    [](const auto& info) { return std::string(info.param.name); });

// --- Many archives -------------------------------------------------------------------------------

TEST_F(SigningTest, ABatchSignsWhatItWritesAndRewritesAFileWithoutItsSignature) {
    // The same day as start and end makes a batch of one archive, so each count below can only be
    // 0 or 1.
    const QStringList batch{QStringLiteral("--pasta"), dir.path(), QStringLiteral("--de"), kDay,
                            QStringLiteral("--ate"), kDay, QStringLiteral("--linha"), QStringLiteral("1"),
                            QStringLiteral("--assinar"), key(QStringLiteral("planta.p12")),
                            QStringLiteral("--senha-assinatura"), key(QStringLiteral("senha.txt"))};
    const QString archive = file(QStringLiteral("R08-linha1-14-12-2026.pdf"));
    Result r = onThePlant(batch);
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains("gerados=1;")) << r.out.toStdString();
    // Nothing changed since the first run, so the signed file must be kept and not signed again.
    r = onThePlant(batch);
    EXPECT_TRUE(r.out.contains("mantidos=1;")) << r.out.toStdString();

    // The same day unsigned under its name: written again, signed.
    ASSERT_EQ(onThePlant({QStringLiteral("--linha"), QStringLiteral("1"), QStringLiteral("--data"), kDay,
                          QStringLiteral("--saida"), archive})
                  .exitCode,
              0);
    // The day's data are the same as before; the missing signature alone must cause the rewrite,
    // and the reason goes to the error output.
    r = onThePlant(batch);
    EXPECT_TRUE(r.out.contains("reescritos=1;")) << r.out.toStdString();
    EXPECT_TRUE(r.err.contains(QStringLiteral("sem uma assinatura íntegra"))) << r.err.toStdString();

    // The folder checked alone, with an altered copy beside it.
    writeAll(file(QStringLiteral("copia.pdf")), withUpdate(readAll(archive), archive));
    const Result alone = checkAlone({dir.path()});
    // One altered file decides the exit code for the folder, even with a valid one beside it.
    EXPECT_EQ(alone.exitCode, 4);
    EXPECT_TRUE(alone.out.startsWith("valida;" + archive.toUtf8() + ";" + kSigner.toUtf8())) << alone.out.toStdString();
    // The leading line end ties the match to the start of a line, so the state and the path must
    // belong to the same entry.
    EXPECT_TRUE(alone.out.contains("\nalterada;" + file(QStringLiteral("copia.pdf")).toUtf8())) << alone.out.toStdString();
    // The totals come last and must account for both files: one valid, one altered.
    EXPECT_TRUE(alone.out.endsWith("total;validas=1;alteradas=1;nao_confiaveis=0;ilegiveis=0\n"))
        << alone.out.toStdString();
}

TEST_F(SigningTest, TheSignedLargeDayStillVerifiesAgainstTheDatabase) {
    const QString pdf = file(QStringLiteral("grande.pdf"));
    const Result signing = signDay(QStringLiteral("15/12/2026"), pdf, key(QStringLiteral("planta.p12")),
                                   key(QStringLiteral("senha.txt")));
    ASSERT_EQ(signing.exitCode, 0) << signing.err.toStdString();
    EXPECT_TRUE(pdfsigValid(pdf)) << pdfsig(pdf).toStdString();
    // Repeats the database check on another day's archive, after pdfsig has accepted its
    // signature.
    const Result withDatabase = onThePlant(
        {QStringLiteral("--verificar"), pdf, QStringLiteral("--confianca"), key(QStringLiteral("raiz.crt"))});
    EXPECT_EQ(withDatabase.exitCode, 0) << withDatabase.out.toStdString() << withDatabase.err.toStdString();
}

// --- The command line ----------------------------------------------------------------------------

struct SigningUsage {
    const char* name;
    QStringList arguments;
    // Tells how the run gets its connection. It matters to the case where the secret is asked from
    // standard input too, which can carry only one of them.
    Via via;
    const char* message;
};

// Has no keys and no folder: a.pdf and a.p12 are only names, and each case must be refused for its
// options before such files matter.
class SigningUsageTest : public ::testing::TestWithParam<SigningUsage> {};

TEST_P(SigningUsageTest, EndsWithCode2AndNamesTheOption) {
    const Result r = runReport(GetParam().arguments, GetParam().via);
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_TRUE(r.err.contains(QString::fromUtf8(GetParam().message))) << r.err.toStdString();
}

// Each case breaks one rule on combining options and expects the message that states it.
// NoPassphrase also needs R08_SENHA_ASSINATURA to be unset in the environment of the tests.
INSTANTIATE_TEST_SUITE_P(
    Options, SigningUsageTest,
    ::testing::Values(
        SigningUsage{"PinFromTheConnectionsInput",
                     {QStringLiteral("--saida"), QStringLiteral("a.pdf"), QStringLiteral("--assinar"),
                      QStringLiteral("a.p12"), QStringLiteral("--senha-assinatura"), QStringLiteral("-")},
                     Via::StandardInput,
                     "--senha-assinatura -: a entrada padrão já traz o texto de conexão"},
        SigningUsage{"SigningAFingerprint",
                     {QStringLiteral("--fingerprint"), QStringLiteral("--assinar"), QStringLiteral("a.p12")},
                     Via::StandardInput, "--assinar só vale com --saida de um PDF ou com --pasta"},
        SigningUsage{"SigningAWorkbook",
                     {QStringLiteral("--saida"), QStringLiteral("a.xlsx"), QStringLiteral("--assinar"),
                      QStringLiteral("a.p12")},
                     Via::StandardInput, "--assinar só vale com --saida de um PDF ou com --pasta"},
        SigningUsage{"StampWithoutSigning",
                     {QStringLiteral("--saida"), QStringLiteral("a.pdf"), QStringLiteral("--carimbo-tempo"),
                      QStringLiteral("http://127.0.0.1:9/")},
                     Via::StandardInput, "--carimbo-tempo só vale com --assinar"},
        SigningUsage{"AloneWithoutAFile", {QStringLiteral("--sem-banco")}, Via::Nowhere,
                     "--sem-banco só vale com --verificar"},
        SigningUsage{"NoPassphrase",
                     {QStringLiteral("--saida"), QStringLiteral("a.pdf"), QStringLiteral("--assinar"),
                      QStringLiteral("a.p12")},
                     Via::StandardInput, "sem a senha do certificado"},
        SigningUsage{"PinInTheUri",
                     {QStringLiteral("--saida"), QStringLiteral("a.pdf"), QStringLiteral("--assinar"),
                      QStringLiteral("pkcs11:token=r08;object=planta;pin-value=1234")},
                     Via::StandardInput, "o PIN não vai na URI"}),
    [](const auto& info) { return std::string(info.param.name); });

// Stands outside SigningTest because it needs no keys. It therefore calls runReport directly:
// checkAlone's default anchor would use s_keys, which is null here.
TEST(SigningAloneTest, AnUnsignedArchiveCannotBeCheckedAlone) {
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("sem-assinatura.pdf"));
    ASSERT_EQ(onThePlant({QStringLiteral("--linha"), QStringLiteral("1"), QStringLiteral("--data"), kDay,
                          QStringLiteral("--saida"), pdf})
                  .exitCode,
              0);
    const Result r = runReport({QStringLiteral("--verificar"), pdf, QStringLiteral("--sem-banco")}, Via::Nowhere);
    EXPECT_EQ(r.exitCode, 2);
    // Without a signature or a database there is nothing to check the file against. The reason is
    // looked for in the standard output, where the check writes its results, not in the error
    // output as for refused options.
    EXPECT_TRUE(r.out.contains("não está assinado")) << r.out.toStdString();
}

}  // namespace
