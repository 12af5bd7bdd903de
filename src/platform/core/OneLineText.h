#pragma once

#include <QString>

namespace core {

// Whether a tab is kept as it is or shown escaped like the other control characters.
enum class Tabs { Keep, Escape };

// True for a character that starts a new line, or acts on a terminal, where text is read a line at a
// time: a control character (C0, DEL, C1; a tab only when tabs are escaped) or the Unicode line or
// paragraph separator.
bool breaksTheLine(QChar c, Tabs tabs = Tabs::Keep);

// The text on one line, for line-based outputs and messages: a character that breaks the line is
// written as \xNN (\u2028 and \u2029 for the separators), so one record stays one line whatever text
// the database or a user handed over.
QString oneLine(const QString& text, Tabs tabs = Tabs::Keep);

}  // namespace core
