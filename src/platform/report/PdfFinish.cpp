#include "PdfFinish.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <exception>
#include <map>
#include <memory>
#include <set>
#include <stdexcept>
#include <vector>

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QFile>
#include <QIODevice>
#include <QSemaphore>
#include <QThread>
#include <qpdf/Buffer.hh>
#include <qpdf/Pipeline.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include "OutputFile.h"
#include "PdfSignature.h"
#include "TemporaryFiles.h"
#include "report/Fonts.h"
#include "report/PdfItemsWriter.h"
#include "report/ShapedText.h"

namespace report {

namespace {

constexpr double kPointsPerMm = 72.0 / 25.4;

std::string utf8(const QString& text) {
    return text.toStdString();
}

// "D:YYYYMMDDHHmmSS+HH'mm'", the Info dictionary's form of a time.
std::string pdfDate(const QDateTime& time) {
    const int offset = time.offsetFromUtc();
    const int minutes = std::abs(offset) / 60;
    return QStringLiteral("D:%1%2%3'%4'")
        .arg(time.toString(QStringLiteral("yyyyMMddHHmmss")))
        .arg(offset < 0 ? QStringLiteral("-") : QStringLiteral("+"))
        .arg(minutes / 60, 2, 10, QChar(u'0'))
        .arg(minutes % 60, 2, 10, QChar(u'0'))
        .toStdString();
}

// One bookmark per outline entry, in order, each leading to the top of its block on its first page.
void addBookmarks(QPDF& pdf, const Document& document) {
    const std::vector<QPDFObjectHandle> pages = pdf.getAllPages();
    std::vector<QPDFObjectHandle> items;
    QPDFObjectHandle outlines = pdf.makeIndirectObject(QPDFObjectHandle::parse("<< /Type /Outlines >>"));
    for (const OutlineEntry& entry : document.outline()) {
        if (entry.page < 0 || entry.page >= int(pages.size())) {
            continue;
        }
        QPDFObjectHandle page = pages.at(size_t(entry.page));
        const double height = page.getKey("/MediaBox").getArrayItem(3).getNumericValue();
        QPDFObjectHandle destination = QPDFObjectHandle::newArray();
        destination.appendItem(page);
        destination.appendItem(QPDFObjectHandle::newName("/XYZ"));
        destination.appendItem(QPDFObjectHandle::newNull());
        destination.appendItem(QPDFObjectHandle::newReal(height - entry.y * kPointsPerMm, 2));
        destination.appendItem(QPDFObjectHandle::newNull());
        QPDFObjectHandle item = pdf.makeIndirectObject(QPDFObjectHandle::newDictionary());
        item.replaceKey("/Title", QPDFObjectHandle::newUnicodeString(utf8(entry.caption)));
        item.replaceKey("/Parent", outlines);
        item.replaceKey("/Dest", destination);
        if (!items.empty()) {
            item.replaceKey("/Prev", items.back());
            items.back().replaceKey("/Next", item);
        }
        items.push_back(item);
    }
    if (items.empty()) {
        return;
    }
    outlines.replaceKey("/First", items.front());
    outlines.replaceKey("/Last", items.back());
    outlines.replaceKey("/Count", QPDFObjectHandle::newInteger(qint64(items.size())));
    QPDFObjectHandle root = pdf.getRoot();
    root.replaceKey("/Outlines", outlines);
    root.replaceKey("/PageMode", QPDFObjectHandle::newName("/UseOutlines"));
}

void matchInfoToXmp(QPDF& pdf, const PdfMetadata& metadata) {
    QPDFObjectHandle trailer = pdf.getTrailer();
    QPDFObjectHandle info = trailer.getKey("/Info");
    if (!info.isDictionary()) {
        info = pdf.makeIndirectObject(QPDFObjectHandle::newDictionary());
        trailer.replaceKey("/Info", info);
    }
    info.replaceKey("/Producer", QPDFObjectHandle::newUnicodeString(utf8(pdfProducer(metadata.pageWriter))));
    if (metadata.created.isValid()) {
        info.replaceKey("/CreationDate", QPDFObjectHandle::newString(pdfDate(metadata.created)));
        info.replaceKey("/ModDate", QPDFObjectHandle::newString(pdfDate(metadata.created)));
    }
}

// Hands qpdf's output on to a device as it is written, so that no copy of the whole file is held.
class DevicePipeline : public Pipeline {
public:
    explicit DevicePipeline(QIODevice& device) : Pipeline("device", nullptr), m_device(device) {}

