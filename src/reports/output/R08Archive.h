#pragma once

#include <optional>

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include "R08Record.h"
#include "R08Screen.h"
#include "report/PdfExport.h"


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

// An archive's evidence against the rows a new generation read with its parameters:
// chamber by chamber and the summary, which between them hold every row read.
struct Verification {
    bool matches = false;
    QStringList changedChambers;  // captions of the chambers whose rows differ (or that came or went)
    bool summaryChanged = false;
    // One line for people: "confere: ..." or "difere: ...".
    QString text(const Identification& archived) const;
};
Verification verify(const Identification& archived, const R08Record& now);

// Name and value of each parameter, for people (the workbook's "Parâmetros" sheet).
QList<std::pair<QString, QString>> parameterRows(const Identification& id);

}  // namespace r08
