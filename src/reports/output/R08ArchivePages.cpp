#include "R08ArchivePages.h"

#include <algorithm>
#include <deque>
#include <exception>
#include <memory>
#include <optional>
#include <set>
#include <unordered_map>

#include <QCryptographicHash>
#include <QFile>
#include <QRegularExpression>
#include <qpdf/Buffer.hh>
#include <qpdf/Pl_Buffer.hh>
#include <qpdf/Pl_Discard.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>

#include "R08ArchiveFonts.h"

namespace r08 {

namespace {

// The footer's label before the login that generated the page (the report's ppLabel37).
const QString kUserLabel = QStringLiteral("Usuário:");
// How deep objects may nest: far beyond what a writer makes (a long outline's chain of
// siblings), short of exhausting the stack on a crafted file.
constexpr int kDepth = 4000;

class Damaged : public std::exception {
public:
    explicit Damaged(const char* why) : m_why(why) {}
    const char* what() const noexcept override { return m_why; }

private:
    const char* m_why;
};

QByteArray bytesOf(const std::string& s) {
    return QByteArray(s.data(), qsizetype(s.size()));
}

QByteArray sha256(const QByteArray& bytes) {
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256);
}

// --- Streams, each decoded once ------------------------------------------------------

// Every stream's data decoded once: its digest kept, its bytes handed to whoever reads them.
class Streams {
public:
    QByteArray data(QPDFObjectHandle stream) {
        Pl_Buffer buffer("stream");
        const bool decoded = decode(stream, &buffer);
        const std::shared_ptr<Buffer> data = buffer.getBufferSharedPointer();
        QByteArray bytes(reinterpret_cast<const char*>(data->getBuffer()), qsizetype(data->getSize()));
        // Data that stays encoded (a filter qpdf does not decode) is known with its filters.
        m_digests[stream.getObjGen()] =
            decoded ? sha256(bytes)
                    : sha256(bytes + bytesOf(stream.getDict().getKey("/Filter").unparse() +
                                             stream.getDict().getKey("/DecodeParms").unparse()));
        return bytes;
    }

    QByteArray digest(QPDFObjectHandle stream) {
        if (const auto found = m_digests.find(stream.getObjGen()); found != m_digests.end()) {
            return found->second;
        }
        data(stream);
        return m_digests[stream.getObjGen()];
    }

    // A page's content streams, which qpdf's parser decoded.
    void parsed(QPDFObjectHandle contents) {
        for (QPDFObjectHandle stream : contents.isArray() ? contents.getArrayAsVector()
                                                          : std::vector<QPDFObjectHandle>{contents}) {
            m_parsed.insert(stream.getObjGen());
        }
    }

    // Every other stream of the file decodes too: a damaged font or picture shows as damage,
    // not as a changed page.
    void decodeTheRest(QPDF& pdf) {
        Pl_Discard discard;
        for (QPDFObjectHandle object : pdf.getAllObjects()) {
            if (object.isStream() && !m_digests.count(object.getObjGen()) && !m_parsed.count(object.getObjGen())) {
                decode(object, &discard);
            }
        }
    }

private:
    // Whether the data was decoded (else it went out as stored); a stream that does not decode
    // marks the file damaged.
    static bool decode(QPDFObjectHandle stream, Pipeline* into) {
        bool decoded = false;
        if (!stream.pipeStreamData(into, &decoded, 0, qpdf_dl_all, false, false)) {
            throw Damaged("um conteúdo não se decodifica");
        }
        return decoded;
    }

    std::map<QPDFObjGen, QByteArray> m_digests;
    std::set<QPDFObjGen> m_parsed;
};

// --- Objects as canonical bytes ---------------------------------------------------

// What an object holds, references followed (and their numbers left out: two files written
// apart number their objects apart), dictionaries by sorted key, streams by their decoded
// data (their filters left out), a reference to a page as the page's number. /Parent leads
// back up a tree.
class Canonical {
public:
    Canonical(Streams& streams, std::map<QPDFObjGen, int> pages) : m_streams(streams), m_pages(std::move(pages)) {}

