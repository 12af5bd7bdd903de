#pragma once

class QTranslator;

namespace core {

// Installs Qt's own Brazilian Portuguese texts (dialog buttons, the file and
// print dialogs, the command-line parser's "Usage") in the application object,
// which must exist and owns the translator. The module's own texts are
// Portuguese already; this makes the toolkit's match. Null when the
// translations are not installed (the Debian package qt6-translations-l10n);
// the texts then stay in English.
QTranslator* installQtTranslations();

}  // namespace core
