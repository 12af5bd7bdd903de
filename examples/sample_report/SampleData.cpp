/*
 * Generates the synthetic data behind the sample report from a number of halves and a seed.
 * Chambers are filled one after another, with lot and carcass numbers running on across them, and
 * each chamber is summarised by classification before it is moved into the result. The random
 * choices come from one generator, so the same arguments give the same data with the same standard
 * library. The tables at the top supply the codes and texts, and two of them are also copied into
 * the result.
 */
#include "SampleData.h"

#include <algorithm>
#include <random>
#include <set>

namespace report::sample {

namespace {

const std::map<QString, QString> kDestinations = {
    {QStringLiteral("UE"), QStringLiteral("União Europeia")},
    {QStringLiteral("CHN"), QStringLiteral("China")},
    {QStringLiteral("CHL"), QStringLiteral("Chile")},
    {QStringLiteral("RUS"), QStringLiteral("Rússia")},
    {QStringLiteral("HAL"), QStringLiteral("Halal - Oriente Médio")},
    {QStringLiteral("MI"), QStringLiteral("Mercado Interno")},
    {QStringLiteral("GRAX"), QStringLiteral("GRAXARIA")},
};

// The map keeps the codes in ascending order, and generate relies on that when it pairs an anomaly
// with the one after it.
const std::map<int, QString> kAnomalies = {
    {3, QStringLiteral("Contusão em traseiro")},
    {7, QStringLiteral("Abscesso de vacinação")},
    {12, QStringLiteral("Contaminação gastrointestinal")},
    {15, QStringLiteral("Hematoma em dianteiro")},
    {21, QStringLiteral("Fratura de costela")},
    {28, QStringLiteral("Cisticercose calcificada")},
    {34, QStringLiteral("Lesão de pele com aderência")},
    {40, QStringLiteral("Tuberculose - lesão localizada")},
};

// The codes a half can be given. Each is also a key in kDestinations; GRAX is left out here
// because it appears only in the status texts of halves sent to rendering.
const QStringList kClassifications = {QStringLiteral("UE"),  QStringLiteral("CHN"), QStringLiteral("CHL"),
                                      QStringLiteral("RUS"), QStringLiteral("HAL"), QStringLiteral("MI")};

const QStringList kRenderingReasons = {
    QStringLiteral("GRAX - Condenação total por contaminação gastrointestinal extensa"),
    QStringLiteral("GRAX - Carcaça destinada à graxaria pelo SIF após reinspeção"),
};

}  // namespace

int Data::halfCount() const {
    int n = 0;
    for (const Chamber& c : chambers) {
        n += int(c.halves.size());
    }
    return n;
}

// Gives exactly the number of halves asked for. Zero or a negative number still gives one chamber,
// with no halves and no summary rows.
Data generate(int halves, unsigned seed) {
    std::mt19937 random(seed);
    // Both ends are included. Every call advances the shared generator, so adding, removing or
    // reordering a call changes all the data drawn after it for the same seed.
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };

    Data data;
    data.line = QStringLiteral("Linha 1 - Abate de Bovinos");
    data.slaughterDate = QDate(2026, 12, 14);
    data.inspection = QStringLiteral("SIF 1234 - Serviço de Inspeção Federal");
    data.user = QStringLiteral("r08_demo");
    data.destinationsFilter = QStringLiteral("UE, CHN, CHL, RUS, HAL, MI");
    data.lotsFilter = QStringLiteral("<Todos>");
    data.destinations = kDestinations;
    data.anomalies = kAnomalies;

