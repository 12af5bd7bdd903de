#pragma once

#include <memory>
#include <optional>
#include <vector>

#include <QDateTime>
#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include "DatasetRows.h"
#include "StandbyDelay.h"

namespace r08 {

class RowFingerprint;

// A digest of a picture as the pages print it, its size and pixels ("nenhum" for no
// picture): the company's logo beside the rows' evidence.
QString pictureFingerprint(const QImage& picture);

// A sheet of typed cells: numbers as double, dates as QDate or QDateTime,
// everything else as text (codes included, so no leading zero is lost).
struct Table {
    QStringList headers;
    QList<QVariantList> rows;
};

// A chamber's share of the evidence: what identifies it and its digest.
struct ChamberPrint {
    QString id;  // ID_CAMARA
    QString caption;  // CAMARA, number and description as printed
    QString fingerprint;
};

// What one generation of report R08 read, as it read it: the master rows, each
// chamber's halves, the summary and the digests of every row read. The workbook,
// the CSV and the archive's evidence are written from it; none of them reads the
// database or lays the report out again. The report feeds it, read by read, in
// the order it reads. The digests grow as the rows are heard, so that a large
// day's rows are not held for them: of a chamber's halves only the columns the
// workbook and the CSV print are kept.
class R08Record {
public:
    struct Chamber {
        QString id;
        DatasetRows master;  // its rows of the master list
        DatasetRows halves;  // the printed columns of its halves as first read
        std::shared_ptr<RowFingerprint> print;  // its master rows, lots and halves
    };

    R08Record();
    ~R08Record();

    // The master list as View/Print read it: the generations of it follow.
    void masterRead(const DatasetRows& rows);
    // A generation of the same master list that starts at a moment (again, when the
    // preview regenerates): its chambers and summary are read anew.
    std::shared_ptr<R08Record> nextGeneration(const QDateTime& at) const;
    QDateTime generatedAt() const { return m_generatedAt; }
    // Read on a hot standby: how far behind its primary it was when the generation started
    // (none on a primary).
    void setStandbyDelay(std::optional<data::StandbyDelay> delay) { m_standbyDelay = delay; }
    const std::optional<data::StandbyDelay>& standbyDelay() const { return m_standbyDelay; }
    // A chamber's (ID_CAMARA) lots, or its halves, as read.
    void chamberRead(const QString& id, bool halves, const DatasetRows& rows);
    // The summary's rows as read.
    void summaryRead(const DatasetRows& rows);
    // Rows read after the chambers that are neither (the legends).
    void otherRead(const DatasetRows& rows);

    const DatasetRows& master() const { return m_master; }
    const std::vector<Chamber>& chambers() const { return m_chambers; }
    // The chamber's halves as first read (a chamber prints its halves once), in the
    // columns the workbook and the CSV print.
    const DatasetRows& halves(const Chamber& chamber) const { return chamber.halves; }
    // cds_Resumo's rows, empty before the summary prints.
    const DatasetRows& summary() const { return m_summary; }

    // Every dataset read, in order: the fingerprint that r08-report has always written.
    // The digests are read once the generation's rows are all heard.
    QString fingerprint() const;
    // The summary and legends, and each chamber's master rows, lots and halves; these
    // leave out the database user, so an archive checks the same for any login.
    QString summaryFingerprint() const;
    QList<ChamberPrint> chamberFingerprints() const;

    // One row per printed half; "Conforme Para" only when it is shown.
    Table halvesTable(bool conformePara) const;
    // The summary's rows and, last, the totals row.
    Table summaryTable(bool conformePara) const;

private:
    void startGeneration(const QDateTime& at);
    // Adds rows to digests on the record's digest thread, in the order asked.
    void digest(const DatasetRows& rows, std::shared_ptr<RowFingerprint> first,
                std::shared_ptr<RowFingerprint> second = nullptr);
    // Every digest asked for so far, done.
    void digested() const;

    QDateTime m_generatedAt;
    std::optional<data::StandbyDelay> m_standbyDelay;
    DatasetRows m_master;
    DatasetRows m_summary;
    std::shared_ptr<RowFingerprint> m_print;         // the master, then every read in order
    std::shared_ptr<RowFingerprint> m_summaryPrint;  // the reads after the chambers
    std::vector<Chamber> m_chambers;
    // The digests are taken on a thread of their own while the pages are laid out.
    class Digests;
    std::unique_ptr<Digests> m_digests;
};

}  // namespace r08
