#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QDateTime>
#include <QStringList>

#include "Error.h"
#include "R08Identification.h"
#include "R08Record.h"
#include "R08Screen.h"
#include "report/Report.h"

namespace data {
class Connection;
class Dataset;
}  // namespace data
namespace report {
class Document;
}

namespace r08 {

class R08Report;

// What one generation of report R08 gives: the laid-out pages, the rows it read
// with their evidence, and what a saved file says of itself. The writers read
// nothing else.
struct Result {
    std::shared_ptr<const report::Document> document;
    std::shared_ptr<const R08Record> record;
    Identification identification;
};

// How the pages are laid out.
struct GenerationOptions {
    report::DeviceType device = report::DeviceType::Screen;
    // The emission moment every page prints; invalid: the clock's when each layout starts.
    QDateTime moment;
    // Hears of each page finished.
    std::function<void(int pages)> progress;
};

// The screen's line is not among the session's production lines: the lines there are, as
// "id (description)", name the choices.
class LinhaError : public data::Error {
public:
    LinhaError(const QString& message, QStringList known) : data::Error(message), m_known(std::move(known)) {}
    const QStringList& known() const { return m_known; }

private:
    QStringList m_known;
};

// One generation of report R08 (version 7 or 6) on one connection: a screen goes
// in; the pages, the record and the identification come out. Every statement
// runs on that connection, the scratch lists and the logo included. The
// windows, r08-report, the archive's check and the benchmarks generate through
// it; the steps of a generation are its own.
class Generation {
public:
    // None for a version there is none of.
    static std::unique_ptr<Generation> of(int versao, data::Connection& connection);
    ~Generation();
    Generation(const Generation&) = delete;
    Generation& operator=(const Generation&) = delete;

    int versao() const;
    data::Connection& connection() const { return m_connection; }

    // The session's production lines as the screen lists them (ID_LINHA_PRODUCAO,
    // CODIGO_EMPRESA, DESCRICAO), read anew.
    const data::Dataset& linhas();
    // Raises LinhaError when the line is not among the lines last read.
    void conferirLinha(double idLinhaProducao) const;

    // The screen generated to its last page; none when its line, date and lists
    // have nothing to print. A list value that is no whole number raises
    // ListaError, a line that is not the session's LinhaError.
    std::optional<Result> run(const Screen& tela, const GenerationOptions& options = {});

    // The same in parts: prepare (false: nothing to print), then either lay it out
    // to the end, or let a viewer lay out layout() page by page, showing the first
    // pages while the rest is laid out, and take the result of its pages.
    bool prepare(const Screen& tela, const GenerationOptions& options = {});
    Result layOut();
    report::Report& layout();
    Result result(std::shared_ptr<const report::Document> document) const;

    // The model, for the tests that look inside a generation.
    R08Report& report() { return *m_report; }

private:
    Generation(data::Connection& connection, std::unique_ptr<R08Report> report);

    data::Connection& m_connection;
    std::unique_ptr<R08Report> m_report;
    GenerationOptions m_options;
};

}  // namespace r08
