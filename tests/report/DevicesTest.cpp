// The same pages on every device: screen and PDF paint text where layout put
// it; the PDF is searchable, embeds font subsets and stores a repeated picture
// once, and is finished (bookmarks) on its way to its device; the printer
// honours page range and copies.
#include <algorithm>
#include <cstdint>
#include <functional>
#include <limits>

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QPrinter>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <QTimeZone>
#include <QProcess>

#include <gtest/gtest.h>
#include <zlib.h>

#include "GTestQt.h"
#include "PdfText.h"
#include "report/LayoutEngine.h"
#include "report/PagePainter.h"
#include "report/PdfCompression.h"
#include "report/PdfExport.h"
#include "report/PdfFinish.h"
#include "report/PrinterOutput.h"
#include "sample_report/SampleReport.h"

namespace {

using namespace report;

// A device at a chosen resolution that records where text is drawn.
class TextRecorder : public QPaintDevice {
public:
    struct Text {
        QString text;
        QPointF at;  // device pixels
    };

    explicit TextRecorder(double dpi) : m_dpi(dpi) {}
    // The painter asks a const device for an engine it may change, which is why m_engine is
    // mutable.
    QPaintEngine* paintEngine() const override { return &m_engine; }
    const std::vector<Text>& texts() const { return m_engine.texts; }
    double dpi() const { return m_dpi; }

protected:
    // The device has the size of an A4 sheet lying on its side, in pixels cut to whole numbers: at
    // 96 dpi it is 1122 by 793.
    int metric(PaintDeviceMetric metric) const override {
        switch (metric) {
            case PdmWidth:
                return int(297 / 25.4 * m_dpi);
            case PdmHeight:
                return int(210 / 25.4 * m_dpi);
            case PdmWidthMM:
                return 297;
            case PdmHeightMM:
                return 210;
            case PdmDpiX:
            case PdmDpiY:
            case PdmPhysicalDpiX:
            case PdmPhysicalDpiY:
                return int(m_dpi);
            case PdmDepth:
                return 32;
            case PdmNumColors:
                return INT_MAX;
            case PdmDevicePixelRatio:
                return 1;
            case PdmDevicePixelRatioScaled:
                // Qt expects the pixel ratio multiplied by this scale, so here it stands for a
                // ratio of 1.
                return int(devicePixelRatioFScale());
        }
        return 0;
    }

private:
    class Engine : public QPaintEngine {
    public:
        // With every feature claimed, QPainter hands over text and transforms as they are instead
        // of emulating what an engine lacks, so text arrives as text items.
        Engine() : QPaintEngine(QPaintEngine::AllFeatures) {}
        bool begin(QPaintDevice*) override { return true; }
        bool end() override { return true; }
        // The painter reports only what has changed, so the last transform is kept until a new one
        // comes.
        void updateState(const QPaintEngineState& state) override {
            if (state.state() & DirtyTransform) {
                transform = state.transform();
            }
        }
        // Pictures, shapes and lines are accepted and dropped; only text is recorded.
        void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
        void drawImage(const QRectF&, const QImage&, const QRectF&, Qt::ImageConversionFlags) override {}
        void drawPath(const QPainterPath&) override {}
        void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
        void drawRects(const QRectF*, int) override {}
        void drawLines(const QLineF*, int) override {}
        void drawTextItem(const QPointF& p, const QTextItem& item) override {
            // The point comes in the painter's own coordinates. It is mapped at once, because the
            // transform may be another one by the next text.
            texts.push_back({item.text(), transform.map(p)});
        }
        Type type() const override { return QPaintEngine::User; }
        std::vector<Text> texts;
        QTransform transform;
    };

    double m_dpi;
    mutable Engine m_engine;
};

// The scale handed to paintPage is in pixels per millimetre, 96 / 25.4 = 3.78 at screen
// resolution. The texts are returned as a copy, since the device that holds them ends with the
// function.
std::vector<TextRecorder::Text> record(const Document& doc, int page, double dpi) {
    TextRecorder device(dpi);
    QPainter painter(&device);
    paintPage(doc, page, painter, dpi / 25.4);
    painter.end();
    return device.texts();
}

class DevicesTest : public ::testing::Test {
protected:
    // The report is laid out and exported once for the whole suite. The locale is set first,
    // because dates and numbers are written by it, and the print time is fixed so that the tests
    // can look for "15/12/2026 07:30".
    static void SetUpTestSuite() {
        QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
        sample::Options options;
        options.rows = 300;
        options.printTime = QDateTime(QDate(2026, 12, 15), QTime(7, 30));
        s_sample = new sample::SampleReport(options);
        s_doc = LayoutEngine::layout(s_sample->report());
        s_dir = new QTemporaryDir;
        s_pdf = s_dir->filePath(QStringLiteral("amostra.pdf"));
        ASSERT_TRUE(exportPdf(*s_doc, s_pdf));
    }
    // The statics themselves last until the program ends, so what they hold is released here. The
    // default locale belongs to the whole process and goes back to C for the tests that follow.
    static void TearDownTestSuite() {
        delete s_dir;
        delete s_sample;
        s_doc.reset();
        QLocale::setDefault(QLocale::c());
    }

