/*
 * Turns a value into report text under a display pattern. formatValue chooses the route: nothing
 * for null, defaultText without a pattern, formatDateTime for dates, and for numbers either
 * formatNumber or, when the pattern has no digit placeholder, a date read from a day count.
 * formatNumber picks a section of the pattern by sign and formatSection writes the digits.
 * Patterned output takes separators and day and month names from the default QLocale, while dates
 * without a pattern follow the shared FormatSettings.
 */
#include "DisplayFormat.h"

#include <algorithm>
#include <cmath>

#include <QDateTime>
#include <QLocale>

#include "FormatSettings.h"

namespace report {

namespace {

// Booleans and numeric text do not count as numbers here, so blankWhenZero leaves them alone and
// formatValue has to parse text separately.
bool isNumber(const QVariant& v) {
    switch (v.typeId()) {
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Double:
        case QMetaType::Float:
        case QMetaType::Short:
        case QMetaType::UShort:
        case QMetaType::Long:
        case QMetaType::ULong:
            return true;
        default:
            return false;
    }
}

bool isDateish(const QVariant& v) {
    return v.typeId() == QMetaType::QDate || v.typeId() == QMetaType::QDateTime ||
           v.typeId() == QMetaType::QTime;
}

// This decides how formatValue reads a number: under 0.00 it is a quantity, under dd/mm/yyyy a day
// count.
bool looksLikeNumberPattern(const QString& pattern) {
    return pattern.contains(QLatin1Char('0')) || pattern.contains(QLatin1Char('#'));
}

// Day counts with the time as a fraction, counted from 30/12/1899, are how
// the plant's dates travel as numbers.
QDateTime fromDayCount(double days) {
    const QDateTime epoch(QDate(1899, 12, 30), QTime(0, 0));
    // Rounds to the nearest millisecond because most fractions of a day have no exact double. A
    // count of 1.5 gives 31/12/1899 12:00.
    const qint64 ms = qint64(std::llround(days * 86400000.0));
    return epoch.addMSecs(ms);
}

QDateTime toDateTime(const QVariant& v) {
    switch (v.typeId()) {
        case QMetaType::QDate:
            return QDateTime(v.toDate(), QTime(0, 0));
        case QMetaType::QTime:
            // A bare time is put on day zero of the day count, so it matches a number that holds
            // only a fraction.
            return QDateTime(QDate(1899, 12, 30), v.toTime());
        case QMetaType::QDateTime:
            return v.toDateTime();
        default:
            return isNumber(v) ? fromDayCount(v.toDouble()) : QDateTime();
    }
}

QLocale plainLocale() {
    QLocale locale;
    // The option is set on a local copy, so the default locale keeps its group separators.
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    return locale;
}

QString defaultText(const QVariant& value) {
    switch (value.typeId()) {
        case QMetaType::Double:
        case QMetaType::Float: {
            const double d = value.toDouble();
            // Whole values print without decimals or exponent; the bound also keeps the cast
            // within qint64. Others get 15 significant digits, which hides binary noise: 0.1 + 0.2
            // prints as 0.3, with the locale's decimal mark.
            if (d == std::floor(d) && std::fabs(d) < 1e15) {
                return QString::number(qint64(d));
            }
            return plainLocale().toString(d, 'g', 15);
        }
        case QMetaType::QDate:
            return core::FormatSettings::instance().formatDate(value.toDate());
        case QMetaType::QDateTime: {
            const QDateTime dt = value.toDateTime();
            const QString date = core::FormatSettings::instance().formatDate(dt.date());
            // A moment at exactly midnight prints as a date alone.
            return dt.time() == QTime(0, 0) ? date
                                            : date + QLatin1Char(' ') + dt.time().toString(u"hh:mm:ss");
        }
        case QMetaType::QTime:
            return value.toTime().toString(u"hh:mm:ss");
        case QMetaType::Bool:
            return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
        default:
            return value.toString();
    }
}

QString twoDigits(int n) {
    return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
}

// Splits a number pattern into its sections, keeping quoted text whole.
QStringList sections(const QString& pattern) {
    QStringList out;
    QString current;
    QChar quote;
    for (const QChar c : pattern) {
        if (!quote.isNull()) {
            // The quotes stay in the section, because formatSection needs them to tell a literal 0
            // or # from a placeholder.
            current += c;
            if (c == quote) {
                quote = QChar();
            }
        } else if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            quote = c;
            current += c;
        } else if (c == QLatin1Char(';')) {
            out << current;
            current.clear();
        } else {
            current += c;
        }
    }
    // The last section is added even when empty, so there is at least one and formatNumber can
    // read the first without a check.
    out << current;
    return out;
}

QString unquote(const QString& text) {
    QString out;
    for (const QChar c : text) {
        if (c != QLatin1Char('"') && c != QLatin1Char('\'')) {
            out += c;
        }
    }
    return out;
}

// Formats the magnitude only; the sign is formatNumber's concern. For 1234.5 under #,##0.00 "kg"
// the body is #,##0.00 and the suffix is " kg"; one integer digit and two decimals are required,
// so a locale with comma groups and a decimal point gives 1,234.50 kg.
QString formatSection(double value, const QString& section) {
    // Placeholders run from the first to the last 0 or #; what lies around them is literal.
    int first = -1;
    int last = -1;
    QChar quote;
    for (int i = 0; i < section.size(); ++i) {
        const QChar c = section.at(i);
        if (!quote.isNull()) {
            if (c == quote) {
                quote = QChar();
            }
            continue;
        }
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            quote = c;
        } else if (c == QLatin1Char('0') || c == QLatin1Char('#')) {
            if (first < 0) {
                first = i;
            }
            last = i;
        }
    }
    // A section without placeholders is pure text, so a zero section can print a dash or a word in
    // place of the number.
    if (first < 0) {
        return unquote(section);
    }
    const QString prefix = unquote(section.left(first));
    const QString suffix = unquote(section.mid(last + 1));
    const QString body = section.mid(first, last - first + 1);
    const int point = body.indexOf(QLatin1Char('.'));
    const QString intPart = point < 0 ? body : body.left(point);
    const QString fracPart = point < 0 ? QString() : body.mid(point + 1);
    // A comma anywhere in the body turns grouping on; its position does not matter, as groups are
    // always of three.
    const bool grouped = body.contains(QLatin1Char(','));
    const int minInt = int(intPart.count(QLatin1Char('0')));
    const int maxFrac = int(fracPart.count(QLatin1Char('0')) + fracPart.count(QLatin1Char('#')));
    const int minFrac = int(fracPart.count(QLatin1Char('0')));

