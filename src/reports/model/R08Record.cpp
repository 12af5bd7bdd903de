/*
 * Keeps the rows that a generation of report R08 reads, hashes them on a worker thread and turns
 * the kept ones into tables. Reading the master or starting a generation replaces the digests and
 * hashes the master's rows first. A later read goes into the whole digest and also into that of
 * its chamber or of the summary. The worker takes the reads in the order they were posted, and the
 * fingerprint getters block until it has caught up, so they belong after the last read.
 */
#include "R08Record.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

#include <QCryptographicHash>
#include <QDateTime>

#include "RowFingerprint.h"

namespace r08 {

namespace {

// The master's DATA orders a chamber's openings on the day: an open chamber's is the server's
// clock at the moment of reading, printed nowhere.
const QStringList kLeftOut = {QStringLiteral("DATA")};
// The chambers' and the summary's digests prove the rows whoever checks them: the database user
// printed on every row (USUARIO) is left out of them too.
const QStringList kLeftOutOfParts = kLeftOut + QStringList{QStringLiteral("USUARIO")};

enum class Kind { Number, Date, Text };

struct Column {
    const char* header;
    const char* field;
    Kind kind;
};

// A cell of the kind its column states.
QVariant typed(const QVariant& value, Kind kind) {
    if (value.isNull()) {
        return {};
    }
    switch (kind) {
        case Kind::Number:
            return value.toDouble();
        case Kind::Date:
            // A plain QDate passes through unchanged; toDateTime would give it a midnight that the
            // cell never had.
            return value.metaType().id() == QMetaType::QDate ? value : QVariant(value.toDateTime());
        case Kind::Text:
            return value.toString();
    }
    return {};
}

// The columns of a half that the workbook and the CSV print, "Conforme Para" last.
const std::vector<Column> kOfHalf = {
    {"Lote", "SEQ_LOTE", Kind::Number},      {"Seq.", "SEQUENCIA_ABATE", Kind::Number},
    {"Banda", "BANDA", Kind::Text},          {"Habilitação", "CLASSIFICACAO", Kind::Text},
    {"SISBOV", "NUMERO_DIA", Kind::Text},    {"Motivo Desclassificação", "ANOMALIAS", Kind::Text},
    {"Conforme Para", "STATUS", Kind::Text},
};

// Those columns of the rows, as read (a missing field null).
DatasetRows printedColumns(const DatasetRows& rows, const std::vector<Column>& columns) {
    DatasetRows out;
    QList<int> from;
    for (const Column& c : columns) {
        out.fields.append(QString::fromUtf8(c.field));
        from.append(rows.column(out.fields.constLast()));
    }
    out.rows.reserve(rows.rows.size());
    for (const QVariantList& row : rows.rows) {
        QVariantList values;
        values.reserve(from.size());
        for (int f : from) {
            values.append(f < 0 ? QVariant() : row.at(f));
        }
        out.rows.append(std::move(values));
    }
    return out;
}

QStringList headers(const std::vector<Column>& columns) {
    QStringList out;
    for (const Column& c : columns) {
        out.append(QString::fromUtf8(c.header));
    }
    return out;
}

}  // namespace

QString pictureFingerprint(const QImage& picture) {
    if (picture.isNull()) {
        return QStringLiteral("nenhum");
    }
    // One fixed format makes the digest depend on the pixels and not on how the picture was
    // stored, and fixes the 4 bytes per pixel used for the line length below.
    const QImage pixels = picture.convertToFormat(QImage::Format_ARGB32);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    // The size goes in first: a 2x8 and a 4x4 picture can hold the same 16 pixels in the same
    // sequence and must still differ.
    hash.addData(QByteArray::number(pixels.width()) + 'x' + QByteArray::number(pixels.height()) + '\n');
    // Scan lines without their padding, which no one sees.
    for (int y = 0; y < pixels.height(); ++y) {
        hash.addData(QByteArrayView(reinterpret_cast<const char*>(pixels.constScanLine(y)), pixels.width() * 4));
    }
    return QString::fromLatin1(hash.result().toHex());
}

// One thread that runs the record's digest work in the order it is asked for. The rows it
// reads are its own copies (implicitly shared, never written by the report after a read).
class R08Record::Digests {
public:
    Digests() : m_thread([this] { work(); }) {}
    ~Digests() {
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            // Set under the mutex, or the worker could test its condition, miss the change and
            // then sleep through the notification.
            m_stop = true;
        }
        m_wake.notify_all();
        m_thread.join();
    }