    // Shared by all tests of the suite: a test may add files of its own to s_dir but must leave
    // the document and s_pdf as they are, and one that needs another page works on a copy.
    static sample::SampleReport* s_sample;
    static std::shared_ptr<Document> s_doc;
    static QTemporaryDir* s_dir;
    static QString s_pdf;
};

sample::SampleReport* DevicesTest::s_sample = nullptr;
std::shared_ptr<Document> DevicesTest::s_doc;
QTemporaryDir* DevicesTest::s_dir = nullptr;
QString DevicesTest::s_pdf;

TEST_F(DevicesTest, ScreenAndPdfResolutionsDrawTheSameTextAtTheSamePlaces) {
    const auto runs = s_doc->texts(0);
    const auto screen = record(*s_doc, 0, 96);
    const auto pdf = record(*s_doc, 0, 1200);
    // Empty runs draw nothing, so only the others are counted and expected on the device.
    size_t drawn = 0;
    for (const TextRun* run : runs) {
        drawn += run->text.isEmpty() ? 0 : 1;
    }
    ASSERT_EQ(screen.size(), drawn);
    ASSERT_EQ(pdf.size(), drawn);
    // The index moves only for runs that were drawn, which keeps it in step with the recorded
    // texts; both follow the drawing order.
    size_t i = 0;
    for (const TextRun* run : runs) {
        if (run->text.isEmpty()) {
            continue;
        }
        // Layout keeps the top of a text and its ascent, while a painter places text by its
        // baseline, so the two are added before comparing. Pixels become millimetres by 25.4 /
        // dpi: 96 pixels at 96 dpi are 25.4 mm.
        const QPointF baseline(run->pos.x(), run->pos.y() + run->ascent);
        EXPECT_EQ(screen[i].text, run->text);
        EXPECT_EQ(pdf[i].text, run->text);
        // Text positions go through Qt's 1/64-pixel fixed point: a hundredth of a millimetre is plenty.
        EXPECT_NEAR(screen[i].at.x() * 25.4 / 96, baseline.x(), 0.01) << run->text.toStdString();
        EXPECT_NEAR(screen[i].at.y() * 25.4 / 96, baseline.y(), 0.01) << run->text.toStdString();
        EXPECT_NEAR(pdf[i].at.x() * 25.4 / 1200, baseline.x(), 0.01) << run->text.toStdString();
        EXPECT_NEAR(pdf[i].at.y() * 25.4 / 1200, baseline.y(), 0.01) << run->text.toStdString();
        ++i;
    }
}

TEST_F(DevicesTest, PdfReadBackHasEachWordWhereLayoutPutIt) {
    const auto words = pdftext::words(s_pdf);
    ASSERT_FALSE(words.empty());
    // A PDF point is 1/72 inch, so 10 mm are about 28.35 points.
    constexpr double ptPerMm = 72 / 25.4;
    int checked = 0;
    for (const TextRun* run : s_doc->texts(0)) {
        // Layout knows where a run starts but not where its later words fall, so only the first
        // word is looked up. A run that is empty or starts with a blank gives an empty word and is
        // passed over.
        const QString first = run->text.section(QLatin1Char(' '), 0, 0);
        if (first.isEmpty()) {
            continue;
        }
        const double x = run->pos.x() * ptPerMm;
        const double baseline = (run->pos.y() + run->ascent) * ptPerMm;
        // The same word may stand in many places, so the position decides: the left edge within
        // half a point (about 0.18 mm) and the baseline between the word's top and bottom.
        const auto match = std::find_if(words.begin(), words.end(), [&](const pdftext::Word& w) {
            return w.page == 0 && w.text == first && std::abs(w.xMin - x) < 0.5 && w.yMin < baseline &&
                   baseline < w.yMax;
        });
        EXPECT_NE(match, words.end()) << run->text.toStdString() << " at " << x << ", " << baseline;
        ++checked;
    }
    // This guards against a loop that passed over nearly every run and so checked next to nothing.
    EXPECT_GT(checked, 100);
}

TEST_F(DevicesTest, PdfTextIsSearchableWithPortugueseAccents) {
    const QString text = pdftext::text(s_pdf);
    for (const char* expected :
         {"Mapeamento de Câmaras de Resfriamento", "Linha Produção:", "Habilitação:",
          "Identificação dos Lotes:", "MATURAÇÃO", "Total de Meias Carcaças na Câmara:", "Motivo Des-",
          "classificação", "Conforme Para", "Legenda Habilitações", "União Europeia", "Contusão em traseiro",
          "Inspetor da Rastreabilidade", "Emissão:", "15/12/2026 07:30", "Página 1 de "}) {
        EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << expected;
    }
    // arg() fills both places of %1 with the page count, so this looks for the last page's own
    // numbering.
    EXPECT_TRUE(text.contains(QStringLiteral("Página %1 de %1").arg(s_doc->pageCount())));
}

TEST_F(DevicesTest, PdfEmbedsFontSubsetsAndStoresTheLogoOnce) {
    const QString fonts = pdftext::run(QStringLiteral("pdffonts"), {s_pdf});
    // pdffonts prints two heading lines before the fonts, and mid(2) drops them.
    const QStringList lines = fonts.split(QLatin1Char('\n'), Qt::SkipEmptyParts).mid(2);
    ASSERT_FALSE(lines.isEmpty());
    for (const QString& line : lines) {
        EXPECT_TRUE(line.contains(QLatin1String(" yes "))) << line.toStdString();  // embedded
    }
    QFile file(s_pdf);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    // Subset fonts carry a six-letter tag before their name.
    EXPECT_TRUE(
        QString::fromLatin1(bytes).contains(QRegularExpression(QStringLiteral("/FontName /[A-Z]{6}\\+"))));
    // One image object in the whole file means that the pages share the logo instead of each
    // carrying a copy.
    EXPECT_EQ(bytes.count("/Subtype /Image"), 1);
    // The limit is an average of 30 KiB a page; fonts or pictures stored again for each page would
    // push the size up.
    EXPECT_LT(bytes.size() / s_doc->pageCount(), 30 * 1024);
}

// The level a zlib stream was compressed at, as its header tells it (RFC 1950's FLEVEL:
// 0 fastest, 1 fast, 2 default, 3 best).
int headerLevel(const QByteArray& stream) {
    // The level is in the top two bits of the second byte: 0x9C gives 2, 0xDA gives 3. The cast is
    // needed because char may be signed, and 0x9C would then be -100 and shift to -2.
    return quint8(stream.at(1)) >> 6;
}

int headerLevelOf(int level) {
    // zlib's own grouping of levels: 0 and 1 give 0, 2 to 5 give 1, 6 gives 2, and 7 to 9 give 3.
    // Z_DEFAULT_COMPRESSION is -1 and would land in the first group, so the default has to be
    // passed as 6.
    return level < 2 ? 0 : level < 6 ? 1 : level == 6 ? 2 : 3;
}

TEST_F(DevicesTest, PdfStreamsAreCompressedAtTheWritersLevelAndOtherStreamsAtZlibsDefault) {
    QFile file(s_pdf);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    int flate = 0;
    for (qsizetype at = bytes.indexOf("/FlateDecode"); at >= 0; at = bytes.indexOf("/FlateDecode", at + 1)) {
        // The data starts right after the first "stream" line that follows the filter's name, and
        // 7 is that line's length. If none is found, indexOf gives -1 and data becomes 6, which
        // the next line catches.
        const qsizetype data = bytes.indexOf("stream\n", at) + 7;
        ASSERT_GT(data, at);
        EXPECT_EQ(headerLevel(bytes.mid(data, 2)), headerLevelOf(kPdfDeflateLevel)) << "at byte " << data;
        ++flate;
    }
    EXPECT_GT(flate, s_doc->pageCount());  // the pages and the fonts

    // The writer's level ended with it: a stream this thread starts now has zlib's default.
    z_stream stream{};
    ASSERT_EQ(deflateInit(&stream, Z_DEFAULT_COMPRESSION), Z_OK);
    // The output has twice the room of the input, so a single deflate() with Z_FINISH takes
    // everything and returns Z_STREAM_END.
    QByteArray text(4096, 'a');
    QByteArray out(8192, 0);
    stream.next_in = reinterpret_cast<Bytef*>(text.data());
    stream.avail_in = uInt(text.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = uInt(out.size());
    ASSERT_EQ(deflate(&stream, Z_FINISH), Z_STREAM_END);
    deflateEnd(&stream);
    EXPECT_EQ(headerLevel(out), headerLevelOf(6));  // zlib's default level
}

// A device with room for so many bytes, as a disk that fills up.
class LimitedDevice : public QIODevice {
public:
    // The device opens itself, so it can be handed to finishPdf as soon as it is made.
    explicit LimitedDevice(qint64 room) : m_room(room) { open(QIODevice::WriteOnly); }
    QByteArray written;

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 length) override {
        // A write that would go over the room is refused whole: with 65,000 of 65,536 bytes taken,
        // 600 more fail and 500 more fit. The error string set here is what finishPdf's message
        // must begin with.
        if (written.size() + length > m_room) {
            setErrorString(QStringLiteral("disco cheio"));
            return -1;
        }
        written.append(data, length);
        return length;
    }

private:
    qint64 m_room;
};

// The temporary folder for the painted pages, while it lives.
class TemporaryFolder {
public:
    // The members are set before the body runs, so the old value is saved before it is replaced.
    // Whether it was set is kept apart, because an empty variable and a missing one are not the
    // same.
    explicit TemporaryFolder(const QString& path)
        : m_wasSet(qEnvironmentVariableIsSet("TMPDIR")), m_previous(qgetenv("TMPDIR")) {
        qputenv("TMPDIR", path.toLocal8Bit());
    }
    // The variable belongs to the whole process, so it is put back, or removed if it was not there
    // before.
    ~TemporaryFolder() { m_wasSet ? qputenv("TMPDIR", m_previous) : qunsetenv("TMPDIR"); }

private:
    bool m_wasSet;
    QByteArray m_previous;
};

TEST_F(DevicesTest, AFinishedPdfReachesItsDeviceWholeOrSaysWhyAndLeavesNoPagesBehind) {
    // The temporary files get a folder of their own, so anything left behind shows up as an entry
    // in it.
    const QString pages = s_dir->filePath(QStringLiteral("paginas"));
    ASSERT_TRUE(QDir().mkpath(pages));
    const auto paint = [](QIODevice* out, const PdfPart& part) { return exportPdf(*s_doc, out, part); };
    const auto fails = [](QIODevice*, const PdfPart&) { return false; };
    // Only a part that ends before the document's last page is painted; one that reaches the last
    // page, or has a negative end, is refused. With three writers the earlier parts succeed and
    // the last one fails.
    const auto lastPartFails = [](QIODevice* out, const PdfPart& part) {
        return part.end >= 0 && part.end < s_doc->pageCount() && exportPdf(*s_doc, out, part);
    };
    const TemporaryFolder folder(pages);
    // One outcome to check: who paints, how much the device takes, how the message must begin and
    // how many writers are asked for.
    struct Case {
        const char* name;
        PaintPdfPart paint;
        qint64 room;
        QString error;  // empty: written whole
        int writers = 0;
    };
    const std::vector<Case> cases = {
        {"written", paint, std::numeric_limits<qint64>::max(), QString()},
        {"written by three writers", paint, std::numeric_limits<qint64>::max(), QString(), 3},
        {"disk fills up midway", paint, 64 * 1024, QStringLiteral("disco cheio")},
        {"disk fills up as three parts are joined", paint, 64 * 1024, QStringLiteral("disco cheio"), 3},
        {"pages not painted", fails, std::numeric_limits<qint64>::max(),
         QStringLiteral("não foi possível gerar o PDF")},
        {"one of three parts not painted", lastPartFails, std::numeric_limits<qint64>::max(),
         QStringLiteral("não foi possível gerar o PDF"), 3},
    };
    // Each case has a new device, and the folder is checked straight after finishPdf, for failures
    // as well as successes and with hidden files included.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LimitedDevice out(c.room);
        QString error;
        const bool written = finishPdf(c.paint, *s_doc, {}, &out, &error, {}, c.writers);
        EXPECT_EQ(QDir(pages).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                  QStringList());
        // Only the start of the message is compared, since more may follow it. A failed case ends
        // here: there is no whole file to read.
        if (!c.error.isEmpty()) {
            EXPECT_FALSE(written);
            EXPECT_TRUE(error.startsWith(c.error)) << error.toStdString();
            continue;
        }
        ASSERT_TRUE(written) << error.toStdString();
        EXPECT_TRUE(out.written.startsWith("%PDF-1."));
        EXPECT_TRUE(out.written.endsWith("%%EOF\n"));
        // The reading tools work on files, so the bytes go to disk first; closing the file flushes
        // them before another process opens it.
        const QString finished = s_dir->filePath(QStringLiteral("acabado.pdf"));
        QFile file(finished);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(out.written);
        file.close();
        EXPECT_EQ(pdftext::pageCount(finished), s_doc->pageCount());
        const QJsonArray bookmarks =
            QJsonDocument::fromJson(
                pdftext::run(QStringLiteral("qpdf"),
                             {QStringLiteral("--json"), QStringLiteral("--json-key=outlines"), finished})
                    .toUtf8())
                .object()
                .value(QStringLiteral("outlines"))
                .toArray();
        // The outlines qpdf lists must be as many as the document's entries, and the last title
        // must be the last caption, so bookmarks lost at the end would show.
        ASSERT_EQ(size_t(bookmarks.size()), s_doc->outline().size());
        EXPECT_EQ(bookmarks.last().toObject().value(QStringLiteral("title")).toString(),
                  s_doc->outline().back().caption);
    }
}

