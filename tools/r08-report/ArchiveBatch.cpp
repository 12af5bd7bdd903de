/*
 * Writes a folder of daily archives, and checks many existing ones, by spreading the work over
 * threads that each hold a database session. For the folder, every line and day becomes one task,
 * which keeps, rewrites or creates its file and stores an outcome in its own slot; the totals are
 * counted once the threads have ended. For checking, results arrive in any order but are printed
 * in the order of the files, under a mutex. Both start with checks on a separate connection, so a
 * refusal there comes before any task runs.
 */
#include "ArchiveBatch.h"

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTextStream>
#include <QThread>

#include "Connection.h"
#include "Dataset.h"
#include "FolderEntries.h"
#include "FolderGuard.h"
#include "InputLimits.h"
#include "OutputFile.h"
#include "PlantSession.h"
#include "R08Saving.h"
#include "ReportRun.h"
#include "ReportSteps.h"
#include "Signing.h"
#include "StandbyCheck.h"
#include "report/Document.h"
#include "report/Fonts.h"

namespace r08report {

namespace {

// The connection parameter that holds the company; Worker compares it to see whether its session
// must change company.
const QString kCompanyParam = QString::fromLatin1(session::kDefaultCompanyParam);

// A database session of its own for one task, connected as the module connects (its role,
// language settings and company), and a generation of each version on it. Made and used on
// one thread.
class Worker {
public:
    explicit Worker(const ConnectionText& text) : m_text(text) { configure(m_connection, text); }

