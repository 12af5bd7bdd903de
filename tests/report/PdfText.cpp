/*
 * Runs poppler's pdftotext and pdfinfo as child processes and turns their output into text, placed
 * words and a page count. A tool that fails gives an empty string, which callers then see as empty
 * text, no words or a count of -1.
 */
#include "PdfText.h"

#include <QProcess>
#include <QRegularExpression>
#include <QTextDocumentFragment>

namespace pdftext {

QString run(const QString& tool, const QStringList& arguments) {
    QProcess process;
    process.start(tool, arguments);
    // waitForFinished is also false when the tool could not be started. The exit status comes
    // before the exit code because the code means nothing after a crash.
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0) {
        return {};
    }
    return QString::fromUtf8(process.readAllStandardOutput());
}

QString text(const QString& pdf) {
    return run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
}

std::vector<Word> words(const QString& pdf) {
    const QString html =
        run(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
    std::vector<Word> out;
    // One pattern matches both page tags and words, so matches come in document order and each
    // word belongs to the last page tag seen.
    static const QRegularExpression pageTag(
        QStringLiteral("<page |<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" "
                       "xMax=\"([0-9.]+)\" yMax=\"([0-9.]+)\">([^<]*)</word>"));
    int page = -1;
    auto it = pageTag.globalMatch(html);
    while (it.hasNext()) {
        const auto m = it.next();
        if (m.captured(0).startsWith(QLatin1String("<page"))) {
            ++page;
            continue;
        }
        Word w;
        w.page = page;
        w.xMin = m.captured(1).toDouble();
        w.yMin = m.captured(2).toDouble();
        w.xMax = m.captured(3).toDouble();
        w.yMax = m.captured(4).toDouble();
        // The output is HTML, so entities such as &amp; have to be turned back into characters
        // before texts are compared.
        w.text = QTextDocumentFragment::fromHtml(m.captured(5)).toPlainText();
        out.push_back(w);
    }
    return out;
}

int pageCount(const QString& pdf) {
    // pdfinfo prints the count on a line such as "Pages:   12".
    static const QRegularExpression pages(QStringLiteral("Pages:\\s+(\\d+)"));
    const auto m = pages.match(run(QStringLiteral("pdfinfo"), {pdf}));
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

}  // namespace pdftext
