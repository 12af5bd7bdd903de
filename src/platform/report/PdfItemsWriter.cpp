/*
 * Turns a laid-out document of texts, boxes, lines and images into pages of a qpdf document. The
 * pictures are listed first, then up to four threads each take the next free page, write its
 * content with a writer of their own, compress it and put it in a shared temporary file. The
 * threads share the list of faces, while each records the glyphs it drew in a record of its own.
 * Once they have joined, those records are merged, because a font's subset can be made only when
 * every page's glyphs are known. Fonts, pictures, page objects and metadata are then added on the
 * calling thread. The content streams stay in the temporary file until qpdf writes the PDF and
 * asks for them.
 */
#include "PdfItemsWriter.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <exception>
#include <map>
#include <memory>
#include <numeric>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <tuple>
#include <unordered_map>
#include <vector>


#include <QFile>
#include <QGlyphRun>
#include <QPainter>
#include <QPainterPath>
#include <QRawFont>
#include <QThread>
#include <qpdf/Pipeline.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>

#include "FileRanges.h"
#include "PdfFonts.h"
#include "PdfSyntax.h"
#include "TemporaryFiles.h"
#include "report/ShapedText.h"

namespace report {

namespace {

using pdffonts::embeddedFont;
using pdffonts::Face;
using pdffonts::Faces;
using pdffonts::GlyphsDrawn;
using pdfsyntax::deflatedStream;
using pdfsyntax::Deflater;
using pdfsyntax::putCodeByte;
using pdfsyntax::putNumber;

// An inch is 72 points or 25.4 mm, so a page 297 mm high is 841.89 points, which the page box and
// the content both round to 842.
constexpr double kPointsPerMm = 72.0 / 25.4;
// Below this (in text units, 1/16 of a point) a glyph is where the font's width puts it.
constexpr double kSamePlace = 0.02;
constexpr int kMostThreads = 4;
// With a move before each glyph but the first, a full piece has 4000 strings and 3999 numbers,
// 7999 array items in all.
constexpr qsizetype kGlyphsPerPiece = 4000;
// Pages are divided by this to get the thread count, so a document under 16 pages is written by
// the calling thread alone.
constexpr int kPagesPerThread = 8;

// --- Page content ----------------------------------------------------------------------

struct Pictures {
    // An image that comes again on other pages has the same key, so it is stored once and drawn by
    // the same name.
    std::map<qint64, std::string> names;  // by the image's cache key
    std::vector<std::pair<std::string, QImage>> images;
};

// Writes the content of one page after another for a single thread. Its caches have no lock, so a
// writer must not be shared; only the faces are common to the threads, and the document and
// pictures are just read. The caches outlast a page, which is why one writer serves many pages.
class PageWriter {
public:
    PageWriter(const Document& document, Faces& faces, const Pictures& pictures, GlyphsDrawn& drawn)
        : m_document(document), m_faces(faces), m_pictures(pictures), m_drawn(drawn),
          m_qfonts(size_t(document.fonts().size())) {}

    std::string content(int page) {
        // A content stream begins with PDF's default graphics state, so what the last page set
        // must be forgotten or the first colour or font here would be left out. The encoded texts
        // are kept, as they hold nothing of a page.
        m_out.clear();
        m_state = State();
        // Drawn in text units (1/16 point) up from the paper's bottom-left corner, as PDF has it, so
        // that a text needs no matrix of its own; the items' heights down the page are turned over.
        m_top = std::round(m_document.pageSize().height() * kPointsPerMm) * kTextUnitsPerPoint;
        // Scales by 1/16, so that one unit in what follows is a text unit: a page 842 points high
        // is 13472 units.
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
        // Empty until set on this page, so the first use writes the operator even for black.
        std::optional<QRgb> fill;
        std::optional<QRgb> stroke;
        std::optional<double> width;
        int face = -1;
        double size = 0;
    };

    static constexpr double u = kTextUnitsPerMm;

