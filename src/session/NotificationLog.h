#pragma once

#include <QString>

// Daily notification files in the folder "LogPDV" beside the host executable.
// A message containing "INICIO" is written alone; one containing "FIM" is
// written alone and followed by an empty line; any other gets a time stamp.
class NotificationLog {
public:
    static void save(const QString& msg, const QString& Nome);

    // The folder the files go to ("<host executable folder>/LogPDV/").
    static QString folder();
    // For tests: the folder that stands for the host executable's (empty: the real one).
    static void setExecutableFolder(const QString& folder);
};
