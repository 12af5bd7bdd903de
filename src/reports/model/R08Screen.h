#pragma once

#include <QDate>
#include <QString>
#include <QStringList>

namespace r08 {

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
};

// The lines of a list whose trimmed text is not empty, untrimmed.
QStringList linhasPreenchidas(const QString& lista);
// The list as the page header prints it: its lines joined with ", ", or "<Todas>".
QString listaNoCabecalho(const QString& lista);

}  // namespace r08