    void post(std::function<void()> task) {
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            m_tasks.push_back(std::move(task));
            ++m_posted;
        }
        m_wake.notify_all();
    }

    void wait() {
        std::unique_lock<std::mutex> lock(m_mutex);
        // Counters are compared because an empty queue does not mean idle: with 3 posted and 2
        // finished, the third may already be off the queue and still running.
        m_done.wait(lock, [this] { return m_finished == m_posted; });
    }

private:
    void work() {
        std::unique_lock<std::mutex> lock(m_mutex);
        for (;;) {
            m_wake.wait(lock, [this] { return m_stop || !m_tasks.empty(); });
            // Stop takes effect only on an empty queue, so the destructor's join waits for the
            // tasks already posted.
            if (m_tasks.empty()) {
                return;
            }
            std::function<void()> task = std::move(m_tasks.front());
            m_tasks.pop_front();
            lock.unlock();
            task();
            lock.lock();
            ++m_finished;
            m_done.notify_all();
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_done;
    std::deque<std::function<void()>> m_tasks;
    quint64 m_posted = 0;
    quint64 m_finished = 0;
    bool m_stop = false;
    std::thread m_thread;  // last: started once the rest is in place
};

// The worker has to exist before the body runs, because startGeneration posts a digest at once,
// here of a master without rows.
R08Record::R08Record() : m_digests(std::make_unique<Digests>()) {
    startGeneration({});
}

void R08Record::digest(const DatasetRows& rows, std::shared_ptr<RowFingerprint> first,
                       std::shared_ptr<RowFingerprint> second) {
    // The task owns its rows and shares the fingerprints, so startGeneration may replace the
    // members while older tasks still wait; those finish on the objects they were given.
    m_digests->post([rows, first = std::move(first), second = std::move(second)] {
        if (second) {
            RowFingerprint::add(rows, {first.get(), second.get()});
        } else {
            first->add(rows);
        }
    });
}

void R08Record::digested() const {
    m_digests->wait();
}

R08Record::~R08Record() = default;

void R08Record::masterRead(const DatasetRows& rows) {
    m_master = rows;
    startGeneration({});
}

// The new record has its own worker, digests and chambers, so whoever still holds this one keeps
// it as it was. The standby delay is not carried over and has to be set on the new record.
std::shared_ptr<R08Record> R08Record::nextGeneration(const QDateTime& at) const {
    auto next = std::make_shared<R08Record>();
    next->m_master = m_master;
    next->startGeneration(at);
    return next;
}

void R08Record::startGeneration(const QDateTime& at) {
    m_generatedAt = at;
    m_summary = {};
    m_chambers.clear();
    m_print = std::make_shared<RowFingerprint>(kLeftOut);
    digest(m_master, m_print);
    m_summaryPrint = std::make_shared<RowFingerprint>(kLeftOutOfParts);
}

void R08Record::summaryRead(const DatasetRows& rows) {
    otherRead(rows);
    m_summary = rows;
}

void R08Record::otherRead(const DatasetRows& rows) {
    // Every read counts in the whole digest and in one part's: the summary's or its chamber's.
    digest(rows, m_print, m_summaryPrint);
}

void R08Record::chamberRead(const QString& id, bool halves, const DatasetRows& rows) {
    auto chamber = std::find_if(m_chambers.begin(), m_chambers.end(),
                                [&](const Chamber& c) { return c.id == id; });
    if (chamber == m_chambers.end()) {
        // The first read of a chamber, lots or halves, creates its entry and hashes its master
        // rows ahead of the rows read. A master with rows must have the ID_CAMARA column for this
        // match.
        const int idColumn = m_master.column(QStringLiteral("ID_CAMARA"));
        Chamber c;
        c.id = id;
        c.master.fields = m_master.fields;
        for (const QVariantList& row : m_master.rows) {
            if (row.at(idColumn).toString() == id) {
                c.master.rows.append(row);
            }
        }
        c.print = std::make_shared<RowFingerprint>(kLeftOutOfParts);
        digest(c.master, c.print);
        m_chambers.push_back(std::move(c));
        // push_back may move the vector's storage, so the iterator is taken anew.
        chamber = m_chambers.end() - 1;
    }
    digest(rows, m_print, chamber->print);
    // Filled fields mark the halves as kept: printedColumns sets its seven names even for a read
    // without rows, so a later read of the same chamber does not replace it.
    if (halves && chamber->halves.fields.isEmpty()) {
        chamber->halves = printedColumns(rows, kOfHalf);
    }
}

QString R08Record::fingerprint() const {
    digested();
    return m_print->hex();
}

QString R08Record::summaryFingerprint() const {
    digested();
    return m_summaryPrint->hex();
}

QList<ChamberPrint> R08Record::chamberFingerprints() const {
    digested();
    QList<ChamberPrint> out;
    for (const Chamber& chamber : m_chambers) {
        out.append(
            {chamber.id, chamber.master.value(0, QStringLiteral("CAMARA")).toString(), chamber.print->hex()});
    }
    return out;
}

Table R08Record::halvesTable(bool conformePara) const {
    const std::vector<Column> ofChamber = {
        {"Nº Câmara", "NUMERO_CAMARA", Kind::Number},
        {"Câmara", "CAMARA", Kind::Text},
        {"Maturação", "DESC_MATURACAO", Kind::Text},
        {"Data Fechamento", "DATA_FECHAMENTO_CAMARA", Kind::Date},
    };
    const std::vector<Column> ofHalf(kOfHalf.begin(), conformePara ? kOfHalf.end() : kOfHalf.end() - 1);
    Table table;
    table.headers = headers(ofChamber) + headers(ofHalf);
    for (const Chamber& chamber : m_chambers) {
        // The chamber's cells come from its first master row and repeat on each of its halves: 4
        // cells here and 7 of the half, or 6 without Conforme Para. A chamber with no halves kept
        // adds no row.
        QVariantList head;
        for (const Column& c : ofChamber) {
            head.append(typed(chamber.master.value(0, QString::fromUtf8(c.field)), c.kind));
        }
        const DatasetRows& rows = chamber.halves;
        for (int row = 0; row < rows.rows.size(); ++row) {
            QVariantList cells = head;
            for (const Column& c : ofHalf) {
                cells.append(typed(rows.value(row, QString::fromUtf8(c.field)), c.kind));
            }
            table.rows.append(std::move(cells));
        }
    }
    return table;
}

Table R08Record::summaryTable(bool conformePara) const {
    std::vector<Column> columns = {
        {"Câmara", "CAMARA", Kind::Text},
        {"Habilitação", "CLASSIFICACAO_RASTREABILIDADE", Kind::Text},
    };
    if (conformePara) {
        columns.push_back({"Conforme Para", "STATUS", Kind::Text});
    }
    // Index of the first summed column, one past Motivo Desclassificação, which is inserted next.
    // With Conforme Para it is 3 + 1 = 4 of 7 columns, without it 2 + 1 = 3 of 6; both leave three
    // sums.
    const size_t firstTotal = columns.size() + 1;
    columns.insert(columns.end(), {
                                      {"Motivo Desclassificação", "ANOMALIAS", Kind::Text},
                                      {"Total", "TOTAL_CAMARA", Kind::Number},
                                      {"Desclassificadas Abate", "DESCLASSIFICADOS", Kind::Number},
                                      {"Habilitadas p/ Exportação", "CLASSIFICADOS", Kind::Number},
                                  });
    Table table;
    table.headers = headers(columns);
    const DatasetRows& rows = summary();
    QList<double> sums(int(columns.size() - firstTotal), 0.0);
    for (int row = 0; row < rows.rows.size(); ++row) {
        QVariantList cells;
        for (const Column& c : columns) {
            cells.append(typed(rows.value(row, QString::fromUtf8(c.field)), c.kind));
        }
        for (int s = 0; s < sums.size(); ++s) {
            sums[s] += cells.at(int(firstTotal) + s).toDouble();
        }
        table.rows.append(std::move(cells));
    }
    QVariantList totals{QStringLiteral("Total")};
    // Blanks fill the text columns so that the sums fall under their own headers: two of them when
    // firstTotal is 3. With no summary rows the totals row is still added, holding zeros.
    while (totals.size() < int(firstTotal)) {
        totals.append(QVariant());
    }
    for (double sum : sums) {
        totals.append(sum);
    }
    table.rows.append(std::move(totals));
    return table;
}

}  // namespace r08
