#include "R08ArchivePages.h"

#include <algorithm>
#include <exception>
#include <memory>
#include <optional>
#include <unordered_map>

#include <QCryptographicHash>
#include <QFile>
#include <qpdf/Buffer.hh>
#include <qpdf/Pl_Buffer.hh>
#include <qpdf/Pl_Discard.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>

namespace r08 {

namespace {

// The footer's label before the login that generated the page (the report's ppLabel37).
const QString kUserLabel = QStringLiteral("Usuário:");
// How deep a resource is followed through its references (a colour space's ICC profile, a pattern's shading).
constexpr int kDepth = 12;

class Damaged : public std::exception {
public:
    const char* what() const noexcept override { return "damaged"; }
};

QByteArray bytesOf(const std::string& s) {
    return QByteArray(s.data(), qsizetype(s.size()));
}

// --- Objects as canonical bytes ---------------------------------------------------

// A stream's decoded data; a stream that does not decode marks the file damaged.
QByteArray streamData(QPDFObjectHandle stream) {
    Pl_Buffer buffer("stream");
    if (!stream.pipeStreamData(&buffer, 0, qpdf_dl_all, false, false)) {
        throw Damaged();
    }
    const std::shared_ptr<Buffer> data = buffer.getBufferSharedPointer();
    return QByteArray(reinterpret_cast<const char*>(data->getBuffer()), qsizetype(data->getSize()));
}

// What an object holds, references followed (and their numbers left out: two files written
// apart number their objects apart), dictionaries by sorted key, streams by their decoded data.
// skip: keys that lead back up the page tree.
class Canonical {
public:
    QByteArray digest(QPDFObjectHandle object) {
        if (object.isIndirect()) {
            const auto key = object.getObjGen().unparse(' ');
            if (const auto found = m_cache.find(key); found != m_cache.end()) {
                return found->second;
            }
            QCryptographicHash hash(QCryptographicHash::Sha256);
            add(hash, object, 0);
            return m_cache[key] = hash.result();
        }
        QCryptographicHash hash(QCryptographicHash::Sha256);
        add(hash, object, 0);
        return hash.result();
    }

private:
    void add(QCryptographicHash& hash, QPDFObjectHandle object, int depth) {
        if (depth > kDepth) {
            hash.addData("…");
            return;
        }
        if (object.isArray()) {
            hash.addData("[");
            for (QPDFObjectHandle item : object.aitems()) {
                add(hash, item, depth + 1);
            }
            hash.addData("]");
        } else if (object.isDictionary() || object.isStream()) {
            QPDFObjectHandle dictionary = object.isStream() ? object.getDict() : object;
            std::vector<std::string> keys;
            for (auto [key, value] : dictionary.ditems()) {
                if (key != "/Parent" && key != "/P" && key != "/Length" && !value.isNull()) {
                    keys.push_back(key);
                }
            }
            std::sort(keys.begin(), keys.end());
            hash.addData("<<");
            for (const std::string& key : keys) {
                hash.addData(bytesOf(key));
                add(hash, dictionary.getKey(key), depth + 1);
            }
            hash.addData(">>");
            if (object.isStream()) {
                hash.addData("stream");
                hash.addData(QCryptographicHash::hash(streamData(object), QCryptographicHash::Sha256));
            }
        } else if (object.isString()) {
            hash.addData("(");
            hash.addData(bytesOf(object.getStringValue()).toHex());
            hash.addData(")");
        } else {
            hash.addData(bytesOf(object.unparse()));
            hash.addData(" ");
        }
    }

