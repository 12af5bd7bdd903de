#pragma once

#include <QString>

// What keeps an unattended --pasta safe in a folder other accounts may write: one run
// at a time on a folder, and no entry under an archive's name opened unless it is a
// regular file (a link is replaced, never followed; a pipe, a device or a socket is
// neither opened nor replaced).
namespace r08report::pasta {

// The folder's lock, held while it lives (flock on the folder itself: no file is
// made, and the lock goes with the process however it ends).
class FolderLock {
public:
    FolderLock() = default;
    ~FolderLock();
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

    // False (why) when the folder cannot be opened or another run holds it; never waits.
    bool take(const QString& folder, QString* why);

private:
    int m_fd = -1;
};

// What is under an archive's name.
enum class Entry { Missing, Regular, Link, Other };
// The entry, looked at without following a link; for Other, why it is left alone.
Entry entryAt(const QString& path, QString* refusal);

}  // namespace r08report::pasta
