#include "PdfItemsWriter.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <cmath>
#include <deque>
#include <exception>
#include <map>
#include <new>
#include <memory>
#include <mutex>
#include <numeric>
#include <optional>
#include <set>
#include <string_view>
#include <stdexcept>
#include <string>
#include <thread>
#include <tuple>
#include <unordered_map>
#include <vector>

#include <QCryptographicHash>
#include <QFile>
#include <QGlyphRun>
#include <QPainter>
#include <QPainterPath>
#include <QRawFont>
#include <QThread>
#include <hb-ot.h>
#include <hb-subset.h>
#include <hb.h>
#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <libdeflate.h>

#include "report/ShapedText.h"

namespace report {

namespace {

constexpr double kPointsPerMm = 72.0 / 25.4;
// Below this (in text units, 1/16 of a point) a glyph is where the font's width puts it.
constexpr double kSamePlace = 0.02;
constexpr int kMostThreads = 4;
// The deflate level of the pages, fonts and pictures. On the large demo day's 8.8 MB of page
// content, with libdeflate: level 1 takes 0.020 s for 1.40 MB, 3 0.038 s for 1.39 MB, 6 0.073 s
// for 1.29 MB.
constexpr int kItemsDeflateLevel = 1;
constexpr int kPagesPerThread = 8;

// --- Numbers and bytes ---------------------------------------------------------------

// A number as content streams write it, to so many decimals (at most 3), without trailing
// zeros, then a blank. Written by hand: the standard library's fixed-point conversion was a
// third of the pages' time.
void put(std::string& out, double value, int decimals = 2) {
    static constexpr double kScale[] = {1, 10, 100, 1000};
    const double scaledValue = value * kScale[decimals];
    long long scaled = static_cast<long long>(scaledValue < 0 ? scaledValue - 0.5 : scaledValue + 0.5);
    if (scaled < 0) {
        out.push_back('-');
        scaled = -scaled;
    }
    char digits[24];
    char* const end = digits + sizeof digits;
    char* at = end;
    bool trailing = true;  // zeros at the end of the decimals are left out
    for (int d = 0; d < decimals; ++d) {
        const char digit = char('0' + scaled % 10);
        scaled /= 10;
        if (!trailing || digit != '0') {
            *--at = digit;
            trailing = false;
        }
    }
    if (!trailing) {
        *--at = '.';
    }
    do {
        *--at = char('0' + scaled % 10);
        scaled /= 10;
    } while (scaled != 0);
    out.append(at, size_t(end - at));
    out.push_back(' ');
}

void putHex4(std::string& out, unsigned value) {
    static constexpr char kDigits[] = "0123456789abcdef";
    out.push_back(kDigits[(value >> 12) & 15]);
    out.push_back(kDigits[(value >> 8) & 15]);
    out.push_back(kDigits[(value >> 4) & 15]);
    out.push_back(kDigits[value & 15]);
}

// A byte of a literal string: as it is but for the delimiters, the escape and a carriage return
// (which a reader would take for a line end).
void putCodeByte(std::string& out, char byte) {
    if (byte == '(' || byte == ')' || byte == '\\') {
        out.push_back('\\');
    } else if (byte == '\r') {
        out += "\\r";
        return;
    }
    out.push_back(byte);
}

// Flate streams (zlib's format) made by libdeflate, which compresses a whole buffer at once in
// under half of zlib's time for smaller output (the large demo day's 8.8 MB of pages: 0.020 s
// and 1.40 MB at level 1, zlib 0.047 s and 1.52 MB). One per thread.
class Deflater {
public:
    Deflater() : m_compressor(libdeflate_alloc_compressor(kItemsDeflateLevel)) {
        if (m_compressor == nullptr) {
            throw std::bad_alloc();
        }
    }
    ~Deflater() { libdeflate_free_compressor(m_compressor); }
    Deflater(const Deflater&) = delete;
    Deflater& operator=(const Deflater&) = delete;

    std::string operator()(const std::string& data) {
        const size_t size = compress(data);
        return std::string(m_buffer.data(), size);
    }

    // As a buffer qpdf takes as it is.
    std::shared_ptr<Buffer> buffer(const std::string& data) {
        const size_t size = compress(data);
        auto out = std::make_shared<Buffer>(size);
        std::memcpy(out->getBuffer(), m_buffer.data(), size);
        return out;
    }

private:
    size_t compress(const std::string& data) {
        m_buffer.resize(libdeflate_zlib_compress_bound(m_compressor, data.size()));
        const size_t size =
            libdeflate_zlib_compress(m_compressor, data.data(), data.size(), m_buffer.data(), m_buffer.size());
        if (size == 0) {
            throw std::runtime_error("não foi possível comprimir uma página do PDF");
        }
        return size;
    }

public:

private:
    libdeflate_compressor* m_compressor;
    std::string m_buffer;
};

QPDFObjectHandle deflatedStream(QPDF& pdf, const std::string& data) {
    thread_local Deflater deflated;
    QPDFObjectHandle stream = QPDFObjectHandle::newStream(&pdf);
    stream.replaceStreamData(deflated(data), QPDFObjectHandle::newName("/FlateDecode"), QPDFObjectHandle::newNull());
    return stream;
}

std::string bytesOf(const QByteArray& bytes) {
    return std::string(bytes.constData(), size_t(bytes.size()));
}

int bigEndian16(const QByteArray& table, int at) {
    if (at + 2 > table.size()) {
        return 0;
    }
    return qint16(quint16(quint8(table[at]) << 8 | quint8(table[at + 1])));
}

// --- Fonts ---------------------------------------------------------------------------

// A face the document's glyphs come from (a style's own or a fallback), as its tables.
struct Face {
    std::string resourceName;  // "/F" and a digest of what names it, the same on every run
    bool trueType = false;     // has outlines a PDF embeds (glyf); else its glyphs are drawn as outlines
    hb_face_t* hb = nullptr;
    unsigned unitsPerEm = 1000;
    std::vector<int> advances;        // by glyph, in font units
    std::vector<char32_t> characters;  // by glyph: the character the face's map gives it (0: none)
    std::map<QByteArray, QByteArray> metrics;  // the small tables the font's descriptor is read from
    QString family;
    bool italic = false;
    int weight = 400;

