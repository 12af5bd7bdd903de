#pragma once

class QDateTime;
class QWidget;

// True when the two clocks differ by at most three hours, either way (to the second).
bool ClocksAgree(const QDateTime& server, const QDateTime& local);

// Shows a report window after reading the server clock. Modeless: shown at once,
// left alive. Modal: when the server clock differs from the local one by more
// than three hours either way, a warning instead of the window; otherwise the
// window runs modally until closed. A modal window is destroyed before the call
// returns. When the server clock cannot be read, the error leaves the call and
// the window is left with the module, unshown.
void ExibeRelatorio(QWidget* window, bool modal);