    // action(generation) on a generation of a version, the session's company being company.
    template <typename Action>
    int withGeneration(int versao, const QString& company, Action action) {
        // Another company needs a new session: the connection is closed, and the generations made
        // on it go too, as does the note that the company was checked. When files of companies 1,
        // 1, 2 reach one worker, only the first and the third go through the check.
        if (company != m_connection.param(kCompanyParam)) {
            m_connection.setParam(kCompanyParam, company);
            m_connection.close();
            m_reports.clear();
            m_companyChecked = false;
        }
        try {
            const data::SessionWork session(m_connection);
            // The flag is set only after checkCompany returns, so a check that threw is made again
            // by the next task.
            if (!m_companyChecked) {
                checkCompany(m_connection, company, m_text.userName);
                m_companyChecked = true;
            }
            // A reference into the map: an empty entry is filled at the first use of that version
            // and found again by later tasks. If openGeneration throws, the entry stays empty and
            // is tried again.
            std::unique_ptr<r08::Generation>& generation = m_reports[versao];
            if (!generation) {
                generation = openGeneration(versao, m_connection);
            }
            return action(*generation);
        } catch (const Stop& stop) {
            // No data and a usage error are answers about one request, so the generations are kept
            // for the next task. Any other Stop drops them all, and the next task opens new ones.
            if (stop.code != kNoData && stop.code != kUsage) {
                m_reports.clear();
            }
            throw;
        } catch (...) {
            // A report whose generation broke off is not used again.
            m_reports.clear();
            throw;
        }
    }

private:
    ConnectionText m_text;
    // Declared before m_reports, so that the generations, destroyed in reverse order, go before
    // the connection they were made on.
    data::Connection m_connection;
    std::map<int, std::unique_ptr<r08::Generation>> m_reports;
    bool m_companyChecked = false;
};

// task(i, worker) for every i of [0, count), on up to tasks threads, each with a worker of its own.
void inParallel(int count, int tasks, const ConnectionText& text, const std::function<void(int, Worker&)>& task) {
    // What the report engine sets up once for the whole process, before any thread draws.
    report::ensureFontSubstitutions();
    std::atomic<int> next{0};
    // No more threads than items, and at least one: 3 items with 8 tasks give 3 threads, 62 items
    // with 4 tasks give 4. With tasks at 0 or below the machine's ideal count is used. With no
    // items, one thread starts and finds nothing to do.
    const int threads = std::max(1, std::min(count, tasks > 0 ? tasks : QThread::idealThreadCount()));
    // A jthread joins when destroyed, so leaving this function waits for all the work. The pool is
    // declared after next because the threads use next until they are joined.
    std::vector<std::jthread> pool;
    for (int t = 0; t < threads; ++t) {
        // An exception that leaves a thread's function ends the whole process, so task has to turn
        // its own errors into results, as both callers' tasks do with their catch blocks.
        pool.emplace_back([&] {
            Worker worker(text);
            // next++ is atomic and gives each index to one thread only. Indexes are taken in
            // rising order but may finish in any order.
            for (int i = next++; i < count; i = next++) {
                task(i, worker);
            }
        });
    }
}

// A message of a task as one line without the password; any exception as its text.
QString messageOf(const std::exception_ptr& error, const QString& password) {
    // The exception is thrown again only to choose by its type: a Stop carries a QString, a
    // standard exception bytes that are read as UTF-8.
    try {
        std::rethrow_exception(error);
    } catch (const Stop& stop) {
        return umaLinha(stop.message, password);
    } catch (const std::exception& e) {
        return umaLinha(QString::fromUtf8(e.what()), password);
    }
}

// Lines on a stream from many threads, whole.
class Lines {
public:
    explicit Lines(QTextStream& stream) : m_stream(stream) {}
    void write(const QString& line) {
        // The lock is held until Qt::endl has flushed the line, so two threads' lines cannot mix.
        const std::lock_guard lock(m_mutex);
        m_stream << line << Qt::endl;
    }

private:
    QTextStream& m_stream;
    std::mutex m_mutex;
};

// --- A folder of archives -----------------------------------------------------------------------

struct Day {
    double linha;
    QDate data;
};

// What became of one day. Only Falha makes the run's exit code a failure; a day with SemMapeamento
// is counted but is no error.
enum class Outcome { Gerado, Mantido, Reescrito, SemMapeamento, Falha };

// The lines of the batch: those given, each one of the session's company, or every line of the session's
// company the session offers. The archives carry the session company's name and logo: another
// company's lines are archived with a connection text of their own.
QList<double> linesOf(const ReportOptions& options, data::Connection& connection, const QString& company) {
    // Kept to the end of the function because offered refers to data inside it.
    const std::unique_ptr<r08::Generation> generation = openGeneration(options.versao, connection);
    const data::Dataset& offered = generation->linhas();
    // Column 0 of the offered lines is the line's id and column 1 its company. An id that is not
    // there gives an empty text, which reads as 0 when compared as a number.
    const auto companyOf = [&](double id) {
        for (int row = 0; row < offered.recordCount(); ++row) {
            if (offered.value(row, 0).toDouble() == id) {
                return offered.value(row, 1).toString();
            }
        }
        return QString();
    };
    QList<double> lines;
    // The first line refused ends the whole batch with a usage error, before any day is listed or
    // any file written.
    for (const double id : options.linhas) {
        try {
            generation->conferirLinha(id);
        } catch (const r08::LinhaError& e) {
            throw Stop{kUsage, QStringLiteral("--linha: %1").arg(e.message())};
        }
        // Companies are compared as numbers, so texts such as 01 and 1 name the same one.
        if (const QString other = companyOf(id); other.toDouble() != company.toDouble()) {
            throw Stop{kUsage, QStringLiteral("--linha: a linha de produção %1 é da empresa %2, não da empresa da "
                                              "sessão (%3); arquive-a com um texto de conexão de DEFAULT COMPANY=%2")
                                   .arg(linhaTexto(id), other, company)};
        }
        // A line given twice is taken once; otherwise two tasks would write the same files at the
        // same time. The order given is kept.
        if (!lines.contains(id)) {
            lines.append(id);
        }
    }
    // The condition on options.linhas lets this loop run only when no line was given. If the
    // company has none, the list is empty and the batch has no days.
    for (int row = 0; options.linhas.isEmpty() && row < offered.recordCount(); ++row) {
        if (offered.value(row, 1).toDouble() == company.toDouble()) {
            lines.append(offered.value(row, 0).toDouble());
        }
    }
    return lines;
}

// One object serves all the threads, with the session coming in as each thread's Worker. It keeps
// references and a pointer, so the options, connection text, progress and signer must outlive it.
class FolderRun {
public:
    FolderRun(const ReportOptions& options, const ConnectionText& connection, Lines& progress,
              const report::PdfSigner* signer)
        : m_options(options), m_connection(connection), m_progress(progress), m_signer(signer) {}