    ~Face() { hb_face_destroy(hb); }

    double advance(unsigned glyph, double size) const {
        return glyph < advances.size() ? advances[glyph] * size / unitsPerEm : 0;
    }
};

// The tables an embedded TrueType subset is made of (hinting is left out of it).
constexpr const char* kTables[] = {"head", "hhea", "hmtx", "maxp", "loca", "glyf", "cmap", "name", "post", "OS/2"};

void readFace(const QRawFont& raw, Face& face) {
    hb_face_t* builder = hb_face_builder_create();
    std::set<std::string_view> present;
    for (const char* tag : kTables) {
        const QByteArray table = raw.fontTable(tag);
        if (table.isEmpty()) {
            continue;
        }
        present.insert(tag);
        if (std::string_view("head hhea OS/2 post").find(tag) != std::string_view::npos) {
            face.metrics[tag] = table;
        }
        hb_blob_t* blob = hb_blob_create(table.constData(), unsigned(table.size()), HB_MEMORY_MODE_DUPLICATE,
                                         nullptr, nullptr);
        hb_face_builder_add_table(builder, hb_tag_from_string(tag, 4), blob);
        hb_blob_destroy(blob);
    }
    face.trueType = present.count("glyf") && present.count("loca") && present.count("head");
    hb_blob_t* whole = hb_face_reference_blob(builder);
    hb_face_destroy(builder);
    face.hb = hb_face_create(whole, 0);
    hb_blob_destroy(whole);
    face.unitsPerEm = std::max(1u, hb_face_get_upem(face.hb));
    hb_font_t* font = hb_font_create(face.hb);
    const unsigned glyphs = hb_face_get_glyph_count(face.hb);
    face.advances.resize(glyphs);
    for (unsigned g = 0; g < glyphs; ++g) {
        face.advances[g] = hb_font_get_glyph_h_advance(font, g);
    }
    face.characters.assign(glyphs, 0);
    hb_set_t* characters = hb_set_create();
    hb_face_collect_unicodes(face.hb, characters);
    for (hb_codepoint_t c = HB_SET_VALUE_INVALID; hb_set_next(characters, &c);) {
        hb_codepoint_t g = 0;
        // In code order: a glyph two characters share (a blank and a no-break blank) takes the first.
        if (hb_font_get_nominal_glyph(font, c, &g) && g < glyphs && face.characters[g] == 0) {
            face.characters[g] = c;
        }
    }
    hb_set_destroy(characters);
    hb_font_destroy(font);
    face.family = raw.familyName();
    face.italic = raw.style() != QFont::StyleNormal;
    face.weight = raw.weight();
}

// The faces of one document, met by several threads.
class Faces {
public:
    // The face a glyph run's font draws from, read when first met.
    int indexOf(const QRawFont& raw) {
        const QString key = QStringLiteral("%1|%2|%3|%4")
                                .arg(raw.familyName(), raw.styleName())
                                .arg(raw.weight())
                                .arg(int(raw.style()));
        const std::lock_guard lock(m_mutex);
        if (const auto found = m_byKey.find(key); found != m_byKey.end()) {
            return found->second;
        }
        Face& face = m_faces.emplace_back();
        readFace(raw, face);
        face.resourceName =
            "/F" + QCryptographicHash::hash(key.toUtf8(), QCryptographicHash::Sha256).toHex().left(8).toStdString();
        return m_byKey[key] = int(m_faces.size()) - 1;
    }

    // While threads may still add faces: the container itself changes as they do.
    const Face& sharedAt(int index) {
        const std::lock_guard lock(m_mutex);
        return m_faces[size_t(index)];
    }
    // Once the threads are done.
    int size() const { return int(m_faces.size()); }
    const Face& at(int index) const { return m_faces[size_t(index)]; }

private:
    std::mutex m_mutex;
    std::map<QString, int> m_byKey;
    std::deque<Face> m_faces;  // addresses stay
};

// What a thread gathers besides its pages' content: the glyphs each face drew, and the text of
// glyphs the face's map names no character for (a ligature), from texts drawn one glyph per character.
struct Gathered {
    std::vector<std::vector<bool>> used;           // by face, by glyph
    std::map<std::pair<int, unsigned>, QString> glyphTexts;  // (face, glyph)

    void use(int face, unsigned glyph, size_t glyphs) {
        if (used.size() <= size_t(face)) {
            used.resize(size_t(face) + 1);
        }
        std::vector<bool>& of = used[size_t(face)];
        if (of.size() < glyphs) {
            of.resize(glyphs);
        }
        if (glyph < of.size()) {
            of[glyph] = true;
        }
    }
};

// --- Page content ----------------------------------------------------------------------

struct Pictures {
    std::map<qint64, std::string> names;  // by the image's cache key
    std::vector<std::pair<std::string, QImage>> images;
};

class PageWriter {
public:
    PageWriter(const Document& document, Faces& faces, const Pictures& pictures, Gathered& gathered)
        : m_document(document), m_faces(faces), m_pictures(pictures), m_gathered(gathered),
          m_qfonts(size_t(document.fonts().size())) {}