    std::unordered_map<std::string, QByteArray> m_cache;
};

// --- Fonts -------------------------------------------------------------------------

struct Font {
    QByteArray id;  // base font and type: what the page names it by
    int bytesPerCode = 1;
    std::map<quint32, QString> unicode;
};

quint32 codeOf(const QByteArray& bytes) {
    quint32 code = 0;
    for (const char c : bytes) {
        code = (code << 8) | quint8(c);
    }
    return code;
}

// The character map's hex strings, in order, each with the words around it.
QString fromUtf16Be(const QByteArray& bytes) {
    QString text;
    for (qsizetype i = 0; i + 1 < bytes.size(); i += 2) {
        text.append(QChar(char16_t((quint8(bytes.at(i)) << 8) | quint8(bytes.at(i + 1)))));
    }
    return text;
}

// bfchar and bfrange entries of a ToUnicode map: the forms a PDF writer uses.
std::map<quint32, QString> parseToUnicode(const QByteArray& cmap) {
    std::map<quint32, QString> out;
    // The map's tokens: hex strings, array brackets and words.
    QList<QByteArray> tokens;
    for (qsizetype i = 0; i < cmap.size();) {
        const char c = cmap.at(i);
        if (c == '<') {
            const qsizetype end = cmap.indexOf('>', i);
            if (end < 0) {
                break;
            }
            tokens.append("<" + QByteArray::fromHex(cmap.mid(i + 1, end - i - 1)));
            i = end + 1;
        } else if (c == '[' || c == ']') {
            tokens.append(QByteArray(1, c));
            ++i;
        } else if (QChar::isSpace(uchar(c))) {
            ++i;
        } else {
            qsizetype end = i;
            while (end < cmap.size() && !QChar::isSpace(uchar(cmap.at(end))) && cmap.at(end) != '<' &&
                   cmap.at(end) != '[' && cmap.at(end) != ']') {
                ++end;
            }
            tokens.append(cmap.mid(i, end - i));
            i = end;
        }
    }
    auto hex = [](const QByteArray& t) { return t.startsWith('<'); };
    enum { None, Char, Range } section = None;
    for (qsizetype i = 0; i < tokens.size(); ++i) {
        const QByteArray& t = tokens.at(i);
        if (t == "beginbfchar") {
            section = Char;
        } else if (t == "beginbfrange") {
            section = Range;
        } else if (t == "endbfchar" || t == "endbfrange") {
            section = None;
        } else if (section == Char && hex(t) && i + 1 < tokens.size() && hex(tokens.at(i + 1))) {
            out[codeOf(t.mid(1))] = fromUtf16Be(tokens.at(i + 1).mid(1));
            ++i;
        } else if (section == Range && hex(t) && i + 2 < tokens.size() && hex(tokens.at(i + 1))) {
            const quint32 first = codeOf(t.mid(1));
            const quint32 last = std::min(codeOf(tokens.at(i + 1).mid(1)), first + 0xffff);
            if (tokens.at(i + 2) == "[") {
                qsizetype j = i + 3;
                for (quint32 code = first; j < tokens.size() && tokens.at(j) != "]"; ++j, ++code) {
                    if (code <= last) {
                        out[code] = fromUtf16Be(tokens.at(j).mid(1));
                    }
                }
                i = j;
            } else if (hex(tokens.at(i + 2))) {
                QString start = fromUtf16Be(tokens.at(i + 2).mid(1));
                for (quint32 code = first; code <= last && !start.isEmpty(); ++code) {
                    out[code] = start;
                    start.back() = QChar(char16_t(start.back().unicode() + 1));
                }
                i += 2;
            }
        }
    }
    return out;
}

Font fontOf(QPDFObjectHandle font) {
    Font f;
    if (!font.isDictionary()) {
        f.id = "?";
        return f;
    }
    // A subset's tag ("ABCDEF+") names its subset, not the font: archives written before it compare too.
    std::string baseFont = font.getKey("/BaseFont").unparse();
    if (baseFont.size() > 8 && baseFont[7] == '+' &&
        std::all_of(baseFont.begin() + 1, baseFont.begin() + 7, [](char c) { return c >= 'A' && c <= 'Z'; })) {
        baseFont = "/" + baseFont.substr(8);
    }
    f.id = bytesOf(baseFont + font.getKey("/Subtype").unparse());
    f.bytesPerCode = font.getKey("/Subtype").isNameAndEquals("/Type0") ? 2 : 1;
    QPDFObjectHandle toUnicode = font.getKey("/ToUnicode");
    if (toUnicode.isStream()) {
        f.unicode = parseToUnicode(streamData(toUnicode));
    }
    return f;
}

// A shown string as text: each code through the font's map, \x{code} where it has none.
QString decode(const Font& font, const QByteArray& codes) {
    QString text;
    for (qsizetype i = 0; i + font.bytesPerCode <= codes.size(); i += font.bytesPerCode) {
        const quint32 code = codeOf(codes.mid(i, font.bytesPerCode));
        const auto found = font.unicode.find(code);
        text += found != font.unicode.end() ? found->second : QStringLiteral("\\x{%1}").arg(code, 0, 16);
    }
    return text;
}

// --- Content streams ------------------------------------------------------------------

struct Token {
    enum Kind { Number, Name, String, Open, Close, DictOpen, DictClose, Operator, InlineData } kind;
    QByteArray bytes;
};

bool isWhite(char c) {
    return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f' || c == '\0';
}

bool isDelimiter(char c) {
    return c == '(' || c == ')' || c == '<' || c == '>' || c == '[' || c == ']' || c == '{' || c == '}' ||
           c == '/' || c == '%';
}

// The tokens of a content stream, as PDF writes them.
class Tokenizer {
public:
    explicit Tokenizer(const QByteArray& data) : m_data(data) {}

