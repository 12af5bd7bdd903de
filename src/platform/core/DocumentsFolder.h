#pragma once

#include <QString>

namespace core {

// The user's documents folder, or the home folder where the desktop made none,
// never the program's working directory.
QString documentsFolder();

// The folder a save dialog starts in: the one a file was last saved to while
// the module is loaded (while it still exists), else the documents folder.
QString saveFolder();
// A file was saved: later save dialogs start in its folder.
void rememberSavedFile(const QString& filePath);

}  // namespace core
