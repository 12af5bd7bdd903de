#pragma once

#include <QString>

namespace core {

// Holds what a library prints on standard error by itself (libxlsxwriter's
// "[ERROR]" lines) while the capture lives, so that the program's own message
// can quote it instead of the library's lines reaching the user on their own.
// The capture goes to memory, not to a file: it works on a full disk too.
class StandardErrorCapture {
public:
    StandardErrorCapture();
    ~StandardErrorCapture();
    StandardErrorCapture(const StandardErrorCapture&) = delete;
    StandardErrorCapture& operator=(const StandardErrorCapture&) = delete;

    // What was printed so far, on one line (blank when nothing was).
    QString text() const;

private:
    int m_saved = -1;    // standard error as it was
    int m_capture = -1;  // where it goes meanwhile
};

}  // namespace core
