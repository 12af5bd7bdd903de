#include "R08ArchivePages.h"

#include <algorithm>
#include <deque>
#include <exception>
#include <memory>
#include <optional>
#include <set>
#include <string_view>
#include <unordered_map>

#include <QCryptographicHash>
#include <QFile>
#include <QRegularExpression>
#include <qpdf/Buffer.hh>
#include <qpdf/BufferInputSource.hh>
#include <qpdf/Pl_Buffer.hh>
#include <qpdf/Pl_Discard.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <qpdf/QPDFTokenizer.hh>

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
    return QCryptographicHash::hash(bytes, kShownDigest);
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

    // Every other stream of the file decodes too: a damaged font or picture shows as damage,
    // not as a changed page.
    void decodeTheRest(QPDF& pdf) {
        Pl_Discard discard;
        for (QPDFObjectHandle object : pdf.getAllObjects()) {
            if (object.isStream() && !m_digests.count(object.getObjGen())) {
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
        QCryptographicHash hash(kShownDigest);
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
            QCryptographicHash own(kShownDigest);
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
        // After its streams were read: each decoded once.
        m_whole = canonical.digest(font);
        if (!m_program) {
            m_id = m_whole;
        }
    }

    const QByteArray& id() const { return m_id; }
    // All it holds, subset included.
    const QByteArray& whole() const { return m_whole; }

    // What a shown string draws, appended to record: each glyph's text (\x{code} where the
    // font's map has none) and its drawing; its text appended to text.
    void show(const std::string& codes, QByteArray* record, QString* text) {
        for (size_t i = 0; i + size_t(m_bytesPerCode) <= codes.size(); i += size_t(m_bytesPerCode)) {
            quint32 code = quint8(codes[i]);
            if (m_bytesPerCode == 2) {
                code = (code << 8) | quint8(codes[i + 1]);
            }
            const Drawn& drawn = this->drawn(code);
            record->append(drawn.utf8);
            record->append(drawn.glyph);
            text->append(drawn.text);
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
        QCryptographicHash hash(kShownDigest);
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
    // What a code draws, looked up once: its text and, in a composite font, its outline and width.
    struct Drawn {
        QString text;
        QByteArray utf8;
        QByteArray glyph;
    };

    const Drawn& drawn(quint32 code) {
        auto found = m_drawn.find(code);
        if (found != m_drawn.end()) {
            return found->second;
        }
        Drawn d;
        const auto unicode = m_unicode.find(code);
        d.text = unicode != m_unicode.end() ? unicode->second : QStringLiteral("\\x{%1}").arg(code, 0, 16);
        d.utf8 = d.text.toUtf8();
        if (m_program) {
            unsigned gid = code;
            if (!m_cidToGid.isNull()) {
                const qsizetype at = qsizetype(code) * 2;
                gid = at + 1 < m_cidToGid.size() ? codeOf(m_cidToGid.mid(at, 2)) : 0;
            }
            d.glyph = '{' + m_program->glyphKey(gid) + '/' + width(code) + '}';
        }
        return m_drawn.emplace(code, std::move(d)).first->second;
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
    QByteArray m_whole;
    int m_bytesPerCode = 1;
    std::map<quint32, QString> m_unicode;
    std::unique_ptr<FontProgram> m_program;
    QByteArray m_cidToGid;
    QPDFObjectHandle m_widths;
    QPDFObjectHandle m_defaultWidth;
    std::unordered_map<quint32, Drawn> m_drawn;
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

// Reads one page's content, through qpdf's tokenizer, into its digest.
class PageReader {
public:
    PageReader(QPDFObjectHandle resources, Canonical& canonical, Fonts& fonts)
        : m_resources(resources), m_canonical(canonical), m_fonts(fonts), m_hash(kShownDigest) {}

    ShownPage read(const std::string& content) {
        const auto input = std::make_shared<BufferInputSource>("content", content);
        QPDFTokenizer tokenizer;
        tokenizer.allowEOF();
        for (;;) {
            QPDFTokenizer::Token token = tokenizer.readToken(input, "content", true);
            const QPDFTokenizer::token_type_e type = token.getType();
            if (type == QPDFTokenizer::tt_eof) {
                break;
            }
            if (type == QPDFTokenizer::tt_bad) {
                throw Damaged("um conteúdo de página não se lê");
            }
            if (type != QPDFTokenizer::tt_word) {
                m_operands.push_back(std::move(token));
                continue;
            }
            if (token.getValue() == "ID") {
                // An inline image: its dictionary was the operands of BI; its data follows ID's one blank.
                char blank;
                input->read(&blank, 1);
                tokenizer.expectInlineImage(input);
                m_operands.push_back(tokenizer.readToken(input, "content", true));
                if (m_operands.back().getType() != QPDFTokenizer::tt_inline_image) {
                    throw Damaged("um conteúdo de página não se lê");
                }
            }
            operate(token.getValue());
            m_operands.clear();
        }
        flush();
        ShownPage shown;
        shown.digest = m_hash.result();
        shown.usuario = m_usuario;
        return shown;
    }

private:
    struct Block {
        QList<QByteArray> records;
        QString text;
        qsizetype firstShown = -1;  // the record of its first shown text
    };

    void appendShown(const std::string& codes) {
        QString text;
        m_record += "«";
        if (m_font) {
            m_font->show(codes, &m_record, &text);
        } else {
            text = QString::fromLatin1(bytesOf(codes).toHex());
            m_record += text.toLatin1();
        }
        m_record += "»";
        if (m_block) {
            m_block->text += text;
        }
    }

    // An operand as its value (a string by its bytes, a name with its escapes undone, a number
    // as written); a shown string as what it draws.
    void appendOperand(const QPDFTokenizer::Token& token, bool shows) {
        const std::string& value = token.getValue();
        switch (token.getType()) {
            case QPDFTokenizer::tt_string:
                if (shows) {
                    appendShown(value);
                } else {
                    m_record += "<" + bytesOf(value).toHex() + ">";
                }
                break;
            case QPDFTokenizer::tt_inline_image:
                m_record += "data:" + sha256(bytesOf(value)).toHex();
                break;
            default:
                m_record.append(value.data(), qsizetype(value.size()));
        }
        m_record += ' ';
    }

    void operate(std::string_view op) {
        m_record.clear();
        const bool named = !m_operands.empty() && m_operands.front().getType() == QPDFTokenizer::tt_name;
        if (op == "Tf" && m_operands.size() == 2 && named) {
            m_font = &m_fonts.of(m_resources.getKey("/Font").getKey(m_operands[0].getValue()));
            m_record += "Tf " + m_font->id().toHex() + " " + bytesOf(m_operands[1].getValue());
        } else if (op == "Do" && m_operands.size() == 1 && named) {
            m_record += "Do " + m_canonical.digest(m_resources.getKey("/XObject").getKey(m_operands[0].getValue())).toHex();
        } else {
            const bool shows = op == "Tj" || op == "TJ" || op == "'" || op == "\"";
            for (const QPDFTokenizer::Token& o : m_operands) {
                appendOperand(o, shows);
            }
            m_record.append(op.data(), qsizetype(op.size()));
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
            m_block->records.append(m_record);
        } else {
            add(m_record);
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
    std::vector<QPDFTokenizer::Token> m_operands;
    QByteArray m_record;  // the operator's, reused
    Font* m_font = nullptr;
    std::vector<Font*> m_fontStack;
    std::optional<Block> m_block;
    QString m_previousText;
    QString m_usuario;
};

// --- The file -----------------------------------------------------------------------

// The field a signer adds to a signed archive: an invisible widget holding the signature, with
// no appearance and no action. The signature is checked on its own, and a signed archive must
// compare with an unsigned generation; a signature field that could show or do anything is compared.
bool isInvisibleSignature(QPDFObjectHandle field) {
    static const std::set<std::string> kSignerKeys = {"/Type", "/Subtype", "/FT", "/T", "/F", "/Rect", "/V", "/P"};
    if (!field.isDictionary() || !field.getKey("/FT").isNameAndEquals("/Sig") || !field.getKey("/Rect").isRectangle()) {
        return false;
    }
    for (auto [key, value] : field.ditems()) {
        if (!kSignerKeys.count(key)) {
            return false;
        }
    }
    const QPDFObjectHandle::Rectangle box = field.getKey("/Rect").getArrayAsRectangle();
    return box.llx == box.urx || box.lly == box.ury;
}

// A page's annotations but an invisible signature's.
QPDFObjectHandle shownAnnotations(QPDFObjectHandle page) {
    QPDFObjectHandle annotations = page.getKey("/Annots");
    if (!annotations.isArray()) {
        return annotations;
    }
    QPDFObjectHandle shown = QPDFObjectHandle::newArray();
    for (QPDFObjectHandle annotation : annotations.aitems()) {
        if (!isInvisibleSignature(annotation)) {
            shown.appendItem(annotation);
        }
    }
    return shown.getArrayNItems() == 0 ? QPDFObjectHandle::newNull() : shown;
}

// A form that holds invisible signatures alone.
bool isSignaturesForm(QPDFObjectHandle form) {
    if (!form.isDictionary() || !form.getKey("/Fields").isArray()) {
        return false;
    }
    for (auto [key, value] : form.ditems()) {
        if (key != "/Fields" && key != "/SigFlags") {
            return false;
        }
    }
    for (QPDFObjectHandle field : form.getKey("/Fields").aitems()) {
        if (!isInvisibleSignature(field)) {
            return false;
        }
    }
    return true;
}

// The Info entries the sealed fields answer for (see metadataDisagreement).
const std::set<std::string> kSealedInfo = {"/Title", "/Creator", "/Producer", "/CreationDate", "/ModDate"};

QString pdfText(QPDFObjectHandle value) {
    return value.isString() ? QString::fromStdString(value.getUTF8Value()) : QString::fromStdString(value.unparse());
}

// like: pages read before, whose digests stand for pages drawn from the same.
void readOpened(QPDF& pdf, ShownPdf* out, const ShownPdf* like) {
    std::vector<QPDFPageObjectHelper> pages = QPDFPageDocumentHelper(pdf).getAllPages();
    std::map<QPDFObjGen, int> numbers;
    for (size_t p = 0; p < pages.size(); ++p) {
        numbers.emplace(pages[p].getObjectHandle().getObjGen(), int(p + 1));
    }
    Streams streams;
    Canonical canonical(streams, std::move(numbers));
    Fonts fonts(streams, canonical);
    for (size_t p = 0; p < pages.size(); ++p) {
        QPDFPageObjectHelper& page = pages[p];
        QPDFObjectHandle resources = page.getAttribute("/Resources", false);
        if (!resources.isDictionary()) {
            resources = QPDFObjectHandle::newDictionary();
        }
        // What else shapes the page or what a viewer does with it: its boxes (some inherited), its
        // annotations and actions, the graphics resources the content names.
        QCryptographicHash attributes(kShownDigest);
        for (const char* key : {"/MediaBox", "/CropBox", "/Rotate"}) {
            attributes.addData(key);
            attributes.addData(canonical.digest(page.getAttribute(key, false)));
        }
        attributes.addData(canonical.digestWithout(
            page.getObjectHandle(), {"/Contents", "/Resources", "/MediaBox", "/CropBox", "/Rotate", "/Annots"}));
        attributes.addData(canonical.digest(shownAnnotations(page.getObjectHandle())));
        attributes.addData(canonical.digestWithout(resources, {"/Font", "/XObject", "/ProcSet"}));
        // What the page is drawn from: its content's data and everything its resources hold.
        QCryptographicHash source(kShownDigest);
        std::string content;
        for (QPDFObjectHandle stream : page.getPageContents()) {
            const QByteArray data = streams.data(stream);
            content.append(data.constData(), size_t(data.size())).append("\n");
            source.addData(streams.digest(stream));
        }
        for (auto [name, font] : resources.getKey("/Font").ditems()) {
            source.addData(bytesOf(name));
            source.addData(fonts.of(font).whole());
        }
        source.addData(canonical.digestWithout(resources, {"/Font"}));
        source.addData(attributes.result());
        const QByteArray drawnFrom = source.result();
        // The same writer draws the same page from the same content and resources: read once.
        if (like && p < like->pages.size() && like->pages[p].source == drawnFrom) {
            out->pages.push_back(like->pages[p]);
            continue;
        }
        ShownPage shown = PageReader(resources, canonical, fonts).read(content);
        QCryptographicHash hash(kShownDigest);
        hash.addData(shown.digest);
        hash.addData(attributes.result());
        shown.digest = hash.result();
        shown.source = drawnFrom;
        out->pages.push_back(std::move(shown));
    }
    QPDFObjectHandle root = pdf.getRoot();
    for (auto [key, value] : root.ditems()) {
        if (key != "/Type" && key != "/Pages" && key != "/Metadata" && !value.isNull() &&
            !(key == "/AcroForm" && isSignaturesForm(value))) {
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
bool readWith(Open open, ShownPdf* out, QString* error, const ShownPdf* like = nullptr) {
    *out = {};
    try {
        QPDF pdf;
        pdf.setSuppressWarnings(true);
        // A file that needs repairing is damaged: nothing is reconstructed silently.
        pdf.setAttemptRecovery(false);
        open(pdf);
        readOpened(pdf, out, like);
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

bool readShownPdf(const QByteArray& bytes, ShownPdf* out, QString* error, const QString& name, const ShownPdf* like) {
    const std::string description = name.isEmpty() ? std::string("gerado") : name.toStdString();
    return readWith(
        [&](QPDF& pdf) { pdf.processMemoryFile(description.c_str(), bytes.constData(), size_t(bytes.size())); }, out,
        error, like);
}

}  // namespace r08