    // Writes a colour only when it differs from the one in force; op chooses fill (rg) or stroke
    // (RG), and current must be the matching member of the state. Alpha is dropped before
    // comparing, so two colours that differ only in it count as one and are painted opaque.
    void color(QRgb rgb, std::optional<QRgb>& current, const char* op) {
        if (current == qRgb(qRed(rgb), qGreen(rgb), qBlue(rgb))) {
            return;
        }
        current = qRgb(qRed(rgb), qGreen(rgb), qBlue(rgb));
        putNumber(m_out, qRed(rgb) / 255.0, 3);
        putNumber(m_out, qGreen(rgb) / 255.0, 3);
        putNumber(m_out, qBlue(rgb) / 255.0, 3);
        m_out += op;
    }

    void lineWidth(double width) {
        if (m_state.width != width) {
            m_state.width = width;
            putNumber(m_out, width);
            m_out += "w\n";
        }
    }

    // A height down the page (text units) as PDF's, up from the bottom.
    double up(double y) const { return m_top - y; }

    // PDF's re starts from the lower-left corner, so the bottom edge is the one turned over: a box
    // from 10 to 15 mm down starts at 15 mm and rises 5. The path is left open for the caller to
    // fill, stroke or clip with.
    void rect(const QRectF& r) {
        putNumber(m_out, r.left() * u);
        putNumber(m_out, up(r.bottom() * u));
        putNumber(m_out, r.width() * u);
        putNumber(m_out, r.height() * u);
        m_out += "re ";
    }

    // The fill comes first because the pen is centred on the edge, and a later fill would cover
    // its inner half.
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
        putNumber(m_out, line.from.x() * u);
        putNumber(m_out, up(line.from.y() * u));
        m_out += "m ";
        putNumber(m_out, line.to.x() * u);
        putNumber(m_out, up(line.to.y() * u));
        m_out += "l S\n";
    }

    void image(const ImageItem& image) {
        const auto name = m_pictures.names.find(image.image.cacheKey());
        // Null images were never listed, so they end here and draw nothing.
        if (name == m_pictures.names.end()) {
            return;
        }
        const QRectF r(image.rect.topLeft() * u, image.rect.size() * u);
        // A PDF picture fills a square of side 1, which this matrix stretches to the width and
        // height and moves to the lower-left corner. The q and Q keep the matrix from what
        // follows; nothing m_state tracks changes between them.
        m_out += "q ";
        putNumber(m_out, r.width());
        m_out += "0 0 ";
        putNumber(m_out, r.height());
        putNumber(m_out, r.left());
        putNumber(m_out, up(r.bottom()));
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
    // Positions count from the start of the baseline, and neither colour nor clip is kept here, so
    // one entry serves a text wherever it stands on any page.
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
        // The font goes in as the hash's seed, so that one text in several fonts spreads over the
        // buckets.
        size_t operator()(const TextKey& k) const noexcept { return qHash(k.text, k.font); }
    };
    // Above this many texts a thread starts its list again, so that a day of many distinct codes
    // does not grow it without end.
    static constexpr size_t kEncodedLimit = 1500;

