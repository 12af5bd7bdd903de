#pragma once

#include <vector>

#include <QRectF>
#include <QString>

#include "report/Document.h"
#include "report/TextMeasure.h"

namespace report {

// Where a text was found: its page (from 0) and the box of the matched
// characters on it, in millimetres.
struct TextHit {
    int page = 0;
    QRectF box;
    friend bool operator==(const TextHit&, const TextHit&) = default;
};

// Text as search compares it: case folded and without accents ("Câmara" and
// "CAMARA" both give "camara"). When map is given it receives, for each
// character of the result, the index of the character of text it comes from.
QString foldForSearch(const QString& text, std::vector<int>* map = nullptr);

// Finds printed text in the pages of a laid-out document, a run of text at a
// time, without regard to case or accents. The document may still be growing:
// update() searches the pages laid out since the last call, so hits come in
// page order while layout goes on.
class TextSearch {
public:
    // Starts afresh with another text; an empty text finds nothing.
    void setQuery(const QString& query);
    const QString& query() const { return m_query; }

    // Searches the pages of document not searched yet, up to pageCount (all
    // pages when negative); true when the hits changed. Once the document is
    // complete every page is searched again, as the page counts printed on
    // them are only known then.
    bool update(const Document& document, int pageCount = -1);
    const std::vector<TextHit>& hits() const { return m_hits; }
    // The first hit on or after a page, or -1 when none.
    int firstHitFrom(int page) const;

private:
    void searchPage(const Document& document, int page);

    QString m_query;
    QString m_folded;
    std::vector<TextHit> m_hits;
    const Document* m_document = nullptr;
    int m_searched = 0;
    bool m_searchedComplete = false;
    TextMeasure m_measure;
};

}  // namespace report
