#pragma once

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariant>

#include "R08Record.h"
#include "R08Screen.h"

namespace r08 {

// What a saved report R08 says about itself, whichever program saved it (the
// preview or r08-report) and in whichever format: the screen it was generated
// from and the evidence of the generation (when, by whom, what it read, how many
// pages, with which logo and emission setting). A generation makes it; the PDF
// carries it in its metadata, the workbook on its "Parâmetros" sheet.
struct Identification {
    Screen tela;
    QString relatorio;  // the report's title
    int versao = 7;
    QString linhaDescricao;
    QString empresa;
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
    // How the PDF's pages were written: "itens-1" straight from the drawing items; empty in
    // archives written before, by Qt's paint engine. An archive's pages are made again the same way.
    QString escritorPaginas;
    // Made on a hot standby: its delay behind the primary in seconds ("pausada" added when its
    // replay was paused, "?" when unknown); empty when made on a primary.
    QString atrasoReplica;
};

// One field of the identification: its name in a PDF's metadata, its caption on
// the workbook's "Parâmetros" sheet (none: not shown there), its text in the
// metadata and how that text is read back, and its value for people when it is
// no text (a date, a moment).
struct IdentificationField {
    const char* nome;
    const char* legenda;
    QString (*texto)(const Identification&);
    void (*ler)(Identification&, const QString&);
    QVariant (*valor)(const Identification&) = nullptr;
};

// Every field in the order an archive's metadata lists (and seals) them.
const QList<IdentificationField>& identificationFields();

}  // namespace r08
