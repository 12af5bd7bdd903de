#pragma once

// Archived PDFs changed as someone with qpdf or a hex editor could change them.
#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <QByteArray>
#include <QFile>
#include <QRegularExpression>
#include <QString>

#include <qpdf/Buffer.hh>
#include <qpdf/BufferInputSource.hh>
#include <qpdf/QPDFTokenizer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <gtest/gtest.h>

namespace pdfedits {

inline QByteArray readAll(const QString& file) {
    QFile f(file);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << file.toStdString();
    return f.readAll();
}

inline QString writeAll(const QString& file, const QByteArray& bytes) {
    QFile f(file);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
    return file;
}

// The file's objects edited through qpdf and written anew, as another tool would.
inline QString edited(const QString& in, const QString& out, const std::function<void(QPDF&)>& edit) {
    QPDF pdf;
    pdf.processFile(QFile::encodeName(in).constData());
    edit(pdf);
    QPDFWriter writer(pdf, QFile::encodeName(out).constData());
    writer.write();
    return out;
}

inline std::string streamText(QPDFObjectHandle stream) {
    const std::shared_ptr<Buffer> data = stream.getStreamData(qpdf_dl_generalized);
    return std::string(reinterpret_cast<const char*>(data->getBuffer()), data->getSize());
}

// The codes a font's ToUnicode map gives to characters: "<first> <last> [<u> …]" ranges and
// "<code> <u>" entries, as the two writers make them.
inline std::map<QChar, QString> codesOf(QPDFObjectHandle font) {
    std::map<QChar, QString> out;
    const QString cmap = QString::fromStdString(streamText(font.getKey("/ToUnicode")));
    static const QRegularExpression range(QStringLiteral("<([0-9A-Fa-f]{4})> <[0-9A-Fa-f]{4}> \\[([^\\]]*)\\]"));
    static const QRegularExpression unit(QStringLiteral("<([0-9A-Fa-f]{4})>"));
    static const QRegularExpression single(QStringLiteral("(?m)^<([0-9A-Fa-f]{4})> <([0-9A-Fa-f]{4})>$"));
    const auto code = [](int c) { return QStringLiteral("<%1>").arg(c, 4, 16, QChar(u'0')); };
    for (auto m = range.globalMatch(cmap); m.hasNext();) {
        const auto r = m.next();
        int c = r.captured(1).toInt(nullptr, 16);
        for (auto u = unit.globalMatch(r.captured(2)); u.hasNext(); ++c) {
            out[QChar(char16_t(u.next().captured(1).toInt(nullptr, 16)))] = code(c);
        }
    }
    const qsizetype chars = cmap.indexOf(QStringLiteral("beginbfchar"));
    for (auto m = single.globalMatch(cmap, chars < 0 ? cmap.size() : chars); m.hasNext();) {
        const auto r = m.next();
        out.try_emplace(QChar(char16_t(r.captured(2).toInt(nullptr, 16))), code(r.captured(1).toInt(nullptr, 16)));
    }
    return out;
}

// The first string of a content stream from `from` on (hex or literal) that draws the two-byte
// code `code`, written again as a hex string with `to` in that code's place; false when none does.
inline bool replaceCode(std::string& text, size_t from, int code, int to) {
    const auto input = std::make_shared<BufferInputSource>("content", text);
    input->seek(qpdf_offset_t(from), SEEK_SET);
    QPDFTokenizer tokenizer;
    tokenizer.allowEOF();
    for (;;) {
        const QPDFTokenizer::Token token = tokenizer.readToken(input, "content", true);
        if (token.getType() == QPDFTokenizer::tt_eof || token.getType() == QPDFTokenizer::tt_bad) {
            return false;
        }
        if (token.getType() != QPDFTokenizer::tt_string) {
            continue;
        }
        std::string value = token.getValue();
        for (size_t at = 0; at + 1 < value.size(); at += 2) {
            if ((quint8(value[at]) << 8 | quint8(value[at + 1])) == code) {
                value[at] = char(to >> 8);
                value[at + 1] = char(to & 0xff);
                text.replace(size_t(input->getLastOffset()), token.getRawValue().size(),
                             "<" + QByteArray::fromStdString(value).toHex().toStdString() + ">");
                return true;
            }
        }
    }
}

// The first glyph drawn as `from` on a page, in the first of its fonts for which code(font) gives a
// code ("<hhhh>"; empty passes the font over), drawn with that code instead in the content stream.
inline void redrawDigit(QPDF& pdf, int page, QChar from, const std::function<QString(QPDFObjectHandle)>& code) {
    QPDFPageObjectHelper p = QPDFPageDocumentHelper(pdf).getAllPages().at(size_t(page));
    QPDFObjectHandle contents = p.getObjectHandle().getKey("/Contents");
    std::string text = streamText(contents);
    for (auto [name, font] : p.getAttribute("/Resources", false).getKey("/Font").ditems()) {
        std::map<QChar, QString> codes = codesOf(font);
        const QString to = codes.count(from) ? code(font) : QString();
        if (to.isEmpty()) {
            continue;
        }
        // The font must be the one selected where the glyph is drawn: look after its Tf.
        const std::string selected = name + " ";
        const size_t tf = text.find(selected);
        if (tf != std::string::npos &&
            replaceCode(text, tf, codes[from].mid(1, 4).toInt(nullptr, 16), to.mid(1, 4).toInt(nullptr, 16))) {
            contents.replaceStreamData(text, QPDFObjectHandle::newNull(), QPDFObjectHandle::newNull());
            return;
        }
    }
    ADD_FAILURE() << "no digit " << from.toLatin1() << " drawn on page " << page + 1;
}

// One digit of a page's text made another: the code of `to` in the same font.
inline void changeDigit(QPDF& pdf, int page, QChar from, QChar to) {
    redrawDigit(pdf, page, from, [&](QPDFObjectHandle font) {
        const std::map<QChar, QString> codes = codesOf(font);
        return codes.count(to) ? codes.at(to) : QString();
    });
}

// --- Fonts, as the writer embeds them: Type0, Identity-H, one CIDFontType2 with a TrueType program ---

inline int cidOf(QPDFObjectHandle font, QChar c) {
    return codesOf(font).at(c).mid(1, 4).toInt(nullptr, 16);
}

inline QPDFObjectHandle descendantOf(QPDFObjectHandle font) {
    return font.getKey("/DescendantFonts").getArrayItem(0);
}

inline QPDFObjectHandle programOf(QPDFObjectHandle font) {
    return descendantOf(font).getKey("/FontDescriptor").getKey("/FontFile2");
}

// The page's fonts that draw both characters.
inline std::vector<QPDFObjectHandle> fontsDrawing(QPDF& pdf, int page, QChar a, QChar b) {
    std::vector<QPDFObjectHandle> out;
    QPDFPageObjectHelper p = QPDFPageDocumentHelper(pdf).getAllPages().at(size_t(page));
    for (auto [name, font] : p.getAttribute("/Resources", false).getKey("/Font").ditems()) {
        const std::map<QChar, QString> codes = codesOf(font);
        if (codes.count(a) && codes.count(b)) {
            out.push_back(font);
        }
    }
    return out;
}

// The glyph of the program a CID draws, by the font's CIDToGIDMap (Identity or a stream).
inline int glyphOf(QPDFObjectHandle font, int cid) {
    QPDFObjectHandle map = descendantOf(font).getKey("/CIDToGIDMap");
    if (!map.isStream()) {
        return cid;
    }
    const std::string bytes = streamText(map);
    return size_t(cid) * 2 + 1 < bytes.size() ? quint8(bytes[size_t(cid) * 2]) << 8 | quint8(bytes[size_t(cid) * 2 + 1])
                                              : 0;
}

// A code no glyph of the font is drawn with yet.
inline int unusedCode(QPDFObjectHandle font) {
    int last = 0;
    for (const auto& [c, code] : codesOf(font)) {
        last = std::max(last, code.mid(1, 4).toInt(nullptr, 16));
    }
    return last + 1;
}

// The font's CIDToGIDMap with each CID given drawing the glyph another CID draws (cid → other);
// the rest as they were.
inline void mapGlyphs(QPDF& pdf, QPDFObjectHandle font, const std::map<int, int>& drawnAs) {
    int count = 0;
    QPDFObjectHandle old = descendantOf(font).getKey("/CIDToGIDMap");
    count = old.isStream() ? int(streamText(old).size() / 2) : unusedCode(font);
    for (const auto& [cid, other] : drawnAs) {
        count = std::max(count, cid + 1);
    }
    std::string map;
    for (int cid = 0; cid < count; ++cid) {
        const int gid = drawnAs.count(cid) ? glyphOf(font, drawnAs.at(cid)) : glyphOf(font, cid);
        map += char(gid >> 8);
        map += char(gid & 0xff);
    }
    descendantOf(font).replaceKey("/CIDToGIDMap", QPDFObjectHandle::newStream(&pdf, map));
}

inline quint32 bigEndian(const std::string& bytes, size_t at, int size) {
    quint32 value = 0;
    for (int i = 0; i < size; ++i) {
        value = (value << 8) | quint8(bytes[at + size_t(i)]);
    }
    return value;
}

inline void putBigEndian(std::string& bytes, size_t at, int size, quint32 value) {
    for (int i = size - 1; i >= 0; --i, value >>= 8) {
        bytes[at + size_t(i)] = char(value & 0xff);
    }
}

// A TrueType program with the outlines of two glyphs exchanged: new glyf and loca tables
// appended and the table directory pointed at them.
inline std::string withGlyphsSwapped(std::string font, quint32 a, quint32 b) {
    std::map<std::string, size_t> record;  // tag → where its record is
    const int tables = int(bigEndian(font, 4, 2));
    for (int t = 0; t < tables; ++t) {
        record[font.substr(12 + size_t(t) * 16, 4)] = 12 + size_t(t) * 16;
    }
    const auto offset = [&](const char* tag) { return size_t(bigEndian(font, record.at(tag) + 8, 4)); };
    const bool longLoca = bigEndian(font, offset("head") + 50, 2) == 1;
    const quint32 glyphs = bigEndian(font, offset("maxp") + 4, 2);
    const int entry = longLoca ? 4 : 2;
    const auto loca = [&](quint32 g) {
        return size_t(bigEndian(font, offset("loca") + g * entry, entry)) * (longLoca ? 1 : 2);
    };
    std::string glyf;
    std::string newLoca;
    for (quint32 g = 0; g <= glyphs; ++g) {
        newLoca.append(size_t(entry), '\0');
        putBigEndian(newLoca, size_t(g) * entry, entry, quint32(longLoca ? glyf.size() : glyf.size() / 2));
        if (g < glyphs) {
            const quint32 from = g == a ? b : g == b ? a : g;
            glyf += font.substr(offset("glyf") + loca(from), loca(from + 1) - loca(from));
            glyf.append((4 - glyf.size() % 4) % 4, '\0');
        }
    }
    const auto append = [&](const char* tag, const std::string& table) {
        font.append((4 - font.size() % 4) % 4, '\0');
        putBigEndian(font, record.at(tag) + 8, 4, quint32(font.size()));
        putBigEndian(font, record.at(tag) + 12, 4, quint32(table.size()));
        font += table;
    };
    append("glyf", glyf);
    append("loca", newLoca);
    return font;
}

}  // namespace pdfedits