    // Rounds to the nearest multiple of 400 halves, with at least one chamber. For 1000 halves,
    // 1200 / 400 gives 3 chambers and perChamber is 333; for 10000 it is 25 chambers of 400.
    const int chamberCount = std::max(1, (halves + 200) / 400);
    const int perChamber = std::max(1, halves / chamberCount);
    int lot = 0;
    int sequence = 0;
    int remaining = std::max(0, halves);
    QStringList chamberNumbers;
    for (int c = 0; c < chamberCount; ++c) {
        Chamber chamber;
        chamber.number = 101 + c;
        chamber.description = QStringLiteral("%1 - Câmara de Resfriamento %2").arg(chamber.number).arg(c + 1);
        chamber.maturation = c % 3 == 2 ? QStringLiteral("SEM MATURAÇÃO") : QStringLiteral("MATURAÇÃO");
        // Every fourth chamber, starting with 104, keeps a default, invalid closing time. The
        // others close between 18h and 22h; chamber 102, for example, at 19:07.
        if (c % 4 != 3) {
            chamber.closing = QDateTime(data.slaughterDate, QTime(18 + c % 5, (c * 7) % 60));
        }
        chamberNumbers << QString::number(chamber.number);
        // The last chamber takes what the division left over: 1000 halves are spread as 333, 333
        // and 334.
        const int target = c == chamberCount - 1 ? remaining : std::min(remaining, perChamber);
        // Each pass opens a new lot of 3 to 20 carcasses, and the target may cut the last one
        // short. With an odd target such as 333 the last carcass has only side A, and its side B
        // is not carried into the next chamber.
        while (int(chamber.halves.size()) < target) {
            ++lot;
            chamber.lots.push_back(lot);
            const int carcasses = pick(3, 20);
            for (int k = 0; k < carcasses && int(chamber.halves.size()) < target; ++k) {
                ++sequence;
                for (const QString& side : {QStringLiteral("A"), QStringLiteral("B")}) {
                    if (int(chamber.halves.size()) >= target) {
                        break;
                    }
                    Half h;
                    h.lot = lot;
                    h.sequence = sequence;
                    h.band = side;
                    h.classification = kClassifications.at(pick(0, int(kClassifications.size()) - 1));
                    // The remainder is taken before the addition. Sequence 1 gives 1000037, padded
                    // to nine digits, so the identity is 105001000037. Both sides of a carcass
                    // share it, as they share the sequence.
                    h.identity = QStringLiteral("105%1").arg(1000000 + sequence * 37 % 9000000, 9, 10,
                                                             QLatin1Char('0'));
                    // About one half in ten has an anomaly, and about a third of those get a
                    // second code: the next one in the map, going back to the first after the
                    // last, so 40 is paired with 3.
                    if (pick(0, 9) == 0) {
                        auto it = kAnomalies.begin();
                        std::advance(it, pick(0, int(kAnomalies.size()) - 1));
                        h.anomalies = QString::number(it->first);
                        if (pick(0, 2) == 0) {
                            h.anomalies += QStringLiteral(", %1").arg(std::next(it) == kAnomalies.end()
                                                                          ? kAnomalies.begin()->first
                                                                          : std::next(it)->first);
                        }
                    }
                    // One chance in 61, since both 0 and 60 can be drawn. It is drawn separately
                    // from the anomaly, so a half can have both.
                    h.rendering = pick(0, 60) == 0;
                    if (h.rendering) {
                        h.status = kRenderingReasons.at(pick(0, int(kRenderingReasons.size()) - 1));
                    } else {
                        // Up to four draws, with repeats dropped, so the status may list fewer
                        // codes than n but has at least one. The half's own classification need
                        // not be among them.
                        const int n = pick(1, 4);
                        QStringList codes;
                        for (int i = 0; i < n; ++i) {
                            const QString code =
                                kClassifications.at(pick(0, int(kClassifications.size()) - 1));
                            if (!codes.contains(code)) {
                                codes << code;
                            }
                        }
                        h.status = codes.join(QStringLiteral(", "));
                    }
                    chamber.halves.push_back(h);
                }
            }
        }
        remaining -= int(chamber.halves.size());

        // Summary: one row per destination present in the chamber.
        std::map<QString, SummaryRow> rows;
        for (const Half& h : chamber.halves) {
            SummaryRow& row = rows[h.classification];
            row.chamber = chamber.description;
            row.classification = h.classification;
            row.total += 1;
            // Either reason alone disqualifies a half, and each half is counted in exactly one of
            // the two columns.
            if (h.rendering || !h.anomalies.isEmpty()) {
                row.disqualified += 1;
            } else {
                row.qualified += 1;
            }
            // The length is tested before appending, so the text can pass 30: 29 characters plus a
            // separator and a pair such as "12, 15" make 37. The status below works the same way
            // with 60.
            if (!h.anomalies.isEmpty() && row.anomalies.size() < 30 && !row.anomalies.contains(h.anomalies)) {
                row.anomalies += (row.anomalies.isEmpty() ? QString() : QStringLiteral(", ")) + h.anomalies;
            }
            if (row.status.size() < 60 && !row.status.contains(h.status)) {
                row.status += (row.status.isEmpty() ? QString() : QStringLiteral(", ")) + h.status;
            }
        }
        // The map yields the rows in order of code, so the summary is ordered by chamber and then
        // by classification.
        for (auto& [code, row] : rows) {
            row.anomalies = row.anomalies.left(40);
            data.summary.push_back(row);
        }
        // The summary has to be finished by now, because the move hands the chamber's halves over
        // to the result.
        data.chambers.push_back(std::move(chamber));
    }
    // Up to six chambers are named one by one; from seven, which takes 2600 halves, the filter
    // shows the general text instead.
    data.chambersFilter =
        chamberNumbers.size() > 6 ? QStringLiteral("<Todas>") : chamberNumbers.join(QStringLiteral(", "));
    return data;
}

}  // namespace report::sample