    void text(const TextRun& run) {
        if (run.text.isEmpty()) {
            return;
        }
        // The reference holds until the next call of encoded, which may clear the map; nothing in
        // the loops below calls it.
        const Encoded& encoded = this->encoded(run.font, run.text);
        const double x = run.pos.x() * u;
        const double y = (run.pos.y() + run.ascent) * u;
        // Q undoes in the viewer whatever was set after q, so m_state has to go back to this copy
        // as well. Without that, the next text would leave out a colour or font that is no longer
        // in force.
        const State before = m_state;
        if (run.clip) {
            // Cut across only, with room above and below for accents and descenders.
            m_out += "q ";
            // The clip spans three heights: with the text at 10 mm and a height of 4, it runs from
            // 6 to 18 mm down the page.
            rect(QRectF(run.boxLeft, run.pos.y() - run.height, run.boxWidth, 3 * run.height));
            // W makes the rectangle the clip and n ends the path without painting it.
            m_out += "W n\n";
        }
        // Set after the q, so that a clipped text's colour is dropped together with its clip. The
        // underlines are filled with it too.
        color(run.color, m_state.fill, "rg\n");
        for (const Piece& piece : encoded.pieces) {
            if (piece.outline) {
                if (piece.show.empty()) {
                    continue;  // blanks only
                }
                m_out += "q 1 0 0 -1 ";  // the outlines' heights go down
                putNumber(m_out, x + piece.at.x());
                putNumber(m_out, up(y + piece.at.y()));
                m_out += "cm ";
                m_out += piece.show;
                m_out += "Q\n";
                continue;
            }
            // BT starts the text matrix afresh, so each Td below is a place on the page and not a
            // step from the last piece. Font and size outlive ET, so Tf is needed only when they
            // change.
            m_out += "BT\n";
            if (m_state.face != piece.face || m_state.size != piece.size) {
                m_state.face = piece.face;
                m_state.size = piece.size;
                m_out += faceAt(piece.face).resourceName;
                m_out += ' ';
                putNumber(m_out, piece.size);
                m_out += "Tf\n";
            }
            putNumber(m_out, x + piece.at.x());
            putNumber(m_out, up(y + piece.at.y()));
            m_out += "Td ";
            m_out += piece.show;
            m_out += "\nET\n";
        }
        for (const QRectF& line : encoded.underlines) {
            m_out += "q ";
            putNumber(m_out, x + line.left());
            // The box's bottom edge turned over, as in rect, but here the lengths are already text
            // units and must not be scaled by u again.
            putNumber(m_out, up(y + line.bottom()));
            putNumber(m_out, line.width());
            putNumber(m_out, line.height());
            m_out += "re f Q\n";
        }
        if (run.clip) {
            m_out += "Q\n";
            m_state = before;
        }
    }

    // Gives a text's pieces, made when first asked for. Making them also records the glyphs in
    // m_drawn; a text found again needs no new record, since m_drawn gathers over the thread's
    // whole run and not page by page.
    const Encoded& encoded(std::uint16_t font, const QString& text) {
        TextKey key{font, text};
        if (const auto found = m_encoded.find(key); found != m_encoded.end()) {
            return found->second;
        }
        if (m_encoded.size() >= kEncodedLimit) {
            // This ends the life of every reference handed out before, so callers must be done
            // with theirs.
            m_encoded.clear();
        }
        // Filled before encodeDigits is called, because learnDigits reads this slot without
        // checking it.
        std::optional<QFont>& qfont = m_qfonts[font];
        if (!qfont) {
            qfont = toQFont(m_document.fonts().at(font));
        }
        Encoded e;
        // When this returns false it has put nothing in e, so the full shaping below starts from
        // an empty result.
        if (!encodeDigits(font, text, e)) {
            const QList<QGlyphRun> glyphRuns = shapeGlyphRuns(*qfont, text);
            for (const QGlyphRun& glyphRun : glyphRuns) {
                // Only a single run is known to show the whole text. With several, an empty text
                // is passed, so that no character is matched to a wrong glyph.
                encode(glyphRun, glyphRuns.size() == 1 ? text : QString(), e);
            }
        }
        return m_encoded.emplace(std::move(key), std::move(e)).first->second;
    }

    // A face by its index, through this thread's own list of them.
    const Face& faceAt(int index) {
        // Each face is asked of the shared list once per thread and its address kept, which works
        // because the deque does not move its faces when others are added.
        if (m_facesMet.size() <= size_t(index)) {
            m_facesMet.resize(size_t(index) + 1, nullptr);
        }
        if (m_facesMet[size_t(index)] == nullptr) {
            m_facesMet[size_t(index)] = &m_faces.sharedAt(index);
        }
        return *m_facesMet[size_t(index)];
    }

