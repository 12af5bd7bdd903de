#pragma once

#include <QByteArray>
#include <QString>

// The values of the connection text that the host hands to DBSyncXE.
// Lines NAME=VALUE separated by CR LF, LF or CR; a key matches without regard to
// letter case; the key is everything before the first "=" and the value
// everything after it; nothing is trimmed; the first line with a key counts; a
// missing key yields an empty value.
struct ConnectionText {
    QString serverName;
    QString userName;
    QString password;
    QString defaultCompany;

    static ConnectionText parse(const QString& text);
    // The host's 8-bit text, in the platform's native 8-bit encoding.
    static ConnectionText parse(const char* nativeText);
};