    QByteArray digest(QPDFObjectHandle object) { return digestWithout(object, {}); }

    // The same, leaving out some keys of a dictionary (those compared apart).
    QByteArray digestWithout(QPDFObjectHandle object, std::initializer_list<const char*> leftOut) {
        QCryptographicHash hash(QCryptographicHash::Sha256);
        if (leftOut.size() == 0) {
            add(hash, object, 0);
        } else {
            addDictionary(hash, object, leftOut, 0);
        }
        return hash.result();
    }

private:
    void add(QCryptographicHash& hash, QPDFObjectHandle object, int depth) {
        if (depth > kDepth) {
            throw Damaged("objetos aninhados além do que se lê");
        }
        if (!object.isIndirect()) {
            addDirect(hash, object, depth);
            return;
        }
        const QPDFObjGen id = object.getObjGen();
        if (const auto page = m_pages.find(id); page != m_pages.end()) {
            hash.addData(QByteArray("page ") + QByteArray::number(page->second));
        } else if (const auto found = m_cache.find(id); found != m_cache.end()) {
            hash.addData(found->second);
        } else if (m_open.count(id)) {
            hash.addData("cycle");
        } else {
            m_open.insert(id);
            QCryptographicHash own(QCryptographicHash::Sha256);
            addDirect(own, object, depth);
            m_open.erase(id);
            hash.addData(m_cache[id] = own.result());
        }
    }

    void addDirect(QCryptographicHash& hash, QPDFObjectHandle object, int depth) {
        if (object.isArray()) {
            hash.addData("[");
            for (QPDFObjectHandle item : object.aitems()) {
                add(hash, item, depth + 1);
            }
            hash.addData("]");
        } else if (object.isDictionary() || object.isStream()) {
            addDictionary(hash, object, {}, depth);
        } else if (object.isString()) {
            hash.addData("(");
            hash.addData(bytesOf(object.getStringValue()).toHex());
            hash.addData(")");
        } else {
            hash.addData(bytesOf(object.unparse()));
            hash.addData(" ");
        }
    }

    void addDictionary(QCryptographicHash& hash, QPDFObjectHandle object, std::initializer_list<const char*> leftOut,
                       int depth) {
        QPDFObjectHandle dictionary = object.isStream() ? object.getDict() : object;
        // ditems() gives the keys sorted.
        hash.addData("<<");
        for (auto [key, value] : dictionary.ditems()) {
            const bool encoding = key == "/Length" || key == "/Filter" || key == "/DecodeParms";
            if (key == "/Parent" || (object.isStream() && encoding) || value.isNull() ||
                std::find_if(leftOut.begin(), leftOut.end(), [&](const char* k) { return key == k; }) !=
                    leftOut.end()) {
                continue;
            }
            hash.addData(bytesOf(key));
            add(hash, value, depth + 1);
        }
        hash.addData(">>");
        if (object.isStream()) {
            hash.addData("stream");
            hash.addData(m_streams.digest(object));
        }
    }

