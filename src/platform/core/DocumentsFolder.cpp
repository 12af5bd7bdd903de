#include "DocumentsFolder.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace core {

namespace {
// The module's lifetime: a new load starts from the documents folder again.
QString g_lastSaveFolder;
}  // namespace

QString documentsFolder() {
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return !documents.isEmpty() && QDir(documents).exists() ? documents : QDir::homePath();
}

QString saveFolder() {
    return !g_lastSaveFolder.isEmpty() && QDir(g_lastSaveFolder).exists() ? g_lastSaveFolder : documentsFolder();
}

void rememberSavedFile(const QString& filePath) {
    g_lastSaveFolder = QFileInfo(filePath).absolutePath();
}

}  // namespace core
