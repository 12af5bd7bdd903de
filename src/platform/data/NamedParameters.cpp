/*
 * Rewrites a statement in one pass from left to right, copying its text and replacing named
 * parameters by numbered markers. The scan tells apart quoted text, the two kinds of comment and
 * casts, so that a colon counts as a parameter only outside them. Names are collected in order of
 * first occurrence, and their place in that list gives the marker number that later binding relies
 * on.
 */
#include "NamedParameters.h"

namespace data {

namespace {

// A digit cannot start a name, so the colon of an array slice such as a[1:2] stays plain text.
bool isNameStart(QChar c) {
    return c.isLetter() || c == u'_';
}
bool isNameChar(QChar c) {
    return c.isLetterOrNumber() || c == u'_' || c == u'$' || c == u'#';
}

}  // namespace

PositionalStatement toPositional(const QString& sql, const Dialect& dialect) {
    PositionalStatement out;
    out.text.reserve(sql.size() + 16);
    const qsizetype n = sql.size();
    qsizetype i = 0;
    // Copies from the current position and moves i there, so a branch that uses it must not
    // advance i itself.
    auto copyUntil = [&](qsizetype end) {
        out.text += QStringView(sql).mid(i, end - i);
        i = end;
    };
    while (i < n) {
        const QChar c = sql.at(i);
        if (c == u'\'' || c == u'"') {
            // Literal or quoted identifier; a doubled quote stays inside.
            qsizetype j = i + 1;
            while (j < n) {
                if (sql.at(j) == c) {
                    if (j + 1 < n && sql.at(j + 1) == c) {
                        j += 2;
                        continue;
                    }
                    break;
                }
                ++j;
            }
            // Without a closing quote j stops at n, and the limit keeps the copy within the text.
            copyUntil(qMin(j + 1, n));
        } else if (c == u'-' && i + 1 < n && sql.at(i + 1) == u'-') {
            qsizetype j = sql.indexOf(u'\n', i);
            // The newline itself is left for the main loop; a comment on the last line runs to the
            // end of the text.
            j = j < 0 ? n : j;
            for (; i < j; ++i) {
                out.text += sql.at(i);
                if (sql.at(i) == u':' && i + 1 < j && isNameStart(sql.at(i + 1))) {
                    out.text += u' ';
                }
            }
        } else if (c == u'/' && i + 1 < n && sql.at(i + 1) == u'*') {
            qsizetype j = sql.indexOf(QStringLiteral("*/"), i + 2);
            j = j < 0 ? n : j + 2;
            for (; i < j; ++i) {
                out.text += sql.at(i);
                if (sql.at(i) == u':' && i + 1 < j && isNameStart(sql.at(i + 1))) {
                    out.text += u' ';
                }
            }
        } else if (c == u':' && i + 1 < n && sql.at(i + 1) == u':') {
            // Both colons are consumed together; otherwise the second one in x::text would start a
            // parameter named text.
            copyUntil(i + 2);
        } else if (c == u':' && i + 1 < n && isNameStart(sql.at(i + 1))) {
            qsizetype j = i + 1;
            while (j < n && isNameChar(sql.at(j))) {
                ++j;
            }
            const QString name = sql.mid(i + 1, j - i - 1);
            qsizetype index = -1;
            // A repeated name reuses its first marker: ":ID, :Name, :id" gives "$1, $2, $1" and
            // the names ID and Name.
            for (qsizetype k = 0; k < out.names.size(); ++k) {
                if (out.names.at(k).compare(name, Qt::CaseInsensitive) == 0) {
                    index = k;
                    break;
                }
            }
            if (index < 0) {
                out.names.append(name);
                index = out.names.size() - 1;
            }
            out.text += dialect.parameterMarker(int(index) + 1);
            i = j;
        } else {
            out.text += c;
            ++i;
        }
    }
    return out;
}

}  // namespace data
