/*
 * Lists a folder in byte order, giving each entry a raw path to open it by and a printable form
 * for messages. Names stay bytes from readdir to the path, and only the shown form is decoded. An
 * entry that cannot be examined or is no regular file stays in the list with its reason, so one
 * bad entry does not fail the folder.
 */
#include "FolderEntries.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <QFile>
#include <QStringDecoder>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include "ReportOptions.h"

namespace r08report {

namespace {

QString systemError() {
    return QString::fromLocal8Bit(std::strerror(errno));
}

// The length of the UTF-8 sequence at bytes[at], or 0 when none starts there.
qsizetype utf8Sequence(const QByteArray& bytes, qsizetype at) {
    // The top bits give the length: 0xC3 >> 5 is 6, so two bytes; a continuation byte such as 0xA9
    // matches no case and gives 0.
    const quint8 lead = quint8(bytes.at(at));
    const qsizetype length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xe ? 3 : (lead >> 3) == 0x1e ? 4 : 0;
    if (length == 0 || at + length > bytes.size()) {
        return 0;
    }
    // The lead byte alone proves little: decoding also rejects wrong continuation bytes, overlong
    // forms and surrogates.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString decoded = decoder.decode(QByteArrayView(bytes).sliced(at, length));
    return decoder.hasError() ? 0 : length;
}

// A name's bytes for people: its UTF-8 text, any other byte as \xNN.
QString shownName(const QByteArray& name) {
    QString shown;
    for (qsizetype at = 0; at < name.size();) {
        const qsizetype length = utf8Sequence(name, at);
        if (length > 0) {
            shown += valores::legivel(QString::fromUtf8(name.mid(at, length)));
            at += length;
        } else {
            shown += QStringLiteral("\\x%1").arg(quint8(name.at(at)), 2, 16, QLatin1Char('0'));
            ++at;
        }
    }
    return shown;
}

// The caller has ruled out regular files, so what falls through to the end is a device.
QString kindOf(mode_t mode) {
    if (S_ISDIR(mode)) {
        return QStringLiteral("é uma pasta");
    }
    if (S_ISLNK(mode)) {
        return QStringLiteral("é um link simbólico (não é seguido)");
    }
    if (S_ISFIFO(mode)) {
        return QStringLiteral("é um pipe");
    }
    if (S_ISSOCK(mode)) {
        return QStringLiteral("é um socket");
    }
    return QStringLiteral("é um dispositivo");
}

}  // namespace

bool folderEntries(const QString& folder, std::vector<FolderEntry>* out, QString* why) {
    const QByteArray base = QFile::encodeName(folder);
    DIR* dir = ::opendir(base.constData());
    if (!dir) {
        *why = QStringLiteral("não foi possível ler a pasta %1 (%2)").arg(valores::legivel(folder), systemError());
        return false;
    }
    std::vector<QByteArray> names;
    // readdir returns null both at the end and on failure; only errno, cleared beforehand, tells
    // them apart.
    errno = 0;
    while (const dirent* e = ::readdir(dir)) {
        if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) {
            names.emplace_back(e->d_name);
        }
    }
    // Saved at once, since the calls below may overwrite errno.
    const int readError = errno;
    std::sort(names.begin(), names.end());
    out->clear();
    for (const QByteArray& name : names) {
        FolderEntry entry;
        entry.path = base.endsWith('/') ? base + name : base + '/' + name;
        entry.shown = valores::legivel(folder.endsWith(u'/') ? folder : folder + u'/') + shownName(name);
        struct stat st {};
        // Without following links, a link to a regular file is itself reported as a link and
        // marked not checked.
        if (::fstatat(::dirfd(dir), name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            entry.notChecked = QStringLiteral("não foi possível ler (%1)").arg(systemError());
        } else if (!S_ISREG(st.st_mode)) {
            entry.notChecked = QStringLiteral("não é um arquivo comum: %1").arg(kindOf(st.st_mode));
        }
        out->push_back(std::move(entry));
    }
    ::closedir(dir);
    if (readError != 0) {
        // systemError reads errno, so the saved code is put back first. The entries read before
        // the failure remain in out.
        errno = readError;
        *why = QStringLiteral("não foi possível ler a pasta %1 (%2)").arg(valores::legivel(folder), systemError());
        return false;
    }
    return true;
}

}  // namespace r08report
