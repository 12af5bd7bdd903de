/*
 * Derives the filter flags and the page header's list texts from the lists as typed, all through
 * linhasPreenchidas, so both agree on which lines count.
 */
#include "R08Screen.h"

#include <QRegularExpression>

namespace r08 {

namespace {

// A list of only blanks and line breaks gives 0, the same as an empty one.
qint16 flag(const QString& lista) {
    return linhasPreenchidas(lista).isEmpty() ? 0 : 1;
}

}  // namespace

bool Screen::filtrada() const {
    return filtrarProcedencia() != 0 || filtrarLote() != 0 || filtrarCamara() != 0;
}

qint16 Screen::filtrarProcedencia() const {
    return flag(habilitacoes);
}

qint16 Screen::filtrarLote() const {
    return flag(lotes);
}

qint16 Screen::filtrarCamara() const {
    return flag(camaras);
}

QString Screen::listaProcedenciaFiltro() const {
    return listaNoCabecalho(habilitacoes);
}

QString Screen::listaLoteFiltro() const {
    return listaNoCabecalho(lotes);
}

QStringList linhasPreenchidas(const QString& lista) {
    // The pair comes first in the pattern, so "\r\n" is matched as one break.
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\r|\n"));
    QStringList lines;
    for (const QString& line : lista.split(lineBreak)) {
        if (!line.trimmed().isEmpty()) {
            lines.append(line);
        }
    }
    return lines;
}

QString listaNoCabecalho(const QString& lista) {
    const QStringList lines = linhasPreenchidas(lista);
    // "12", a blank line and "15" print as "12, 15".
    return lines.isEmpty() ? QStringLiteral("<Todas>") : lines.join(QStringLiteral(", "));
}

}  // namespace r08