    // Settles one day and reports it in one line. Errors end here as Falha, so a day that fails
    // does not stop the others.
    Outcome archive(const Day& day, Worker& worker) {
        // The name comes only from the line, the day and the format, which is how a later run
        // finds the archive an earlier one wrote.
        const QString name = r08::proposedFileName(day.linha, day.data, r08::suffix(r08::Format::Pdf));
        const QString file = QDir(m_options.pasta).filePath(name);
        const r08::Screen wanted = screenOf(m_options, day.linha, day.data);
        QString why;
        // Declared outside the try because the handler for missing data must say whether a file
        // was already there.
        bool existed = false;
        try {
            // Only a regular file is read; a link is replaced by the archive, never followed.
            QString refusal;
            const pasta::Entry entry = pasta::entryAt(file, &refusal);
            // Something that is neither missing, a link nor a regular file is left untouched, and
            // the day fails with the reason entryAt gave.
            if (entry == pasta::Entry::Other) {
                say(name, QStringLiteral("falhou: %1").arg(refusal));
                return Outcome::Falha;
            }
            existed = entry != pasta::Entry::Missing;
            // A link is not compared with anything: it goes straight to being written again, with
            // this as the reason shown.
            if (entry == pasta::Entry::Link) {
                why = QStringLiteral("um link simbólico, substituído pelo arquivo");
            } else if (existed) {
                // An empty answer means the file still holds, and the day ends without writing.
                // Any text is the reason printed after the rewrite.
                why = differenceFrom(file, wanted, worker);
                if (why.isEmpty()) {
                    say(name, QStringLiteral("mantido (confere)"));
                    return Outcome::Mantido;
                }
            }
            const int pages = generate(wanted, file, worker);
            if (existed) {
                say(name, QStringLiteral("reescrito, %1 páginas (%2)").arg(pages).arg(why));
                return Outcome::Reescrito;
            }
            say(name, QStringLiteral("gerado, %1 páginas").arg(pages));
            return Outcome::Gerado;
        } catch (const Stop& stop) {
            // A day without data is an outcome of its own, not a failure. A file already there is
            // not removed, and the message says so.
            if (stop.code == kNoData) {
                say(QStringLiteral("linha %1, %2").arg(linhaTexto(day.linha), day.data.toString(QStringLiteral("dd/MM/yyyy"))),
                    existed ? QStringLiteral("sem mapeamento; o arquivo %1 fica como está").arg(name)
                            : QStringLiteral("sem mapeamento"));
                return Outcome::SemMapeamento;
            }
            say(name, QStringLiteral("falhou: %1").arg(messageOf(std::current_exception(), m_connection.password)));
        } catch (...) {
            say(name, QStringLiteral("falhou: %1").arg(messageOf(std::current_exception(), m_connection.password)));
        }
        return Outcome::Falha;
    }

private:
    void say(const QString& what, const QString& text) { m_progress.write(kProgram + what + QStringLiteral(": ") + text); }

