#pragma once

#include <QString>
#include <QStringList>

// What the server's statement log shows of one backend (see db/README.md,
// "Statement log").
namespace testdb {

// A login of the tests' own whose statements the server logs, with a fresh password.
struct LoggedLogin {
    QString name = QStringLiteral("r08_probe");
    QString password;
    LoggedLogin();
};

// What the server logged for one backend, PREPARE/EXECUTE pairs folded into one
// statement with its values ("<text> <- <values>"), the driver's own connection
// set-up left out.
// The primary's log unless `serverLog` names another server's.
QStringList loggedStatements(int pid, const QString& serverLog = {});

// The three statements that bring a new session of company `company` into shape.
QStringList sessionStatements(const QString& company);

}  // namespace testdb