// What a reader sees of a PDF file: each word with its page and box, the bookmarks with the
// page and height they lead to, the fonts by name and whether embedded, and the archival marks.
struct PdfReading {
    QStringList words;
    QStringList bookmarks;
    QStringList fonts;
    // This starts true and one font line that does not fit makes it false for good.
    bool subsetsNamed = true;
    QString producer;
    bool archivalMarks = false;
    int pictures = 0;
    bool sound = false;  // qpdf --check
};

// Everything is turned into text or plain values, so two files can be compared list by list and a
// failure shows the entries that differ.
PdfReading read(const QString& pdf) {
    PdfReading r;
    for (const pdftext::Word& w : pdftext::words(pdf)) {
        r.words << QStringLiteral("%1 %2 %3 %4 %5 %6")
                       .arg(w.page)
                       .arg(w.text)
                       .arg(w.xMin)
                       .arg(w.yMin)
                       .arg(w.xMax)
                       .arg(w.yMax);
    }
    const QJsonArray outlines =
        QJsonDocument::fromJson(
            pdftext::run(QStringLiteral("qpdf"), {QStringLiteral("--json"), QStringLiteral("--json-key=outlines"), pdf})
                .toUtf8())
            .object()
            .value(QStringLiteral("outlines"))
            .toArray();
    for (const QJsonValue& o : outlines) {
        // The destination is an array of page, kind, left, top and zoom, so index 3 is the height
        // on the page.
        r.bookmarks << QStringLiteral("%1 page %2 at %3")
                           .arg(o[QStringLiteral("title")].toString())
                           .arg(o[QStringLiteral("destpageposfrom1")].toInt())
                           .arg(o[QStringLiteral("dest")][3].toDouble());
    }
    // pdffonts: name, type, encoding, embedded, subset, unicode, object: all but the object.
    for (const QString& line :
         pdftext::run(QStringLiteral("pdffonts"), {pdf}).split(u'\n', Qt::SkipEmptyParts).mid(2)) {
        // Named as a subset (a six-letter tag and "+") and read as one ("sub yes"); the tag is
        // left out of the comparison: it is drawn from the subset, which the parts' glyph page widens.
        static const QRegularExpression subset(
            QStringLiteral("^[A-Z]{6}\\+\\S+\\s.*\\syes\\s+yes\\s+yes\\s+\\d+\\s+\\d+$"));
        r.subsetsNamed = r.subsetsNamed && subset.match(line).hasMatch();
        // The object takes two columns, number and generation, so the last two fields are cut.
        // They depend on how the file was put together and would differ between files that read
        // the same.
        r.fonts << line.section(QRegularExpression(QStringLiteral("\\s+")), 0, -3).remove(
                       QRegularExpression(QStringLiteral("^[A-Z]{6}\\+")));
    }
    // The blanks after "Producer:" stay in the text, so a comparison with fixed wording has to
    // trim it.
    r.producer = pdftext::run(QStringLiteral("pdfinfo"), {pdf}).section(QStringLiteral("Producer:"), 1).section(u'\n', 0, 0);
    const QString meta = pdftext::run(QStringLiteral("pdfinfo"), {QStringLiteral("-meta"), pdf});
    QFile file(pdf);
    file.open(QIODevice::ReadOnly);
    const QByteArray bytes = file.readAll();
    // PDF/A-1 wants both the part number in the metadata and an output intent, so all the marks
    // must be there.
    r.archivalMarks = meta.contains(QStringLiteral("<pdfaid:part>1</pdfaid:part>")) &&
                      bytes.contains("/OutputIntents") && bytes.contains("/GTS_PDFA1");
    r.pictures = int(bytes.count("/Subtype /Image"));
    // qpdf is started directly here because its exit code is the answer: 0 means neither errors
    // nor warnings.
    QProcess check;
    check.start(QStringLiteral("qpdf"), {QStringLiteral("--check"), pdf});
    r.sound = check.waitForFinished(60000) && check.exitStatus() == QProcess::NormalExit && check.exitCode() == 0;
    return r;
}