    void write(unsigned char const* data, size_t length) override {
        QString why;
        if (!core::writeWhole(m_device,
                              QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(length)),
                              &why)) {
            throw std::runtime_error(why.toStdString());
        }
    }
    void finish() override {}

private:
    QIODevice& m_device;
};

// The joined parts each embedded their own copy of the fonts, pictures and graphic states their
// pages share: a resource equal to one met before, object for object and byte for byte, is
// replaced by that one, so the file keeps each once.
class SharedResources {
public:
    explicit SharedResources(QPDF& pdf) : m_pdf(pdf) {}

    void share() {
        for (QPDFObjectHandle page : m_pdf.getAllPages()) {
            QPDFObjectHandle resources = page.getKey("/Resources");
            if (!resources.isDictionary()) {
                continue;
            }
            for (const std::string& category : resources.getKeys()) {
                QPDFObjectHandle named = resources.getKey(category);
                if (!named.isDictionary()) {
                    continue;
                }
                for (const std::string& name : named.getKeys()) {
                    QPDFObjectHandle resource = named.getKey(name);
                    if (!resource.isIndirect()) {
                        continue;
                    }
                    const auto [first, isNew] = m_first.try_emplace(category + digest(resource), resource);
                    if (!isNew && first->second.getObjGen() != resource.getObjGen()) {
                        named.replaceKey(name, first->second);
                    }
                }
            }
        }
    }

private:
    // What an object holds, the objects it refers to written out in its place (a copied
    // object may hold directly what its original referred to), and stream data by its hash.
    std::string digest(QPDFObjectHandle object) {
        if (!object.isIndirect()) {
            return describe(object);
        }
        const QPDFObjGen id = object.getObjGen();
        if (const auto known = m_digests.find(id); known != m_digests.end()) {
            return known->second;
        }
        m_digests[id] = "cycle " + id.unparse(' ');  // an object reached again through itself
        return m_digests[id] = describe(object);
    }

    std::string describe(QPDFObjectHandle object) {
        if (object.isStream()) {
            const std::shared_ptr<Buffer> data = object.getRawStreamData();
            const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data->getBuffer()),
                                                             qsizetype(data->getSize()));
            return "stream " + describe(object.getDict()) + " " +
                   QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex().toStdString();
        }
        if (object.isDictionary()) {
            std::string text = "<<";
            for (const std::string& key : object.getKeys()) {  // in order
                QPDFObjectHandle value = object.getKey(key);
                text += key + " " + (key == "/FontName" ? withoutSubsetTag(value) : digest(value)) + " ";
            }
            return text + ">>";
        }
        if (object.isArray()) {
            std::string text = "[";
            for (QPDFObjectHandle item : object.aitems()) {
                text += digest(item) + " ";
            }
            return text + "]";
        }
        return object.unparseResolved();
    }

    // A subset font's name starts with a tag of six capitals that each writer draws from its own
    // object numbers: the same glyphs may come under another tag.
    static std::string withoutSubsetTag(QPDFObjectHandle name) {
        if (!name.isName()) {
            return name.unparseResolved();
        }
        const std::string text = name.getName();  // "/ABCDEF+Family"
        const bool tagged =
            text.size() > 8 && text[7] == '+' &&
            std::all_of(text.begin() + 1, text.begin() + 7, [](char c) { return c >= 'A' && c <= 'Z'; });
        return tagged ? "/" + text.substr(8) : text;
    }

    QPDF& m_pdf;
    std::map<QPDFObjGen, std::string> m_digests;
    std::map<std::string, QPDFObjectHandle> m_first;
};

// Writes the file as an archival PDF wants it.
void writeArchival(QPDFWriter& writer) {
    // PDF/A-1 is PDF 1.4: no object or cross-reference streams.
    writer.setObjectStreamMode(qpdf_o_disable);
    writer.setMinimumPDFVersion("1.4");
    // Streams stay as written: the pages compressed, the XMP metadata as plain text
    // (PDF/A-1 wants it unfiltered).
    writer.setCompressStreams(false);
    writer.setDecodeLevel(qpdf_dl_none);
    writer.write();
}

