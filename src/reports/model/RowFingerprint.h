#pragma once

#include <initializer_list>
#include <memory>

#include <QSet>
#include <QString>
#include <QStringList>

#include "DatasetRows.h"

namespace r08 {

// A SHA-256 digest of the rows a report read, dataset after dataset in the order
// they were opened: for each, its field names, then every row's values, each
// written with its type, so that a null and an empty text, or 1 and "1", differ.
// Two generations that read the same rows in the same order get the same digest.
// Fields named in leftOut (any dataset, any letter case) do not count: columns that
// are printed nowhere and change from one reading to the next.
class RowFingerprint {
public:
    explicit RowFingerprint(const QStringList& leftOut = {});
    ~RowFingerprint();
    RowFingerprint(const RowFingerprint&) = delete;
    RowFingerprint& operator=(const RowFingerprint&) = delete;
    void add(const DatasetRows& dataset);
    // The same rows added to several digests, each value written once.
    static void add(const DatasetRows& dataset, std::initializer_list<RowFingerprint*> prints);
    // Lower-case hexadecimal.
    QString hex() const;

private:
    // The dataset's field names; the columns that count.
    QList<int> startDataset(const DatasetRows& dataset);

    QSet<QString> m_leftOut;  // upper case
    // The running SHA-256, OpenSSL's: a large day's rows are hashed at several times Qt's speed.
    class Sha256;
    std::unique_ptr<Sha256> m_hash;
};

}  // namespace r08
