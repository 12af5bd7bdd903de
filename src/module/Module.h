#pragma once

#include <functional>

#include <QWidget>

struct ConnectionText;

// The module's lifetime: what exists while the library is loaded, and the order
// in which it comes and goes.
//
// Load: the traceability field maps. Then, as soon as an application object
// exists (the host's, or one the module creates on its first entry-point call
// when the host has none): the session object Global_Library, the two lookup
// dialogs and the short date format "dd/mm/yyyy".
// LibExit: the report windows still alive (they read through the session),
// F_PesquisaGlobal7, F_PesquisaGlobal7Report, then Global_Library. Unload: the
// field maps and the application object when the module made it.
namespace module {

// Called at library load.
void load();
// Called at library unload.
void unload();
// Makes sure the application object and the module-wide objects exist.
void ensureStarted();
// DBSyncXE: stores the values in the main connection and opens a new database
// session with them, also when one is open (a lost one, or one with other values).
void connect(const ConnectionText& text);
// Releases the module-wide objects (a second call does nothing).
void libExit();

// Report windows: the entry points create them through these factories.
using WindowFactory = std::function<QWidget*()>;
void setReportWindowFactory(int version, WindowFactory factory);
bool hasReportWindowFactory(int version);
// A new report window of the version, owned by the module until it is destroyed or the module unloads.
QWidget* createReportWindow(int version);

}  // namespace module