    bool next(Token* token) {
        skipWhiteAndComments();
        if (m_at >= m_data.size()) {
            return false;
        }
        const char c = m_data.at(m_at);
        if (c == '(') {
            *token = {Token::String, literalString()};
        } else if (c == '<' && peek(1) == '<') {
            m_at += 2;
            *token = {Token::DictOpen, {}};
        } else if (c == '>' && peek(1) == '>') {
            m_at += 2;
            *token = {Token::DictClose, {}};
        } else if (c == '<') {
            const qsizetype end = m_data.indexOf('>', m_at);
            const qsizetype stop = end < 0 ? m_data.size() : end;
            *token = {Token::String, QByteArray::fromHex(m_data.mid(m_at + 1, stop - m_at - 1))};
            m_at = stop + 1;
        } else if (c == '[' || c == '{') {
            ++m_at;
            *token = {Token::Open, {}};
        } else if (c == ']' || c == '}') {
            ++m_at;
            *token = {Token::Close, {}};
        } else if (c == '/') {
            ++m_at;
            *token = {Token::Name, QByteArray::fromPercentEncoding(regular(), '#')};
        } else {
            QByteArray word = regular();
            if (word.isEmpty()) {
                word = QByteArray(1, c);  // a stray ')' or '>'
                ++m_at;
            }
            const bool number = !word.isEmpty() && (QChar::isDigit(uchar(word.at(0))) || word.at(0) == '-' ||
                                                    word.at(0) == '+' || word.at(0) == '.');
            *token = {number ? Token::Number : Token::Operator, word};
        }
        return true;
    }

    // An inline image's data, after its ID operator: up to the EI that stands alone.
    QByteArray inlineData() {
        const qsizetype start = m_at + 1;
        qsizetype at = start;
        while (at < m_data.size()) {
            const qsizetype ei = m_data.indexOf("EI", at);
            if (ei < 0) {
                break;
            }
            if (isWhite(m_data.at(ei - 1)) && (ei + 2 >= m_data.size() || isWhite(m_data.at(ei + 2)))) {
                m_at = ei + 2;
                return m_data.mid(start, ei - start);
            }
            at = ei + 2;
        }
        m_at = m_data.size();
        return m_data.mid(start);
    }

private:
    char peek(int ahead) const {
        return m_at + ahead < m_data.size() ? m_data.at(m_at + ahead) : '\0';
    }

    void skipWhiteAndComments() {
        while (m_at < m_data.size()) {
            const char c = m_data.at(m_at);
            if (isWhite(c)) {
                ++m_at;
            } else if (c == '%') {
                while (m_at < m_data.size() && m_data.at(m_at) != '\n' && m_data.at(m_at) != '\r') {
                    ++m_at;
                }
            } else {
                return;
            }
        }
    }

    QByteArray regular() {
        const qsizetype start = m_at;
        while (m_at < m_data.size() && !isWhite(m_data.at(m_at)) && !isDelimiter(m_data.at(m_at))) {
            ++m_at;
        }
        return m_data.mid(start, m_at - start);
    }

