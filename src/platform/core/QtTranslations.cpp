/*
 * Loads one catalogue from Qt's own translations folder and installs it, all or nothing: the
 * caller gets a translator in use or null.
 */
#include "QtTranslations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace core {

QTranslator* installQtTranslations() {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) {
        return nullptr;
    }
    // "qt" gathers the catalogues of every Qt module (qtbase among them).
    auto* translator = new QTranslator(app);
    const bool loaded = translator->load(QLocale(QLocale::Portuguese, QLocale::Brazil), QStringLiteral("qt"),
                                         QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath));
    if (!loaded || !QCoreApplication::installTranslator(translator)) {
        // The application is its parent and would otherwise keep the unused translator until it
        // ends.
        delete translator;
        return nullptr;
    }
    return translator;
}

}  // namespace core
