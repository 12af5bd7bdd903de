#pragma once

#include <optional>

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include "R08ArchivePages.h"
#include "R08Identification.h"
#include "R08Record.h"
#include "report/PdfExport.h"

namespace report {
class Document;
}


// An archive of report R08: the identification a generation gives, written into a
// PDF's metadata and sealed, read back, and checked against a new generation.
namespace r08 {

// "R08-linha<line>-<dd-mm-aaaa>.<suffix>".
QString proposedFileName(double linha, const QDate& dataAbate, const QString& suffix);
// The same in the folder a save dialog starts in (core::saveFolder).
QString proposedFilePath(double linha, const QDate& dataAbate, const QString& suffix);

// The PDF metadata: the identification as XMP fields (identificationFields) under
// the report's own namespace, sealed with a digest of those fields so that an
// edited field shows.
// The producer it names is that of the writer id.escritorPaginas names.
report::PdfMetadata pdfMetadata(const Identification& id, const QString& creator);
// How an archive's pages were written, by what its sealed fields say; none for a way this
// program does not know (an archive of a later version).
std::optional<report::PdfPageWriter> pageWriterOf(const Identification& id);
// What the sealed fields say of a writer (escritorPaginas).
QString pageWriterName(report::PdfPageWriter writer);

// The identification an XMP packet carries; none when the packet is no R08
// archive's or its fields are missing or altered (why says which).
std::optional<Identification> readIdentification(const QByteArray& xmp, QString* why);
// What the file says of itself outside the sealed fields (the XMP's title, program, producer
// and dates, the Info dictionary's) must say what the sealed fields say: empty when it does,
// else which entry does not.
QString metadataDisagreement(const Identification& id, const ShownPdf& pdf);

// An archive's evidence against the rows a new generation read with its parameters:
// chamber by chamber and the summary, which between them hold every row read; and,
// once compared, its pages against the pages generated now.
struct Verification {
    bool matches = false;
    QStringList changedChambers;  // captions of the chambers whose rows differ (or that came or went)
    bool summaryChanged = false;
    bool pagesCompared = false;
    QList<int> changedPages;      // numbered from 1
    QStringList changedSections;  // the chambers (and "Resumo") those pages show now
    QStringList changedDocument;  // what a viewer shows beside the pages, by name ("/OpenAction", "/Info /Author")
    int archivedPages = 0;
    int pages = 0;
    int sealedPages = 0;  // what the archive's sealed fields say it holds
    bool logoChanged = false;
    bool emissionSettingChanged = false;
    // One line for people: "confere: ..." or "difere: ...".
    QString text(const Identification& archived) const;
    // What "difere: " is followed by: the line and day, then each difference.
    QString differences(const Identification& archived) const;
    // matches from what was compared.
    void settle();
};
Verification verify(const Identification& archived, const R08Record& now);
// Adds to v the archive's pages (archive, as read from the file, with its identification)
// against the pages the same writer made of the report generated now (written, laid out
// as document, identified as now): page by page, what each shows, the text printed as
// the user left out where the archive records it; what the document shows beside its
// pages; and the logo and emission setting.
void comparePages(const Identification& archived, const ShownPdf& archive, const Identification& now,
                  const ShownPdf& written, const report::Document& document, Verification* v);
// Every page of the archive counted as changed: the day has no mapping now.
void allPagesGone(const Identification& archived, const ShownPdf& archive, Verification* v);

// Caption and value of each parameter for people (the workbook's "Parâmetros" sheet):
// dates and moments as such, the rest as the metadata words it.
QList<std::pair<QString, QVariant>> parameterRows(const Identification& id);

}  // namespace r08
