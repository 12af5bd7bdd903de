#pragma once

#include <QDate>
#include <QString>
#include <QStringList>

namespace r08 {

// The filter flags the statements bind: 1 when the screen's list holds a value, else 0
// (0 for every flag reads the whole line and day, whatever the scratch keys hold).
struct Filtros {
    qint16 procedencia = 0;
    qint16 lote = 0;
    qint16 camara = 0;
    bool operator==(const Filtros&) const = default;
};

// What the parameter screen of report R08 says, as a plain value: the window
// gives one and takes one, r08-report builds one from its options, and a
// generation reads nothing else of the screen.
struct Screen {
    double linha = 0;   // ID_LINHA_PRODUCAO of the chosen line, 0 for none
    QDate dataAbate;    // invalid when the date is blank
    // The three lists as typed, one value per line (blank lines are ignored).
    QString habilitacoes;
    QString lotes;
    QString camaras;
    bool exibirConformePara = true;
    bool exibirAssinaturas = false;
    bool exibirConciliacao = false;

    bool operator==(const Screen&) const = default;
    // True when any of the three lists holds a value: the map is then not the whole day's.
    bool filtrada() const;

    // The report's filter state, as the screen gives it: a flag per list, and the
    // destination and lot lists as the page header prints them.
    qint16 filtrarProcedencia() const;
    qint16 filtrarLote() const;
    qint16 filtrarCamara() const;
    Filtros filtros() const { return {filtrarProcedencia(), filtrarLote(), filtrarCamara()}; }
    QString listaProcedenciaFiltro() const;
    QString listaLoteFiltro() const;
};

// The lines of a list whose trimmed text is not empty, untrimmed.
QStringList linhasPreenchidas(const QString& lista);
// The list as the page header prints it: its lines joined with ", ", or "<Todas>".
QString listaNoCabecalho(const QString& lista);

}  // namespace r08
