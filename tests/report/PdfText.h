#pragma once

#include <vector>

#include <QString>

// Reads PDF files back with poppler's command-line tools, as an outside reader would.
namespace pdftext {

struct Word {
    int page = 0;  // 0-based
    QString text;
    double xMin = 0;  // points from the top-left corner
    double yMin = 0;
    double xMax = 0;
    double yMax = 0;
};

// The output of a poppler tool; empty when it fails.
QString run(const QString& tool, const QStringList& arguments);
QString text(const QString& pdf);
std::vector<Word> words(const QString& pdf);
int pageCount(const QString& pdf);

}  // namespace pdftext