// A signature covers the finished bytes: the file is written aside without a name, signed
// there, then streamed to out, so that out never holds an unsigned file.
bool writeSigned(QPDF& pdf, const PdfSigner& signer, const QDateTime& time, QIODevice& out, QString* error) {
    const QPDFObjectHandle signature = signer.addSignatureField(pdf, time);
    core::UnnamedTemporaryFile file;
    QFile aside;
    if (!file.isOpen() || !aside.open(file.descriptor(), QIODevice::ReadWrite, QFileDevice::DontCloseHandle)) {
        *error = QStringLiteral("não foi possível criar o arquivo temporário do PDF: %1").arg(file.errorString());
        return false;
    }
    DevicePipeline device(aside);
    QPDFWriter writer(pdf);
    writer.setOutputPipeline(&device);
    writeArchival(writer);
    const qint64 size = aside.size();
    const std::map<QPDFObjGen, QPDFXRefEntry> written = writer.getWrittenXRefTable();
    const auto entry = written.find(writer.getRenumberedObjGen(signature.getObjGen()));
    if (entry == written.end()) {
        *error = QStringLiteral("o dicionário da assinatura não foi escrito");
        return false;
    }
    if (!signer.signWrittenFile(file.descriptor(), size, entry->second.getOffset(), time, error)) {
        return false;
    }
    // The signed file, to its target a piece at a time.
    aside.seek(0);
    QByteArray piece;
    while (!(piece = aside.read(1 << 20)).isEmpty()) {
        if (!core::writeWhole(out, piece, error)) {
            return false;
        }
    }
    return aside.error() == QFileDevice::NoError || (*error = aside.errorString(), false);
}

// A font subset's name carries a tag of six capitals and "+" (ISO 32000-1, 9.6.4), so that
// readers and validators take it for a subset. The tag is drawn from the subset's own font
// program: the same subset gets the same tag, whichever writer painted it and whatever object
// number it came under.
class SubsetTags {
public:
    void tag(QPDF& pdf) {
        for (QPDFObjectHandle page : pdf.getAllPages()) {
            QPDFObjectHandle fonts = page.getKey("/Resources").getKey("/Font");
            if (!fonts.isDictionary()) {
                continue;
            }
            for (const std::string& name : fonts.getKeys()) {
                tagFont(fonts.getKey(name));
            }
        }
    }

private:
    void tagFont(QPDFObjectHandle font) {
        if (!font.isDictionary() || (font.isIndirect() && !m_done.insert(font.getObjGen()).second)) {
            return;
        }
        // A composite font's program hangs under its descendant; a simple font's under itself.
        QPDFObjectHandle described = font;
        QPDFObjectHandle descendants = font.getKey("/DescendantFonts");
        if (descendants.isArray() && descendants.getArrayNItems() > 0) {
            described = descendants.getArrayItem(0);
        }
        QPDFObjectHandle descriptor = described.getKey("/FontDescriptor");
        if (!descriptor.isDictionary()) {
            return;
        }
        QPDFObjectHandle program;
        for (const char* key : {"/FontFile2", "/FontFile3", "/FontFile"}) {
            if (descriptor.getKey(key).isStream()) {
                program = descriptor.getKey(key);
                break;
            }
        }
        if (!program.isStream()) {
            return;  // not embedded: no subset to name
        }
        const std::string tag = tagOf(program);
        for (QPDFObjectHandle named : {font, described}) {
            if (named.getKey("/BaseFont").isName()) {
                named.replaceKey("/BaseFont", tagged(named.getKey("/BaseFont").getName(), tag));
            }
        }
        if (descriptor.getKey("/FontName").isName()) {
            descriptor.replaceKey("/FontName", tagged(descriptor.getKey("/FontName").getName(), tag));
        }
    }

    static std::string tagOf(QPDFObjectHandle program) {
        const std::shared_ptr<Buffer> data = program.getRawStreamData();
        const QByteArray hash = QCryptographicHash::hash(
            QByteArray::fromRawData(reinterpret_cast<const char*>(data->getBuffer()), qsizetype(data->getSize())),
            QCryptographicHash::Sha256);
        std::string tag;
        for (int i = 0; i < 6; ++i) {
            tag += char('A' + quint8(hash.at(i)) % 26);
        }
        return tag;
    }

    // "/QABCDE+Family" or "/Family" as "/TAG+Family".
    static QPDFObjectHandle tagged(const std::string& name, const std::string& tag) {
        std::string bare = name.substr(1);
        const bool hasTag = bare.size() > 7 && bare[6] == '+' &&
                            std::all_of(bare.begin(), bare.begin() + 6, [](char c) { return c >= 'A' && c <= 'Z'; });
        if (hasTag) {
            bare = bare.substr(7);
        }
        return QPDFObjectHandle::newName("/" + tag + "+" + bare);
    }

    std::set<QPDFObjGen> m_done;
};

