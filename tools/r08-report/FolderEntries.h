#pragma once

#include <vector>

#include <QByteArray>
#include <QString>

// The entries of a folder that --verificar checks, as the file system names them: hidden
// ones too, and names that are not UTF-8 (which a QString cannot carry back to the file
// system) kept as their bytes.
namespace r08report {

struct FolderEntry {
    QByteArray path;     // the folder and the name, the bytes the file system knows
    QString shown;       // for people: bytes that are not UTF-8 and control characters as \xNN
    QString notChecked;  // why the entry is not checked (it is no regular file); empty for a regular file
};

// Every entry of the folder but "." and "..", by name; false (why) when the folder cannot be listed.
bool folderEntries(const QString& folder, std::vector<FolderEntry>* out, QString* why);

}  // namespace r08report
