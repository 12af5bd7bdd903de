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

#include "Clock.h"
#include "Connection.h"
#include "FolderGuard.h"
#include "OutputFile.h"
#include "R08Report.h"
#include "R08Saving.h"
#include "ReportRun.h"
#include "ReportSteps.h"
#include "StandbyCheck.h"
#include "U_Global_Library.h"
#include "U_ZANTO7.h"
#include "report/Document.h"
#include "report/Fonts.h"

namespace r08report {

namespace {

const QString kCompanyParam = QString::fromLatin1(TGlobal_Library::kDefaultCompanyParam);

// A database session of its own for one task, connected as the module connects (its role,
// language settings and company), with the module's routines on this thread running on it,
// and the report of each version on it. Made and used on one thread.
class Worker {
public:
    explicit Worker(const ConnectionText& text) : m_text(text) {
        m_connection.setTypeMap(TGlobal_Library::sessionTypeMap());
        m_connection.setAfterConnect([](data::Connection& c) { Global_Library->DBXConnectionAfterConnect(c); });
        m_connection.setDatabase(text.serverName);
        m_connection.setUserName(text.userName);
        m_connection.setPassword(text.password);
        m_connection.setParam(kCompanyParam, text.defaultCompany);
    }

    // action(report, session) on the report of a version, the session's company being company.
    template <typename Action>
    int withReport(int versao, const QString& company, Action action) {
        if (company != m_connection.param(kCompanyParam)) {
            m_connection.setParam(kCompanyParam, company);
            m_connection.close();
            m_reports.clear();
            m_companyChecked = false;
        }
        try {
            const data::SessionWork session(m_connection);
            if (!m_companyChecked) {
                checkCompany(company, m_text.userName);
                m_companyChecked = true;
            }
            std::unique_ptr<r08::R08Report>& relatorio = m_reports[versao];
            if (!relatorio) {
                relatorio = openReport(versao, m_connection);
            }
            return action(*relatorio, session);
        } catch (const Stop& stop) {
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
    data::Connection m_connection;
    ThreadConnection m_onThisThread{m_connection};
    std::map<int, std::unique_ptr<r08::R08Report>> m_reports;
    bool m_companyChecked = false;
};

// task(i, worker) for every i of [0, count), on up to tasks threads, each with a worker of its own.
void inParallel(int count, int tasks, const ConnectionText& text, const std::function<void(int, Worker&)>& task) {
    // What the report engine sets up once for the whole process, before any thread draws.
    report::ensureFontSubstitutions();
    std::atomic<int> next{0};
    const int threads = std::max(1, std::min(count, tasks > 0 ? tasks : QThread::idealThreadCount()));
    std::vector<std::jthread> pool;
    for (int t = 0; t < threads; ++t) {
        pool.emplace_back([&] {
            Worker worker(text);
            for (int i = next++; i < count; i = next++) {
                task(i, worker);
            }
        });
    }
}

// A message of a task as one line without the password; any exception as its text.
QString messageOf(const std::exception_ptr& error, const QString& password) {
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

enum class Outcome { Gerado, Mantido, Reescrito, SemMapeamento, Falha };

// The lines of the batch: those given, each one of the session's company, or every line of the session's
// company the session offers. The archives carry the session company's name and logo: another
// company's lines are archived with a connection text of their own.
QList<double> linesOf(const ReportOptions& options, const QString& company) {
    QList<double> lines;
    const std::unique_ptr<r08::R08Report> relatorio = openReport(options.versao, mainConnection());
    const data::Dataset& offered = relatorio->cds_LinhaProducao;
    const auto companyOf = [&](double id) {
        for (int row = 0; row < offered.recordCount(); ++row) {
            if (offered.value(row, 0).toDouble() == id) {
                return offered.value(row, 1).toString();
            }
        }
        return QString();
    };
    for (const double id : options.linhas) {
        chooseLine(*relatorio, id);
        if (const QString other = companyOf(id); other.toDouble() != company.toDouble()) {
            throw Stop{kUsage, QStringLiteral("--linha: a linha de produção %1 é da empresa %2, não da empresa da "
                                              "sessão (%3); arquive-a com um texto de conexão de DEFAULT COMPANY=%2")
                                   .arg(linhaTexto(id), other, company)};
        }
        if (!lines.contains(id)) {
            lines.append(id);
        }
    }
    if (options.linhas.isEmpty()) {
        for (int row = 0; row < offered.recordCount(); ++row) {
            if (offered.value(row, 1).toDouble() == company.toDouble()) {
                lines.append(offered.value(row, 0).toDouble());
            }
        }
    }
    return lines;
}

class FolderRun {
public:
    FolderRun(const ReportOptions& options, const ConnectionText& connection, Lines& progress)
        : m_options(options), m_connection(connection), m_progress(progress) {}

    Outcome archive(const Day& day, Worker& worker) {
        const QString name = r08::proposedFileName(day.linha, day.data, r08::suffix(r08::Format::Pdf));
        const QString file = QDir(m_options.pasta).filePath(name);
        const r08::Screen wanted = screenOf(m_options, day.linha, day.data);
        QString why;
        bool existed = false;
        try {
            // Only a regular file is read; a link is replaced by the archive, never followed.
            QString refusal;
            const pasta::Entry entry = pasta::entryAt(file, &refusal);
            if (entry == pasta::Entry::Other) {
                say(name, QStringLiteral("falhou: %1").arg(refusal));
                return Outcome::Falha;
            }
            existed = entry != pasta::Entry::Missing;
            if (entry == pasta::Entry::Link) {
                why = QStringLiteral("um link simbólico, substituído pelo arquivo");
            } else if (existed) {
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
        Archive archive;
        try {
            archive = readArchive(file);
        } catch (const Unreadable& u) {
            return QStringLiteral("ilegível: %1").arg(u.why);
        }
        if (archive.id.versao != m_options.versao || !(r08::screenOf(archive.id) == wanted) ||
            archive.id.empresa != m_connection.defaultCompany) {
            return QStringLiteral("feito com outros parâmetros");
        }
        Progress quiet(m_quietStream, false);
        const r08::Verification v = checkArchive(
            archive,
            [&](int versao, const QString& company, const auto& action) {
                return worker.withReport(versao, company, action);
            },
            quiet);
        return v.matches ? QString() : QStringLiteral("difere: %1").arg(v.differences(archive.id));
    }

    // The day's archive written into file, as --saida writes it; its pages.
    int generate(const r08::Screen& tela, const QString& file, Worker& worker) {
        int pages = 0;
        worker.withReport(m_options.versao, m_connection.defaultCompany,
                          [&](r08::R08Report& relatorio, const data::SessionWork& session) {
                              chooseLine(relatorio, tela.linha);
                              prepare(relatorio, tela);
                              Progress quiet(m_quietStream, false);
                              const std::shared_ptr<report::Document> document =
                                  layOutForSaving(relatorio, session, quiet);
                              pages = document->pageCount();
                              QString error;
                              const bool saved = core::OutputFile::write(
                                  file,
                                  [&](QIODevice& out, QString* why) {
                                      return r08::save(r08::Format::Pdf, relatorio, *document, creator(), out, why);
                                  },
                                  &error, core::OutputFile::Nodes::Refuse);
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
    QTextStream m_quietStream{stderr};
};

// --- Many archives checked ----------------------------------------------------------------------

// The files --verificar names: each file as given, each folder's PDFs by name.
QStringList filesOf(const QStringList& given) {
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

enum class Check { Confere, Difere, Ilegivel, Falha };

}  // namespace

int archiveFolder(const ReportOptions& options, const ConnectionText& connection, QTextStream& err,
                  QIODevice& out) {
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
    std::vector<Outcome> outcomes;
    try {
        // The module's session object lists the lines; it stays for the tasks' connections,
        // which connect as it does.
        Session lifetime(connection);
        checkCompany(connection.defaultCompany, connection.userName);
        StandbyCheck(options.atrasoMaximo, err).check(mainConnection());
        const QList<double> lines = linesOf(options, connection.defaultCompany);
        std::vector<Day> days;
        for (QDate day = *options.de; day <= *options.ate; day = day.addDays(1)) {
            for (const double line : lines) {
                days.push_back({line, day});
            }
        }
        Lines progress(err);
        FolderRun run(options, connection, progress);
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

bool checksMany(const QStringList& files) {
    return files.size() > 1 || (files.size() == 1 && QFileInfo(files.constFirst()).isDir());
}

int verifyMany(const ReportOptions& options, const ConnectionText& connection, QTextStream& err,
               QIODevice& out) {
    if (!out.isOpen()) {
        err << kProgram << QStringLiteral("a saída padrão está fechada") << Qt::endl;
        return kFailure;
    }
    const QStringList files = filesOf(options.verificar);
    std::vector<Check> checks(size_t(files.size()), Check::Falha);
    std::vector<QString> lines(size_t(files.size()));
    std::vector<bool> done(size_t(files.size()), false);
    std::mutex mutex;
    size_t printed = 0;
    QString failure;
    int outputCode = kWritten;
    std::atomic<bool> stop{false};
    QTextStream quietStream(stderr);
    // Each file's line in the order given, as soon as those before it are out.
    const auto finish = [&](int i, Check check, const QString& line) {
        const std::lock_guard lock(mutex);
        checks[size_t(i)] = check;
        lines[size_t(i)] = line;
        done[size_t(i)] = true;
        while (printed < done.size() && done[printed] && outputCode == kWritten) {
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
        Session lifetime(connection);
        StandbyCheck(options.atrasoMaximo, err).check(mainConnection());
        inParallel(int(files.size()), options.tarefas, connection, [&](int i, Worker& worker) {
            const QString& file = files.at(i);
            const QString shown = valores::legivel(file);
            if (stop) {
                finish(i, Check::Falha, {});
                return;
            }
            try {
                const Archive archive = readArchive(file);
                Progress quiet(quietStream, false);
                const r08::Verification v = checkArchive(
                    archive,
                    [&](int versao, const QString& company, const auto& action) {
                        return worker.withReport(versao, company, action);
                    },
                    quiet);
                finish(i, v.matches ? Check::Confere : Check::Difere,
                       v.matches ? QStringLiteral("confere;%1").arg(shown)
                                 : QStringLiteral("difere;%1;%2").arg(shown, v.differences(archive.id)));
            } catch (const Unreadable& u) {
                finish(i, Check::Ilegivel, QStringLiteral("ilegivel;%1;%2").arg(shown, u.why));
            } catch (const Stop& s) {
                if (s.code == kUsage) {
                    finish(i, Check::Ilegivel,
                           QStringLiteral("ilegivel;%1;%2").arg(shown, umaLinha(s.message, connection.password)));
                    return;
                }
                {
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
                stop = true;
                finish(i, Check::Falha, {});
            }
        });
    } catch (const std::exception& e) {
        failure = umaLinha(QString::fromUtf8(e.what()), connection.password);
    } catch (const Stop& s) {
        failure = umaLinha(s.message, connection.password);
    }
    if (outputCode != kWritten) {
        err << kProgram << failure << Qt::endl;
        return outputCode;
    }
    if (!failure.isEmpty()) {
        err << kProgram << failure << Qt::endl;
        return kFailure;
    }
    const auto count = [&](Check c) { return std::count(checks.begin(), checks.end(), c); };
    const QString total = QStringLiteral("total;conferem=%1;diferem=%2;ilegiveis=%3\n")
                              .arg(count(Check::Confere))
                              .arg(count(Check::Difere))
                              .arg(count(Check::Ilegivel));
    QString message;
    const int written = writeStandardOutput(out, total.toUtf8(), &message);
    if (written != kWritten) {
        err << kProgram << message << Qt::endl;
        return written;
    }
    return count(Check::Difere) > 0 ? kDiffers : count(Check::Ilegivel) > 0 ? kUsage : kWritten;
}

}  // namespace r08report
