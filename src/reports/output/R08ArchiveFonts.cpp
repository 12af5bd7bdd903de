/*
 * Reduces embedded fonts to keys that do not depend on glyph numbering, and reads which text each
 * character code stands for. FontProgram::open loads a program into a Face that owns the bytes and
 * the FreeType handles; faceKey and glyphKey then hash what that face holds. readToUnicode works
 * apart from FreeType: it splits the map into PDF tokens and walks its bfchar and bfrange
 * sections.
 */
#include "R08ArchiveFonts.h"

#include <algorithm>
#include <vector>

#include <QCryptographicHash>
#include <qpdf/BufferInputSource.hh>
#include <qpdf/QPDFTokenizer.hh>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H
#include FT_TRUETYPE_TAGS_H

namespace r08 {

namespace {

// A glyph's key: enough of its digest to tell glyphs apart.
constexpr int kGlyphKeyBytes = 8;

// Widened to eight bytes whatever the field's own type, so each number takes the same room in the
// digest.
void addInt(QCryptographicHash& hash, qint64 value) {
    hash.addData(QByteArrayView(reinterpret_cast<const char*>(&value), sizeof value));
}

// Big-endian: bytes 01 02 give 258. The cast to quint8 stops a byte above 0x7f from being
// sign-extended over the higher bits.
quint32 codeOf(const std::string& bytes) {
    quint32 code = 0;
    for (const char c : bytes) {
        code = (code << 8) | quint8(c);
    }
    return code;
}

// Bytes 00 66 00 69 give "fi". A surrogate pair stays two units, and an odd last byte is dropped.
QString fromUtf16Be(const std::string& bytes) {
    QString text;
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
        text.append(QChar(char16_t((quint8(bytes[i]) << 8) | quint8(bytes[i + 1]))));
    }
    return text;
}

}  // namespace

struct FontProgram::Face {
    QByteArray bytes;  // FreeType reads the program where it lies
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    // The face goes before the library, since FT_Done_FreeType also frees the faces made from it.
    // The bytes are a member, so they outlive both.
    ~Face() {
        if (face) {
            FT_Done_Face(face);
        }
        if (library) {
            FT_Done_FreeType(library);
        }
    }
};

FontProgram::FontProgram(std::unique_ptr<Face> face) : m_face(std::move(face)) {}

FontProgram::~FontProgram() = default;

std::unique_ptr<FontProgram> FontProgram::open(const QByteArray& bytes) {
    // Face owns each handle as soon as it exists, so the early return releases whatever was
    // opened.
    auto face = std::make_unique<Face>();
    face->bytes = bytes;
    if (FT_Init_FreeType(&face->library) != 0 ||
        FT_New_Memory_Face(face->library, reinterpret_cast<const FT_Byte*>(face->bytes.constData()),
                           FT_Long(face->bytes.size()), 0, &face->face) != 0) {
        return nullptr;
    }
    return std::unique_ptr<FontProgram>(new FontProgram(std::move(face)));
}

QByteArray FontProgram::faceKey() const {
    QCryptographicHash hash(kShownDigest);
    addInt(hash, m_face->face->units_per_EM);
    // The hinting programs change how every glyph is drawn at small sizes.
    for (const FT_ULong tag : {TTAG_cvt, TTAG_fpgm, TTAG_prep}) {
        FT_ULong length = 0;
        // The tag is hashed even when the table is absent, which keeps the same bytes under cvt
        // and under prep apart.
        addInt(hash, qint64(tag));
        // With length 0 and no buffer FreeType only reports the table's size; the second call
        // fills the buffer.
        if (FT_Load_Sfnt_Table(m_face->face, tag, 0, nullptr, &length) == 0) {
            QByteArray table(qsizetype(length), '\0');
            FT_Load_Sfnt_Table(m_face->face, tag, 0, reinterpret_cast<FT_Byte*>(table.data()), &length);
            hash.addData(table);
        }
    }
    return hash.result();
}