    // The few fonts a thread has met are searched in a row, so the shared list is asked only about
    // a new one.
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
        // Later code reads the first and last glyph and pairs each glyph with a position, so a run
        // that cannot give both is left out.
        if (glyphs.isEmpty() || glyphs.size() != positions.size()) {
            return;
        }
        const QRawFont raw = run.rawFont();
        const int faceIndex = faceOf(raw);
        const Face& face = faceAt(faceIndex);
        // Glyphs drawn as outlines are not recorded in m_drawn, so the face gets no subset and no
        // entry among the page fonts.
        if (!face.trueType) {
            e.pieces.push_back(outlines(raw, glyphs, positions));
            return;
        }
        const double size = raw.pixelSize();
        // Equal counts are taken to mean that glyph i shows character i; a ligature makes fewer
        // glyphs than characters and so fails this test.
        const bool oneGlyphEach = text.size() == glyphs.size();
        for (qsizetype i = 0; i < glyphs.size(); ++i) {
            m_drawn.use(faceIndex, glyphs[i], face.advances.size());
            // A zero means the face's own map leads no character to this glyph, so the text being
            // drawn supplies it. The first text this thread meets for a glyph is kept.
            if (oneGlyphEach && glyphs[i] < face.characters.size() && face.characters[glyphs[i]] == 0) {
                m_drawn.glyphTexts.try_emplace({faceIndex, glyphs[i]}, text.mid(i, 1));
            }
        }
        appendGlyphs(faceIndex, size, glyphs.constData(), positions.constData(), glyphs.size(), e);
        if (run.underline()) {
            // The line runs from the first glyph to where the last one's advance ends. Its box is
            // centred on the underline position: at 5 below the baseline and 2 thick, it covers 4
            // to 6.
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
        // Reads the first position at once, so n must be at least 1; both callers see to that.
        Piece piece{faceIndex, size, positions[0], "[(", false};
        // Where the viewer will put the next glyph by the font's widths alone, as against
        // positions, where shaping wants it.
        double pen = positions[0].x();
        qsizetype inPiece = 0;
        for (qsizetype i = 0; i < n; ++i, ++inPiece) {
            if (i > 0) {
                pen += face.advance(glyphs[i - 1], size);
                const double moved = positions[i].x() - pen;
                // A glyph off the line starts a piece of its own, and so does a long text's every
                // few thousandth (PDF/A-1 takes arrays of 8,191 items at most).
                if (std::abs(positions[i].y() - piece.at.y()) > kSamePlace || inPiece == kGlyphsPerPiece) {
                    // The glyph at i opens the new piece and is counted by the loop's own step, so
                    // a piece holds exactly kGlyphsPerPiece at most.
                    inPiece = 0;
                    piece.show += ")] TJ";
                    e.pieces.push_back(std::move(piece));
                    piece = Piece{faceIndex, size, positions[i], "[(", false};
                    pen = positions[i].x();
                } else if (std::abs(moved) > kSamePlace) {
                    piece.show += ") ";
                    // TJ takes its numbers from the position in thousandths of the font size,
                    // hence the minus. At size 160, a glyph wanted 0.5 to the left of the pen
                    // gives 3.125, which moves it back by 0.5.
                    putNumber(piece.show, -moved * 1000 / size);
                    piece.show += '(';
                    // The pen is put right only when a move is written. A smaller difference stays
                    // in it and counts towards the next glyph's, until together they pass the
                    // limit.
                    pen = positions[i].x();
                }
            }
            // High byte first, as Identity-H reads codes: glyph 0x0123 goes out as 0x01, 0x23.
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
        // Set before learning is tried, so a font whose digits do not qualify is not shaped again
        // for each number.
        bool learnt = false;
        bool pairwise = false;
        int face = -1;
        double size = 0;
        quint32 glyph[10] = {};
        QPointF first;
        // By a digit and the one after it: the distance between their starts, kerning included.
        double step[10][10] = {};
    };

    // Fills d by shaping single digits, then pairs, then the threes that matter. False means d may
    // be half filled and must not be used, which encodeDigits ensures through pairwise.
    bool learnDigits(std::uint16_t font, Digits& d) {
        const FontStyle& style = m_document.fonts().at(font);
        // Texts made from digits get no underline boxes, so underlined fonts take the full
        // shaping.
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
            // Several runs, or a glyph count unlike the digit count, mean that digits do not map
            // one to one to glyphs, and the font does not qualify.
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
                // Measured from the shaped pair and not from the advance, so that it holds the
                // pair's kerning.
                d.step[a][b] = at[1].x() - at[0].x();
            }
        }
        // Kerning that looked past a pair would show in the runs of three around a kerned pair.
        const Face& face = faceAt(d.face);
        for (int a = 0; a < 10; ++a) {
            for (int b = 0; b < 10; ++b) {
                // Skipping pairs that step by the plain advance spares most of 1000 possible
                // threes: a font with two kerned pairs needs at most 40.
                if (std::abs(d.step[a][b] - face.advance(d.glyph[a], d.size)) <= kSamePlace) {
                    continue;  // not kerned
                }
                for (int x = 0; x < 10; ++x) {
                    // The kerned pair with a digit before it and with one after it: for 1 and 7,
                    // these are x17 and 17x. Both steps must be exactly those of the pairs alone.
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
        // The limit is the size of the two arrays below; a longer number is shaped as any other
        // text.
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
                // For 407 the glyphs stand at first, then further by step[4][0], then by
                // step[0][7]. The last digit has no successor, so no step is looked up for it.
                at.rx() += d.step[digit][text[i + 1].unicode() - u'0'];
            }
            // As in encode, a glyph must be recorded when its code is written, or the subset would
            // lack it.
            m_drawn.use(d.face, glyphs[i], face.advances.size());
        }
        appendGlyphs(d.face, d.size, glyphs, positions, text.size(), e);
        return true;
    }