    std::string content(int page) {
        m_out.clear();
        m_state = State();
        // Drawn in text units (1/16 point) up from the paper's bottom-left corner, as PDF has it, so
        // that a text needs no matrix of its own; the items' heights down the page are turned over.
        m_top = std::round(m_document.pageSize().height() * kPointsPerMm) * kTextUnitsPerPoint;
        m_out += "0.0625 0 0 0.0625 0 0 cm\n";
        for (const DrawItem& item : m_document.page(page).items) {
            if (const auto* run = std::get_if<TextRun>(&item)) {
                text(*run);
            } else if (const auto* box = std::get_if<BoxItem>(&item)) {
                this->box(*box);
            } else if (const auto* line = std::get_if<LineItem>(&item)) {
                this->line(*line);
            } else if (const auto* image = std::get_if<ImageItem>(&item)) {
                this->image(*image);
            }
        }
        return m_out;
    }

private:
    // What the content has set, so that it is set again only when it changes.
    struct State {
        std::optional<QRgb> fill;
        std::optional<QRgb> stroke;
        std::optional<double> width;
        int face = -1;
        double size = 0;
    };

    static constexpr double u = kTextUnitsPerMm;

    void color(QRgb rgb, std::optional<QRgb>& current, const char* op) {
        if (current == qRgb(qRed(rgb), qGreen(rgb), qBlue(rgb))) {
            return;
        }
        current = qRgb(qRed(rgb), qGreen(rgb), qBlue(rgb));
        put(m_out, qRed(rgb) / 255.0, 3);
        put(m_out, qGreen(rgb) / 255.0, 3);
        put(m_out, qBlue(rgb) / 255.0, 3);
        m_out += op;
    }

    void lineWidth(double width) {
        if (m_state.width != width) {
            m_state.width = width;
            put(m_out, width);
            m_out += "w\n";
        }
    }

    // A height down the page (text units) as PDF's, up from the bottom.
    double up(double y) const { return m_top - y; }

    void rect(const QRectF& r) {
        put(m_out, r.left() * u);
        put(m_out, up(r.bottom() * u));
        put(m_out, r.width() * u);
        put(m_out, r.height() * u);
        m_out += "re ";
    }

    void box(const BoxItem& box) {
        if (qAlpha(box.fill) != 0) {
            color(box.fill, m_state.fill, "rg\n");
            rect(box.rect);
            m_out += "f\n";
        }
        if (box.penWidth > 0 && qAlpha(box.pen) != 0) {
            color(box.pen, m_state.stroke, "RG\n");
            lineWidth(box.penWidth * u);
            rect(box.rect);
            m_out += "S\n";
        }
    }

    void line(const LineItem& line) {
        color(line.color, m_state.stroke, "RG\n");
        lineWidth(line.width * u);
        put(m_out, line.from.x() * u);
        put(m_out, up(line.from.y() * u));
        m_out += "m ";
        put(m_out, line.to.x() * u);
        put(m_out, up(line.to.y() * u));
        m_out += "l S\n";
    }

    void image(const ImageItem& image) {
        const auto name = m_pictures.names.find(image.image.cacheKey());
        if (name == m_pictures.names.end()) {
            return;
        }
        const QRectF r(image.rect.topLeft() * u, image.rect.size() * u);
        m_out += "q ";
        put(m_out, r.width());
        m_out += "0 0 ";
        put(m_out, r.height());
        put(m_out, r.left());
        put(m_out, up(r.bottom()));
        m_out += "cm " + name->second + " Do Q\n";
    }

    // A text as the content shows it, from the start of its baseline: each piece is a string of
    // glyphs of one face (its TJ array), or, for a face not embedded, its glyphs' outlines; with
    // the underline's boxes. Kept per thread for texts that come again (captions, codes, totals).
    struct Piece {
        int face = -1;
        double size = 0;
        QPointF at;        // from the start of the baseline
        std::string show;  // "[<…> n <…>] TJ", or an outline's path ending in "f"
        bool outline = false;
    };
    struct Encoded {
        std::vector<Piece> pieces;
        std::vector<QRectF> underlines;
    };
    struct TextKey {
        std::uint16_t font;
        QString text;
        bool operator==(const TextKey&) const = default;
    };
    struct TextKeyHash {
        size_t operator()(const TextKey& k) const noexcept { return qHash(k.text, k.font); }
    };
    // Above this many texts a thread starts its list again, so that a day of many distinct codes
    // does not grow it without end.
    static constexpr size_t kEncodedLimit = 4000;

    void text(const TextRun& run) {
        if (run.text.isEmpty()) {
            return;
        }
        const Encoded& encoded = this->encoded(run.font, run.text);
        const double x = run.pos.x() * u;
        const double y = (run.pos.y() + run.ascent) * u;
        const State before = m_state;
        if (run.clip) {
            // Cut across only, with room above and below for accents and descenders.
            m_out += "q ";
            rect(QRectF(run.boxLeft, run.pos.y() - run.height, run.boxWidth, 3 * run.height));
            m_out += "W n\n";
        }
        color(run.color, m_state.fill, "rg\n");
        for (const Piece& piece : encoded.pieces) {
            if (piece.outline) {
                if (piece.show.empty()) {
                    continue;  // blanks only
                }
                m_out += "q 1 0 0 -1 ";  // the outlines' heights go down
                put(m_out, x + piece.at.x());
                put(m_out, up(y + piece.at.y()));
                m_out += "cm ";
                m_out += piece.show;
                m_out += "Q\n";
                continue;
            }
            m_out += "BT\n";
            if (m_state.face != piece.face || m_state.size != piece.size) {
                m_state.face = piece.face;
                m_state.size = piece.size;
                m_out += faceAt(piece.face).resourceName;
                m_out += ' ';
                put(m_out, piece.size);
                m_out += "Tf\n";
            }
            put(m_out, x + piece.at.x());
            put(m_out, up(y + piece.at.y()));
            m_out += "Td ";
            m_out += piece.show;
            m_out += "\nET\n";
        }
        for (const QRectF& line : encoded.underlines) {
            m_out += "q ";
            put(m_out, x + line.left());
            put(m_out, up(y + line.bottom()));
            put(m_out, line.width());
            put(m_out, line.height());
            m_out += "re f Q\n";
        }
        if (run.clip) {
            m_out += "Q\n";
            m_state = before;
        }
    }

