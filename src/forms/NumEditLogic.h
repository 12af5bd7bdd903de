#pragma once

#include <QChar>
#include <QString>

// The number logic of TNumEdit, free of any window: reading the text as a number,
// writing a number in fixed or grouped notation, filtering a typed character
// against the text and the selection, and the range check.
namespace numedit {

// The separators of the process-wide number format (Brazilian Portuguese: "," and ".").
struct NumberFormat {
    QChar decimalSeparator = u',';
    QChar thousandSeparator = u'.';
    // The separators of the default QLocale in force.
    static NumberFormat current();
};

// The text of an edit box and its selection; selStart is 0-based and is the caret
// when nothing is selected.
struct EditState {
    QString text;
    int selStart = 0;
    int selLength = 0;
    friend bool operator==(const EditState&, const EditState&) = default;
};

enum class KeyVerdict {
    Pass,    // the edit box handles the (possibly changed) character as usual
    Refuse,  // beep and drop it
    Drop,    // drop it silently (the filter already did what the key means)
};

// Characters that reach the filter besides printable ones.
inline constexpr char16_t kBackspace = 8;
inline constexpr char16_t kCopy = 3;    // Ctrl+C
inline constexpr char16_t kPaste = 22;  // Ctrl+V
inline constexpr char16_t kCut = 24;    // Ctrl+X

// The value of a text: every digit and the first decimal separator, in order,
// read as a number; negative when the text begins with "-". A text equal to
// `name` (the box's own name) reads as 0.
double parse(const QString& text, QChar decimalSeparator, const QString& name = QString());

// Fixed notation: optional minus sign, the integer digits without separators,
// and exactly `decimals` rounded decimals after the decimal separator.
QString formatFixed(double value, int decimals, QChar decimalSeparator);

// Number notation: fixed notation with thousand separators in the integer part.
QString formatNumber(double value, int decimals, const NumberFormat& format);

// Filters one typed character: may change `key` (a "," or "." becomes the decimal
// separator) and `state` (the sign toggled, the caret moved, surplus decimals cut)
// and says what becomes of the character.
KeyVerdict filterKey(QChar& key, EditState& state, int decimals, const NumberFormat& format,
                     const QString& name = QString());

// Both bounds 0 means no range; otherwise min <= value <= max, ends included.
bool inRange(double value, double minValue, double maxValue);

}  // namespace numedit