    // Why the file there must be written again; empty when it is kept: it verifies and was made
    // with the same version and screen.
    QString differenceFrom(const QString& file, const r08::Screen& wanted, Worker& worker) {
        // A file that cannot be read is a reason to write it again, not an error of the day, so
        // Unreadable is caught here and not left to archive.
        Archive archive;
        try {
            archive = readArchive(file);
        } catch (const Unreadable& u) {
            return QStringLiteral("ilegível: %1").arg(u.why);
        }
        // This comes before the costlier check against the database. It is also needed for that
        // check to mean anything here: checkArchive works from the archive's own parameters, so a
        // file made for another screen could verify and still not be the one wanted.
        if (archive.id.versao != m_options.versao || !(archive.id.tela == wanted) ||
            archive.id.empresa != m_connection.defaultCompany) {
            return QStringLiteral("feito com outros parâmetros");
        }
        // Signing: a file kept carries this certificate's signature.
        if (m_signer != nullptr) {
            // Looked at only when this run signs; without a signer the file's signature plays no
            // part in keeping it.
            if (const QString why = signatureDifference(file, *m_signer); !why.isEmpty()) {
                return why;
            }
        }
        Progress quiet(m_quietStream, false);
        // checkArchive asks for a generation by version and company, and the lambda passes the
        // request to this thread's worker, so the check reuses the session and generation already
        // open.
        const r08::Verification v = checkArchive(
            archive,
            [&](int versao, const QString& company, const auto& action) {
                return worker.withGeneration(versao, company, action);
            },
            quiet);
        return v.matches ? QString() : QStringLiteral("difere: %1").arg(v.differences(archive.id));
    }

    // The day's archive written into file, as --saida writes it; its pages.
    int generate(const r08::Screen& tela, const QString& file, Worker& worker) {
        int pages = 0;
        // withGeneration passes on an int that is not needed here: the page count comes out
        // through the captured variable, and a failure comes out as an exception.
        worker.withGeneration(m_options.versao, m_connection.defaultCompany, [&](r08::Generation& generation) {
            Progress quiet(m_quietStream, false);
            const r08::Result result = r08report::generate(generation, tela, forSaving(quiet));
            pages = result.document->pageCount();
            QString error;
            // Never into a pipe, a device or a socket under the archive's name, nor through a link.
            const bool saved = core::OutputFile::write(
                file,
                [&](QIODevice& out, QString* why) {
                    return r08::save(r08::Format::Pdf, result, creator(), out, why, {}, m_signer);
                },
                &error, core::OutputFile::Nodes::Refuse);
            // This Stop passes through withGeneration, which drops the worker's generations
            // because the code is kFailure, and then reaches archive, which reports the day as
            // failed.
            if (!saved) {
                throw Stop{kFailure, QStringLiteral("não foi possível gravar o arquivo: %1").arg(error)};
            }
            return int(kWritten);
        });
        return pages;
    }