    const QLocale locale;
    // QString::number writes a point whatever the locale, which is why the split below looks for
    // one; the locale's mark is put in at the end.
    QString digits = QString::number(std::fabs(value), 'f', maxFrac);
    QString whole = digits;
    QString frac;
    const int dot = digits.indexOf(QLatin1Char('.'));
    if (dot >= 0) {
        whole = digits.left(dot);
        frac = digits.mid(dot + 1);
    }
    // Decimals beyond the required zeros go when they are 0: under 0.0# the value 2.5 becomes 2.50
    // and then 2.5.
    while (frac.size() > minFrac && frac.endsWith(QLatin1Char('0'))) {
        frac.chop(1);
    }
    // Without a 0 before the point a zero integer part is left out: 0.5 under #.00 prints .50, and
    // 0 under # prints nothing.
    if (whole == QLatin1String("0") && minInt == 0) {
        whole.clear();
    }
    while (whole.size() < minInt) {
        whole.prepend(QLatin1Char('0'));
    }
    // Runs after the padding, so added zeros are grouped too: 7 under 0,000 becomes 0007 and then
    // 0,007.
    if (grouped && whole.size() > 3) {
        const QString sep = locale.groupSeparator();
        QString out;
        const int n = int(whole.size());
        for (int i = 0; i < n; ++i) {
            if (i > 0 && (n - i) % 3 == 0) {
                out += sep;
            }
            out += whole.at(i);
        }
        whole = out;
    }
    QString text = whole;
    if (!frac.isEmpty()) {
        text += locale.decimalPoint() + frac;
    }
    return prefix + text + suffix;
}

}  // namespace

QString formatNumber(double value, const QString& pattern) {
    const QStringList parts = sections(pattern);
    // The sections stand for positive, negative and zero values. Only an exact zero takes the
    // third; 0.001 uses the first even if it rounds to 0. An empty section falls through to the
    // first.
    if (value == 0 && parts.size() >= 3 && !parts.at(2).isEmpty()) {
        return formatSection(value, parts.at(2));
    }
    if (value < 0 && parts.size() >= 2 && !parts.at(1).isEmpty()) {
        // No minus is added here, since the section brings its own mark: -5 under 0;(0) prints
        // (5).
        return formatSection(value, parts.at(1));
    }
    const QString text = formatSection(value, parts.at(0));
    // With a single section a negative number keeps its sign, unless it rounds to zero.
    const bool roundsToZero =
        std::none_of(text.cbegin(), text.cend(), [](QChar c) { return c >= u'1' && c <= u'9'; });
    // The minus goes in front of any literal prefix, not directly before the digits.
    return value < 0 && parts.size() < 2 && !roundsToZero ? QLatin1Char('-') + text : text;
}

