#pragma once

#include <QString>

namespace core {

// The folder a save dialog proposes: the user's documents folder, or the home
// folder where the desktop made none, never the program's working directory.
QString documentsFolder();

}  // namespace core