// The pages painted as parts, each in a temporary file without a name.
struct PaintedParts {
    std::vector<std::unique_ptr<core::UnnamedTemporaryFile>> files;
    QString error;
};

// Paints a part into its file: empty, or why it failed (the file's own error where it has one,
// such as a full disk).
QString paintPart(const PaintPdfPart& paint, const core::UnnamedTemporaryFile& file, const PdfPart& part) {
    const QString failed = QStringLiteral("não foi possível gerar o PDF");
    QFile device;
    if (!device.open(file.descriptor(), QIODevice::WriteOnly, QFileDevice::DontCloseHandle)) {
        return QStringLiteral("%1: %2").arg(failed, device.errorString());
    }
    if (paint(&device, part) && device.flush()) {
        return {};
    }
    return device.error() != QFileDevice::NoError ? QStringLiteral("%1: %2").arg(failed, device.errorString())
                                                  : failed;
}

// The first page of each of so many parts with about as many drawing items each (pages differ:
// a chamber's full grid against the summary's few lines); every part has a page at least.
std::vector<int> partsOfEqualWork(const Document& document, int parts) {
    const int pages = document.pageCount();
    std::vector<qint64> itemsBefore(size_t(pages) + 1, 0);
    for (int page = 0; page < pages; ++page) {
        itemsBefore[size_t(page) + 1] = itemsBefore[size_t(page)] + qint64(document.page(page).items.size());
    }
    std::vector<int> firsts{0};
    for (int part = 1; part < parts; ++part) {
        const qint64 share = itemsBefore.back() * part / parts;
        int first =
            int(std::lower_bound(itemsBefore.begin(), itemsBefore.end(), share) - itemsBefore.begin());
        first = std::clamp(first, firsts.back() + 1, pages - (parts - part));
        firsts.push_back(first);
    }
    return firsts;
}

PaintedParts paintParts(const PaintPdfPart& paint, const Document& document, int writers,
                        const std::function<void(int page)>& progress) {
    PaintedParts parts;
    for (int i = 0; i < writers; ++i) {
        parts.files.push_back(std::make_unique<core::UnnamedTemporaryFile>());
        if (!parts.files.back()->isOpen()) {
            parts.error = QStringLiteral("não foi possível criar o arquivo temporário do PDF: %1")
                              .arg(parts.files.back()->errorString());
            return parts;
        }
    }
    if (writers == 1) {
        PdfPart whole;
        whole.progress = progress;
        parts.error = paintPart(paint, *parts.files.front(), whole);
        return parts;
    }
    ensureFontSubstitutions();
    const DocumentCharacters characters = documentCharacters(document);
    std::atomic<int> painted{0};
    std::vector<QString> failures(static_cast<size_t>(writers));
    std::vector<std::unique_ptr<QThread>> threads;
    QSemaphore cores(std::max(1, QThread::idealThreadCount()));
    const int pages = document.pageCount();
    const std::vector<int> firstPages = partsOfEqualWork(document, writers);
    for (int i = 0; i < writers; ++i) {
        PdfPart part;
        part.first = firstPages[size_t(i)];
        part.end = i + 1 < writers ? firstPages[size_t(i) + 1] : pages;
        part.glyphPage = &characters;
        part.progress = [&painted](int) { painted.fetch_add(1, std::memory_order_relaxed); };
        threads.push_back(std::unique_ptr<QThread>(QThread::create([&, i, part] {
            const QSemaphoreReleaser core = (cores.acquire(), QSemaphoreReleaser(cores));
            keepFewerShapedTexts();
            failures[size_t(i)] = paintPart(paint, *parts.files[size_t(i)], part);
        })));
        threads.back()->start();
    }
    // Progress is told here, on the caller's thread, as the writers go.
    int told = -1;
    for (const std::unique_ptr<QThread>& thread : threads) {
        while (!thread->wait(QDeadlineTimer(50))) {
            const int now = std::min(painted.load(std::memory_order_relaxed), pages - 1);
            if (progress && now != told) {
                progress(now);
                told = now;
            }
        }
    }
    for (const QString& failure : failures) {
        if (!failure.isEmpty()) {
            parts.error = failure;
            break;
        }
    }
    return parts;
}

std::unique_ptr<QPDF> readPart(const core::UnnamedTemporaryFile& file) {
    FILE* stream = file.openForReading();
    if (stream == nullptr) {
        throw std::runtime_error(qt_error_string(errno).toStdString());
    }
    auto part = std::make_unique<QPDF>();
    part->setSuppressWarnings(true);
    part->processFile("páginas", stream, true);
    return part;
}