    const Encoded& encoded(std::uint16_t font, const QString& text) {
        TextKey key{font, text};
        if (const auto found = m_encoded.find(key); found != m_encoded.end()) {
            return found->second;
        }
        if (m_encoded.size() >= kEncodedLimit) {
            m_encoded.clear();
        }
        std::optional<QFont>& qfont = m_qfonts[font];
        if (!qfont) {
            qfont = toQFont(m_document.fonts().at(font));
        }
        Encoded e;
        if (!encodeDigits(font, text, e)) {
            const QList<QGlyphRun> glyphRuns = shapeGlyphRuns(*qfont, text);
            for (const QGlyphRun& glyphRun : glyphRuns) {
                encode(glyphRun, glyphRuns.size() == 1 ? text : QString(), e);
            }
        }
        return m_encoded.emplace(std::move(key), std::move(e)).first->second;
    }

    // A face by its index, through this thread's own list of them.
    const Face& faceAt(int index) {
        if (m_facesMet.size() <= size_t(index)) {
            m_facesMet.resize(size_t(index) + 1, nullptr);
        }
        if (m_facesMet[size_t(index)] == nullptr) {
            m_facesMet[size_t(index)] = &m_faces.sharedAt(index);
        }
        return *m_facesMet[size_t(index)];
    }

    int faceOf(const QRawFont& raw) {
        for (const auto& [known, index] : m_known) {
            if (known == raw) {
                return index;
            }
        }
        const int index = m_faces.indexOf(raw);
        m_known.emplace_back(raw, index);
        return index;
    }

    // One glyph run into pieces; text: what it shows, when all of it.
    void encode(const QGlyphRun& run, const QString& text, Encoded& e) {
        const QList<quint32> glyphs = run.glyphIndexes();
        const QList<QPointF> positions = run.positions();
        if (glyphs.isEmpty() || glyphs.size() != positions.size()) {
            return;
        }
        const QRawFont raw = run.rawFont();
        const int faceIndex = faceOf(raw);
        const Face& face = faceAt(faceIndex);
        if (!face.trueType) {
            e.pieces.push_back(outlines(raw, glyphs, positions));
            return;
        }
        const double size = raw.pixelSize();
        const bool oneGlyphEach = text.size() == glyphs.size();
        for (qsizetype i = 0; i < glyphs.size(); ++i) {
            m_gathered.use(faceIndex, glyphs[i], face.advances.size());
            if (oneGlyphEach && glyphs[i] < face.characters.size() && face.characters[glyphs[i]] == 0) {
                m_gathered.glyphTexts.try_emplace({faceIndex, glyphs[i]}, text.mid(i, 1));
            }
        }
        appendGlyphs(faceIndex, size, glyphs.constData(), positions.constData(), glyphs.size(), e);
        if (run.underline()) {
            const double left = positions.first().x();
            const double right = positions.last().x() + face.advance(glyphs.last(), size);
            e.underlines.emplace_back(left, raw.underlinePosition() - raw.lineThickness() / 2, right - left,
                                      raw.lineThickness());
        }
    }

    // Glyphs of one face as TJ arrays of two-byte codes in literal strings (half the bytes of
    // hex, and compressing the pages was a third of their time): each glyph placed by the font's
    // widths, with a move where shaping put it elsewhere than the pen by more than kSamePlace, so
    // that rounding never adds up.
    void appendGlyphs(int faceIndex, double size, const quint32* glyphs, const QPointF* positions, qsizetype n,
                      Encoded& e) {
        const Face& face = faceAt(faceIndex);
        Piece piece{faceIndex, size, positions[0], "[(", false};
        double pen = positions[0].x();
        for (qsizetype i = 0; i < n; ++i) {
            if (i > 0) {
                pen += face.advance(glyphs[i - 1], size);
                const double moved = positions[i].x() - pen;
                if (std::abs(positions[i].y() - piece.at.y()) > kSamePlace) {
                    piece.show += ")] TJ";
                    e.pieces.push_back(std::move(piece));
                    piece = Piece{faceIndex, size, positions[i], "[(", false};
                    pen = positions[i].x();
                } else if (std::abs(moved) > kSamePlace) {
                    piece.show += ") ";
                    put(piece.show, -moved * 1000 / size);
                    piece.show += '(';
                    pen = positions[i].x();
                }
            }
            putCodeByte(piece.show, char((glyphs[i] >> 8) & 0xff));
            putCodeByte(piece.show, char(glyphs[i] & 0xff));
        }
        piece.show += ")] TJ";
        e.pieces.push_back(std::move(piece));
    }

    // Digits, as most of a day's distinct texts are (codes, sequences): each shaped alone and in
    // pairs once per font, a number's glyphs follow from its digits' and each pair's step, which
    // holds only where every run of three around a kerned pair steps so too.
    struct Digits {
        bool learnt = false;
        bool pairwise = false;
        int face = -1;
        double size = 0;
        quint32 glyph[10] = {};
        QPointF first;
        double step[10][10] = {};
    };

