#pragma once

#include <set>
#include <tuple>

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

namespace data {
class Connection;
}
namespace r08 {
class R08Record;
}

// The day's reconciliation of report R08 for a line: every half that the day's
// carcasses owe the chamber map is either printed by it or listed here with the
// reason the map leaves it out, so that printed + listed = expected. It is of the
// whole line and day: the screen's filters play no part. Warnings name what the
// map prints without a word (they change no count).
namespace r08conciliacao {

// Why the map does not print a half; the first that holds, in this order.
enum class Motivo {
    LoteOutroDia = 1,       // the lot is dated another day than the slaughter
    SemEndereco = 2,        // the half has no store address
    EnderecoSemCamara = 3,  // its address lies in no chamber
    CamaraForaDaLinha = 4,  // its chamber is not an active cooling chamber
    SemClassificacao = 5,   // the side has no typification (also kept out of the lot grid)
    Outro = 6,              // none of these, yet the map's statements leave it out
};

enum class TipoAviso {
    CamaraReaberta = 1,        // a chamber holding the day's halves opened more than once that day
    SisbovForaDoPadrao = 2,    // an identity document number that is not 15 digits
    AnomaliaSemDescricao = 3,  // an anomaly code recorded for the day with no description
};

struct MetadeNaoImpressa {
    Motivo motivo;
    qint64 lote;
    qint64 sequencia;
    QString banda;
    QString sisbov;
};

struct Aviso {
    TipoAviso tipo;
    qint64 lote = 0;       // SISBOV only
    qint64 sequencia = 0;  // SISBOV only
    QString texto;         // the chamber, the number or the anomaly code
    int vezes = 0;         // openings of a reopened chamber
};

struct Conciliacao {
    int carcacas = 0;   // carcasses of the line slaughtered on the day
    int esperadas = 0;  // halves they owe the map (one or two each, by the company's band setting)
    int impressas = 0;  // expected halves that the day's map printed
    QList<MetadeNaoImpressa> naoImpressas;  // by reason, lot, sequence and band
    QList<Aviso> avisos;

    bool completa() const { return naoImpressas.isEmpty(); }
};

// A half as the map prints it: its lot, slaughter sequence and band.
struct Metade {
    qint64 lote = 0;
    qint64 sequencia = 0;
    QString banda;
    bool operator<(const Metade& o) const {
        return std::tie(lote, sequencia, banda) < std::tie(o.lote, o.sequencia, o.banda);
    }
};
using MetadesImpressas = std::set<Metade>;

// The halves a generation put on the map, from its record.
MetadesImpressas metadesImpressas(const r08::R08Record& registro);

// Reads the line and day's expected halves and warnings (two statements) and
// accounts for each expected half: printed when the map printed it, else listed
// under the first reason that holds ("outro" when none does). Printed + not
// printed = expected, by construction.
Conciliacao conciliar(data::Connection& connection, double idLinhaProducao, const QDate& dataAbate,
                      const MetadesImpressas& impressas);

// The reason's word in script output ("lote_outro_dia") and its caption on the page.
QString codigo(Motivo motivo);
QString descricao(Motivo motivo);
QString codigo(TipoAviso tipo);
// The warning as a sentence on the page.
QString descricao(const Aviso& aviso);

// The reconciliation as lines for scripts: "motivo;lote;seq;banda;sisbov" per
// half not printed, "aviso;tipo;..." per warning, and last
// "total;esperadas=N;impressas=N;nao_impressas=N".
QStringList linhasTexto(const Conciliacao& conciliacao);

}  // namespace r08conciliacao