    Streams& m_streams;
    std::map<QPDFObjGen, int> m_pages;
    std::map<QPDFObjGen, QByteArray> m_cache;
    std::set<QPDFObjGen> m_open;
};

// --- Fonts -------------------------------------------------------------------------

// A font's or its descriptor's name without the subset's tag ("ABCDEF+"): the tag names the
// subset, and the same page printed by another login is drawn from another subset.
QByteArray untagged(QPDFObjectHandle name) {
    static const QRegularExpression tag(QStringLiteral("^/[A-Z]{6}\\+"));
    return QString::fromStdString(name.unparse()).replace(tag, QStringLiteral("/")).toUtf8();
}

quint32 codeOf(const QByteArray& bytes) {
    quint32 code = 0;
    for (const char c : bytes) {
        code = (code << 8) | quint8(c);
    }
    return code;
}

// A font as a page draws with it. A composite font with an embedded program (what the writer
// makes) is known by what is the same in every subset of it, and each glyph by its text, its
// outline and its width; any other font by all it holds and each glyph by its code.
class Font {
public:
    Font(QPDFObjectHandle font, Streams& streams, Canonical& canonical) {
        if (!font.isDictionary()) {
            m_id = "?";
            return;
        }
        QPDFObjectHandle toUnicode = font.getKey("/ToUnicode");
        if (toUnicode.isStream()) {
            m_unicode = readToUnicode(streams.data(toUnicode));
        }
        const bool composite = font.getKey("/Subtype").isNameAndEquals("/Type0");
        m_bytesPerCode = composite ? 2 : 1;
        if (composite && font.getKey("/Encoding").isNameAndEquals("/Identity-H")) {
            readComposite(font, streams, canonical);
        }
        if (!m_program) {
            m_id = canonical.digest(font);
        }
    }

    const QByteArray& id() const { return m_id; }

    // What a shown string draws: its text, \x{code} where the font's map has none, and its glyphs.
    void show(const QByteArray& codes, QString* text, QByteArray* glyphs) {
        for (qsizetype i = 0; i + m_bytesPerCode <= codes.size(); i += m_bytesPerCode) {
            const quint32 code = codeOf(codes.mid(i, m_bytesPerCode));
            const auto found = m_unicode.find(code);
            *text += found != m_unicode.end() ? found->second : QStringLiteral("\\x{%1}").arg(code, 0, 16);
            if (m_program) {
                glyphs->append(glyph(code));
            }
        }
    }

private:
    void readComposite(QPDFObjectHandle font, Streams& streams, Canonical& canonical) {
        QPDFObjectHandle descendant = font.getKey("/DescendantFonts").getArrayItem(0);
        QPDFObjectHandle descriptor = descendant.getKey("/FontDescriptor");
        QPDFObjectHandle program;
        for (const char* key : {"/FontFile2", "/FontFile3", "/FontFile"}) {
            if (descriptor.getKey(key).isStream()) {
                program = descriptor.getKey(key);
            }
        }
        if (!descendant.isDictionary() || !program.isStream()) {
            return;
        }
        m_program = FontProgram::open(streams.data(program));
        if (!m_program) {
            return;
        }
        QPDFObjectHandle map = descendant.getKey("/CIDToGIDMap");
        if (map.isStream()) {
            m_cidToGid = streams.data(map);
        } else if (!map.isNull() && !map.isNameAndEquals("/Identity")) {
            m_program.reset();
            return;
        }
        m_widths = descendant.getKey("/W");
        m_defaultWidth = descendant.getKey("/DW");
        QCryptographicHash hash(QCryptographicHash::Sha256);
        hash.addData(canonical.digestWithout(font, {"/BaseFont", "/ToUnicode", "/DescendantFonts"}));
        hash.addData(untagged(font.getKey("/BaseFont")));
        hash.addData(canonical.digestWithout(descendant, {"/BaseFont", "/W", "/CIDToGIDMap", "/FontDescriptor"}));
        hash.addData(untagged(descendant.getKey("/BaseFont")));
        hash.addData(canonical.digestWithout(
            descriptor, {"/FontName", "/FontFile", "/FontFile2", "/FontFile3", "/CIDSet", "/CharSet"}));
        hash.addData(untagged(descriptor.getKey("/FontName")));
        hash.addData(m_program->faceKey());
        m_id = hash.result();
    }

    // A glyph of the composite font: its outline and its width, looked up once.
    const QByteArray& glyph(quint32 cid) {
        auto found = m_glyphs.find(cid);
        if (found == m_glyphs.end()) {
            unsigned gid = cid;
            if (!m_cidToGid.isNull()) {
                const qsizetype at = qsizetype(cid) * 2;
                gid = at + 1 < m_cidToGid.size() ? codeOf(m_cidToGid.mid(at, 2)) : 0;
            }
            found = m_glyphs.emplace(cid, m_program->glyphKey(gid) + '/' + width(cid) + ';').first;
        }
        return found->second;
    }