    // Glyphs of a face a PDF does not embed here, filled as their outlines.
    static Piece outlines(const QRawFont& raw, const QList<quint32>& glyphs, const QList<QPointF>& positions) {
        // The path's heights grow downwards, as Qt has them; text turns them over with its matrix.
        // Size and face stay unset, since an outline needs no font.
        Piece piece;
        piece.outline = true;
        for (qsizetype i = 0; i < glyphs.size(); ++i) {
            const QPainterPath path = raw.pathForGlyph(glyphs[i]);
            const QPointF at = positions[i];
            for (int e = 0; e < path.elementCount(); ++e) {
                const QPainterPath::Element element = path.elementAt(e);
                putNumber(piece.show, at.x() + element.x);
                putNumber(piece.show, at.y() + element.y);
                if (element.type == QPainterPath::MoveToElement) {
                    piece.show += "m ";
                } else if (element.type == QPainterPath::LineToElement) {
                    piece.show += "l ";
                } else if (element.type == QPainterPath::CurveToElement && e + 2 < path.elementCount()) {
                    // Qt stores a curve as three elements: the first control point, written above,
                    // then the second one and the end point. All three pairs must stand before the
                    // c, and e then skips the two used here.
                    for (int k = 1; k <= 2; ++k) {
                        putNumber(piece.show, at.x() + path.elementAt(e + k).x);
                        putNumber(piece.show, at.y() + path.elementAt(e + k).y);
                    }
                    piece.show += "c ";
                    e += 2;
                }
            }
        }
        // Glyphs without outlines, such as spaces, leave the path empty, and text then skips the
        // piece.
        if (!piece.show.empty()) {
            piece.show += "f ";
        }
        return piece;
    }

