/*
 * Exports a finished document through Qt's PDF writer and builds the XMP metadata packet that can
 * go with it. The exportPdf() overloads all end in write(), which fixes the page setup before
 * painting starts and then paints the chosen range of pages. The overload with metadata first
 * hands the writer its title, creator and packet, and write() fills in only what is still empty.
 * documentCharacters() collects what each font shows, in the form a part's glyphPage takes.
 */
#include "PdfExport.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <set>
#include <variant>

#include <QFile>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QXmlStreamWriter>
#include <hb.h>

#include "report/PagePainter.h"
#include "report/PdfCompression.h"

namespace report {

namespace {
// Dots per inch; write() divides by 25.4 to get about 47.24 dots per millimetre, the scale the
// pages are painted at.
constexpr int kPdfResolution = 1200;

// QPageLayout wants the size upright and turns it itself: paper of 297 x 210 is passed as 210 x
// 297 with Landscape. Passing the wide size with Landscape would turn it twice. Square paper
// counts as portrait.
QPageLayout layoutFor(const QSizeF& paper) {
    const bool landscape = paper.width() > paper.height();
    const QSizeF portrait = landscape ? paper.transposed() : paper;
    return QPageLayout(QPageSize(portrait, QPageSize::Millimeter, QString(), QPageSize::ExactMatch),
                       landscape ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF(0, 0, 0, 0),
                       QPageLayout::Millimeter);
}

// Each font's characters, one glyph run apart, in the order given.
void paintGlyphPage(const Document& document, const DocumentCharacters& characters, QPainter& painter) {
    ensureFontSubstitutions();
    // The position in characters is the index in the document's font table, so the lists must come
    // from the same document, as documentCharacters() builds them.
    for (size_t font = 0; font < characters.size(); ++font) {
        painter.setFont(toQFont(document.fonts().at(int(font))));
        for (const char32_t c : characters[font]) {
            // One call per character keeps text shaping from merging neighbours into a ligature.
            // Overprinting at one point is harmless, since only the order of the glyphs matters
            // here.
            painter.drawText(QPointF(100, 100), QString::fromUcs4(&c, 1));
        }
    }
}

bool write(const Document& document, QPdfWriter& writer, const PdfPart& part = {}) {
    writer.setResolution(kPdfResolution);
    writer.setPageLayout(layoutFor(document.pageSize()));
    // A caller's own title and creator (the exports with metadata) stay.
    if (writer.title().isEmpty()) {
        // xmpPacket() falls back to the same title, so the Info dictionary and the XMP agree when
        // the metadata has none.
        writer.setTitle(document.title());
    }
    if (writer.creator().isEmpty()) {
        writer.setCreator(QStringLiteral("R08"));
    }
    // Pages are compressed as they are written, fonts at the end.
    const DeflateLevelOnThisThread deflateLevel(kPdfDeflateLevel);
    // Declared after the level guard and so destroyed before it: streams started while the painter
    // ends still get the guard's level.
    QPainter painter;
    if (!painter.begin(&writer)) {
        return false;
    }
    const double dotsPerMm = kPdfResolution / 25.4;
    // An end past the document is clamped: with 10 pages, first 4 and end 20 paint pages 4 to 9.
    const int end = part.end < 0 ? document.pageCount() : std::min(part.end, document.pageCount());
    bool firstPage = true;
    if (part.glyphPage != nullptr) {
        paintGlyphPage(document, *part.glyphPage, painter);
        firstPage = false;
    }
    for (int page = part.first; page < end; ++page) {
        // Beginning the painter has already opened a page, so newPage() runs only between pages;
        // calling it for the first would leave a blank one in front. After a glyph page every
        // document page needs it.
        if (!firstPage) {
            writer.newPage();
        }
        firstPage = false;
        if (part.progress) {
            part.progress(page);
        }
        paintPage(document, page, painter, dotsPerMm);
    }
    return painter.end();
}
}  // namespace

bool exportPdf(const Document& document, const QString& fileName) {
    QFile file(fileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        return false;
    }
    const bool ok = exportPdf(document, &file);
    file.close();
    // The error is read after close() because closing flushes the buffered bytes, and that last
    // write can still fail, on a full disk for instance.
    return ok && file.error() == QFileDevice::NoError;
}

bool exportPdf(const Document& document, QIODevice* device, const PdfPart& part) {
    QPdfWriter writer(device);
    return write(document, writer, part);
}

// The versions are those of the libraries running, not of the headers compiled against, so the
// text changes when a library is replaced.
QString pdfProducer(PdfPageWriter writer) {
    if (writer == PdfPageWriter::DrawingItems) {
        return QStringLiteral("R08, HarfBuzz %1, qpdf").arg(QString::fromLatin1(hb_version_string()));
    }
    return QStringLiteral("Qt %1, qpdf").arg(QString::fromLatin1(qVersion()));
}

namespace {
// Namespace URIs are compared character by character, the final # or / included. They must equal
// the ones xmpPacket() declares, or the XML writer makes up prefixes of its own.
const QString kRdf = QStringLiteral("http://www.w3.org/1999/02/22-rdf-syntax-ns#");
const QString kExtension = QStringLiteral("http://www.aiim.org/pdfa/ns/extension/");
const QString kSchema = QStringLiteral("http://www.aiim.org/pdfa/ns/schema#");
const QString kProperty = QStringLiteral("http://www.aiim.org/pdfa/ns/property#");

// PDF/A admits only the XMP schemas it knows or that the packet describes: the
// producer's own fields are described as text properties of an extension schema.
void writeExtensionSchema(QXmlStreamWriter& w, const PdfMetadata& metadata) {
    // A second Description beside the packet's first one; the same empty "about" makes both speak
    // of this document.
    w.writeStartElement(kRdf, QStringLiteral("Description"));
    w.writeAttribute(kRdf, QStringLiteral("about"), QString());
    w.writeStartElement(kExtension, QStringLiteral("schemas"));
    w.writeStartElement(kRdf, QStringLiteral("Bag"));
    w.writeStartElement(kRdf, QStringLiteral("li"));
    w.writeAttribute(kRdf, QStringLiteral("parseType"), QStringLiteral("Resource"));
    w.writeTextElement(kSchema, QStringLiteral("schema"), metadata.fieldPrefix);
    w.writeTextElement(kSchema, QStringLiteral("namespaceURI"), metadata.fieldNamespace);
    w.writeTextElement(kSchema, QStringLiteral("prefix"), metadata.fieldPrefix);
    w.writeStartElement(kSchema, QStringLiteral("property"));
    w.writeStartElement(kRdf, QStringLiteral("Seq"));
    for (const auto& field : metadata.fields) {
        w.writeStartElement(kRdf, QStringLiteral("li"));
        w.writeAttribute(kRdf, QStringLiteral("parseType"), QStringLiteral("Resource"));
        // Must be the element name xmpPacket() writes for the field, since this entry is what
        // describes that element. The name also serves as the description.
        w.writeTextElement(kProperty, QStringLiteral("name"), field.first);
        w.writeTextElement(kProperty, QStringLiteral("valueType"), QStringLiteral("Text"));
        w.writeTextElement(kProperty, QStringLiteral("category"), QStringLiteral("external"));
        w.writeTextElement(kProperty, QStringLiteral("description"), field.first);
        w.writeEndElement();
    }
    w.writeEndElement();  // Seq
    w.writeEndElement();  // property
    w.writeEndElement();  // li
    w.writeEndElement();  // Bag
    w.writeEndElement();  // schemas
    w.writeEndElement();  // Description
}
}  // namespace

QByteArray xmpPacket(const PdfMetadata& metadata, const QString& documentTitle) {
    const QString rdf = QStringLiteral("http://www.w3.org/1999/02/22-rdf-syntax-ns#");
    const QString dc = QStringLiteral("http://purl.org/dc/elements/1.1/");
    const QString xmp = QStringLiteral("http://ns.adobe.com/xap/1.0/");
    QByteArray packet;
    QXmlStreamWriter w(&packet);
    w.setAutoFormatting(true);
    w.writeProcessingInstruction(
        QStringLiteral("xpacket"),
        QStringLiteral("begin=\"%1\" id=\"W5M0MpCehiHzreSzNTczkc9d\"").arg(QChar(0xfeff)));
    // Declared before any element is open, the namespaces all land on the xmpmeta element, and
    // everything inside can use their prefixes.
    w.writeNamespace(QStringLiteral("adobe:ns:meta/"), QStringLiteral("x"));
    w.writeNamespace(rdf, QStringLiteral("rdf"));
    w.writeNamespace(dc, QStringLiteral("dc"));
    w.writeNamespace(xmp, QStringLiteral("xmp"));
    if (metadata.archival) {
        w.writeNamespace(QStringLiteral("http://ns.adobe.com/pdf/1.3/"), QStringLiteral("pdf"));
        w.writeNamespace(QStringLiteral("http://www.aiim.org/pdfa/ns/id/"), QStringLiteral("pdfaid"));
        w.writeNamespace(kExtension, QStringLiteral("pdfaExtension"));
        w.writeNamespace(kSchema, QStringLiteral("pdfaSchema"));
        w.writeNamespace(kProperty, QStringLiteral("pdfaProperty"));
    }
    if (!metadata.fieldNamespace.isEmpty()) {
        w.writeNamespace(metadata.fieldNamespace, metadata.fieldPrefix);
    }
    w.writeStartElement(QStringLiteral("adobe:ns:meta/"), QStringLiteral("xmpmeta"));
    w.writeStartElement(rdf, QStringLiteral("RDF"));
    w.writeStartElement(rdf, QStringLiteral("Description"));
    w.writeAttribute(rdf, QStringLiteral("about"), QString());
    w.writeStartElement(dc, QStringLiteral("title"));
    w.writeStartElement(rdf, QStringLiteral("Alt"));
    w.writeStartElement(rdf, QStringLiteral("li"));
    w.writeAttribute(QStringLiteral("xml:lang"), QStringLiteral("x-default"));
    w.writeCharacters(metadata.title.isEmpty() ? documentTitle : metadata.title);
    w.writeEndElement();
    w.writeEndElement();
    w.writeEndElement();
    if (!metadata.creator.isEmpty()) {
        w.writeTextElement(xmp, QStringLiteral("CreatorTool"), metadata.creator);
    }
    // An invalid time leaves the dates out. Qt::ISODate writes whole seconds, and a zone only when
    // the time carries UTC or an offset; a plain local time gets none.
    if (metadata.created.isValid()) {
        w.writeTextElement(xmp, QStringLiteral("CreateDate"), metadata.created.toString(Qt::ISODate));
    }
    if (metadata.archival) {
        // What PDF/A asks the XMP to say, in the same words as the Info dictionary.
        const QString pdf = QStringLiteral("http://ns.adobe.com/pdf/1.3/");
        const QString pdfaid = QStringLiteral("http://www.aiim.org/pdfa/ns/id/");
        if (metadata.created.isValid()) {
            w.writeTextElement(xmp, QStringLiteral("ModifyDate"), metadata.created.toString(Qt::ISODate));
            w.writeTextElement(xmp, QStringLiteral("MetadataDate"), metadata.created.toString(Qt::ISODate));
        }
        w.writeTextElement(pdf, QStringLiteral("Producer"), pdfProducer(metadata.pageWriter));
        w.writeTextElement(pdfaid, QStringLiteral("part"), QStringLiteral("1"));
        w.writeTextElement(pdfaid, QStringLiteral("conformance"), QStringLiteral("B"));
    }
    for (const auto& [name, value] : metadata.fields) {
        w.writeTextElement(metadata.fieldNamespace, name, value);
    }
    // Closes the first Description, so that the extension schema becomes its sibling within RDF.
    w.writeEndElement();
    if (metadata.archival && !metadata.fieldNamespace.isEmpty()) {
        writeExtensionSchema(w, metadata);
    }
    w.writeEndElement();
    w.writeEndElement();
    w.writeProcessingInstruction(QStringLiteral("xpacket"), QStringLiteral("end=\"w\""));
    return packet;
}

DocumentCharacters documentCharacters(const Document& document) {
    // A bit per character of the basic plane, a set for the rare ones beyond.
    struct Seen {
        // 1024 words of 64 bits cover the 65536 codes of the basic plane.
        std::array<std::uint64_t, 1024> basic{};
        std::set<char32_t> beyond;
    };
    std::vector<Seen> seen(size_t(document.fonts().size()));
    for (int page = 0; page < document.pageCount(); ++page) {
        for (const DrawItem& item : document.page(page).items) {
            const auto* run = std::get_if<TextRun>(&item);
            if (run == nullptr) {
                continue;
            }
            // The run's font index is used unchecked and must lie within the document's font
            // table.
            Seen& font = seen[run->font];
            const QChar* c = run->text.constData();
            const QChar* const textEnd = c + run->text.size();
            for (; c != textEnd; ++c) {
                const char16_t unit = c->unicode();
                // A surrogate pair counts as one character and takes the extra step below; a lone
                // surrogate is recorded as a code of its own.
                if (c->isHighSurrogate() && c + 1 != textEnd && (c + 1)->isLowSurrogate()) {
                    font.beyond.insert(QChar::surrogateToUcs4(*c, *(c + 1)));
                    ++c;
                } else {
                    // The upper bits pick the word and the lower six the bit: "A" is 65, so word
                    // 1, bit 1.
                    font.basic[unit >> 6] |= std::uint64_t(1) << (unit & 63);
                }
            }
        }
    }
    DocumentCharacters characters(seen.size());
    for (size_t font = 0; font < seen.size(); ++font) {
        for (size_t word = 0; word < seen[font].basic.size(); ++word) {
            // Each round takes the lowest set bit and clears it, which yields the codes in
            // ascending order: word 1, bit 1 gives 1 * 64 + 1 = 65 again.
            for (std::uint64_t bits = seen[font].basic[word]; bits != 0; bits &= bits - 1) {
                characters[font].push_back(char32_t(word * 64 + size_t(std::countr_zero(bits))));
            }
        }
        // Codes beyond the basic plane are all larger and the set is sorted, so appending them
        // keeps the list in order. A font without text keeps an empty list.
        characters[font].insert(characters[font].end(), seen[font].beyond.begin(), seen[font].beyond.end());
    }
    return characters;
}

bool exportPdf(const Document& document, QIODevice* device, const PdfMetadata& metadata,
               const PdfPart& part) {
    QPdfWriter writer(device);
    writer.setTitle(metadata.title);
    writer.setCreator(metadata.creator);
    // The packet and the PDF version must be set before write() begins the painter, because the
    // version shapes what is written from the start.
    writer.setDocumentXmpMetadata(xmpPacket(metadata, document.title()));
    if (metadata.archival) {
        writer.setPdfVersion(QPagedPaintDevice::PdfVersion_A1b);
    }
    return write(document, writer, part);
}

}  // namespace report
