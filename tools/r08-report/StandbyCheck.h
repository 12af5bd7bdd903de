#pragma once

#include <optional>

#include <QString>

class QTextStream;
namespace data {
class Connection;
struct StandbyDelay;
}

// A read-only session on a hot standby reads the primary's rows as of the standby's
// delay. Before a report or a check, the run reads that delay and says so on one line
// when it passes the limit; it refuses (Stop, code 1) when the limit was asked for
// explicitly and is passed, or when replay is paused, since the delay then only grows.
namespace r08report {

// The limit when --atraso-maximo is not given: five minutes.
constexpr int kAtrasoMaximoPadrao = 300;

// What a run says of a standby's delay: nothing (empty message), a warning, or a refusal.
struct StandbyVerdict {
    bool refused = false;
    QString message;
};
// explicitLimit: --atraso-maximo as given, none for the default limit.
StandbyVerdict judgeStandby(const data::StandbyDelay& delay, std::optional<int> explicitLimit);

class StandbyCheck {
public:
    // explicitLimit: --atraso-maximo as given, none for the default limit.
    StandbyCheck(std::optional<int> explicitLimit, QTextStream& err) : m_explicit(explicitLimit), m_err(err) {}
    // On the run's session, once per run (later calls do nothing).
    void check(data::Connection& connection);

private:
    std::optional<int> m_explicit;
    QTextStream& m_err;
    bool m_checked = false;
};

}  // namespace r08report