// Pages per writer below which another writer costs more than it saves: each part
// embeds its fonts and starts with a page of every character, about a tenth of a
// second of processor time (four parts of the large demo day's 234 pages took 1.44
// times one writer's processor time, two parts 1.02 times).
constexpr int kPagesPerWriter = 100;
// The parts a document is painted in depend on the document alone, never on the
// machine: the same report is the same file, byte for byte in its pages, on any
// machine, so that an archive's pages compare with a new generation's wherever it
// is checked. The cores take the parts a few at a time.
constexpr int kMostWriters = 4;

// The pages in one qpdf document, made a file: subset fonts named as such, the outline as
// bookmarks, the Info dictionary matched to the XMP, signed when a signer is given, to out.
bool finishJoined(QPDF& pdf, const Document& document, const PdfMetadata& metadata, QIODevice& out,
                  QString* error, const PdfSigner* signer) {
    SubsetTags().tag(pdf);
    addBookmarks(pdf, document);
    if (metadata.archival) {
        matchInfoToXmp(pdf, metadata);
    }
    if (signer != nullptr) {
        return writeSigned(pdf, *signer, metadata.created.isValid() ? metadata.created
                                                                    : QDateTime::currentDateTimeUtc(),
                           out, error);
    }
    DevicePipeline device(out);
    QPDFWriter writer(pdf);
    writer.setOutputPipeline(&device);
    writeArchival(writer);
    return true;
}

}  // namespace

int pdfWriters(int pages) {
    return std::clamp(pages / kPagesPerWriter, 1, kMostWriters);
}

bool finishPdf(const PaintPdfPart& paint, const Document& document, const PdfMetadata& metadata,
               QIODevice* out, QString* error, const std::function<void(int page)>& progress, int writers,
               const PdfSigner* signer) {
    // The painted pages wait in files of their own, without a name, while qpdf reads them as
    // objects: a day's PDF is never held in memory, and no file outlives the process.
    const int pages = document.pageCount();
    const PaintedParts parts =
        paintParts(paint, document,
                   writers > 0 ? std::clamp(writers, 1, std::max(1, pages)) : pdfWriters(pages), progress);
    if (!parts.error.isEmpty()) {
        *error = parts.error;
        return false;
    }
    try {
        const std::unique_ptr<QPDF> pdf = readPart(*parts.files.front());
        // The other parts are read as their pages are written.
        std::vector<std::unique_ptr<QPDF>> others;
        if (parts.files.size() > 1) {
            QPDFPageDocumentHelper joined(*pdf);
            joined.removePage(joined.getAllPages().front());  // the glyph page
            for (size_t i = 1; i < parts.files.size(); ++i) {
                others.push_back(readPart(*parts.files[i]));
                const std::vector<QPDFPageObjectHelper> partPages =
                    QPDFPageDocumentHelper(*others.back()).getAllPages();
                for (size_t page = 1; page < partPages.size(); ++page) {  // after its glyph page
                    joined.addPage(partPages[page], false);
                }
            }
            SharedResources(*pdf).share();
        }
        return finishJoined(*pdf, document, metadata, *out, error, signer);
    } catch (const std::exception& e) {
        *error = QString::fromStdString(e.what());
        return false;
    }
}

bool finishItemsPdf(const Document& document, const PdfMetadata& metadata, QIODevice* out, QString* error,
                    const std::function<void(int page)>& progress, const PdfSigner* signer) {
    try {
        QPDF pdf;
        pdf.emptyPDF();
        writeItemPages(document, metadata, pdf, progress);
        return finishJoined(pdf, document, metadata, *out, error, signer);
    } catch (const std::exception& e) {
        *error = QString::fromStdString(e.what());
        return false;
    }
}

bool readPdfXmp(const QString& fileName, QByteArray* xmp, QString* error) {
    try {
        QPDF pdf;
        pdf.setSuppressWarnings(true);
        pdf.processFile(fileName.toLocal8Bit().constData());
        QPDFObjectHandle metadata = pdf.getRoot().getKey("/Metadata");
        xmp->clear();
        if (metadata.isStream()) {
            const std::shared_ptr<Buffer> data = metadata.getStreamData(qpdf_dl_generalized);
            *xmp = QByteArray(reinterpret_cast<const char*>(data->getBuffer()), qsizetype(data->getSize()));
        }
        return true;
    } catch (const std::exception& e) {
        *error = QString::fromStdString(e.what());
        return false;
    }
}

}  // namespace report
