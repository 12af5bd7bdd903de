#pragma once

#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include <QByteArray>
#include <QRawFont>
#include <QString>
#include <qpdf/QPDFObjectHandle.hh>

class QPDF;
struct hb_face_t;

// Fonts as the drawing-items PDF writer embeds them: the faces a document's glyph runs draw
// from (a style's own or a fallback), read from Qt's raw fonts, and each embedded once as a
// composite font (Type0, Identity-H) over a TrueType subset of the glyphs the document draws,
// made by HarfBuzz. The pages keep the face's own glyph numbers as codes (CIDs): a map leads
// each to its place in the subset; the widths and the text of each glyph go with it.
namespace report::pdffonts {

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

    Face() = default;
    ~Face();
    Face(const Face&) = delete;
    Face& operator=(const Face&) = delete;

    double advance(unsigned glyph, double size) const {
        return glyph < advances.size() ? advances[glyph] * size / unitsPerEm : 0;
    }
};

// The faces of one document, met by several threads.
class Faces {
public:
    // The face a glyph run's font draws from, read when first met.
    int indexOf(const QRawFont& raw);

    // While threads may still add faces: the container itself changes as they do.
    const Face& sharedAt(int index);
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
struct GlyphsDrawn {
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

// The composite font of a face, its subset holding glyphs (in code order) and what was drawn.
QPDFObjectHandle embeddedFont(QPDF& pdf, const Face& face, int faceIndex, const std::vector<unsigned>& glyphs,
                              const GlyphsDrawn& drawn);

}  // namespace report::pdffonts