QByteArray FontProgram::glyphKey(unsigned glyph) const {
    FT_Face face = m_face->face;
    // Loading replaces the face's single glyph slot, so the outline must be hashed before the next
    // load, even though the method is const.
    if (FT_Load_Glyph(face, glyph, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0) {
        return {};
    }
    const FT_Outline& outline = face->glyph->outline;
    QCryptographicHash hash(kShownDigest);
    addInt(hash, face->glyph->format);
    // Counts go before their items so that contours and points cannot run into each other. A glyph
    // without contours, such as a space, still gets a key; only a failed load gives an empty one.
    addInt(hash, outline.n_contours);
    for (int c = 0; c < outline.n_contours; ++c) {
        addInt(hash, outline.contours[c]);
    }
    addInt(hash, outline.n_points);
    for (int p = 0; p < outline.n_points; ++p) {
        addInt(hash, outline.points[p].x);
        addInt(hash, outline.points[p].y);
        // Only the bits that tell on-curve, conic and cubic points apart are kept.
        addInt(hash, FT_CURVE_TAG(outline.tags[p]));
    }
    return hash.result().left(kGlyphKeyBytes);
}

std::map<quint32, QString> readToUnicode(const QByteArray& cmap) {
    // Collected first because a range needs a look two tokens ahead. Allowing the end of input
    // makes it arrive as a token that ends the loop.
    std::vector<QPDFTokenizer::Token> tokens;
    {
        const auto input = std::make_shared<BufferInputSource>("ToUnicode", cmap.toStdString());
        QPDFTokenizer tokenizer;
        tokenizer.allowEOF();
        for (;;) {
            QPDFTokenizer::Token token = tokenizer.readToken(input, "ToUnicode", true);
            if (token.getType() == QPDFTokenizer::tt_eof) {
                break;
            }
            tokens.push_back(std::move(token));
        }
    }
    const auto is = [&](size_t i, QPDFTokenizer::token_type_e type) {
        return i < tokens.size() && tokens[i].getType() == type;
    };
    const auto word = [&](size_t i, const char* w) { return is(i, QPDFTokenizer::tt_word) && tokens[i].getValue() == w; };
    std::map<quint32, QString> out;
    enum { None, Char, Range } section = None;
    for (size_t i = 0; i < tokens.size(); ++i) {
        if (word(i, "beginbfchar")) {
            section = Char;
        } else if (word(i, "beginbfrange")) {
            section = Range;
        } else if (word(i, "endbfchar") || word(i, "endbfrange")) {
            // Outside the two sections strings are ignored; otherwise the pair in a codespace
            // range would be read as a mapping.
            section = None;
        } else if (section == Char && is(i, QPDFTokenizer::tt_string) && is(i + 1, QPDFTokenizer::tt_string)) {
            out[codeOf(tokens[i].getValue())] = fromUtf16Be(tokens[i + 1].getValue());
            ++i;
        } else if (section == Range && is(i, QPDFTokenizer::tt_string) && is(i + 1, QPDFTokenizer::tt_string)) {
            const quint32 first = codeOf(tokens[i].getValue());
            // Limits a range to 65536 codes, so a damaged end value cannot fill the map.
            const quint32 last = std::min(codeOf(tokens[i + 1].getValue()), first + 0xffff);
            if (is(i + 2, QPDFTokenizer::tt_array_open)) {
                size_t j = i + 3;
                // Codes 10 to 12 with [A B C] take one text each. Items beyond the last code are
                // passed over, and i ends on the closing bracket.
                for (quint32 code = first; j < tokens.size() && !is(j, QPDFTokenizer::tt_array_close); ++j, ++code) {
                    if (code <= last) {
                        out[code] = fromUtf16Be(tokens[j].getValue());
                    }
                }
                i = j;
            } else if (is(i + 2, QPDFTokenizer::tt_string)) {
                QString start = fromUtf16Be(tokens[i + 2].getValue());
                // Codes 10 to 12 starting at "A" give "A", "B", "C"; in a longer text only the
                // last unit advances. An empty start adds nothing.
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

}  // namespace r08
