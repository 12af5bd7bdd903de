#pragma once

#include <QString>
#include <QStringList>

// Keeps the password of a connection text (lines NAME=VALUE) out of sight: the host shows and prints
// the text with every PASSWORD value masked and holds the real values apart.
namespace ConnectionText {

// What a masked password value reads as.
inline const QString mask = QStringLiteral("********");

struct Masked {
    QString shown;          // the text with each non-empty PASSWORD value replaced by the mask
    QStringList passwords;  // the real values, one per PASSWORD line, in order
};

// Masks the PASSWORD lines, keeping line separators as they are. A value that already reads as the mask
// stands for the password held at the same position in `known` (a text masked earlier, then edited).
Masked hidePasswords(const QString& text, const QStringList& known = {});

// The real text: each PASSWORD value that reads as the mask gets its password back.
QString revealPasswords(const QString& shown, const QStringList& passwords);

// Masks the passwords wherever a message happens to quote one.
QString scrub(QString message, const QStringList& passwords);

}  // namespace ConnectionText
