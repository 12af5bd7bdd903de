#pragma once

#include <cstddef>
#include <functional>

#include <QByteArray>
#include <QtGlobal>

// Reading and writing a part of a file by its descriptor, at an offset, whole: a read or a
// write may take only part of what was asked, or be interrupted by a signal.
namespace core {

// Reads [from, from + length) in pieces, each handed to take. False when a read fails (errno
// says why), the file ends first (errno EIO) or take refuses a piece.
bool readRange(int fd, qint64 from, qint64 length, const std::function<bool(const char*, qint64)>& take);

// Writes size bytes at `at`, all of them; false (errno says why) when it cannot.
bool writeAt(int fd, qint64 at, const char* data, size_t size);
inline bool writeAt(int fd, qint64 at, const QByteArray& bytes) {
    return writeAt(fd, at, bytes.constData(), size_t(bytes.size()));
}

}  // namespace core
