#pragma once

#include <optional>

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include "R08ArchivePages.h"
#include "R08Record.h"
#include "R08Screen.h"
#include "report/PdfExport.h"

namespace report {
class Document;
}


namespace r08 {

class R08Report;

// What a saved report R08 says about itself, whichever program saved it (the
// preview or r08-report) and in whichever format: the screen it was generated
// from and the evidence of the rows it printed. One routine builds it, one
// writes it into a PDF's metadata and one reads it back, so that every file
// carries the same words.
struct Identification {
    QString relatorio;  // the report's title
    int versao = 7;
    double linha = 0;  // ID_LINHA_PRODUCAO
    QString linhaDescricao;
    QDate dataAbate;
    QString empresa;
    // The filter memos as typed, and as the page header prints them.
    QString filtroHabilitacoes;
    QString filtroLotes;
    QString filtroCamaras;
    QString habilitacoes;
    QString lotes;
    QString camaras;
    bool exibirConformePara = true;
    bool exibirAssinaturas = false;
    bool exibirConciliacao = false;
    QString servidor;
    QString banco;
    QString usuario;
    QDateTime geradoEm;
    int paginas = 0;
    QString impressaoDigital;
    QString impressaoDigitalResumo;
    QList<ChamberPrint> impressaoDigitalCamaras;
    // What the pages show besides the rows: the company's logo (pictureFingerprint) and
    // whether the company prints the emission moment ("sim"/"não"). Empty in archives
    // written before they were recorded.
    QString logotipo;
    QString imprimeDataEmissao;
    // The program that wrote the file, as its Info dictionary and XMP name it (empty: not recorded).
    QString programa;
    // Made on a hot standby: its delay behind the primary in seconds ("pausada" added when its
    // replay was paused, "?" when unknown); empty when made on a primary.
    QString atrasoReplica;
};

// The report's screen and connection after a generation, with what it read and when.
Identification identify(const R08Report& relatorio, int pages);
// The screen an archive was generated from.
Screen screenOf(const Identification& id);

// "R08-linha<line>-<dd-mm-aaaa>.<suffix>".
QString proposedFileName(double linha, const QDate& dataAbate, const QString& suffix);
// The same in the folder a save dialog starts in (core::saveFolder).
QString proposedFilePath(double linha, const QDate& dataAbate, const QString& suffix);

// The PDF metadata: the identification as XMP fields under the report's own
// namespace, sealed with a digest of those fields so that an edited field shows.
report::PdfMetadata pdfMetadata(const Identification& id, const QString& creator);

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
// the user left out where the archive records it; and the logo and emission setting.
void comparePages(const Identification& archived, const ShownPdf& archive, const Identification& now,
                  const ShownPdf& written, const report::Document& document, Verification* v);
// Every page of the archive counted as changed: the day has no mapping now.
void allPagesGone(const Identification& archived, const ShownPdf& archive, Verification* v);

// Name and value of each parameter, for people (the workbook's "Parâmetros" sheet).
QList<std::pair<QString, QString>> parameterRows(const Identification& id);

}  // namespace r08