    // The width /W gives a CID: "c [w1 w2 …]" and "first last w" entries, else /DW.
    QByteArray width(quint32 cid) {
        if (m_widths.isArray()) {
            const int n = m_widths.getArrayNItems();
            for (int i = 0; i + 1 < n;) {
                QPDFObjectHandle first = m_widths.getArrayItem(i);
                QPDFObjectHandle next = m_widths.getArrayItem(i + 1);
                const long long start = first.isInteger() ? first.getIntValue() : -1;
                if (next.isArray()) {
                    if (start >= 0 && cid >= start && cid < start + next.getArrayNItems()) {
                        return bytesOf(next.getArrayItem(int(cid - start)).unparse());
                    }
                    i += 2;
                } else {
                    QPDFObjectHandle last = next;
                    if (i + 2 < n && last.isInteger() && start >= 0 && cid >= start && cid <= last.getIntValue()) {
                        return bytesOf(m_widths.getArrayItem(i + 2).unparse());
                    }
                    i += 3;
                }
            }
        }
        return m_defaultWidth.isNull() ? QByteArray("1000") : bytesOf(m_defaultWidth.unparse());
    }

    QByteArray m_id;
    int m_bytesPerCode = 1;
    std::map<quint32, QString> m_unicode;
    std::unique_ptr<FontProgram> m_program;
    QByteArray m_cidToGid;
    QPDFObjectHandle m_widths;
    QPDFObjectHandle m_defaultWidth;
    std::unordered_map<quint32, QByteArray> m_glyphs;
};

// The fonts of a file, each read once however many pages use it.
class Fonts {
public:
    Fonts(Streams& streams, Canonical& canonical) : m_streams(streams), m_canonical(canonical) {}

    Font& of(QPDFObjectHandle font) {
        if (font.isIndirect()) {
            auto found = m_byObject.find(font.getObjGen());
            if (found == m_byObject.end()) {
                found = m_byObject.emplace(font.getObjGen(), &m_fonts.emplace_back(font, m_streams, m_canonical)).first;
            }
            return *found->second;
        }
        return m_fonts.emplace_back(font, m_streams, m_canonical);
    }

private:
    Streams& m_streams;
    Canonical& m_canonical;
    std::deque<Font> m_fonts;
    std::map<QPDFObjGen, Font*> m_byObject;
};

// --- Content streams ------------------------------------------------------------------

// Reads one page's content, as qpdf's parser hands it over, into its digest.
class PageReader : public QPDFObjectHandle::ParserCallbacks {
public:
    PageReader(QPDFObjectHandle resources, Canonical& canonical, Fonts& fonts)
        : m_resources(resources), m_canonical(canonical), m_fonts(fonts), m_hash(QCryptographicHash::Sha256) {}

    ShownPage read(QPDFPageObjectHelper& page) {
        page.parseContents(this);
        ShownPage shown;
        shown.digest = m_hash.result();
        shown.usuario = m_usuario;
        return shown;
    }

    void handleObject(QPDFObjectHandle object, size_t, size_t) override {
        if (object.isOperator()) {
            operate(bytesOf(object.getOperatorValue()));
            m_operands.clear();
        } else {
            m_operands.push_back(object);
        }
    }

    void handleEOF() override { flush(); }

private:
    struct Block {
        QList<QByteArray> records;
        QString text;
        qsizetype firstShown = -1;  // the record of its first shown text
    };

    QByteArray shown(QPDFObjectHandle codes) {
        const QByteArray bytes = bytesOf(codes.getStringValue());
        QString text;
        QByteArray glyphs;
        if (m_font) {
            m_font->show(bytes, &text, &glyphs);
        } else {
            text = QString::fromLatin1(bytes.toHex());
        }
        if (m_block) {
            m_block->text += text;
        }
        return "«" + text.toUtf8() + "»" + glyphs;
    }