    bool learnDigits(std::uint16_t font, Digits& d) {
        const FontStyle& style = m_document.fonts().at(font);
        if (style.underline) {
            return false;
        }
        const QFont& qfont = *m_qfonts[font];
        const auto shape = [&](std::initializer_list<int> digits, QList<QPointF>* positions) {
            QString text;
            for (const int digit : digits) {
                text += QChar(u'0' + digit);
            }
            const QList<QGlyphRun> runs = shapeGlyphRuns(qfont, text);
            if (runs.size() != 1 || runs[0].glyphIndexes().size() != qsizetype(digits.size())) {
                return std::optional<QGlyphRun>();
            }
            *positions = runs[0].positions();
            return std::optional<QGlyphRun>(runs[0]);
        };
        QList<QPointF> at;
        for (int a = 0; a < 10; ++a) {
            const std::optional<QGlyphRun> run = shape({a}, &at);
            if (!run) {
                return false;
            }
            const int face = faceOf(run->rawFont());
            if (a == 0) {
                d.face = face;
                d.size = run->rawFont().pixelSize();
                d.first = at[0];
            } else if (face != d.face || at[0] != d.first) {
                return false;
            }
            if (!faceAt(face).trueType) {
                return false;
            }
            d.glyph[a] = run->glyphIndexes()[0];
        }
        for (int a = 0; a < 10; ++a) {
            for (int b = 0; b < 10; ++b) {
                if (!shape({a, b}, &at)) {
                    return false;
                }
                d.step[a][b] = at[1].x() - at[0].x();
            }
        }
        // Kerning that looked past a pair would show in the runs of three around a kerned pair.
        const Face& face = faceAt(d.face);
        for (int a = 0; a < 10; ++a) {
            for (int b = 0; b < 10; ++b) {
                if (std::abs(d.step[a][b] - face.advance(d.glyph[a], d.size)) <= kSamePlace) {
                    continue;  // not kerned
                }
                for (int x = 0; x < 10; ++x) {
                    for (const auto& [p, q, r] : {std::tuple{x, a, b}, std::tuple{a, b, x}}) {
                        if (!shape({p, q, r}, &at) || at[1].x() - at[0].x() != d.step[p][q] ||
                            at[2].x() - at[1].x() != d.step[q][r]) {
                            return false;
                        }
                    }
                }
            }
        }
        return true;
    }

    // The pieces of a text of digits only, when its font's digits step pairwise.
    bool encodeDigits(std::uint16_t font, const QString& text, Encoded& e) {
        if (text.isEmpty() || text.size() > 64 ||
            !std::all_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; })) {
            return false;
        }
        if (m_digits.size() <= font) {
            m_digits.resize(size_t(font) + 1);
        }
        Digits& d = m_digits[font];
        if (!d.learnt) {
            d.learnt = true;
            d.pairwise = learnDigits(font, d);
        }
        if (!d.pairwise) {
            return false;
        }
        quint32 glyphs[64];
        QPointF positions[64];
        QPointF at = d.first;
        const Face& face = faceAt(d.face);
        for (qsizetype i = 0; i < text.size(); ++i) {
            const int digit = text[i].unicode() - u'0';
            glyphs[i] = d.glyph[digit];
            positions[i] = at;
            if (i + 1 < text.size()) {
                at.rx() += d.step[digit][text[i + 1].unicode() - u'0'];
            }
            m_gathered.use(d.face, glyphs[i], face.advances.size());
        }
        appendGlyphs(d.face, d.size, glyphs, positions, text.size(), e);
        return true;
    }

    // Glyphs of a face a PDF does not embed here, filled as their outlines.
    static Piece outlines(const QRawFont& raw, const QList<quint32>& glyphs, const QList<QPointF>& positions) {
        Piece piece;
        piece.outline = true;
        for (qsizetype i = 0; i < glyphs.size(); ++i) {
            const QPainterPath path = raw.pathForGlyph(glyphs[i]);
            const QPointF at = positions[i];
            for (int e = 0; e < path.elementCount(); ++e) {
                const QPainterPath::Element element = path.elementAt(e);
                put(piece.show, at.x() + element.x);
                put(piece.show, at.y() + element.y);
                if (element.type == QPainterPath::MoveToElement) {
                    piece.show += "m ";
                } else if (element.type == QPainterPath::LineToElement) {
                    piece.show += "l ";
                } else if (element.type == QPainterPath::CurveToElement && e + 2 < path.elementCount()) {
                    for (int k = 1; k <= 2; ++k) {
                        put(piece.show, at.x() + path.elementAt(e + k).x);
                        put(piece.show, at.y() + path.elementAt(e + k).y);
                    }
                    piece.show += "c ";
                    e += 2;
                }
            }
        }
        if (!piece.show.empty()) {
            piece.show += "f ";
        }
        return piece;
    }

    const Document& m_document;
    Faces& m_faces;
    const Pictures& m_pictures;
    Gathered& m_gathered;
    std::vector<std::optional<QFont>> m_qfonts;
    std::vector<std::pair<QRawFont, int>> m_known;
    std::vector<const Face*> m_facesMet;  // by index
    std::unordered_map<TextKey, Encoded, TextKeyHash> m_encoded;
    std::vector<Digits> m_digits;  // by font
    State m_state;
    std::string m_out;
    double m_top = 0;  // the page's height in text units
};

// --- Making the pages ------------------------------------------------------------------

Pictures picturesOf(const Document& document) {
    Pictures pictures;
    for (int page = 0; page < document.pageCount(); ++page) {
        for (const DrawItem& item : document.page(page).items) {
            if (const auto* image = std::get_if<ImageItem>(&item); image && !image->image.isNull()) {
                if (pictures.names.count(image->image.cacheKey()) == 0) {
                    const std::string name = "/Im" + std::to_string(pictures.images.size());
                    pictures.names[image->image.cacheKey()] = name;
                    pictures.images.emplace_back(name, image->image);
                }
            }
        }
    }
    return pictures;
}

struct MadePages {
    std::vector<std::shared_ptr<Buffer>> contents;  // compressed
    Gathered gathered;
};

