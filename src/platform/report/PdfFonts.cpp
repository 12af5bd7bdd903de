/*
 * Reads raw fonts into faces that HarfBuzz can measure and subset, and embeds the drawn glyphs of
 * a face in a PDF as a composite TrueType font. Faces::indexOf reads each distinct font once and
 * gives it an index, under a mutex that sharedAt takes too. embeddedFont then cuts the face down
 * to the glyphs given and builds the font program, descriptor, widths and text map around it. The
 * pages' codes stay the original glyph numbers throughout, though the subset numbers its glyphs
 * anew.
 */
#include "PdfFonts.h"

#include <algorithm>
#include <set>
#include <stdexcept>
#include <string_view>

#include <QCryptographicHash>
#include <hb-ot.h>
#include <hb-subset.h>
#include <hb.h>
#include <qpdf/QPDF.hh>

#include "PdfSyntax.h"

namespace report::pdffonts {

using pdfsyntax::deflatedStream;
using pdfsyntax::putHex4;

namespace {

// The value is signed: bytes FF 38 give -200. A read past the table's end gives 0, so a missing or
// short table counts as zeros; a caller that wants the unsigned value casts it back.
int bigEndian16(const QByteArray& table, int at) {
    if (at + 2 > table.size()) {
        return 0;
    }
    return qint16(quint16(quint8(table[at]) << 8 | quint8(table[at + 1])));
}

// The tables an embedded TrueType subset is made of (hinting is left out of it).
constexpr const char* kTables[] = {"head", "hhea", "hmtx", "maxp", "loca", "glyf", "cmap", "name", "post", "OS/2"};

// Rebuilds a font file in memory from the tables of kTables, then takes the advances and the
// characters from that, so that measuring and subsetting work on the same data.
void readFace(const QRawFont& raw, Face& face) {
    hb_face_t* builder = hb_face_builder_create();
    std::set<std::string_view> present;
    for (const char* tag : kTables) {
        const QByteArray table = raw.fontTable(tag);
        if (table.isEmpty()) {
            continue;
        }
        present.insert(tag);
        // The tags are four characters without blanks, so the search can match only a whole word
        // of the list. These tables are kept because embeddedFont reads the descriptor's numbers
        // from them.
        if (std::string_view("head hhea OS/2 post").find(tag) != std::string_view::npos) {
            face.metrics[tag] = table;
        }
        // The blob copies the bytes, since the builder still needs them after table goes out of
        // scope at the end of this pass.
        hb_blob_t* blob = hb_blob_create(table.constData(), unsigned(table.size()), HB_MEMORY_MODE_DUPLICATE,
                                         nullptr, nullptr);
        hb_face_builder_add_table(builder, hb_tag_from_string(tag, 4), blob);
        hb_blob_destroy(blob);
    }
    // Outlines in any other form, such as a CFF table, are not among kTables and leave this false.
    face.trueType = present.count("glyf") && present.count("loca") && present.count("head");
    // Serialises the collected tables into one font file; the new face keeps its own reference to
    // the blob, so both local references can be dropped.
    hb_blob_t* whole = hb_face_reference_blob(builder);
    hb_face_destroy(builder);
    face.hb = hb_face_create(whole, 0);
    hb_blob_destroy(whole);
    // Never 0, because perMille divides by it.
    face.unitsPerEm = std::max(1u, hb_face_get_upem(face.hb));
    // A new HarfBuzz font is scaled to its face's units per em, so the advances below come in font
    // units.
    hb_font_t* font = hb_font_create(face.hb);
    const unsigned glyphs = hb_face_get_glyph_count(face.hb);
    face.advances.resize(glyphs);
    for (unsigned g = 0; g < glyphs; ++g) {
        face.advances[g] = hb_font_get_glyph_h_advance(font, g);
    }
    // 0 stands for a glyph that no character maps to directly, such as one reached only by
    // shaping.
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

// Empty when the face maps no character to the glyph; toUnicode then turns to the texts recorded
// while drawing.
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

// Builds the CMap by which readers search and copy text. The face's own character comes first,
// then the text recorded for this face and glyph in drawn; a glyph with neither is left out of the
// map.
std::string toUnicode(const Face& face, int faceIndex, const std::vector<unsigned>& glyphs,
                      const GlyphsDrawn& drawn) {
    std::vector<std::pair<unsigned, QString>> entries;
    for (const unsigned glyph : glyphs) {
        QString text = textOf(face, glyph);
        if (text.isEmpty()) {
            const auto found = drawn.glyphTexts.find({faceIndex, glyph});
            if (found != drawn.glyphTexts.end()) {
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
            // The text goes out as UTF-16 units, so a character beyond U+FFFF takes two: U+1D400
            // is written D835 DC00.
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
    // With 2048 units to the em, 1229 units become 600.098.
    return QPDFObjectHandle::newReal(units * 1000 / face.unitsPerEm, 3, true);
}

// A PDF name may not hold blanks or delimiters as they are, so just printable ASCII without them
// is kept: "Noto Sans" gives "NotoSans". The family stands in for a missing PostScript name, and
// "Font" for a name with nothing left.
std::string postScriptName(const Face& face) {
    char name[128];
    // Goes in as the buffer's size and comes back as the number of bytes written.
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

}  // namespace

Face::~Face() {
    hb_face_destroy(hb);
}

// The key leaves out the size, so a font used at several sizes shares one face. The lock is held
// while the face is read: a second thread asking for the same font waits and finds it, instead of
// reading it again.
int Faces::indexOf(const QRawFont& raw) {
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
    // Drawn from the key and not from the index, so the name does not depend on the order in which
    // threads meet the fonts.
    face.resourceName =
        "/F" + QCryptographicHash::hash(key.toUtf8(), QCryptographicHash::Sha256).toHex().left(8).toStdString();
    return m_byKey[key] = int(m_faces.size()) - 1;
}

// The lock covers the lookup alone. The caller uses the reference after it is released, so the
// container must not move its elements when indexOf appends.
const Face& Faces::sharedAt(int index) {
    const std::lock_guard lock(m_mutex);
    return m_faces[size_t(index)];
}

// glyphs must not be empty and must be in ascending order: its last entry sizes the tables below,
// and the widths are grouped by consecutive numbers. Throws when HarfBuzz cannot make the subset.
QPDFObjectHandle embeddedFont(QPDF& pdf, const Face& face, int faceIndex, const std::vector<unsigned>& glyphs,
                              const GlyphsDrawn& drawn) {
    hb_subset_input_t* input = hb_subset_input_create_or_fail();
    if (input == nullptr) {
        throw std::runtime_error("não foi possível preparar as fontes do PDF");
    }
    for (const unsigned glyph : glyphs) {
        hb_set_add(hb_subset_input_glyph_set(input), glyph);
    }
    hb_subset_input_set_flags(input, HB_SUBSET_FLAGS_NO_HINTING);
    // The plan is made apart from its execution because its glyph mapping is needed afterwards.
    hb_subset_plan_t* plan = hb_subset_plan_create_or_fail(face.hb, input);
    hb_subset_input_destroy(input);
    hb_face_t* subset = plan != nullptr ? hb_subset_plan_execute_or_fail(plan) : nullptr;
    if (subset == nullptr) {
        // plan may be null here, which HarfBuzz accepts.
        hb_subset_plan_destroy(plan);
        throw std::runtime_error("não foi possível reduzir uma fonte do PDF aos seus caracteres");
    }
    hb_blob_t* blob = hb_face_reference_blob(subset);
    unsigned length = 0;
    const char* data = hb_blob_get_data(blob, &length);
    // Copied before the blob that owns the bytes is released.
    const std::string program(data, length);
    hb_blob_destroy(blob);
    hb_face_destroy(subset);

    // Glyph numbers stay the codes (CIDs) the pages draw; the map leads each to its place in the subset.
    const unsigned lastCid = glyphs.back();
    // Two bytes for each CID from 0 to the last, and one bit in cidSet. If glyph 70 is the last,
    // the map has 142 bytes and the set 9. CIDs not drawn stay 0 and lead to .notdef.
    std::string cidToGid(2 * (size_t(lastCid) + 1), '\0');
    std::string cidSet((size_t(lastCid) / 8) + 1, '\0');
    cidSet[0] = char(0x80);  // CID 0, the subset's .notdef, is in every program
    const hb_map_t* newGlyphs = hb_subset_plan_old_to_new_glyph_mapping(plan);
    for (const unsigned cid : glyphs) {
        const hb_codepoint_t gid = hb_map_get(newGlyphs, cid);
        if (gid == HB_MAP_VALUE_INVALID) {
            continue;
        }
        // High byte first. If glyph 70 became glyph 2 of the subset, bytes 140 and 141 hold 00 02,
        // and byte 8 of cidSet gets the bit 0x02.
        cidToGid[2 * cid] = char(gid >> 8);
        cidToGid[2 * cid + 1] = char(gid & 0xff);
        cidSet[cid / 8] = char(quint8(cidSet[cid / 8]) | (0x80 >> (cid % 8)));
    }
    // Not before this point: newGlyphs belongs to the plan.
    hb_subset_plan_destroy(plan);

    // The name has no subset tag yet; SubsetTags adds it to both /BaseFont entries and to
    // /FontName when the document is finished.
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
    // The capital height exists from version 2 of the OS/2 table on, at bytes 88 and 89; the
    // ascent stands in for it otherwise.
    const int capHeight = bigEndian16(os2, 0) >= 2 && os2.size() >= 90 ? bigEndian16(os2, 88) : ascent;
    // A 16.16 fixed-point number: signed whole part, unsigned fraction. FFF4 8000 is -12 + 0.5, or
    // -11.5 degrees.
    const double italicAngle = post.size() >= 8 ? bigEndian16(post, 4) + quint16(bigEndian16(post, 6)) / 65536.0 : 0;
    QPDFObjectHandle descriptor = pdf.makeIndirectObject(QPDFObjectHandle::newDictionary());
    descriptor.replaceKey("/Type", QPDFObjectHandle::newName("/FontDescriptor"));
    descriptor.replaceKey("/FontName", QPDFObjectHandle::newName(name));
    // 4 marks the font as symbolic, 64 as italic.
    descriptor.replaceKey("/Flags", QPDFObjectHandle::newInteger(face.italic ? 4 | 64 : 4));
    QPDFObjectHandle box = QPDFObjectHandle::newArray();
    // xMin, yMin, xMax and yMax in the head table.
    for (const int at : {36, 38, 40, 42}) {
        box.appendItem(perMille(face, bigEndian16(head, at)));
    }
    descriptor.replaceKey("/FontBBox", box);
    descriptor.replaceKey("/ItalicAngle", QPDFObjectHandle::newReal(italicAngle, 2, true));
    descriptor.replaceKey("/Ascent", perMille(face, ascent));
    descriptor.replaceKey("/Descent", perMille(face, bigEndian16(hhea, 6)));
    descriptor.replaceKey("/CapHeight", perMille(face, capHeight));
    // An estimate from the weight, in whole numbers: 400 gives 95, 700 gives 168, and 50 or less
    // gives 10.
    descriptor.replaceKey("/StemV", QPDFObjectHandle::newInteger(10 + 220 * (std::max(face.weight, 50) - 50) / 900));
    descriptor.replaceKey("/FontFile2", fontFile);
    QPDFObjectHandle cids = QPDFObjectHandle::newStream(&pdf, cidSet);
    descriptor.replaceKey("/CIDSet", cids);

    QPDFObjectHandle widths = QPDFObjectHandle::newArray();
    // Each run of consecutive glyphs becomes its first number and an array of widths: glyphs 3, 4,
    // 5 and 9 give 3 [a b c] 9 [d]. A glyph outside the face makes at() throw.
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

    // Identity-H takes each two-byte code in the page as the CID itself, which is why the
    // descendant needs the CIDToGIDMap.
    QPDFObjectHandle font =
        pdf.makeIndirectObject(QPDFObjectHandle::parse("<< /Type /Font /Subtype /Type0 /Encoding /Identity-H >>"));
    font.replaceKey("/BaseFont", QPDFObjectHandle::newName(name));
    QPDFObjectHandle descendants = QPDFObjectHandle::newArray();
    descendants.appendItem(descendant);
    font.replaceKey("/DescendantFonts", descendants);
    font.replaceKey("/ToUnicode", deflatedStream(pdf, toUnicode(face, faceIndex, glyphs, drawn)));
    return font;
}

}  // namespace report::pdffonts
