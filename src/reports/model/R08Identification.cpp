/*
 * Turns the identification of a saved report into named texts and back, through one table of
 * fields. Each entry pairs a function that writes a member as text with one that reads such text
 * into an Identification, so that code walking the table can store or restore the whole without
 * knowing the members. Flags, dates and the chamber list go through small helpers that have to
 * stay exact opposites of each other, because stored texts are read back by the same table.
 */
#include "R08Identification.h"

namespace r08 {

namespace {

// A Qt format, in which MM is the month and mm would be minutes. Writing and reading the slaughter
// date share it, so that what one prints the other can parse.
const QString kDateFormat = QStringLiteral("dd/MM/yyyy");

QString yesNo(bool on) {
    return on ? QStringLiteral("sim") : QStringLiteral("não");
}

// Only the exact text "sim" counts as yes; an empty or differently written text reads as false.
bool isYes(const QString& text) {
    return text == yesNo(true);
}

// One line per chamber: its key, its digest and its caption (last: it may hold anything but a line break).
QString chamberLines(const QList<ChamberPrint>& chambers) {
    QStringList lines;
    for (const ChamberPrint& c : chambers) {
        // Gives for example "7;9f;Câmara 3". The three texts go into one arg call, so a "%1"
        // inside a caption is not replaced in turn. Line breaks are taken out because they
        // separate the chambers; semicolons may stay, as the reader splits at the first two only.
        lines.append(QStringLiteral("%1;%2;%3").arg(c.id, c.fingerprint, QString(c.caption).remove(u'\n')));
    }
    return lines.join(u'\n');
}

// The chamber lines back; an unreadable line leaves a chamber without its key, which no check accepts.
QList<ChamberPrint> parseChamberLines(const QString& text) {
    QList<ChamberPrint> out;
    for (const QString& line : text.split(u'\n', Qt::SkipEmptyParts)) {
        // In "7;9f;Câmara; sul" the separators are found at 1 and 4: the key is "7", the digest is
        // the 2 characters between them, and the caption is the rest, "Câmara; sul".
        const int first = line.indexOf(u';');
        const int second = line.indexOf(u';', first + 1);
        // Catches a line without separators (first is -1), with an empty key (first is 0) or with
        // one separator only. The blank entry keeps the number of chambers equal to the number of
        // non-empty lines.
        if (first <= 0 || second < 0) {
            out.append(ChamberPrint{});
            continue;
        }
        out.append({line.left(first), line.mid(second + 1), line.mid(first + 1, second - first - 1)});
    }
    return out;
}

}  // namespace

// The list is built at the first call and shared from then on. A null caption marks a field
// without one, and valor is set just for the date and the emission moment. The line's key is
// written in 'f' format with no decimals, since the default format would turn 1234567 into
// 1.23457e+06. The three header lists have a reader that does nothing: their text is derived again
// from the typed lists, which have fields of their own. Unreadable numbers come back as 0 and
// unreadable dates as invalid. The emission moment keeps whole seconds, as Qt::ISODate has no
// milliseconds.
const QList<IdentificationField>& identificationFields() {
    using Id = Identification;
    // The order and names are those archives were sealed with: neither may change.
    static const QList<IdentificationField> fields = {
        {"relatorio", "Relatório", [](const Id& id) { return id.relatorio; },
         [](Id& id, const QString& t) { id.relatorio = t; }},
        {"versao", "Versão", [](const Id& id) { return QString::number(id.versao); },
         [](Id& id, const QString& t) { id.versao = t.toInt(); }},
        {"linha", nullptr, [](const Id& id) { return QString::number(id.tela.linha, 'f', 0); },
         [](Id& id, const QString& t) { id.tela.linha = t.toDouble(); }},
        {"linhaDescricao", "Linha Produção", [](const Id& id) { return id.linhaDescricao; },
         [](Id& id, const QString& t) { id.linhaDescricao = t; }},
        {"dataAbate", "Data do Abate", [](const Id& id) { return id.tela.dataAbate.toString(kDateFormat); },
         [](Id& id, const QString& t) { id.tela.dataAbate = QDate::fromString(t, kDateFormat); },
         [](const Id& id) { return QVariant(id.tela.dataAbate); }},
        {"empresa", "Empresa", [](const Id& id) { return id.empresa; },
         [](Id& id, const QString& t) { id.empresa = t; }},
        // The lists as the page header prints them follow from the lists as typed (below).
        {"habilitacoes", "Habilitação", [](const Id& id) { return listaNoCabecalho(id.tela.habilitacoes); },
         [](Id&, const QString&) {}},
        {"lotes", "Lote", [](const Id& id) { return listaNoCabecalho(id.tela.lotes); }, [](Id&, const QString&) {}},
        {"camaras", "Câmara", [](const Id& id) { return listaNoCabecalho(id.tela.camaras); },
         [](Id&, const QString&) {}},
        {"filtroHabilitacoes", nullptr, [](const Id& id) { return id.tela.habilitacoes; },
         [](Id& id, const QString& t) { id.tela.habilitacoes = t; }},
        {"filtroLotes", nullptr, [](const Id& id) { return id.tela.lotes; },
         [](Id& id, const QString& t) { id.tela.lotes = t; }},
        {"filtroCamaras", nullptr, [](const Id& id) { return id.tela.camaras; },
         [](Id& id, const QString& t) { id.tela.camaras = t; }},
        {"exibirConformePara", "Exibir Conforme Para", [](const Id& id) { return yesNo(id.tela.exibirConformePara); },
         [](Id& id, const QString& t) { id.tela.exibirConformePara = isYes(t); }},
        {"exibirAssinaturas", "Exibir Assinaturas", [](const Id& id) { return yesNo(id.tela.exibirAssinaturas); },
         [](Id& id, const QString& t) { id.tela.exibirAssinaturas = isYes(t); }},
        {"exibirConciliacao", "Exibir Conciliação", [](const Id& id) { return yesNo(id.tela.exibirConciliacao); },
         [](Id& id, const QString& t) { id.tela.exibirConciliacao = isYes(t); }},
        {"servidor", nullptr, [](const Id& id) { return id.servidor; },
         [](Id& id, const QString& t) { id.servidor = t; }},
        {"banco", nullptr, [](const Id& id) { return id.banco; }, [](Id& id, const QString& t) { id.banco = t; }},
        {"usuario", "Usuário", [](const Id& id) { return id.usuario; },
         [](Id& id, const QString& t) { id.usuario = t; }},
        {"geradoEm", "Emissão", [](const Id& id) { return id.geradoEm.toString(Qt::ISODate); },
         [](Id& id, const QString& t) { id.geradoEm = QDateTime::fromString(t, Qt::ISODate); },
         [](const Id& id) { return QVariant(id.geradoEm); }},
        {"paginas", nullptr, [](const Id& id) { return QString::number(id.paginas); },
         [](Id& id, const QString& t) { id.paginas = t.toInt(); }},
        {"impressaoDigital", "Impressão digital", [](const Id& id) { return id.impressaoDigital; },
         [](Id& id, const QString& t) { id.impressaoDigital = t; }},
        {"impressaoDigitalResumo", nullptr, [](const Id& id) { return id.impressaoDigitalResumo; },
         [](Id& id, const QString& t) { id.impressaoDigitalResumo = t; }},
        {"impressaoDigitalCamaras", nullptr, [](const Id& id) { return chamberLines(id.impressaoDigitalCamaras); },
         [](Id& id, const QString& t) { id.impressaoDigitalCamaras = parseChamberLines(t); }},
        {"logotipo", nullptr, [](const Id& id) { return id.logotipo; },
         [](Id& id, const QString& t) { id.logotipo = t; }},
        {"imprimeDataEmissao", nullptr, [](const Id& id) { return id.imprimeDataEmissao; },
         [](Id& id, const QString& t) { id.imprimeDataEmissao = t; }},
        {"programa", nullptr, [](const Id& id) { return id.programa; },
         [](Id& id, const QString& t) { id.programa = t; }},
        {"atrasoReplica", nullptr, [](const Id& id) { return id.atrasoReplica; },
         [](Id& id, const QString& t) { id.atrasoReplica = t; }},
        {"escritorPaginas", nullptr, [](const Id& id) { return id.escritorPaginas; },
         [](Id& id, const QString& t) { id.escritorPaginas = t; }},
    };
    return fields;
}

}  // namespace r08