MadePages makePages(const Document& document, Faces& faces, const Pictures& pictures,
                    const std::function<void(int page)>& progress) {
    const int pages = document.pageCount();
    MadePages made;
    made.contents.resize(size_t(pages));
    const int threads = std::clamp(std::min(QThread::idealThreadCount(), pages / kPagesPerThread), 1, kMostThreads);
    std::vector<Gathered> gathered(static_cast<size_t>(threads));
    std::atomic<int> next{0};
    std::atomic<bool> failed{false};
    std::vector<std::exception_ptr> failures(static_cast<size_t>(threads));
    auto work = [&](int thread) {
        try {
            PageWriter writer(document, faces, pictures, gathered[size_t(thread)]);
            Deflater deflated;
            for (int page; !failed && (page = next.fetch_add(1)) < pages;) {
                made.contents[size_t(page)] = deflated.buffer(writer.content(page));
                if (thread == 0 && progress) {
                    progress(std::min(next.load(), pages) - 1);
                }
            }
        } catch (...) {
            failures[size_t(thread)] = std::current_exception();
            failed = true;
        }
    };
    std::vector<std::thread> others;
    for (int thread = 1; thread < threads; ++thread) {
        others.emplace_back(work, thread);
    }
    work(0);
    for (std::thread& t : others) {
        t.join();
    }
    for (const std::exception_ptr& failure : failures) {
        if (failure) {
            std::rethrow_exception(failure);
        }
    }
    // The threads' glyphs together; of two texts for one glyph, the first in code order, so
    // that the file does not depend on which thread met it.
    for (Gathered& g : gathered) {
        for (size_t face = 0; face < g.used.size(); ++face) {
            for (size_t glyph = 0; glyph < g.used[face].size(); ++glyph) {
                if (g.used[face][glyph]) {
                    made.gathered.use(int(face), unsigned(glyph), g.used[face].size());
                }
            }
        }
        for (auto& [key, text] : g.glyphTexts) {
            auto [at, isNew] = made.gathered.glyphTexts.try_emplace(key, text);
            if (!isNew && text < at->second) {
                at->second = text;
            }
        }
    }
    return made;
}

// --- The fonts' objects ------------------------------------------------------------------

QString textOf(const Face& face, unsigned glyph) {
    const char32_t c = glyph < face.characters.size() ? face.characters[glyph] : 0;
    if (c >= 0xfb00 && c <= 0xfb06) {
        return QString::fromUcs4(&c, 1).normalized(QString::NormalizationForm_KC);  // "ﬁ" as "fi"
    }
    if (c != 0) {
        return QString::fromUcs4(&c, 1);
    }
    return QString();
}

std::string toUnicode(const Face& face, int faceIndex, const std::vector<unsigned>& glyphs,
                      const Gathered& gathered) {
    std::vector<std::pair<unsigned, QString>> entries;
    for (const unsigned glyph : glyphs) {
        QString text = textOf(face, glyph);
        if (text.isEmpty()) {
            const auto found = gathered.glyphTexts.find({faceIndex, glyph});
            if (found != gathered.glyphTexts.end()) {
                text = found->second;
            }
        }
        if (!text.isEmpty()) {
            entries.emplace_back(glyph, text);
        }
    }
    std::string cmap =
        "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
        "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
        "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
        "1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n";
    for (size_t start = 0; start < entries.size(); start += 100) {  // at most 100 to a block
        const size_t end = std::min(entries.size(), start + 100);
        cmap += std::to_string(end - start) + " beginbfchar\n";
        for (size_t i = start; i < end; ++i) {
            cmap += '<';
            putHex4(cmap, entries[i].first);
            cmap += "> <";
            for (const QChar unit : entries[i].second) {
                putHex4(cmap, unit.unicode());
            }
            cmap += ">\n";
        }
        cmap += "endbfchar\n";
    }
    cmap += "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
    return cmap;
}

// A number of the font's units in thousandths of its em.
QPDFObjectHandle perMille(const Face& face, double units) {
    return QPDFObjectHandle::newReal(units * 1000 / face.unitsPerEm, 3, true);
}

std::string postScriptName(const Face& face) {
    char name[128];
    unsigned length = sizeof name;
    std::string text;
    if (hb_ot_name_get_utf8(face.hb, HB_OT_NAME_ID_POSTSCRIPT_NAME, HB_LANGUAGE_INVALID, &length, name) > 0) {
        text.assign(name, length);
    }
    if (text.empty()) {
        text = face.family.toStdString();
    }
    std::string clean;
    for (const char c : text) {
        if (c > ' ' && c < 127 && std::string_view("()<>[]{}/%#").find(c) == std::string_view::npos) {
            clean += c;
        }
    }
    return clean.empty() ? "Font" : clean;
}

