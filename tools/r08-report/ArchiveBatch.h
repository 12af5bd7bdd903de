#pragma once

#include <QStringList>

#include "ConnectionText.h"
#include "ReportOptions.h"

class QIODevice;
class QTextStream;
namespace report {
class PdfSigner;
}

// Many archives in one run: the archival PDF of every line and day of a range
// written into a folder, or many archives checked. N at once (--tarefas), each
// task on a database session of its own; fonts and start-up once.
namespace r08report {

// --pasta: one line per file on err as it finishes, then on out
// "total;gerados=N;mantidos=N;reescritos=N;sem_mapeamento=N;falhas=N". 0 when nothing failed, else 1.
// With a signer, every file written is signed, and a file is kept only when signed by it.
int archiveFolder(const ReportOptions& options, const ConnectionText& connection, QTextStream& err,
                  QIODevice& out, const report::PdfSigner* signer = nullptr);

// The files --verificar names: each file as given, each folder's PDFs by name.
QStringList archivesNamed(const QStringList& given);
// True when --verificar names more than one file, or a folder.
bool checksMany(const QStringList& files);
// --verificar with several files or a folder: one line per file on out, in the order given, a
// folder's every entry by name ("confere;FILE", "difere;FILE;…", "ilegivel;FILE;…", and
// "nao_verificado;FILE;why" for an entry that is no regular file), then
// "total;conferem=N;diferem=N;ilegiveis=N;nao_verificados=N". 0 when every file agrees, 4 when
// any differs, 2 when none differs but some cannot be read or checked, 1 when the run fails
// (the database).
int verifyMany(const ReportOptions& options, const ConnectionText& connection, QTextStream& err,
               QIODevice& out);

}  // namespace r08report