    const ReportOptions& m_options;
    const ConnectionText& m_connection;
    Lines& m_progress;
    const report::PdfSigner* m_signer;
    QTextStream m_quietStream{stderr};
};

// --- Many archives checked ----------------------------------------------------------------------

// A file --verificar checks, or an entry of a folder it names that it does not check (why).
struct ToCheck {
    // One line of the answer to be. The read function runs only when a thread takes the file, so
    // listing a folder does not load its archives. It may be empty when notChecked has a text,
    // because verifyMany looks at notChecked first.
    QString shown;
    std::function<Archive()> read;
    QString notChecked;
    QString path;  // for the signature's check
};

// What --verificar names: each file as given (read as named), each folder's every entry by name,
// hidden ones and names that are not UTF-8 too (their bytes read, no link followed).
std::vector<ToCheck> filesOf(const QStringList& given) {
    std::vector<ToCheck> files;
    for (const QString& entry : given) {
        // Whatever is not a folder is taken as a file, even a path that does not exist; the answer
        // then comes when it is checked.
        if (!QFileInfo(entry).isDir()) {
            files.push_back({valores::legivel(entry), [entry] { return readArchive(entry); }, {}, entry});
            continue;
        }
        std::vector<FolderEntry> entries;
        QString why;
        // A folder that cannot be listed becomes an entry itself, with the reason, so it still
        // shows in the output and in the totals.
        if (!folderEntries(entry, &entries, &why)) {
            files.push_back({valores::legivel(entry), {}, why, entry});
        }
        // The lambda keeps its own copies of the path's bytes and of the name to show, since
        // entries is gone when a thread calls it. The bytes open the file exactly even when its
        // name cannot be decoded.
        for (FolderEntry& e : entries) {
            const QString shown = e.shown;
            files.push_back({shown,
                             [path = e.path, shown] {
                                 QByteArray bytes;
                                 QString why;
                                 if (!limites::lerArquivoSemLink(path, limites::kArquivoVerificado, &bytes, &why)) {
                                     throw Unreadable{why};
                                 }
                                 return readArchive(shown, bytes);
                             },
                             e.notChecked, QString::fromLocal8Bit(e.path)});
        }
    }
    return files;
}

// Falha marks a file left without an answer because the run broke off: it prints no line and has
// no place in the totals.
enum class Check { Confere, Difere, Ilegivel, NaoVerificado, Falha };

}  // namespace

int archiveFolder(const ReportOptions& options, const ConnectionText& connection, QTextStream& err,
                  QIODevice& out, const report::PdfSigner* signer) {
    // Checked first because the totals go there at the very end, after what may be hours of work.
    if (!out.isOpen()) {
        err << kProgram << QStringLiteral("a saída padrão está fechada") << Qt::endl;
        return kFailure;
    }
    if (!QDir().mkpath(options.pasta) || !QFileInfo(options.pasta).isDir()) {
        err << kProgram << QStringLiteral("--pasta: não foi possível criar a pasta %1").arg(options.pasta) << Qt::endl;
        return kFailure;
    }
    // One run at a time on a folder: a second would generate the same files again.
    pasta::FolderLock lock;
    if (QString why; !lock.take(options.pasta, &why)) {
        err << kProgram << QStringLiteral("--pasta: %1: %2").arg(options.pasta, why) << Qt::endl;
        return kFailure;
    }
    // Outside the try, because the totals below are counted from it.
    std::vector<Outcome> outcomes;
    try {
        // The lines are listed on a session of their own; each task connects as it does.
        QList<double> lines;
        {
            // This connection lives only in this block, so it is gone before the tasks open
            // theirs. A wrong company, a standby refused or a bad line throws here, before any
            // archive is touched.
            data::Connection listing;
            configure(listing, connection);
            checkCompany(listing, connection.defaultCompany, connection.userName);
            StandbyCheck(options.atrasoMaximo, err).check(listing);
            lines = linesOf(options, listing, connection.defaultCompany);
        }
        std::vector<Day> days;
        for (QDate day = *options.de; day <= *options.ate; day = day.addDays(1)) {
            for (const double line : lines) {
                days.push_back({line, day});
            }
        }
        Lines progress(err);
        FolderRun run(options, connection, progress, signer);
        // Sized before the threads start and not resized after, so each task can write its own
        // element without a lock. A slot that no task filled would count as a failure.
        outcomes.assign(days.size(), Outcome::Falha);
        inParallel(int(days.size()), options.tarefas, connection,
                   [&](int i, Worker& worker) { outcomes[size_t(i)] = run.archive(days[size_t(i)], worker); });
    } catch (const Stop& stop) {
        err << kProgram << umaLinha(stop.message, connection.password) << Qt::endl;
        return stop.code;
    } catch (const std::exception& e) {
        err << kProgram << umaLinha(QString::fromUtf8(e.what()), connection.password) << Qt::endl;
        return kFailure;
    }
    const auto count = [&](Outcome o) { return std::count(outcomes.begin(), outcomes.end(), o); };
    const QString total = QStringLiteral("total;gerados=%1;mantidos=%2;reescritos=%3;sem_mapeamento=%4;falhas=%5\n")
                              .arg(count(Outcome::Gerado))
                              .arg(count(Outcome::Mantido))
                              .arg(count(Outcome::Reescrito))
                              .arg(count(Outcome::SemMapeamento))
                              .arg(count(Outcome::Falha));
    QString message;
    const int written = writeStandardOutput(out, total.toUtf8(), &message);
    if (written != kWritten) {
        err << kProgram << message << Qt::endl;
        return written;
    }
    return count(Outcome::Falha) == 0 ? kWritten : kFailure;
}

// Unlike filesOf, this takes from a folder only regular files with a PDF suffix, sorted by name
// and without going into subfolders. A path that is not a folder is kept as given, whatever its
// suffix.
QStringList archivesNamed(const QStringList& given) {
    QStringList files;
    for (const QString& entry : given) {
        const QFileInfo info(entry);
        if (info.isDir()) {
            const QDir dir(entry);
            for (const QString& name :
                 dir.entryList({QStringLiteral("*.pdf"), QStringLiteral("*.PDF")}, QDir::Files, QDir::Name)) {
                files.append(dir.filePath(name));
            }
        } else {
            files.append(entry);
        }
    }
    return files;
}

// One folder counts as many even if it holds a single file or none; one plain file does not, nor
// does an empty list.
bool checksMany(const QStringList& files) {
    return files.size() > 1 || (files.size() == 1 && QFileInfo(files.constFirst()).isDir());
}

int verifyMany(const ReportOptions& options, const ConnectionText& connection, QTextStream& err,
               QIODevice& out) {
    if (!out.isOpen()) {
        err << kProgram << QStringLiteral("a saída padrão está fechada") << Qt::endl;
        return kFailure;
    }
    const std::vector<ToCheck> files = filesOf(options.verificar);
    std::vector<Check> checks(size_t(files.size()), Check::Falha);
    std::vector<QString> lines(size_t(files.size()));
    // A vector of bool packs its elements as bits, so threads writing different ones would still
    // touch the same memory; finish changes it only under the mutex.
    std::vector<bool> done(size_t(files.size()), false);
    std::mutex mutex;
    size_t printed = 0;
    QString failure;
    int outputCode = kWritten;
    // Atomic because the tasks read it without taking the mutex.
    std::atomic<bool> stop{false};
    QTextStream quietStream(stderr);
    // Each file's line in the order given, as soon as those before it are out.
    const auto finish = [&](int i, Check check, const QString& line) {
        const std::lock_guard lock(mutex);
        checks[size_t(i)] = check;
        lines[size_t(i)] = line;
        done[size_t(i)] = true;
        // With three files, if the third ends first its line waits; when the first ends only its
        // own goes out, and when the second ends both remaining lines do. After a failed write
        // nothing more is printed.
        while (printed < done.size() && done[printed] && outputCode == kWritten) {
            // A file without an answer prints nothing, but the count still moves past it, so the
            // lines behind it are not held back.
            if (checks[printed] != Check::Falha) {
                QString message;
                outputCode = writeStandardOutput(out, (lines[printed] + u'\n').toUtf8(), &message);
                if (outputCode != kWritten) {
                    failure = message;
                    stop = true;
                }
            }
            ++printed;
        }
    };
    try {
        {
            // The standby is checked once for the whole run, on a connection closed before the
            // tasks begin.
            data::Connection probe;
            configure(probe, connection);
            StandbyCheck(options.atrasoMaximo, err).check(probe);
        }
        inParallel(int(files.size()), options.tarefas, connection, [&](int i, Worker& worker) {
            const ToCheck& file = files.at(size_t(i));
            const QString& shown = file.shown;
            // After a stop the remaining files are still finished, though not checked: a gap would
            // hold back the lines of later files that already have an answer.
            if (stop) {
                finish(i, Check::Falha, {});
                return;
            }
            if (!file.notChecked.isEmpty()) {
                finish(i, Check::NaoVerificado, QStringLiteral("nao_verificado;%1;%2").arg(shown, file.notChecked));
                return;
            }
            try {
                // A signed archive's signature is checked before anything else.
                if (const SignatureAnswer signature = checkSignature(file.path, options.confianca);
                    signature.isSigned && signature.code != kWritten) {
                    // A signature that does not pass settles the file as different without reading
                    // the archive or asking the database. An unsigned file goes on to the check
                    // below.
                    finish(i, Check::Difere, QStringLiteral("difere;%1;%2").arg(shown, signature.text));
                    return;
                }
                const Archive archive = file.read();
                Progress quiet(quietStream, false);
                const r08::Verification v = checkArchive(
                    archive,
                    [&](int versao, const QString& company, const auto& action) {
                        return worker.withGeneration(versao, company, action);
                    },
                    quiet);
                finish(i, v.matches ? Check::Confere : Check::Difere,
                       v.matches ? QStringLiteral("confere;%1").arg(shown)
                                 : QStringLiteral("difere;%1;%2").arg(shown, v.differences(archive.id)));
            } catch (const Unreadable& u) {
                finish(i, Check::Ilegivel, QStringLiteral("ilegivel;%1;%2").arg(shown, u.why));
            } catch (const Stop& s) {
                // A usage error here comes from what this archive asks for, so it concerns this
                // file alone and the others go on. Any other Stop ends the run.
                if (s.code == kUsage) {
                    finish(i, Check::Ilegivel,
                           QStringLiteral("ilegivel;%1;%2").arg(shown, umaLinha(s.message, connection.password)));
                    return;
                }
                {
                    // The first message is kept, later ones often being consequences of it. The
                    // block releases the mutex before finish, which takes the same one; holding it
                    // there would block the thread on itself.
                    const std::lock_guard lock(mutex);
                    if (failure.isEmpty()) {
                        failure = umaLinha(s.message, connection.password);
                    }
                }
                stop = true;
                finish(i, Check::Falha, {});
            } catch (...) {
                {
                    const std::lock_guard lock(mutex);
                    if (failure.isEmpty()) {
                        failure = messageOf(std::current_exception(), connection.password);
                    }
                }
                // Set before finish, so that the other threads start no further checks.
                stop = true;
                finish(i, Check::Falha, {});
            }
        });
    } catch (const std::exception& e) {
        failure = umaLinha(QString::fromUtf8(e.what()), connection.password);
    } catch (const Stop& s) {
        failure = umaLinha(s.message, connection.password);
    }
    // The threads have been joined, so these are read without the mutex. A failed output comes
    // first, since it returns the code writeStandardOutput gave and not the general one.
    if (outputCode != kWritten) {
        err << kProgram << failure << Qt::endl;
        return outputCode;
    }
    // A run that broke off prints no totals, so a partial answer cannot pass for a complete one.
    if (!failure.isEmpty()) {
        err << kProgram << failure << Qt::endl;
        return kFailure;
    }
    const auto count = [&](Check c) { return std::count(checks.begin(), checks.end(), c); };
    const QString total = QStringLiteral("total;conferem=%1;diferem=%2;ilegiveis=%3;nao_verificados=%4\n")
                              .arg(count(Check::Confere))
                              .arg(count(Check::Difere))
                              .arg(count(Check::Ilegivel))
                              .arg(count(Check::NaoVerificado));
    QString message;
    const int written = writeStandardOutput(out, total.toUtf8(), &message);
    if (written != kWritten) {
        err << kProgram << message << Qt::endl;
        return written;
    }
    // The gravest answer gives the exit code: one different file among several unreadable ones
    // still returns kDiffers. Unreadable and unchecked files give kUsage, and only a run without
    // any of these returns kWritten.
    return count(Check::Difere) > 0                                                ? kDiffers
           : count(Check::Ilegivel) > 0 || count(Check::NaoVerificado) > 0 ? kUsage
                                                                             : kWritten;
}

}  // namespace r08report
