/*
 * Finds a query in laid-out text by folding both to the same accentless, case-folded form, then
 * turns each match back into a box in millimetres. The fold records where each folded character
 * came from, and searchPage uses that map to measure the original text before and inside a match.
 * Pages are searched in ascending order from m_searched, so m_hits stays sorted by page, as the
 * binary search in firstHitFrom requires.
 */
#include "TextSearch.h"

#include <algorithm>

namespace report {

namespace {

// Appends the folded form of one character.
void foldChar(QChar c, int index, QString& out, std::vector<int>* map) {
    const char16_t u = c.unicode();
    if (u < 0x80) {
        out.append(QChar(u >= 'A' && u <= 'Z' ? char16_t(u + ('a' - 'A')) : u));
        if (map) {
            map->push_back(index);
        }
        return;
    }
    // Decomposing splits "â" into "a" and a combining mark, and the mark is dropped. Each
    // character kept pushes the same source index, so map stays exactly as long as out.
    const QString decomposed = QString(c).normalized(QString::NormalizationForm_D);
    for (const QChar d : decomposed) {
        if (d.category() == QChar::Mark_NonSpacing) {
            continue;
        }
        out.append(d.toCaseFolded());
        if (map) {
            map->push_back(index);
        }
    }
}

}  // namespace

QString foldForSearch(const QString& text, std::vector<int>* map) {
    QString out;
    out.reserve(text.size());
    if (map) {
        map->clear();
        map->reserve(size_t(text.size()));
    }
    for (int i = 0; i < text.size(); ++i) {
        foldChar(text.at(i), i, out, map);
    }
    return out;
}

void TextSearch::setQuery(const QString& query) {
    m_query = query;
    m_folded = foldForSearch(query.trimmed());
    m_hits.clear();
    m_document = nullptr;
    m_searched = 0;
    m_searchedComplete = false;
}

bool TextSearch::update(const Document& document, int pageCount) {
    if (m_folded.isEmpty()) {
        return false;
    }
    if (&document != m_document) {
        m_document = &document;
        m_hits.clear();
        m_searched = 0;
        m_searchedComplete = false;
    }
    const size_t before = m_hits.size();
    bool redone = false;
    // Runs once per document and query. The flag is set even when no page was searched yet, so a
    // document first seen complete is searched only once.
    if (document.isComplete() && !m_searchedComplete) {
        m_searchedComplete = true;
        if (m_searched > 0) {
            m_hits.clear();
            m_searched = 0;
            redone = true;
        }
    }
    const int last = pageCount < 0 ? document.pageCount() : std::min(pageCount, document.pageCount());
    for (; m_searched < last; ++m_searched) {
        searchPage(document, m_searched);
    }
    return redone || m_hits.size() != before;
}

void TextSearch::searchPage(const Document& document, int page) {
    std::vector<int> map;
    for (const TextRun* run : document.texts(page)) {
        const QString folded = foldForSearch(run->text, &map);
        qsizetype at = folded.indexOf(m_folded);
        if (at < 0) {
            continue;
        }
        const FontStyle& font = document.fonts().at(run->font);
        while (at >= 0) {
            const int first = map[size_t(at)];
            // For "camara" in "A Câmara" the match is at 2: first is map[2] = 2 and end is map[7]
            // + 1 = 8, one past the last matched character.
            const int end = map[size_t(at + m_folded.size() - 1)] + 1;
            double left = run->pos.x() + m_measure.width(font, run->text.left(first));
            double right = left + m_measure.width(font, run->text.mid(first, end - first));
            if (run->clip) {
                left = std::max(left, double(run->boxLeft));
                right = std::min(right, double(run->boxLeft + run->boxWidth));
            }
            // A match wholly outside the clipped box ends with right <= left and gives no hit.
            if (right > left) {
                m_hits.push_back({page, QRectF(left, run->pos.y(), right - left, run->height)});
            }
            // Matches do not overlap: "aa" in "aaaa" is found at 0 and 2. The loop ends only
            // because update() turns away an empty folded query.
            at = folded.indexOf(m_folded, at + m_folded.size());
        }
    }
}

int TextSearch::firstHitFrom(int page) const {
    const auto it = std::lower_bound(m_hits.begin(), m_hits.end(), page,
                                     [](const TextHit& hit, int p) { return hit.page < p; });
    return it == m_hits.end() ? -1 : int(it - m_hits.begin());
}

}  // namespace report
