#include "PdfFinish.h"

#include <exception>
#include <stdexcept>
#include <vector>

#include <QIODevice>
#include <QTemporaryFile>
#include <qpdf/Buffer.hh>
#include <qpdf/Pipeline.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFWriter.hh>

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
    info.replaceKey("/Producer", QPDFObjectHandle::newUnicodeString(utf8(pdfProducer())));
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
        if (m_device.write(reinterpret_cast<const char*>(data), qint64(length)) != qint64(length)) {
            throw std::runtime_error(m_device.errorString().toStdString());
        }
    }
    void finish() override {}

private:
    QIODevice& m_device;
};

}  // namespace

bool finishPdf(const std::function<bool(QIODevice* pages)>& paint, const Document& document,
               const PdfMetadata& metadata, QIODevice* out, QString* error) {
    // The painted pages wait in a file of their own (readable by this user only) while qpdf
    // reads them as objects: a day's PDF is never held in memory.
    QTemporaryFile pages;
    if (!pages.open()) {
        *error =
            QStringLiteral("não foi possível criar o arquivo temporário do PDF: %1").arg(pages.errorString());
        return false;
    }
    if (!paint(&pages) || !pages.flush()) {
        *error = QStringLiteral("não foi possível gerar o PDF");
        return false;
    }
    try {
        QPDF pdf;
        pdf.setSuppressWarnings(true);
        pdf.processFile(QFile::encodeName(pages.fileName()).constData());
        addBookmarks(pdf, document);
        if (metadata.archival) {
            matchInfoToXmp(pdf, metadata);
        }
        DevicePipeline device(*out);
        QPDFWriter writer(pdf);
        writer.setOutputPipeline(&device);
        // PDF/A-1 is PDF 1.4: no object or cross-reference streams.
        writer.setObjectStreamMode(qpdf_o_disable);
        // Streams stay as written: the pages compressed, the XMP metadata as plain text (PDF/A-1 wants it unfiltered).
        writer.setCompressStreams(false);
        writer.setDecodeLevel(qpdf_dl_none);
        writer.write();
        return true;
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