    QByteArray literalString() {
        QByteArray out;
        int depth = 0;
        ++m_at;
        while (m_at < m_data.size()) {
            const char c = m_data.at(m_at++);
            if (c == '\\' && m_at < m_data.size()) {
                const char e = m_data.at(m_at++);
                switch (e) {
                    case 'n': out.append('\n'); break;
                    case 'r': out.append('\r'); break;
                    case 't': out.append('\t'); break;
                    case 'b': out.append('\b'); break;
                    case 'f': out.append('\f'); break;
                    case '\r':
                        if (peek(0) == '\n') {
                            ++m_at;
                        }
                        break;
                    case '\n': break;
                    default:
                        if (e >= '0' && e <= '7') {
                            int value = e - '0';
                            for (int k = 0; k < 2 && peek(0) >= '0' && peek(0) <= '7'; ++k) {
                                value = value * 8 + (m_data.at(m_at++) - '0');
                            }
                            out.append(char(value));
                        } else {
                            out.append(e);
                        }
                }
            } else if (c == '(') {
                ++depth;
                out.append(c);
            } else if (c == ')') {
                if (depth-- == 0) {
                    break;
                }
                out.append(c);
            } else {
                out.append(c);
            }
        }
        return out;
    }

    const QByteArray& m_data;
    qsizetype m_at = 0;
};

// Reads one page's content into its digest.
class PageReader {
public:
    PageReader(QPDFObjectHandle resources, Canonical& canonical, std::map<std::string, Font>& fonts)
        : m_resources(resources), m_canonical(canonical), m_fonts(fonts), m_hash(QCryptographicHash::Sha256) {}

    ShownPage read(const QByteArray& content) {
        Tokenizer tokens(content);
        Token token;
        std::vector<Token> operands;
        while (tokens.next(&token)) {
            if (token.kind != Token::Operator) {
                operands.push_back(std::move(token));
                continue;
            }
            if (token.bytes == "ID") {
                // An inline image: its dictionary was the operands of BI, its data follows.
                operands.push_back({Token::InlineData, QCryptographicHash::hash(tokens.inlineData(),
                                                                                QCryptographicHash::Sha256)});
            }
            operate(token.bytes, operands);
            operands.clear();
        }
        flush();
        ShownPage page;
        page.digest = m_hash.result();
        page.usuario = m_usuario;
        return page;
    }

private:
    struct Block {
        QList<QByteArray> records;
        QString text;
        qsizetype firstShown = -1;  // the record of its first shown text
    };

    const Font& font(const QByteArray& name) {
        QPDFObjectHandle object = m_resources.getKey("/Font").getKey("/" + name.toStdString());
        const std::string key = object.isIndirect() ? object.getObjGen().unparse(' ') : "/" + name.toStdString();
        auto found = m_fonts.find(key);
        if (found == m_fonts.end()) {
            found = m_fonts.emplace(key, fontOf(object)).first;
        }
        return found->second;
    }

    QByteArray xobject(const QByteArray& name) {
        QPDFObjectHandle object = m_resources.getKey("/XObject").getKey("/" + name.toStdString());
        return m_canonical.digest(object).toHex();
    }

    QByteArray shown(const QByteArray& codes) {
        const QString text = m_font ? decode(*m_font, codes) : QString::fromLatin1(codes.toHex());
        if (m_block) {
            m_block->text += text;
        }
        return "«" + text.toUtf8() + "»";
    }