    const Document& m_document;
    Faces& m_faces;
    const Pictures& m_pictures;
    // This thread's own record, written without a lock and merged after the threads have joined.
    GlyphsDrawn& m_drawn;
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
    // Run before any thread starts, so the writers can look names up without a lock. Names are
    // numbered by first appearance in page order and so do not depend on the threads.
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

// The pages' compressed content, waiting in a file without a name (a large day's pages are
// megabytes) until qpdf writes each into the PDF.
class SpooledPages : public QPDFObjectHandle::StreamDataProvider {
public:
    struct Place {
        qint64 offset = 0;
        size_t size = 0;
    };

    // False tells qpdf that this provider uses the form of provideStreamData without retries, the
    // one overridden below.
    SpooledPages() : StreamDataProvider(false) {
        if (!m_file.isOpen()) {
            throw std::runtime_error(QStringLiteral("não foi possível criar o arquivo temporário do PDF: %1")
                                         .arg(m_file.errorString())
                                         .toStdString());
        }
    }

    // A page's bytes, from any thread: where they were put.
    Place append(std::string_view bytes) {
        // The atomic step reserves a range no other thread can get, so the writes need no lock.
        // Pages of 300 and 500 bytes land at 0 and 300, or at 0 and 500, by which came first; the
        // order in the file does not matter, as each page keeps its Place.
        const Place place{m_end.fetch_add(qint64(bytes.size())), bytes.size()};
        if (!core::writeAt(m_file.descriptor(), place.offset, bytes.data(), bytes.size())) {
            throw std::runtime_error(QStringLiteral("não foi possível gravar as páginas do PDF: %1")
                                         .arg(qt_error_string(errno))
                                         .toStdString());
        }
        return place;
    }

    // Before qpdf writes: the stream the bytes at place are the data of.
    void place(QPDFObjGen stream, Place place) { m_places[stream] = place; }