QString formatDateTime(const QDateTime& moment, const QString& pattern) {
    const QLocale locale;
    const QDate date = moment.date();
    const QTime time = moment.time();
    QString out;
    // Tells minutes from months for the letter m. In dd/mm/yyyy hh:mm the first mm is the month
    // and the second, after hh, the minutes. Separators and quoted text leave the flag set; every
    // other field clears it.
    bool afterHour = false;
    const int n = int(pattern.size());
    int i = 0;
    while (i < n) {
        const QChar c = pattern.at(i);
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            const int end = int(pattern.indexOf(c, i + 1));
            // An unclosed quote takes the rest of the pattern as literal text, and the index then
            // lies past the end and stops the loop.
            const int stop = end < 0 ? n : end;
            out += pattern.mid(i + 1, stop - i - 1);
            i = stop + 1;
            continue;
        }
        const QChar lower = c.toLower();
        int run = 1;
        // The length of a run of one letter, in either case, selects the form of the field.
        while (i + run < n && pattern.at(i + run).toLower() == lower) {
            ++run;
        }
        switch (lower.unicode()) {
            case 'd':
                if (run == 1) {
                    out += QString::number(date.day());
                } else if (run == 2) {
                    out += twoDigits(date.day());
                } else if (run == 3) {
                    out += locale.dayName(date.dayOfWeek(), QLocale::ShortFormat);
                } else {
                    out += locale.dayName(date.dayOfWeek(), QLocale::LongFormat);
                }
                afterHour = false;
                break;
            case 'm':
                // Three or more letters mean a month name even straight after the hour.
                if (afterHour && run <= 2) {
                    out += run == 1 ? QString::number(time.minute()) : twoDigits(time.minute());
                } else if (run == 1) {
                    out += QString::number(date.month());
                } else if (run == 2) {
                    out += twoDigits(date.month());
                } else if (run == 3) {
                    out += locale.monthName(date.month(), QLocale::ShortFormat);
                } else {
                    out += locale.monthName(date.month(), QLocale::LongFormat);
                }
                afterHour = false;
                break;
            case 'y':
                // One or two letters give the year within its century, so 2005 prints 05; longer
                // runs give it in full.
                out += run <= 2 ? twoDigits(date.year() % 100) : QString::number(date.year());
                afterHour = false;
                break;
            case 'h':
                out += run == 1 ? QString::number(time.hour()) : twoDigits(time.hour());
                afterHour = true;
                break;
            case 'n':
                out += run == 1 ? QString::number(time.minute()) : twoDigits(time.minute());
                afterHour = false;
                break;
            case 's':
                out += run == 1 ? QString::number(time.second()) : twoDigits(time.second());
                afterHour = false;
                break;
            case 'z':
                out += run >= 3 ? QStringLiteral("%1").arg(time.msec(), 3, 10, QLatin1Char('0'))
                                : QString::number(time.msec());
                afterHour = false;
                break;
            default:
                out += QString(run, c);
                break;
        }
        i += run;
    }
    return out;
}

QString formatValue(const QVariant& value, const QString& displayFormat, bool blankWhenZero) {
    if (value.isNull() || !value.isValid()) {
        return {};
    }
    // Comes before the pattern is looked at, so a zero is blanked even when the pattern has a zero
    // section, and a day count of 0 is blanked too.
    if (blankWhenZero && isNumber(value) && value.toDouble() == 0) {
        return {};
    }
    if (displayFormat.isEmpty()) {
        return defaultText(value);
    }
    // Dates take this branch under any pattern, so a 0 or # in a date's pattern is copied as text.
    if (isDateish(value) || (isNumber(value) && !looksLikeNumberPattern(displayFormat))) {
        const QDateTime moment = toDateTime(value);
        return moment.isValid() ? formatDateTime(moment, displayFormat) : QString();
    }
    if (isNumber(value)) {
        return formatNumber(value.toDouble(), displayFormat);
    }
    if (value.typeId() == QMetaType::QString) {
        // Text that reads as a number, with a point as decimal mark, is formatted like one: "12.5"
        // under 0.00 gets two decimals. Other text prints unchanged, whatever the pattern.
        bool ok = false;
        const double d = value.toString().toDouble(&ok);
        if (ok && looksLikeNumberPattern(displayFormat)) {
            return formatNumber(d, displayFormat);
        }
    }
    return value.toString();
}

}  // namespace report
