/*
 * Accounts for a day's expected halves on one line by comparing what a generated map holds with
 * what the database statements return. metadesImpressas turns the record into a set of keys, and
 * conciliar looks up each half row of the first statement in that set, counting the hits and
 * listing the misses with a reason, then reads the warnings with a second statement. The resulting
 * Conciliacao goes to linhasTexto, which writes it as script lines using the codigo words, while
 * the descricao overloads give the page's captions.
 */
#include "R08Conciliacao.h"

#include <algorithm>
#include <iterator>

#include "Connection.h"
#include "Dataset.h"
#include "OneLineText.h"
#include "Query.h"
#include "R08Record.h"
#include "R08Sql.h"

namespace r08conciliacao {

using r08::DatasetRows;

namespace {

// Both statements take the same two parameters, so the caller must have set the SQL on the query
// first. No filter flag is bound here.
void ler(data::Query& query, data::Dataset& rows, double idLinhaProducao, const QDate& dataAbate) {
    query.setParam(r08sql::kIdLinhaProducao, idLinhaProducao);
    query.setParam(r08sql::kDataAbate, dataAbate);
    query.fetchInto(rows);
}

// Null becomes 0 and a fraction is cut off, so that numbers read as floating values compare as
// whole numbers with the map's keys.
qint64 inteiro(data::Field& field) {
    return field.isNull() ? 0 : qint64(field.asFloat());
}

// A field of a script line: the separator never appears inside one, and database text never
// starts another line.
QString campo(const QString& text) {
    // For example, "A;B" becomes "A,B", which keeps the number of fields in a line fixed.
    QString out = text;
    return core::oneLine(out.replace(u';', u','));
}

}  // namespace

// Column positions are looked up once per chamber, since column() searches the names one by one.
// The result is a set, so a half that appears twice in the record is kept once.
MetadesImpressas metadesImpressas(const r08::R08Record& registro) {
    MetadesImpressas out;
    for (const r08::R08Record::Chamber& chamber : registro.chambers()) {
        const DatasetRows& halves = registro.halves(chamber);
        const int lote = halves.column(QStringLiteral("SEQ_LOTE"));
        const int sequencia = halves.column(QStringLiteral("SEQUENCIA_ABATE"));
        const int banda = halves.column(QStringLiteral("BANDA"));
        for (const QVariantList& row : halves.rows) {
            out.insert({row.at(lote).toLongLong(), row.at(sequencia).toLongLong(), row.at(banda).toString()});
        }
    }
    return out;
}

Conciliacao conciliar(data::Connection& connection, double idLinhaProducao, const QDate& dataAbate,
                      const MetadesImpressas& impressas) {
    Conciliacao c;
    data::Query metades(connection);
    metades.setSql(r08sql::conciliacaoMetades(connection.dialect()));
    data::Dataset rows;
    ler(metades, rows, idLinhaProducao, dataAbate);
    // These references are taken once and read the current row as the loop advances.
    data::Field& ordem = rows.fieldByName(QStringLiteral("ORDEM"));
    data::Field& motivo = rows.fieldByName(QStringLiteral("MOTIVO"));
    data::Field& lote = rows.fieldByName(QStringLiteral("LOTE"));
    data::Field& sequencia = rows.fieldByName(QStringLiteral("SEQUENCIA"));
    data::Field& banda = rows.fieldByName(QStringLiteral("BANDA"));
    data::Field& sisbov = rows.fieldByName(QStringLiteral("SISBOV"));
    for (rows.first(); !rows.eof(); rows.next()) {
        // The row with ORDEM 0 carries the day's totals and is no half, so it must not reach the
        // lookup below. Without such a row both totals stay 0.
        if (ordem.asInteger() == 0) {
            c.carcacas = rows.fieldByName(QStringLiteral("CARCACAS")).asInteger();
            c.esperadas = rows.fieldByName(QStringLiteral("ESPERADAS")).asInteger();
            continue;
        }
        // The key must match in lot, sequence and band, and the band is compared with its letter
        // case.
        if (impressas.count({inteiro(lote), inteiro(sequencia), banda.asString()}) > 0) {
            ++c.impressas;
            continue;
        }
        // A null reason is stored as Outro (6), so the sort below puts it after reasons 1 to 5.
        c.naoImpressas.append({motivo.isNull() ? Motivo::Outro : Motivo(motivo.asInteger()), inteiro(lote),
                               inteiro(sequencia), banda.asString(), sisbov.asString()});
    }
    // The statement orders by reason, and a half no reason explains comes last as "outro".
    std::stable_sort(c.naoImpressas.begin(), c.naoImpressas.end(),
                     [](const MetadeNaoImpressa& a, const MetadeNaoImpressa& b) { return a.motivo < b.motivo; });

    data::Query avisos(connection);
    avisos.setSql(r08sql::conciliacaoAvisos(connection.dialect()));
    data::Dataset warnings;
    ler(avisos, warnings, idLinhaProducao, dataAbate);
    data::Field& tipo = warnings.fieldByName(QStringLiteral("AVISO"));
    data::Field& loteAviso = warnings.fieldByName(QStringLiteral("LOTE"));
    data::Field& sequenciaAviso = warnings.fieldByName(QStringLiteral("SEQUENCIA"));
    data::Field& texto = warnings.fieldByName(QStringLiteral("TEXTO"));
    data::Field& vezes = warnings.fieldByName(QStringLiteral("VEZES"));
    for (warnings.first(); !warnings.eof(); warnings.next()) {
        // A warning with no lot, sequence or count gets 0 in that place.
        c.avisos.append({TipoAviso(tipo.asInteger()), inteiro(loteAviso), inteiro(sequenciaAviso),
                         texto.asString(), int(inteiro(vezes))});
    }
    return c;
}

namespace {

// The reasons' words for scripts and captions for the page, in the order of Motivo.
struct Palavras {
    const char* codigo;
    const char* descricao;
};
constexpr Palavras kMotivos[] = {
    {"lote_outro_dia", "Lote datado de outro dia"},
    {"sem_endereco", "Sem endereço de estoque"},
    {"endereco_sem_camara", "Endereço em nenhuma câmara"},
    {"camara_fora_da_linha", "Câmara fora das câmaras da linha"},
    {"sem_classificacao", "Sem classificação"},
    {"outro", "Outro"},
};
// The warnings' words for scripts, in the order of TipoAviso.
constexpr const char* kAvisos[] = {"camara_aberta_mais_de_uma_vez", "sisbov_sem_15_digitos",
                                   "anomalia_sem_descricao"};

// A reason from the statement; anything it does not name is "outro".
const Palavras& palavras(Motivo motivo) {
    // Reasons count from 1 and the table from 0: reason 3 reads index 2, "endereco_sem_camara",
    // while 0 or 9 falls outside and reads index 5, "outro".
    const int i = int(motivo) - 1;
    return kMotivos[i >= 0 && i < int(std::size(kMotivos)) ? i : int(Motivo::Outro) - 1];
}

}  // namespace

QString codigo(Motivo motivo) {
    return QString::fromUtf8(palavras(motivo).codigo);
}

QString descricao(Motivo motivo) {
    // The captions hold accented letters, so their bytes are decoded as UTF-8.
    return QString::fromUtf8(palavras(motivo).descricao);
}

QString codigo(TipoAviso tipo) {
    return QString::fromUtf8(kAvisos[int(tipo) - 1]);
}

QString descricao(const Aviso& aviso) {
    switch (aviso.tipo) {
        case TipoAviso::CamaraReaberta:
            return QStringLiteral("Câmara %1 aberta %2 vezes no dia").arg(aviso.texto).arg(aviso.vezes);
        case TipoAviso::SisbovForaDoPadrao:
            return QStringLiteral("SISBOV sem 15 dígitos: lote %1, seq. %2: %3")
                .arg(aviso.lote)
                .arg(aviso.sequencia)
                .arg(aviso.texto);
        case TipoAviso::AnomaliaSemDescricao:
            break;
    }
    // Also reached by a value the switch does not name, so every path returns a text.
    return QStringLiteral("Anomalia %1 sem descrição").arg(aviso.texto);
}

// Halves come first, then warnings, then the total, which is written even when both lists are
// empty. An empty SISBOV still leaves its separator, as in "sem_endereco;12;345;A;".
QStringList linhasTexto(const Conciliacao& c) {
    QStringList lines;
    for (const MetadeNaoImpressa& m : c.naoImpressas) {
        lines << QStringList{codigo(m.motivo), QString::number(m.lote), QString::number(m.sequencia),
                             campo(m.banda), campo(m.sisbov)}
                     .join(u';');
    }
    for (const Aviso& a : c.avisos) {
        // The number of fields depends on the type: four for a reopened chamber, five for a SISBOV
        // number, three for an anomaly. A script must read the second field before the rest.
        QStringList fields{QStringLiteral("aviso"), codigo(a.tipo)};
        switch (a.tipo) {
            case TipoAviso::CamaraReaberta:
                fields << campo(a.texto) << QString::number(a.vezes);
                break;
            case TipoAviso::SisbovForaDoPadrao:
                fields << QString::number(a.lote) << QString::number(a.sequencia) << campo(a.texto);
                break;
            case TipoAviso::AnomaliaSemDescricao:
                fields << campo(a.texto);
                break;
        }
        lines << fields.join(u';');
    }
    // esperadas is the statement's own figure, while the other two come from conciliar's
    // row-by-row split: 200 expected with 197 printed leaves 3 listed.
    lines << QStringLiteral("total;esperadas=%1;impressas=%2;nao_impressas=%3")
                 .arg(c.esperadas)
                 .arg(c.impressas)
                 .arg(c.naoImpressas.size());
    return lines;
}

}  // namespace r08conciliacao