TEST_F(DevicesTest, PagesPaintedByManyWritersAtOnceReadAsOneWritersPages) {
    PdfMetadata metadata;
    metadata.archival = true;
    metadata.creator = QStringLiteral("DevicesTest");
    metadata.created = QDateTime(QDate(2026, 12, 15), QTime(7, 30), QTimeZone::utc());
    // This makes one file with the given number of writers, notes in told the pages reported as
    // done and returns the file's path. The file closes when the function returns, before read()
    // opens it.
    const auto finish = [&](int writers, std::vector<int>* told) {
        QBuffer out;
        out.open(QIODevice::WriteOnly);
        QString error;
        const bool finished = finishPdf(
            [&](QIODevice* pages, const PdfPart& part) { return exportPdf(*s_doc, pages, metadata, part); },
            *s_doc, metadata, &out, &error,
            [&](int page) {
                // The pages may be painted on other threads, but progress must be told on the
                // application's main thread.
                EXPECT_EQ(QThread::currentThread(), QCoreApplication::instance()->thread());
                told->push_back(page);
            },
            writers);
        EXPECT_TRUE(finished) << error.toStdString();
        const QString name = s_dir->filePath(QStringLiteral("escritores-%1.pdf").arg(writers));
        QFile file(name);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(out.data());
        return name;
    };
    std::vector<int> told;
    // One writer's file is the yardstick. The assertions below make sure that it has words,
    // bookmarks and marks, since two empty readings would be equal as well.
    const PdfReading one = read(finish(1, &told));
    // With more than three pages, the last number of writers tried below differs from 2 and 3, and
    // every writer has a page to paint.
    ASSERT_GT(s_doc->pageCount(), 3);
    ASSERT_FALSE(one.words.isEmpty());
    ASSERT_FALSE(one.bookmarks.isEmpty());
    ASSERT_TRUE(one.archivalMarks);
    ASSERT_TRUE(one.sound);
    EXPECT_EQ(one.pictures, 1);
    EXPECT_TRUE(one.subsetsNamed);
    // Two, three, and as many writers as pages (one page each).
    for (const int writers : {2, 3, s_doc->pageCount()}) {
        SCOPED_TRACE(writers);
        // finish() only appends, so the pages of the previous round have to go first.
        told.clear();
        const PdfReading many = read(finish(writers, &told));
        EXPECT_EQ(many.words, one.words);
        EXPECT_EQ(many.bookmarks, one.bookmarks);
        EXPECT_EQ(many.fonts, one.fonts);  // each font once
        EXPECT_TRUE(many.subsetsNamed);
        EXPECT_EQ(many.pictures, 1);       // the logo once
        EXPECT_EQ(many.producer, one.producer);
        EXPECT_TRUE(many.archivalMarks);
        EXPECT_TRUE(many.sound);
        // Writers may finish in any order, yet progress must not go back to an earlier page.
        EXPECT_TRUE(std::is_sorted(told.begin(), told.end()));
    }
}

