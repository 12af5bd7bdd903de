#include "ConnectionText.h"

#include <functional>

namespace ConnectionText {
namespace {

// Password lines are recognised more loosely than the module reads them (blanks around the key are
// ignored): showing a password by mistake is worse than masking a line the module ignores.
bool isPasswordLine(QStringView line, qsizetype* valueStart) {
    const qsizetype equals = line.indexOf(u'=');
    if (equals < 0 || line.first(equals).trimmed().compare(u"PASSWORD", Qt::CaseInsensitive) != 0) {
        return false;
    }
    *valueStart = equals + 1;
    return true;
}

// Rebuilds `text` line by line (CR LF, LF or CR, each kept as it was), handing every password line's
// value and its position among the password lines to `replace`.
QString mapPasswordValues(const QString& text,
                          const std::function<QString(QStringView, qsizetype)>& replace) {
    QString result;
    result.reserve(text.size());
    qsizetype passwordIndex = 0;
    qsizetype start = 0;
    while (start <= text.size()) {
        qsizetype end = start;
        while (end < text.size() && text[end] != u'\r' && text[end] != u'\n') {
            ++end;
        }
        const QStringView line = QStringView(text).sliced(start, end - start);
        qsizetype valueStart = 0;
        if (isPasswordLine(line, &valueStart)) {
            result += line.first(valueStart);
            result += replace(line.sliced(valueStart), passwordIndex++);
        } else {
            result += line;
        }
        if (end == text.size()) {
            break;
        }
        qsizetype separatorEnd = end + 1;
        if (text[end] == u'\r' && separatorEnd < text.size() && text[separatorEnd] == u'\n') {
            ++separatorEnd;
        }
        result += QStringView(text).sliced(end, separatorEnd - end);
        start = separatorEnd;
    }
    return result;
}

}  // namespace

Masked hidePasswords(const QString& text, const QStringList& known) {
    Masked masked;
    masked.shown = mapPasswordValues(text, [&](QStringView value, qsizetype index) {
        const bool held = value == mask && index < known.size();
        masked.passwords << (held ? known[index] : value.toString());
        return value.isEmpty() ? QString() : mask;
    });
    return masked;
}

QString revealPasswords(const QString& shown, const QStringList& passwords) {
    return mapPasswordValues(shown, [&](QStringView value, qsizetype index) {
        return value == mask && index < passwords.size() ? passwords[index] : value.toString();
    });
}

QString scrub(QString message, const QStringList& passwords) {
    for (const QString& password : passwords) {
        if (!password.isEmpty()) {
            message.replace(password, mask);
        }
    }
    return message;
}

}  // namespace ConnectionText