    void operate(const QByteArray& op, const std::vector<Token>& operands) {
        QByteArray record;
        if (op == "Tf" && operands.size() == 2 && operands[0].kind == Token::Name) {
            m_font = &font(operands[0].bytes);
            record = "Tf " + m_font->id + " " + operands[1].bytes;
        } else if (op == "Do" && operands.size() == 1 && operands[0].kind == Token::Name) {
            record = "Do " + xobject(operands[0].bytes);
        } else {
            const bool shows = op == "Tj" || op == "TJ" || op == "'" || op == "\"";
            for (const Token& t : operands) {
                switch (t.kind) {
                    case Token::Number:
                    case Token::Operator:
                        record += t.bytes;
                        break;
                    case Token::Name:
                        record += "/" + t.bytes;
                        break;
                    case Token::String:
                        record += shows ? shown(t.bytes) : "<" + t.bytes.toHex() + ">";
                        break;
                    case Token::Open:
                        record += "[";
                        break;
                    case Token::Close:
                        record += "]";
                        break;
                    case Token::DictOpen:
                        record += "<<";
                        break;
                    case Token::DictClose:
                        record += ">>";
                        break;
                    case Token::InlineData:
                        record += "data:" + t.bytes.toHex();
                        break;
                }
                record += ' ';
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
    std::map<std::string, Font>& m_fonts;
    QCryptographicHash m_hash;
    const Font* m_font = nullptr;
    std::vector<const Font*> m_fontStack;
    std::optional<Block> m_block;
    QString m_previousText;
    QString m_usuario;
};

QString pdfText(QPDFObjectHandle value) {
    return value.isString() ? QString::fromStdString(value.getUTF8Value()) : QString::fromStdString(value.unparse());
}

// A page's annotations but its signature fields: a signature is checked on its own, and a signed
// archive's pages must compare with an unsigned generation's.
QPDFObjectHandle shownAnnotations(QPDFObjectHandle page) {
    QPDFObjectHandle annotations = page.getKey("/Annots");
    if (!annotations.isArray()) {
        return annotations;
    }
    QPDFObjectHandle shown = QPDFObjectHandle::newArray();
    for (QPDFObjectHandle annotation : annotations.aitems()) {
        if (!annotation.isDictionary() || !annotation.getKey("/FT").isNameAndEquals("/Sig")) {
            shown.appendItem(annotation);
        }
    }
    return shown.getArrayNItems() == 0 ? QPDFObjectHandle::newNull() : shown;
}

void readOpened(QPDF& pdf, ShownPdf* out) {
    Canonical canonical;
    std::map<std::string, Font> fonts;
    for (QPDFPageObjectHelper& page : QPDFPageDocumentHelper(pdf).getAllPages()) {
        Pl_Buffer buffer("content");
        page.pipeContents(&buffer);
        const std::shared_ptr<Buffer> data = buffer.getBufferSharedPointer();
        const QByteArray content =
            QByteArray::fromRawData(reinterpret_cast<const char*>(data->getBuffer()), qsizetype(data->getSize()));
        QPDFObjectHandle resources = page.getAttribute("/Resources", false);
        if (!resources.isDictionary()) {
            resources = QPDFObjectHandle::newDictionary();
        }
        ShownPage shown = PageReader(resources, canonical, fonts).read(content);
        // What else shapes the page: its boxes, rotation, annotations and graphics resources.
        QCryptographicHash hash(QCryptographicHash::Sha256);
        hash.addData(shown.digest);
        for (const char* key : {"/MediaBox", "/CropBox", "/Rotate", "/UserUnit"}) {
            hash.addData(key);
            hash.addData(canonical.digest(page.getAttribute(key, false)));
        }
        hash.addData(canonical.digest(shownAnnotations(page.getObjectHandle())));
        for (const char* key : {"/ExtGState", "/ColorSpace", "/Pattern", "/Shading", "/Properties"}) {
            hash.addData(key);
            hash.addData(canonical.digest(resources.getKey(key)));
        }
        shown.digest = hash.result();
        out->pages.push_back(std::move(shown));
    }
    // Every stream decodes: a damaged font or picture shows as damage, not as a changed page.
    Pl_Discard discard;
    for (QPDFObjectHandle object : pdf.getAllObjects()) {
        if (object.isStream() && !object.pipeStreamData(&discard, 0, qpdf_dl_all, false, false)) {
            throw Damaged();
        }
    }
    QPDFObjectHandle metadata = pdf.getRoot().getKey("/Metadata");
    if (metadata.isStream()) {
        out->xmp = streamData(metadata);
    }
    QPDFObjectHandle info = pdf.getTrailer().getKey("/Info");
    if (info.isDictionary()) {
        for (auto [key, value] : info.ditems()) {
            out->info[QString::fromStdString(key)] = pdfText(value);
        }
    }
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
    } catch (const Damaged&) {
        *error = QStringLiteral("o arquivo está danificado (um conteúdo não se decodifica)");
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

bool readShownPdf(const QByteArray& bytes, ShownPdf* out, QString* error) {
    return readWith([&](QPDF& pdf) { pdf.processMemoryFile("gerado", bytes.constData(), size_t(bytes.size())); },
                    out, error);
}

}  // namespace r08
