#pragma once

#include <map>
#include <memory>

#include <QByteArray>
#include <QCryptographicHash>
#include <QString>

// How an archive's fonts look, independent of how they were subset: the writer numbers the
// glyphs of a subset in the order the document first draws them, so the same page printed
// with another login (another set of letters in the footer) carries other codes and another
// font program. What a reader sees is each glyph's outline, which is what is compared.
namespace r08 {

// The digests an archive's pages are compared by: BLAKE2b, as strong as SHA-256 and faster
// in software, where every byte a page draws is hashed.
constexpr QCryptographicHash::Algorithm kShownDigest = QCryptographicHash::Blake2b_256;

// A font program (TrueType, OpenType or Type 1) read through FreeType.
class FontProgram {
public:
    // None when the bytes are no font FreeType reads.
    static std::unique_ptr<FontProgram> open(const QByteArray& bytes);
    ~FontProgram();
    FontProgram(const FontProgram&) = delete;
    FontProgram& operator=(const FontProgram&) = delete;

    // What applies to every glyph: the units of the outlines and the hinting programs.
    QByteArray faceKey() const;
    // The outline of a glyph as points in font units (composites resolved); empty for a
    // glyph the program does not hold.
    QByteArray glyphKey(unsigned glyph) const;

private:
    struct Face;
    explicit FontProgram(std::unique_ptr<Face> face);
    std::unique_ptr<Face> m_face;
};

// A ToUnicode character map's codes and the text each stands for (bfchar and bfrange entries).
std::map<quint32, QString> readToUnicode(const QByteArray& cmap);

}  // namespace r08