    QByteArray operand(QPDFObjectHandle object, bool shows) {
        if (shows && object.isString()) {
            return shown(object);
        }
        if (shows && object.isArray()) {
            QByteArray out = "[";
            for (QPDFObjectHandle item : object.aitems()) {
                out += operand(item, true) + ' ';
            }
            return out + "]";
        }
        if (object.isInlineImage()) {
            return "data:" + sha256(bytesOf(object.getInlineImageValue())).toHex();
        }
        return bytesOf(object.unparseBinary());
    }

    void operate(const QByteArray& op) {
        QByteArray record;
        const bool named = m_operands.size() >= 1 && m_operands.front().isName();
        if (op == "Tf" && m_operands.size() == 2 && named) {
            m_font = &m_fonts.of(m_resources.getKey("/Font").getKey(m_operands[0].getName()));
            record = "Tf " + m_font->id().toHex() + " " + bytesOf(m_operands[1].unparse());
        } else if (op == "Do" && m_operands.size() == 1 && named) {
            record = "Do " + m_canonical.digest(m_resources.getKey("/XObject").getKey(m_operands[0].getName())).toHex();
        } else {
            const bool shows = op == "Tj" || op == "TJ" || op == "'" || op == "\"";
            for (QPDFObjectHandle o : m_operands) {
                record += operand(o, shows) + ' ';
            }
            record += op;
            if (shows && m_block && m_block->firstShown < 0) {
                m_block->firstShown = m_block->records.size();
            }
        }
        if (op == "q") {
            m_fontStack.push_back(m_font);
        } else if (op == "Q" && !m_fontStack.empty()) {
            m_font = m_fontStack.back();
            m_fontStack.pop_back();
        }
        if (op == "BT") {
            flush();
            m_block.emplace();
        }
        if (m_block) {
            m_block->records.append(record);
        } else {
            add(record);
        }
        if (op == "ET") {
            flush();
        }
    }

    // A text object ends: the one after the user's label holds the login, which is kept
    // apart; its glyphs' moves go with it, its start stays.
    void flush() {
        if (!m_block) {
            return;
        }
        Block block = std::move(*m_block);
        m_block.reset();
        if (m_previousText == kUserLabel && block.firstShown >= 0) {
            m_usuario = block.text;
            for (qsizetype i = 0; i < block.firstShown; ++i) {
                add(block.records.at(i));
            }
            add("«usuário»");
            add(block.records.constLast());
        } else {
            for (const QByteArray& r : block.records) {
                add(r);
            }
        }
        if (!block.text.isEmpty()) {
            m_previousText = block.text;
        }
    }

    void add(const QByteArray& record) {
        m_hash.addData(record);
        m_hash.addData("\n");
    }

