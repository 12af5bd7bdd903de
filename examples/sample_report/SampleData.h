#pragma once

#include <map>
#include <vector>

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>

namespace report::sample {

// Synthetic data with the shape of a cooling-chamber mapping: chambers with
// their lots and carcass halves, a summary per chamber and destination, and
// the catalogues the legends explain.
struct Half {
    int lot = 0;  // lot sequence of the day
    int sequence = 0;
    QString band;  // "A" or "B"
    QString classification;
    QString identity;  // identity document number
    QString anomalies;
    QString status;
    bool rendering = false;  // sent to rendering: printed white on red
};

struct Chamber {
    int number = 0;
    QString description;
    QString maturation;
    QDateTime closing;  // invalid when the chamber is still open
    std::vector<int> lots;
    std::vector<Half> halves;
};

struct SummaryRow {
    QString chamber;
    QString classification;
    QString status;
    QString anomalies;
    double total = 0;
    double disqualified = 0;
    double qualified = 0;
};

struct Data {
    QString line;
    QDate slaughterDate;
    QString inspection;
    QString user;
    QString chambersFilter;
    QString destinationsFilter;
    QString lotsFilter;
    std::vector<Chamber> chambers;
    std::vector<SummaryRow> summary;
    std::map<QString, QString> destinations;  // code to description
    std::map<int, QString> anomalies;         // code to description
    int halfCount() const;
};

// About `halves` halves spread over chambers of a few hundred halves each;
// the same seed gives the same data.
Data generate(int halves, unsigned seed = 8);

}  // namespace report::sample
