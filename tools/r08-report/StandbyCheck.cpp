/*
 * Decides whether a replica's data is recent enough for the run. The delay is read once from the
 * session and judged by a function that touches no connection; a refusal is then thrown as a Stop,
 * while a warning goes to the error stream and the run goes on.
 */
#include "StandbyCheck.h"

#include <QTextStream>

#include "ReportSteps.h"
#include "StandbyDelay.h"

namespace r08report {

StandbyVerdict judgeStandby(const data::StandbyDelay& delay, std::optional<int> explicitLimit) {
    const int limit = explicitLimit.value_or(kAtrasoMaximoPadrao);
    const QString behind = delay.seconds ? QStringLiteral("%1 s atrás do servidor principal").arg(*delay.seconds)
                                         : QStringLiteral("com atraso desconhecido em relação ao servidor principal");
    // Tested before the limit: a paused replica is refused even at 0 s behind and without an
    // explicit limit.
    if (delay.paused) {
        return {true, QStringLiteral("o servidor é uma réplica com a reposição pausada, %1: os dados não acompanham "
                                     "o principal; retome a reposição (pg_wal_replay_resume) ou use o servidor "
                                     "principal")
                          .arg(behind)};
    }
    // The limit itself passes: by default 300 s is silent and 301 s warns. An unknown delay never
    // passes, so it is refused under an explicit limit and only warned of otherwise.
    if (delay.seconds && *delay.seconds <= limit) {
        return {};
    }
    if (explicitLimit) {
        return {true, QStringLiteral("o servidor é uma réplica %1, mais que --atraso-maximo %2 s; use o servidor "
                                     "principal ou espere a réplica alcançá-lo")
                          .arg(behind)
                          .arg(limit)};
    }
    return {false, QStringLiteral("aviso: o servidor é uma réplica %1 (mais que %2 s); o relatório mostra os dados "
                                  "de então")
                       .arg(behind)
                       .arg(limit)};
}

void StandbyCheck::check(data::Connection& connection) {
    if (m_checked) {
        return;
    }
    // Set before the query, so later calls return at once even when this one ends in a Stop.
    m_checked = true;
    const std::optional<data::StandbyDelay> delay = data::standbyDelay(connection);
    if (!delay) {
        return;
    }
    const StandbyVerdict verdict = judgeStandby(*delay, m_explicit);
    if (verdict.refused) {
        throw Stop{kFailure, verdict.message};
    }
    if (!verdict.message.isEmpty()) {
        m_err << kProgram << verdict.message << Qt::endl;
    }
}

}  // namespace r08report