    // Called by qpdf while it writes the PDF, after place has named the range for every stream; a
    // stream without one makes at throw.
    void provideStreamData(QPDFObjGen const& stream, Pipeline* pipeline) override {
        const Place place = m_places.at(stream);
        const bool read = core::readRange(m_file.descriptor(), place.offset, qint64(place.size),
                                          [&](const char* data, qint64 size) {
                                              pipeline->write(reinterpret_cast<const unsigned char*>(data),
                                                              size_t(size));
                                              return true;
                                          });
        if (!read) {
            throw std::runtime_error(QStringLiteral("não foi possível ler as páginas do PDF: %1")
                                         .arg(qt_error_string(errno))
                                         .toStdString());
        }
        // A qpdf pipeline counts its data as complete only once it is finished.
        pipeline->finish();
    }

private:
    core::UnnamedTemporaryFile m_file;
    std::atomic<qint64> m_end{0};
    std::map<QPDFObjGen, Place> m_places;
};

struct MadePages {
    std::shared_ptr<SpooledPages> spool = std::make_shared<SpooledPages>();
    // By page number, whatever order the pages were finished in.
    std::vector<SpooledPages::Place> contents;
    GlyphsDrawn drawn;  // by all threads
};

// Writes and spools every page and returns where each lies, with the glyphs all threads drew. It
// returns or throws an error from the work only after the threads have joined.
MadePages makePages(const Document& document, Faces& faces, const Pictures& pictures,
                    const std::function<void(int page)>& progress) {
    const int pages = document.pageCount();
    MadePages made;
    // Sized before the threads start, so that each can fill its pages' slots without moving the
    // others'.
    made.contents.resize(size_t(pages));
    // With 8 cores, 20 pages give 2 threads and 40 pages give 4, as the 5 they would allow is cut
    // to the limit. No pages still gives 1, whose loop ends at once.
    const int threads = std::clamp(std::min(QThread::idealThreadCount(), pages / kPagesPerThread), 1, kMostThreads);
    std::vector<GlyphsDrawn> drawn(static_cast<size_t>(threads));
    std::atomic<int> next{0};
    std::atomic<bool> failed{false};
    std::vector<std::exception_ptr> failures(static_cast<size_t>(threads));
    auto work = [&](int thread) {
        // An exception that left a std::thread would end the program, so it is kept for the
        // calling thread, and the flag stops the others before their next page.
        try {
            PageWriter writer(document, faces, pictures, drawn[size_t(thread)]);
            Deflater deflated;
            // The counter hands each page to one thread, so a slow page does not hold up the rest.
            for (int page; !failed && (page = next.fetch_add(1)) < pages;) {
                made.contents[size_t(page)] = made.spool->append(deflated.compressed(writer.content(page)));
                // Thread 0 is the caller's own, so progress is never called from another thread.
                if (thread == 0 && progress) {
                    // Reports the latest page handed out to any thread, counted from 0. At the end
                    // each thread has stepped the counter past the last page, hence the cap: 43 of
                    // 40 pages still reports 39.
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
    // If several threads failed, the error of the lowest numbered is the one passed on.
    for (const std::exception_ptr& failure : failures) {
        if (failure) {
            std::rethrow_exception(failure);
        }
    }
    // The threads' glyphs together; of two texts for one glyph, the first in code order, so
    // that the file does not depend on which thread met it.
    for (GlyphsDrawn& g : drawn) {
        // A glyph is kept if any thread drew it. Threads may have met different numbers of faces,
        // so each record is walked by its own sizes.
        for (size_t face = 0; face < g.used.size(); ++face) {
            for (size_t glyph = 0; glyph < g.used[face].size(); ++glyph) {
                if (g.used[face][glyph]) {
                    made.drawn.use(int(face), unsigned(glyph), g.used[face].size());
                }
            }
        }
        for (auto& [key, text] : g.glyphTexts) {
            auto [at, isNew] = made.drawn.glyphTexts.try_emplace(key, text);
            if (!isNew && text < at->second) {
                at->second = text;
            }
        }
    }
    return made;
}

// --- Pictures and the document -----------------------------------------------------------

// A picture as RGB samples; transparent parts as over white paper (PDF/A-1 has no transparency).
QPDFObjectHandle pictureObject(QPDF& pdf, const QImage& image) {
    QImage rgb(image.size(), QImage::Format_RGB888);
    rgb.fill(Qt::white);
    {
        // The painter must end before the samples are read, hence the block of its own.
        QPainter painter(&rgb);
        painter.drawImage(0, 0, image);
    }
    std::string samples;
    samples.reserve(size_t(rgb.width()) * size_t(rgb.height()) * 3);
    for (int row = 0; row < rgb.height(); ++row) {
        // Qt pads rows to a multiple of four bytes and PDF does not: at 5 pixels wide a row takes
        // 16 bytes in memory, and only 15 may be copied, or the picture would slant.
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
    QPDFObjectHandle profile = deflatedStream(pdf, file.readAll().toStdString());
    // The number of colour components in the profile: red, green and blue.
    profile.getDict().replaceKey("/N", QPDFObjectHandle::newInteger(3));
    QPDFObjectHandle intent = pdf.makeIndirectObject(QPDFObjectHandle::parse(
        "<< /Type /OutputIntent /S /GTS_PDFA1 /OutputConditionIdentifier (sRGB_IEC61966-2-1_black_scaled) "
        "/Info (sRGB IEC61966 v2.1 with black scaling) /RegistryName (http://www.color.org) >>"));
    intent.replaceKey("/DestOutputProfile", profile);
    return intent;
}

}  // namespace

// Adds the document's pages, fonts, pictures and metadata to pdf, which must still be written by
// the caller; only then are the page contents read from the temporary file, which the streams keep
// alive. Failures to spool the pages or load the colour profile are thrown, and progress may be
// empty.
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
        // The record reaches only as far as the highest face with embedded glyphs, so a face drawn
        // as outlines may lie beyond its end.
        if (face.trueType && size_t(index) < made.drawn.used.size()) {
            const std::vector<bool>& used = made.drawn.used[size_t(index)];
            for (unsigned g = 0; g < used.size(); ++g) {
                if (used[g]) {
                    // Going up through the record gives the glyphs in the code order embeddedFont
                    // asks for.
                    glyphs.push_back(g);
                }
            }
        }
        if (!glyphs.empty()) {
            fonts.replaceKey(face.resourceName, embeddedFont(pdf, face, index, glyphs, made.drawn));
        }
    }
    QPDFObjectHandle images = QPDFObjectHandle::newDictionary();
    for (const auto& [name, image] : pictures.images) {
        images.replaceKey(name, pictureObject(pdf, image));
    }
    // One set of resources serves every page, which works because font and picture names are the
    // same throughout the document.
    QPDFObjectHandle resources = pdf.makeIndirectObject(QPDFObjectHandle::newDictionary());
    resources.replaceKey("/Font", fonts);
    resources.replaceKey("/XObject", images);

    const QSizeF paper = document.pageSize() * kPointsPerMm;
    QPDFObjectHandle mediaBox = QPDFObjectHandle::newArray();
    // Rounded just as PageWriter rounds the page height, so that the content's top edge meets the
    // top of the page box.
    for (const double v : {0.0, 0.0, std::round(paper.width()), std::round(paper.height())}) {
        mediaBox.appendItem(QPDFObjectHandle::newInteger(qint64(v)));
    }
    QPDFPageDocumentHelper pages(pdf);
    for (const SpooledPages::Place& content : made.contents) {
        QPDFObjectHandle stream = QPDFObjectHandle::newStream(&pdf);
        // The spool finds a page's bytes by its stream's object number, so the two are tied
        // together here, before qpdf can ask.
        made.spool->place(stream.getObjGen(), content);
        // The spooled bytes are already compressed, so the stream has to declare the filter. Each
        // stream shares ownership of the spool, which therefore outlives this function.
        stream.replaceStreamData(made.spool, QPDFObjectHandle::newName("/FlateDecode"), QPDFObjectHandle::newNull());
        QPDFObjectHandle page = pdf.makeIndirectObject(QPDFObjectHandle::newDictionary());
        page.replaceKey("/Type", QPDFObjectHandle::newName("/Page"));
        page.replaceKey("/MediaBox", mediaBox);
        page.replaceKey("/Resources", resources);
        page.replaceKey("/Contents", stream);
        // False adds the page after the last one, and contents is in page order, so the pages come
        // out in theirs.
        pages.addPage(QPDFPageObjectHelper(page), false);
    }

    QPDFObjectHandle root = pdf.getRoot();
    QPDFObjectHandle xmp = QPDFObjectHandle::newStream(&pdf, xmpPacket(metadata, document.title()).toStdString());
    xmp.getDict().replaceKey("/Type", QPDFObjectHandle::newName("/Metadata"));
    xmp.getDict().replaceKey("/Subtype", QPDFObjectHandle::newName("/XML"));
    root.replaceKey("/Metadata", xmp);
    // Only an archival document needs the output intent, so others are written even where the
    // profile cannot be loaded.
    if (metadata.archival) {
        QPDFObjectHandle intents = QPDFObjectHandle::newArray();
        intents.appendItem(outputIntent(pdf));
        root.replaceKey("/OutputIntents", intents);
    }
    QPDFObjectHandle info = pdf.makeIndirectObject(QPDFObjectHandle::newDictionary());
    // PDF/A-1 wants these entries to agree with the XMP packet made above, so the two should be
    // changed together.
    info.replaceKey("/Title", QPDFObjectHandle::newUnicodeString(
                                  (metadata.title.isEmpty() ? document.title() : metadata.title).toStdString()));
    info.replaceKey("/Creator", QPDFObjectHandle::newUnicodeString(
                                    (metadata.creator.isEmpty() ? QStringLiteral("R08") : metadata.creator).toStdString()));
    // The information dictionary hangs from the trailer, unlike the metadata stream, which belongs
    // to the catalogue.
    pdf.getTrailer().replaceKey("/Info", info);
}

}  // namespace report
