#include "DocumentsFolder.h"

#include <QDir>
#include <QStandardPaths>

namespace core {

QString documentsFolder() {
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return !documents.isEmpty() && QDir(documents).exists() ? documents : QDir::homePath();
}

}  // namespace core