QPDFObjectHandle embeddedFont(QPDF& pdf, const Face& face, int faceIndex, const std::vector<unsigned>& glyphs,
                              const Gathered& gathered) {
    hb_subset_input_t* input = hb_subset_input_create_or_fail();
    if (input == nullptr) {
        throw std::runtime_error("não foi possível preparar as fontes do PDF");
    }
    for (const unsigned glyph : glyphs) {
        hb_set_add(hb_subset_input_glyph_set(input), glyph);
    }
    hb_subset_input_set_flags(input, HB_SUBSET_FLAGS_NO_HINTING);
    hb_subset_plan_t* plan = hb_subset_plan_create_or_fail(face.hb, input);
    hb_subset_input_destroy(input);
    hb_face_t* subset = plan != nullptr ? hb_subset_plan_execute_or_fail(plan) : nullptr;
    if (subset == nullptr) {
        hb_subset_plan_destroy(plan);
        throw std::runtime_error("não foi possível reduzir uma fonte do PDF aos seus caracteres");
    }
    hb_blob_t* blob = hb_face_reference_blob(subset);
    unsigned length = 0;
    const char* data = hb_blob_get_data(blob, &length);
    const std::string program(data, length);
    hb_blob_destroy(blob);
    hb_face_destroy(subset);

    // Glyph numbers stay the codes (CIDs) the pages draw; the map leads each to its place in the subset.
    const unsigned lastCid = glyphs.back();
    std::string cidToGid(2 * (size_t(lastCid) + 1), '\0');
    std::string cidSet((size_t(lastCid) / 8) + 1, '\0');
    cidSet[0] = char(0x80);  // CID 0, the subset's .notdef, is in every program
    const hb_map_t* newGlyphs = hb_subset_plan_old_to_new_glyph_mapping(plan);
    for (const unsigned cid : glyphs) {
        const hb_codepoint_t gid = hb_map_get(newGlyphs, cid);
        if (gid == HB_MAP_VALUE_INVALID) {
            continue;
        }
        cidToGid[2 * cid] = char(gid >> 8);
        cidToGid[2 * cid + 1] = char(gid & 0xff);
        cidSet[cid / 8] = char(quint8(cidSet[cid / 8]) | (0x80 >> (cid % 8)));
    }
    hb_subset_plan_destroy(plan);

    const std::string name = "/" + postScriptName(face);
    QPDFObjectHandle fontFile = deflatedStream(pdf, program);
    fontFile.getDict().replaceKey("/Length1", QPDFObjectHandle::newInteger(qint64(program.size())));

    const auto table = [&](const char* tag) {
        const auto found = face.metrics.find(tag);
        return found != face.metrics.end() ? found->second : QByteArray();
    };
    const QByteArray head = table("head");
    const QByteArray hhea = table("hhea");
    const QByteArray os2 = table("OS/2");
    const QByteArray post = table("post");
    const int ascent = bigEndian16(hhea, 4);
    const int capHeight = bigEndian16(os2, 0) >= 2 && os2.size() >= 90 ? bigEndian16(os2, 88) : ascent;
    const double italicAngle = post.size() >= 8 ? bigEndian16(post, 4) + quint16(bigEndian16(post, 6)) / 65536.0 : 0;
    QPDFObjectHandle descriptor = pdf.makeIndirectObject(QPDFObjectHandle::newDictionary());
    descriptor.replaceKey("/Type", QPDFObjectHandle::newName("/FontDescriptor"));
    descriptor.replaceKey("/FontName", QPDFObjectHandle::newName(name));
    descriptor.replaceKey("/Flags", QPDFObjectHandle::newInteger(face.italic ? 4 | 64 : 4));
    QPDFObjectHandle box = QPDFObjectHandle::newArray();
    for (const int at : {36, 38, 40, 42}) {
        box.appendItem(perMille(face, bigEndian16(head, at)));
    }
    descriptor.replaceKey("/FontBBox", box);
    descriptor.replaceKey("/ItalicAngle", QPDFObjectHandle::newReal(italicAngle, 2, true));
    descriptor.replaceKey("/Ascent", perMille(face, ascent));
    descriptor.replaceKey("/Descent", perMille(face, bigEndian16(hhea, 6)));
    descriptor.replaceKey("/CapHeight", perMille(face, capHeight));
    descriptor.replaceKey("/StemV", QPDFObjectHandle::newInteger(10 + 220 * (std::max(face.weight, 50) - 50) / 900));
    descriptor.replaceKey("/FontFile2", fontFile);
    QPDFObjectHandle cids = QPDFObjectHandle::newStream(&pdf, cidSet);
    descriptor.replaceKey("/CIDSet", cids);

    QPDFObjectHandle widths = QPDFObjectHandle::newArray();
    for (size_t i = 0; i < glyphs.size();) {
        QPDFObjectHandle run = QPDFObjectHandle::newArray();
        const size_t first = i;
        do {
            run.appendItem(perMille(face, face.advances.at(glyphs[i])));
            ++i;
        } while (i < glyphs.size() && glyphs[i] == glyphs[i - 1] + 1);
        widths.appendItem(QPDFObjectHandle::newInteger(glyphs[first]));
        widths.appendItem(run);
    }
    QPDFObjectHandle descendant = pdf.makeIndirectObject(QPDFObjectHandle::parse(
        "<< /Type /Font /Subtype /CIDFontType2 "
        "/CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >> >>"));
    descendant.replaceKey("/BaseFont", QPDFObjectHandle::newName(name));
    descendant.replaceKey("/FontDescriptor", descriptor);
    descendant.replaceKey("/W", widths);
    descendant.replaceKey("/CIDToGIDMap", deflatedStream(pdf, cidToGid));

    QPDFObjectHandle font =
        pdf.makeIndirectObject(QPDFObjectHandle::parse("<< /Type /Font /Subtype /Type0 /Encoding /Identity-H >>"));
    font.replaceKey("/BaseFont", QPDFObjectHandle::newName(name));
    QPDFObjectHandle descendants = QPDFObjectHandle::newArray();
    descendants.appendItem(descendant);
    font.replaceKey("/DescendantFonts", descendants);
    font.replaceKey("/ToUnicode", deflatedStream(pdf, toUnicode(face, faceIndex, glyphs, gathered)));
    return font;
}

// --- Pictures and the document -----------------------------------------------------------