    QPDFObjectHandle m_resources;
    Canonical& m_canonical;
    Fonts& m_fonts;
    QCryptographicHash m_hash;
    std::vector<QPDFObjectHandle> m_operands;
    Font* m_font = nullptr;
    std::vector<Font*> m_fontStack;
    std::optional<Block> m_block;
    QString m_previousText;
    QString m_usuario;
};

// --- The file -----------------------------------------------------------------------

// The Info entries the sealed fields answer for (see metadataDisagreement).
const std::set<std::string> kSealedInfo = {"/Title", "/Creator", "/Producer", "/CreationDate", "/ModDate"};

QString pdfText(QPDFObjectHandle value) {
    return value.isString() ? QString::fromStdString(value.getUTF8Value()) : QString::fromStdString(value.unparse());
}

void readOpened(QPDF& pdf, ShownPdf* out) {
    std::vector<QPDFPageObjectHelper> pages = QPDFPageDocumentHelper(pdf).getAllPages();
    std::map<QPDFObjGen, int> numbers;
    for (size_t p = 0; p < pages.size(); ++p) {
        numbers.emplace(pages[p].getObjectHandle().getObjGen(), int(p + 1));
    }
    Streams streams;
    Canonical canonical(streams, std::move(numbers));
    Fonts fonts(streams, canonical);
    for (QPDFPageObjectHelper& page : pages) {
        QPDFObjectHandle resources = page.getAttribute("/Resources", false);
        if (!resources.isDictionary()) {
            resources = QPDFObjectHandle::newDictionary();
        }
        ShownPage shown = PageReader(resources, canonical, fonts).read(page);
        streams.parsed(page.getObjectHandle().getKey("/Contents"));
        // What else shapes the page or what a viewer does with it: its boxes (some inherited), its
        // annotations and actions, the graphics resources the content names.
        QCryptographicHash hash(QCryptographicHash::Sha256);
        hash.addData(shown.digest);
        for (const char* key : {"/MediaBox", "/CropBox", "/Rotate"}) {
            hash.addData(key);
            hash.addData(canonical.digest(page.getAttribute(key, false)));
        }
        hash.addData(canonical.digestWithout(page.getObjectHandle(),
                                             {"/Contents", "/Resources", "/MediaBox", "/CropBox", "/Rotate"}));
        hash.addData(canonical.digestWithout(resources, {"/Font", "/XObject", "/ProcSet"}));
        shown.digest = hash.result();
        out->pages.push_back(std::move(shown));
    }
    QPDFObjectHandle root = pdf.getRoot();
    for (auto [key, value] : root.ditems()) {
        if (key != "/Type" && key != "/Pages" && key != "/Metadata" && !value.isNull()) {
            out->document[QString::fromStdString(key)] = canonical.digest(value);
        }
    }
    QPDFObjectHandle info = pdf.getTrailer().getKey("/Info");
    if (info.isDictionary()) {
        for (auto [key, value] : info.ditems()) {
            out->info[QString::fromStdString(key)] = pdfText(value);
            if (!kSealedInfo.count(key) && !value.isNull()) {
                out->document[QStringLiteral("/Info %1").arg(QString::fromStdString(key))] = canonical.digest(value);
            }
        }
    }
    QPDFObjectHandle metadata = root.getKey("/Metadata");
    if (metadata.isStream()) {
        out->xmp = streams.data(metadata);
    }
    streams.decodeTheRest(pdf);
}

template <typename Open>
bool readWith(Open open, ShownPdf* out, QString* error) {
    *out = {};
    try {
        QPDF pdf;
        pdf.setSuppressWarnings(true);
        // A file that needs repairing is damaged: nothing is reconstructed silently.
        pdf.setAttemptRecovery(false);
        open(pdf);
        readOpened(pdf, out);
        if (pdf.anyWarnings()) {
            *error = QStringLiteral("o arquivo está danificado (%1)")
                         .arg(QString::fromStdString(pdf.getWarnings().front().getMessageDetail()));
            return false;
        }
        return true;
    } catch (const Damaged& e) {
        *error = QStringLiteral("o arquivo está danificado (%1)").arg(QString::fromUtf8(e.what()));
    } catch (const std::exception& e) {
        *error = QStringLiteral("o arquivo está danificado ou não é PDF (%1)").arg(QString::fromStdString(e.what()));
    }
    *out = {};
    return false;
}

}  // namespace

bool readShownPdf(const QString& fileName, ShownPdf* out, QString* error) {
    const QByteArray name = QFile::encodeName(fileName);
    return readWith([&](QPDF& pdf) { pdf.processFile(name.constData()); }, out, error);
}

bool readShownPdf(const QByteArray& bytes, ShownPdf* out, QString* error, const QString& name) {
    const std::string description = name.isEmpty() ? std::string("gerado") : name.toStdString();
    return readWith(
        [&](QPDF& pdf) { pdf.processMemoryFile(description.c_str(), bytes.constData(), size_t(bytes.size())); }, out,
        error);
}

}  // namespace r08
