#include "NumEditLogic.h"

#include <algorithm>
#include <cmath>

#include <QLocale>

namespace numedit {

NumberFormat NumberFormat::current() {
    const QLocale locale;
    NumberFormat f;
    const QString dec = locale.decimalPoint();
    const QString group = locale.groupSeparator();
    f.decimalSeparator = dec.isEmpty() ? QChar(u'.') : dec.at(0);
    f.thousandSeparator = group.isEmpty() ? QChar() : group.at(0);
    return f;
}

double parse(const QString& text, QChar decimalSeparator, const QString& name) {
    if (!name.isEmpty() && text == name) {
        return 0;
    }
    QString digits = QStringLiteral("0");
    bool haveSeparator = false;
    for (const QChar c : text) {
        if (c >= u'0' && c <= u'9') {
            digits += c;
        } else if (c == decimalSeparator && !haveSeparator) {
            digits += u'.';
            haveSeparator = true;
        }
    }
    if (digits.endsWith(u'.')) {
        digits += u'0';
    }
    double value = QLocale::c().toDouble(digits);
    if (digits != QStringLiteral("0") && text.startsWith(u'-')) {
        value = -value;
    }
    return value;
}

QString formatFixed(double value, int decimals, QChar decimalSeparator) {
    if (!std::isfinite(value)) {
        return QString::number(value);
    }
    QString text;
    if (std::fabs(value) >= 1e20) {
        // Beyond 20 significant digits the fixed form would invent digits.
        text = QString::number(value, 'E', 19);
    } else {
        text = QString::number(value, 'f', decimals);
    }
    // A value that rounds to zero has no sign.
    if (text.startsWith(u'-') &&
        std::none_of(text.cbegin(), text.cend(), [](QChar c) { return c >= u'1' && c <= u'9'; })) {
        text.remove(0, 1);
    }
    text.replace(u'.', decimalSeparator);
    return text;
}

QString formatNumber(double value, int decimals, const NumberFormat& format) {
    QString text = formatFixed(value, decimals, format.decimalSeparator);
    if (format.thousandSeparator.isNull() || text.contains(u'E')) {
        return text;
    }
    const int start = text.startsWith(u'-') ? 1 : 0;
    int end = int(text.indexOf(format.decimalSeparator));
    if (end < 0 || decimals == 0) {
        end = int(text.size());
    }
    for (int i = end - 3; i > start; i -= 3) {
        text.insert(i, format.thousandSeparator);
    }
    return text;
}

namespace {

bool isDigit(QChar c) {
    return c >= u'0' && c <= u'9';
}

}  // namespace

KeyVerdict filterKey(QChar& key, EditState& s, int decimals, const NumberFormat& format,
                     const QString& name) {
    const QChar dec = format.decimalSeparator;
    const int length = int(s.text.size());
    const bool wholeSelected = s.selLength == length;

    // Validity.
    if (key == u',' || key == u'.') {
        key = dec;
    }
    const char16_t c = key.unicode();
    const bool valid = isDigit(key) || c == u',' || c == u'-' || c == u'.' || c == kBackspace || c == kCopy ||
                       c == kPaste || c == kCut;
    if (!valid) {
        return KeyVerdict::Refuse;
    }
    // Nothing goes in front of the minus sign.
    if (parse(s.text, dec, name) < 0 && s.selStart == 0 && s.selLength == 0 && key != u'-') {
        return KeyVerdict::Refuse;
    }
    if (key == dec && decimals == 0) {
        return KeyVerdict::Refuse;
    }

    // The minus key toggles the sign, keeping the caret where it was among the digits.
    if (key == u'-' && !wholeSelected) {
        const int caret = s.selStart;
        const double value = parse(s.text, dec, name);
        if (value > 0) {
            s.text.prepend(u'-');
        } else if (value < 0) {
            s.text.remove(0, 1);
        }
        s.selStart = qMax(0, caret + int(s.text.size()) - length);
        s.selLength = 0;
        return KeyVerdict::Drop;
    }

    // A second separator moves the caret behind the first; a new one keeps at most
    // `decimals` digits after it.
    if (key == dec && !wholeSelected) {
        const int p = int(s.text.indexOf(dec)) + 1;
        if (p > 0) {
            s.selStart = p;
            s.selLength = 0;
            return KeyVerdict::Drop;
        }
        if (s.selStart + decimals < length) {
            s.text.truncate(s.selStart + decimals);
            s.selLength = 0;
        }
    }

    // Full decimals: typing inside them pushes the last one out; at the end nothing more fits.
    const int p = int(s.text.indexOf(dec)) + 1;
    if (p > 0 && s.selStart >= p && int(s.text.size()) - p >= decimals && s.selLength == 0) {
        if (s.selStart < int(s.text.size())) {
            // Backspace and the clipboard keys do not add a digit, so nothing is pushed out.
            if (c != kBackspace && c != kCopy && c != kPaste && c != kCut) {
                s.text.chop(1);
            }
            return KeyVerdict::Pass;
        }
        return c == kBackspace ? KeyVerdict::Pass : KeyVerdict::Refuse;
    }
    return KeyVerdict::Pass;
}

bool inRange(double value, double minValue, double maxValue) {
    if (maxValue == 0 && minValue == 0) {
        return true;
    }
    return minValue <= value && value <= maxValue;
}

}  // namespace numedit