// A picture as RGB samples; transparent parts as over white paper (PDF/A-1 has no transparency).
QPDFObjectHandle pictureObject(QPDF& pdf, const QImage& image) {
    QImage rgb(image.size(), QImage::Format_RGB888);
    rgb.fill(Qt::white);
    {
        QPainter painter(&rgb);
        painter.drawImage(0, 0, image);
    }
    std::string samples;
    samples.reserve(size_t(rgb.width()) * size_t(rgb.height()) * 3);
    for (int row = 0; row < rgb.height(); ++row) {
        samples.append(reinterpret_cast<const char*>(rgb.constScanLine(row)), size_t(rgb.width()) * 3);
    }
    QPDFObjectHandle stream = deflatedStream(pdf, samples);
    QPDFObjectHandle dict = stream.getDict();
    dict.replaceKey("/Type", QPDFObjectHandle::newName("/XObject"));
    dict.replaceKey("/Subtype", QPDFObjectHandle::newName("/Image"));
    dict.replaceKey("/Width", QPDFObjectHandle::newInteger(rgb.width()));
    dict.replaceKey("/Height", QPDFObjectHandle::newInteger(rgb.height()));
    dict.replaceKey("/ColorSpace", QPDFObjectHandle::newName("/DeviceRGB"));
    dict.replaceKey("/BitsPerComponent", QPDFObjectHandle::newInteger(8));
    return stream;
}

// PDF/A-1 states the colours' meaning: sRGB, the profile Qt's own PDF writer embeds.
QPDFObjectHandle outputIntent(QPDF& pdf) {
    QFile file(QStringLiteral(":/qpdf/sRGB2014.icc"));
    if (!file.open(QIODevice::ReadOnly)) {
        throw std::runtime_error("o perfil de cores sRGB não está disponível");
    }
    QPDFObjectHandle profile = deflatedStream(pdf, bytesOf(file.readAll()));
    profile.getDict().replaceKey("/N", QPDFObjectHandle::newInteger(3));
    QPDFObjectHandle intent = pdf.makeIndirectObject(QPDFObjectHandle::parse(
        "<< /Type /OutputIntent /S /GTS_PDFA1 /OutputConditionIdentifier (sRGB_IEC61966-2-1_black_scaled) "
        "/Info (sRGB IEC61966 v2.1 with black scaling) /RegistryName (http://www.color.org) >>"));
    intent.replaceKey("/DestOutputProfile", profile);
    return intent;
}

}  // namespace

void writeItemPages(const Document& document, const PdfMetadata& metadata, QPDF& pdf,
                    const std::function<void(int page)>& progress) {
    ensureFontSubstitutions();
    Faces faces;
    const Pictures pictures = picturesOf(document);
    MadePages made = makePages(document, faces, pictures, progress);

    // In the order of their names: the threads met them in any order.
    std::vector<int> byName(size_t(faces.size()));
    std::iota(byName.begin(), byName.end(), 0);
    std::sort(byName.begin(), byName.end(),
              [&](int a, int b) { return faces.at(a).resourceName < faces.at(b).resourceName; });
    QPDFObjectHandle fonts = QPDFObjectHandle::newDictionary();
    for (const int index : byName) {
        const Face& face = faces.at(index);
        std::vector<unsigned> glyphs;
        if (face.trueType && size_t(index) < made.gathered.used.size()) {
            const std::vector<bool>& used = made.gathered.used[size_t(index)];
            for (unsigned g = 0; g < used.size(); ++g) {
                if (used[g]) {
                    glyphs.push_back(g);
                }
            }
        }
        if (!glyphs.empty()) {
            fonts.replaceKey(face.resourceName, embeddedFont(pdf, face, index, glyphs, made.gathered));
        }
    }
    QPDFObjectHandle images = QPDFObjectHandle::newDictionary();
    for (const auto& [name, image] : pictures.images) {
        images.replaceKey(name, pictureObject(pdf, image));
    }
    QPDFObjectHandle resources = pdf.makeIndirectObject(QPDFObjectHandle::newDictionary());
    resources.replaceKey("/Font", fonts);
    resources.replaceKey("/XObject", images);

    const QSizeF paper = document.pageSize() * kPointsPerMm;
    QPDFObjectHandle mediaBox = QPDFObjectHandle::newArray();
    for (const double v : {0.0, 0.0, std::round(paper.width()), std::round(paper.height())}) {
        mediaBox.appendItem(QPDFObjectHandle::newInteger(qint64(v)));
    }
    QPDFPageDocumentHelper pages(pdf);
    for (std::shared_ptr<Buffer>& content : made.contents) {
        QPDFObjectHandle stream = QPDFObjectHandle::newStream(&pdf);
        stream.replaceStreamData(std::move(content), QPDFObjectHandle::newName("/FlateDecode"),
                                 QPDFObjectHandle::newNull());
        QPDFObjectHandle page = pdf.makeIndirectObject(QPDFObjectHandle::newDictionary());
        page.replaceKey("/Type", QPDFObjectHandle::newName("/Page"));
        page.replaceKey("/MediaBox", mediaBox);
        page.replaceKey("/Resources", resources);
        page.replaceKey("/Contents", stream);
        pages.addPage(QPDFPageObjectHelper(page), false);
    }

    QPDFObjectHandle root = pdf.getRoot();
    QPDFObjectHandle xmp = QPDFObjectHandle::newStream(&pdf, bytesOf(xmpPacket(metadata, document.title())));
    xmp.getDict().replaceKey("/Type", QPDFObjectHandle::newName("/Metadata"));
    xmp.getDict().replaceKey("/Subtype", QPDFObjectHandle::newName("/XML"));
    root.replaceKey("/Metadata", xmp);
    if (metadata.archival) {
        QPDFObjectHandle intents = QPDFObjectHandle::newArray();
        intents.appendItem(outputIntent(pdf));
        root.replaceKey("/OutputIntents", intents);
    }
    QPDFObjectHandle info = pdf.makeIndirectObject(QPDFObjectHandle::newDictionary());
    info.replaceKey("/Title", QPDFObjectHandle::newUnicodeString(
                                  (metadata.title.isEmpty() ? document.title() : metadata.title).toStdString()));
    info.replaceKey("/Creator", QPDFObjectHandle::newUnicodeString(
                                    (metadata.creator.isEmpty() ? QStringLiteral("R08") : metadata.creator).toStdString()));
    pdf.getTrailer().replaceKey("/Info", info);
}

}  // namespace report
