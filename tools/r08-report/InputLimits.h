#pragma once

#include <QByteArray>
#include <QString>

// What r08-report reads besides its command line, with limits: a file is read
// only when it is a regular file of bounded size, and standard input only up to
// the same bound, so a device, a named pipe or an endless stream is refused at
// once instead of filling memory. The readers throw UsageError naming the option.
namespace r08report::limites {

// A connection text is a few short lines.
constexpr qint64 kTextoConexao = 64 * 1024;
// The archive of a very large day is a few megabytes; this leaves room for years of growth.
constexpr qint64 kArquivoVerificado = qint64(512) * 1024 * 1024;

// The whole of a regular file of at most maxBytes.
QByteArray lerArquivo(const QString& option, const QString& path, qint64 maxBytes);
// Standard input to its end, at most maxBytes.
QByteArray lerEntradaPadrao(const QString& option, qint64 maxBytes);
// Why a file is not one to hand to another reader (a library that would read a device or an
// endless file to its end): not a regular file of at most maxBytes. Empty when it is one; the file
// is not read.
QString recusaDoArquivo(const QString& path, qint64 maxBytes);
// The whole of a regular file of at most maxBytes named by its bytes (a name that is not UTF-8
// too), never through a symbolic link; false (why) when it is none or cannot be read.
bool lerArquivoSemLink(const QByteArray& path, qint64 maxBytes, QByteArray* out, QString* why);

}  // namespace r08report::limites