// The pages written straight from the drawing items read as the pages Qt's PDF engine paints: every
// word where the painter puts it (kerning, fallback fonts, cut and underlined texts included), the
// same fonts embedded as named subsets, the logo once, the bookmarks and archival marks; and the
// same document gives the same file whatever the threads that made its pages.
TEST_F(DevicesTest, PagesWrittenFromTheDrawingItemsReadAsThePaintedPages) {
    // A copy, because the page added below must not reach the document the other tests share.
    Document doc = *s_doc;
    {
        Page& page = doc.addPage();
        // The helper places a text by its top in millimetres: with an ascent of 3, a text at y =
        // 20 has its baseline at 23.
        const auto text = [&](const QString& t, double x, double y, FontStyle font = {}) {
            TextRun run;
            run.pos = QPointF(x, y);
            run.ascent = 3;
            run.height = 4;
            run.text = t;
            run.font = std::uint16_t(doc.fonts().indexOf(font));
            run.boxLeft = float(x);
            run.boxWidth = 200;
            return run;
        };
        // Pairs such as AV and Wa test the kerning, and the arrow, the tick and the Japanese signs
        // may call for fonts other than the text's own.
        page.items.push_back(text(QStringLiteral("AVATAR Tô Wa, 11 kg → ✓ 日本"), 20, 20));
        FontStyle underlined;
        underlined.underline = true;
        underlined.pointSize = 12;
        page.items.push_back(text(QStringLiteral("Sublinhado"), 20, 40, underlined));
        // The box is made 20 mm wide and clipping is turned on, so the longer text is cut at its
        // edge.
        TextRun cut = text(QStringLiteral("Conformidade cortada na borda"), 20, 60);
        cut.clip = true;
        cut.boxWidth = 20;
        page.items.push_back(cut);
        page.items.push_back(text(QStringLiteral("Coluna\tdepois"), 20, 80, FontStyle().withBold()));
        // Longer than a PDF/A-1 array may be: written in pieces.
        page.items.push_back(text(QStringLiteral("Wa 1 ").repeated(2000), 20, 120));
        // A box with only a border, one with only a fill, and a line, so the page has shapes
        // beside its texts.
        page.items.push_back(BoxItem{QRectF(15, 15, 120, 80), 0, 0xff0000ff, 0.3f});
        page.items.push_back(BoxItem{QRectF(150, 15, 20, 10), 0xffffcc00, 0, 0});
        page.items.push_back(LineItem{QPointF(15, 100), QPointF(135, 100), 0xff00aa00, 0.5f});
    }
    PdfMetadata metadata;
    metadata.archival = true;
    metadata.creator = QStringLiteral("DevicesTest");
    metadata.created = QDateTime(QDate(2026, 12, 15), QTime(7, 30), QTimeZone::utc());
    // This runs a writer into memory, stores the bytes under the given name in the suite's folder
    // and returns the path.
    const auto save = [&](const QString& name, const std::function<bool(QIODevice*, QString*)>& write) {
        QBuffer out;
        out.open(QIODevice::WriteOnly);
        QString error;
        EXPECT_TRUE(write(&out, &error)) << error.toStdString();
        QFile file(s_dir->filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(out.data());
        return file.fileName();
    };
    const QString painted = save(QStringLiteral("pintado.pdf"), [&](QIODevice* out, QString* error) {
        // Only the page writer is changed in this copy, so both files carry the same metadata and
        // differ just in how their pages are made.
        PdfMetadata qt = metadata;
        qt.pageWriter = PdfPageWriter::PaintEngine;
        return finishPdf([&](QIODevice* pages, const PdfPart& part) { return exportPdf(doc, pages, qt, part); },
                         doc, qt, out, error);
    });
    std::vector<int> told;
    // This is called twice and told grows each time, so the order of the pages is checked before
    // the second call, which would start again from the front.
    const auto itemsPdf = [&](const QString& name) {
        return save(name, [&](QIODevice* out, QString* error) {
            return finishItemsPdf(doc, metadata, out, error, [&](int page) {
                EXPECT_EQ(QThread::currentThread(), QCoreApplication::instance()->thread());
                told.push_back(page);
            });
        });
    };
    const QString written = itemsPdf(QStringLiteral("itens.pdf"));

    const PdfReading qt = read(painted);
    const PdfReading items = read(written);
    EXPECT_TRUE(items.sound);
    EXPECT_TRUE(items.archivalMarks);
    EXPECT_TRUE(items.subsetsNamed);
    EXPECT_EQ(items.pictures, 1);
    EXPECT_EQ(items.bookmarks, qt.bookmarks);
    // The two writers may list the fonts in another order, so both lists are sorted before they
    // are compared.
    QStringList fonts = items.fonts;
    QStringList qtFonts = qt.fonts;
    fonts.sort();
    qtFonts.sort();
    EXPECT_EQ(fonts, qtFonts);
    // The producer names the library that wrote the file, so it has a value of its own here
    // instead of matching the painted file's.
    EXPECT_TRUE(items.producer.trimmed().startsWith(QStringLiteral("R08, HarfBuzz"))) << items.producer.toStdString();
    EXPECT_FALSE(told.empty());
    EXPECT_TRUE(std::is_sorted(told.begin(), told.end()));
    // The words are compared number by number with a tolerance instead of as the texts read()
    // makes, where a difference in the last digit would already count.
    const std::vector<pdftext::Word> qtWords = pdftext::words(painted);
    const std::vector<pdftext::Word> itemWords = pdftext::words(written);
    // The loop uses one index for both lists, so they must be of the same length before it starts.
    ASSERT_EQ(itemWords.size(), qtWords.size());
    for (size_t i = 0; i < qtWords.size(); ++i) {
        const pdftext::Word& a = itemWords[i];
        const pdftext::Word& b = qtWords[i];
        EXPECT_EQ(a.page, b.page);
        EXPECT_EQ(a.text, b.text);
        for (const auto& [mine, theirs] : {std::pair{a.xMin, b.xMin}, {a.xMax, b.xMax}, {a.yMin, b.yMin},
                                           {a.yMax, b.yMax}}) {
            EXPECT_NEAR(mine, theirs, 0.01) << b.text.toStdString() << " on page " << b.page + 1;
        }
    }
    // A form feed ends each page in the extracted text, so section number pageCount() - 1 is the
    // last page, the one added above.
    const QString lastPage = pdftext::text(written).section(u'\f', doc.pageCount() - 1, doc.pageCount() - 1);
    for (const char* shown : {"AVATAR Tô Wa, 11 kg → ✓ 日本", "Sublinhado", "Coluna"}) {
        EXPECT_TRUE(lastPage.contains(QString::fromUtf8(shown))) << shown << " in " << lastPage.toStdString();
    }

    // Another run: the same bytes but the file's own identifier.
    const auto withoutId = [](const QString& file) {
        return [&] {
            // The file is read as Latin-1, which turns each byte into one character, so comparing
            // the strings compares the bytes.
            QFile f(file);
            f.open(QIODevice::ReadOnly);
            return QString::fromLatin1(f.readAll());
        }().replace(QRegularExpression(QStringLiteral("/ID \\[<[0-9a-f]+><[0-9a-f]+>\\]")),
                                                QString());
    };
    // Only the pair of hexadecimal strings after /ID is left out; any other difference between the
    // two runs fails.
    EXPECT_EQ(withoutId(itemsPdf(QStringLiteral("itens-2.pdf"))), withoutId(written));
}

TEST_F(DevicesTest, PrinterPrintsThePageRangeInCollatedCopies) {
    QPrinter printer(QPrinter::HighResolution);
    // Printing goes to a PDF file, so the test needs no real printer and can read the sheets back.
    printer.setOutputFormat(QPrinter::PdfFormat);
    const QString out = s_dir->filePath(QStringLiteral("impresso.pdf"));
    printer.setOutputFileName(out);
    printer.setPrintRange(QPrinter::PageRange);
    // The range counts from 1 as a user would, while the callback reports pages from 0, so pages 2
    // and 3 are expected as 1 and 2.
    printer.setFromTo(2, 3);
    printer.setCopyCount(2);
    printer.setCollateCopies(true);
    std::vector<int> printed;
    ASSERT_TRUE(printDocument(*s_doc, printer, [&](int page) { printed.push_back(page); }));
    // A printer that makes copies itself is given the pages once; for another, the document has to
    // be sent twice. Collated copies then give 1, 2, 1, 2 and not 1, 1, 2, 2.
    const int copies = printer.supportsMultipleCopies() ? 1 : 2;
    std::vector<int> expected;
    for (int c = 0; c < copies; ++c) {
        expected.insert(expected.end(), {1, 2});
    }
    EXPECT_EQ(printed, expected);
    EXPECT_EQ(pdftext::pageCount(out), int(expected.size()));
    const QString firstSheet = pdftext::run(QStringLiteral("pdftotext"),
                                            {QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"),
                                             QStringLiteral("1"), out, QStringLiteral("-")});
    // The first sheet must still be numbered as page 2: the range chooses pages but does not
    // renumber them.
    EXPECT_TRUE(firstSheet.contains(QStringLiteral("Página 2 de %1").arg(s_doc->pageCount())));
}

// On screen, borders and lines are filled as strips and the strips of one line
// are joined. A grid whose shared edges come out of different sums (a box's
// left plus its width against the next box's left), borders of boxes stacked
// over and under other boxes' lines, a fill laid over a border after it and a
// line drawn in another colour: every edge is there along its whole length,
// and what was drawn later still covers what came before.
TEST(ScreenBorders, EveryEdgeIsDrawnAlongItsLengthInDrawingOrder) {
    Document doc;
    Page& page = doc.addPage();
    // Items are appended in the order of the calls, and that order is also the drawing order the
    // checks below rely on.
    auto box = [&](const QRectF& r, QRgb fill, QRgb pen, float width) {
        page.items.emplace_back(std::in_place_type<BoxItem>, BoxItem{r, fill, pen, width});
    };
    auto line = [&](QPointF from, QPointF to, QRgb color, float width) {
        page.items.emplace_back(std::in_place_type<LineItem>, LineItem{from, to, color, width});
    };
    // In binary 0.1 + 0.2 is slightly more than 0.3. Added up from 10, the widths put the grid's
    // edges at about 10.3, 24, 46.1, 56.03 and 97.33 mm.
    const double widths[] = {0.1 + 0.2, 13.7, 22.1, 9.93, 41.3};
    double x = 10;
    for (double w : widths) {
        for (int row = 0; row < 12; ++row) {
            box(QRectF(x, 20 + row * 4.2, w, 4.2), 0, 0xff000000, 0.25f);
            // In rows 1, 4, 7 and 10 a line is drawn over the box's left edge, so strips of boxes
            // and lines meet along the same edge.
            if (row % 3 == 1) {
                line(QPointF(x, 20 + row * 4.2), QPointF(x, 20 + (row + 1) * 4.2), 0xff000000, 0.25f);
            }
        }
        x += w;
    }
    // Below, a column of boxes in some rows only, its right edge the sum
    // 66.35 + 22, and lines down 88.35 mm as typed where there is no box, one
    // by one, as rows put them: the two edges differ in their last bits.
    for (int row = 0; row < 12; ++row) {
        // Boxes make the edge in rows 0 to 3 and 8 to 11, single lines in rows 4 to 7, that is
        // from 116.8 to 133.6 mm.
        if (row < 4 || row > 7) {
            box(QRectF(66.35, 100 + row * 4.2, 22, 4.2), 0, 0xff000000, 0.25f);
        } else {
            line(QPointF(88.35, 100 + row * 4.2), QPointF(88.35, 100 + (row + 1) * 4.2), 0xff000000, 0.25f);
        }
    }
    // After the loop x is the grid's right edge, 97.33 mm, so both lines span its whole width. The
    // second is red and twice as thick.
    line(QPointF(10, 80), QPointF(x, 80), 0xff000000, 0.25f);
    line(QPointF(10, 90), QPointF(x, 90), 0xffff0000, 0.5f);
    // A white box laid over part of the grid after it, and a border drawn over that box.
    box(QRectF(20, 30, 20, 10), 0xffffffff, 0, 0);
    box(QRectF(25, 32, 10, 5), 0, 0xff000000, 0.25f);

    // At 96 dpi a millimetre is about 3.78 pixels, so a border of 0.25 mm is a little under one
    // pixel wide.
    const double dotsPerMm = 96 / 25.4;
    QImage image(int(doc.pageSize().width() * dotsPerMm), int(doc.pageSize().height() * dotsPerMm),
                 QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    {
        // The painter ends with this block, so the drawing is finished before pixels are read from
        // the image.
        QPainter painter(&image);
        paintPage(doc, 0, painter, dotsPerMm);
    }
    // The darkest of the two pixels either side of a point in millimetres, across the edge.
    auto darkAcross = [&](double xMm, double yMm, bool vertical) {
        // The position is cut to a whole pixel, and an edge may come out on the one beside it:
        // 88.35 mm is 333.9 pixels and is looked for on 332 to 334.
        const int px = int(xMm * dotsPerMm);
        const int py = int(yMm * dotsPerMm);
        int darkest = 255;
        for (int d = -1; d <= 1; ++d) {
            const QPoint p = vertical ? QPoint(px + d, py) : QPoint(px, py + d);
            darkest = std::min(darkest, qGray(image.pixel(p)));
        }
        return darkest;
    };
    // Steps of 0.9 mm are about 3.4 pixels, much shorter than a row of 4.2 mm, so every row's
    // stretch of the edge is looked at. The limit of 160 accepts an edge that comes out grey
    // instead of black.
    for (double y = 101; y < 150; y += 0.9) {
        EXPECT_LT(darkAcross(88.35, y, true), 160) << "edge at 88.35 mm, at " << y << " mm";
    }
    x = 10;
    // Five columns have six edges, found again by adding up the same widths from 10.
    for (int edge = 0; edge <= 5; ++edge) {
        for (double y = 21; y < 70; y += 0.9) {
            // The white box covers 20 to 40 mm across and 30 to 40 mm down; a margin of 1 mm is
            // left around it, so its own rim is not judged.
            if (x > 19 && x < 41 && y > 29 && y < 41) {
                continue;  // under the white box
            }
            EXPECT_LT(darkAcross(x, y, true), 160) << "edge " << edge << " at " << y << " mm";
        }
        // The last edge has no width after it, and reading widths[5] would go past the end.
        if (edge < 5) {
            x += widths[edge];
        }
    }
    // Twelve rows have thirteen horizontal edges. The loop above left x at the grid's right side,
    // which bounds the steps along each of them.
    for (int row = 0; row <= 12; ++row) {
        for (double along = 11; along < x - 1; along += 3.1) {
            // The edges of rows 3 and 4, at 32.6 and 36.8 mm, lie under the white box; those at
            // 28.4 and 41 mm are outside it and are checked along their whole length.
            if (along > 19 && along < 41 && row >= 3 && row <= 4) {
                continue;
            }
            EXPECT_LT(darkAcross(along, 20 + row * 4.2, false), 160) << "row " << row << " at " << along << " mm";
        }
    }
    EXPECT_LT(darkAcross(50, 80, false), 160);
    // Full red with little green shows that the line kept its own colour and was not joined to the
    // black ones.
    EXPECT_EQ(image.pixelColor(int(50 * dotsPerMm), int(90 * dotsPerMm)).red(), 255);
    EXPECT_LT(image.pixelColor(int(50 * dotsPerMm), int(90 * dotsPerMm)).green(), 128);
    // The white box hides the grid's edge at 10.3 + 13.7 = 24 mm, and the border over it shows.
    EXPECT_EQ(darkAcross(24, 38.5, true), 255);
    // This is the left side of the small border, which was drawn after the white box and so must
    // show on top of it.
    EXPECT_LT(darkAcross(25, 34, true), 160);
}

}  // namespace
