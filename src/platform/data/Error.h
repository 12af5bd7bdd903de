#pragma once

#include <stdexcept>

#include <QString>

namespace data {

// An error the module reports to its caller; what() is the message in UTF-8.
class Error : public std::runtime_error {
public:
    explicit Error(const QString& message) : std::runtime_error(message.toStdString()) {}
    QString message() const { return QString::fromUtf8(what()); }
};

// An error raised by the database server or the driver, with the server's own text.
class DatabaseError : public Error {
public:
    DatabaseError(const QString& message, const QString& sqlState, bool connectionLost)
        : Error(message), m_sqlState(sqlState), m_connectionLost(connectionLost) {}
    // The five-character SQLSTATE, empty when the driver gave none.
    QString sqlState() const { return m_sqlState; }
    // The session is gone (server ended it, network dropped): the next statement reconnects.
    bool connectionLost() const { return m_connectionLost; }

private:
    QString m_sqlState;
    bool m_connectionLost;
};

}  // namespace data
