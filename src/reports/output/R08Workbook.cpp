// The workbook writer of report R08 (libxlsxwriter): the halves, the summary and
// the parameters, each a sheet of typed cells with a frozen, filtered header.
#include <algorithm>

#include <QDir>
#include <QFile>
#include <QIODevice>

#include <xlsxwriter.h>

#include <unistd.h>

#include "CNumericLocale.h"
#include "LibraryCalls.h"
#include "OutputFile.h"
#include "R08Saving.h"
#include "StandardErrorCapture.h"
#include "TemporaryFiles.h"

namespace r08 {

namespace {

constexpr double kMinWidth = 8;
constexpr double kMaxWidth = 60;

struct Formats {
    lxw_format* header;
    lxw_format* date;
    lxw_format* dateTime;
};

lxw_datetime excelTime(const QDate& date, const QTime& time) {
    return {date.year(),  date.month(),  date.day(),
            time.hour(),  time.minute(), time.second() + time.msec() / 1000.0};
}

// Writes one cell as the type it holds; a text is always a text (libxlsxwriter
// never reads a string as a formula, whatever it starts with).
lxw_error writeCell(lxw_worksheet* sheet, int row, int column, const QVariant& value, const Formats& formats) {
    const auto r = lxw_row_t(row);
    const auto c = lxw_col_t(column);
    if (value.isNull()) {
        return LXW_NO_ERROR;
    }
    switch (value.metaType().id()) {
        case QMetaType::Double:
            return worksheet_write_number(sheet, r, c, value.toDouble(), nullptr);
        case QMetaType::QDate: {
            lxw_datetime t = excelTime(value.toDate(), QTime(0, 0));
            return worksheet_write_datetime(sheet, r, c, &t, formats.date);
        }
        case QMetaType::QDateTime: {
            const QDateTime time = value.toDateTime();
            lxw_datetime t = excelTime(time.date(), time.time());
            return worksheet_write_datetime(sheet, r, c, &t, formats.dateTime);
        }
        default:
            return worksheet_write_string(sheet, r, c, value.toString().toUtf8().constData(), nullptr);
    }
}

double widthOf(const QVariant& value) {
    switch (value.metaType().id()) {
        case QMetaType::QDate:
            return 11;
        case QMetaType::QDateTime:
            return 17;
        default:
            return value.toString().size() + 2;
    }
}

// `trailingRows`: rows at the end that the header's filter leaves out (a totals
// row, which sorting must not move among the data).
lxw_error writeSheet(lxw_workbook* book, const QString& name, const Table& table, const Formats& formats,
                     int trailingRows = 0) {
    lxw_worksheet* sheet = workbook_add_worksheet(book, name.toUtf8().constData());
    if (!sheet) {
        return LXW_ERROR_MEMORY_MALLOC_FAILED;
    }
    std::vector<double> widths(size_t(table.headers.size()), kMinWidth);
    for (int c = 0; c < table.headers.size(); ++c) {
        worksheet_write_string(sheet, 0, lxw_col_t(c), table.headers.at(c).toUtf8().constData(), formats.header);
        widths[size_t(c)] = std::max(widths[size_t(c)], widthOf(table.headers.at(c)));
    }
    for (int r = 0; r < table.rows.size(); ++r) {
        const QVariantList& row = table.rows.at(r);
        for (int c = 0; c < row.size(); ++c) {
            if (lxw_error e = writeCell(sheet, r + 1, c, row.at(c), formats)) {
                return e;
            }
            widths[size_t(c)] = std::max(widths[size_t(c)], widthOf(row.at(c)));
        }
    }
    for (size_t c = 0; c < widths.size(); ++c) {
        worksheet_set_column(sheet, lxw_col_t(c), lxw_col_t(c), std::min(widths[c], kMaxWidth), nullptr);
    }
    worksheet_freeze_panes(sheet, 1, 0);
    const int filtered = std::max(0, int(table.rows.size()) - trailingRows);
    return worksheet_autofilter(sheet, 0, 0, lxw_row_t(filtered), lxw_col_t(table.headers.size() - 1));
}

// The parameters as the archive words them, dates typed; the line as the page header prints it.
Table parameterTable(const R08Record& record, const Identification& id, const QString& creator) {
    const QVariant printedLine = record.master().value(0, QStringLiteral("DESCRICAO_LINHA"));
    const QString lineCaption = QStringLiteral("Linha Produção");
    Table table;
    table.headers = {QStringLiteral("Parâmetro"), QStringLiteral("Valor")};
    for (const auto& [name, value] : parameterRows(id)) {
        table.rows.append({name, name == lineCaption && !printedLine.isNull() ? printedLine : value});
    }
    table.rows.append({QStringLiteral("Gerado por"), creator});
    return table;
}

// libxlsxwriter keeps each part of the workbook in a temporary file of its own (lxw_tmpfile),
// created with a name and removed a moment later: a SIGKILL between the two would leave the file
// behind. Its calls come here instead, to a file that never has a name, in the same folder.
extern "C" FILE* unnamedWorkbookPart(char* folder) {
    const int fd = core::createUnnamedFile(folder != nullptr ? QByteArray(folder)
                                                              : QFile::encodeName(QDir::tempPath()));
    if (fd < 0) {
        return nullptr;
    }
    FILE* stream = fdopen(fd, "w+b");
    if (stream == nullptr) {
        close(fd);
    }
    return stream;
}

void makeWorkbookPartsWithoutNames() {
    static const bool redirected = core::redirectLibraryCalls(reinterpret_cast<void*>(&lxw_tmpfile),
                                                              reinterpret_cast<void*>(&unnamedWorkbookPart));
    Q_UNUSED(redirected);
}

QString withLibraryLines(const QString& message, const core::StandardErrorCapture& lines) {
    const QString text = lines.text();
    return text.isEmpty() ? message : QStringLiteral("%1 (%2)").arg(message, text);
}

}  // namespace

bool writeWorkbook(const R08Record& record, const Identification& id, const QString& creator, QIODevice& out,
                   QString* error) {
    // libxlsxwriter writes to a file name only: the workbook is made in a temporary file without
    // a name, reached through the name /proc gives its descriptor, then copied. It prints its
    // errors on standard error by itself: they become part of this routine's message. It writes
    // numbers with printf: in the C locale's form, whatever the user's (a decimal comma is no number
    // in the format).
    makeWorkbookPartsWithoutNames();
    const core::CNumericLocale cNumbers;
    const core::StandardErrorCapture libraryLines;
    const core::UnnamedTemporaryFile file;
    if (!file.isOpen()) {
        *error = QStringLiteral("não foi possível criar o arquivo temporário da planilha: %1")
                     .arg(file.errorString());
        return false;
    }
    const QString path = file.procPath();
    QByteArray folder = QFile::encodeName(QDir::tempPath());
    lxw_workbook_options options{};
    options.tmpdir = folder.data();  // its own temporary files go where TMPDIR says too
    lxw_workbook* book =
        path.isEmpty() ? nullptr : workbook_new_opt(QFile::encodeName(path).constData(), &options);
    if (!book) {
        *error = withLibraryLines(QStringLiteral("não foi possível criar a planilha"), libraryLines);
        return false;
    }
    // Made when the report was: the same report gives the same bytes.
    if (id.geradoEm.isValid()) {
        lxw_doc_properties properties{};
        properties.created = time_t(id.geradoEm.toSecsSinceEpoch());
        workbook_set_properties(book, &properties);
    }
    Formats formats{workbook_add_format(book), workbook_add_format(book), workbook_add_format(book)};
    format_set_bold(formats.header);
    format_set_num_format(formats.date, "dd/mm/yyyy");
    format_set_num_format(formats.dateTime, "dd/mm/yyyy hh:mm");
    lxw_error e = writeSheet(book, QStringLiteral("Meias Carcaças"), record.halvesTable(id.tela.exibirConformePara),
                             formats);
    if (!e) {
        e = writeSheet(book, QStringLiteral("Resumo"), record.summaryTable(id.tela.exibirConformePara), formats,
                       1);
    }
    if (!e) {
        e = writeSheet(book, QStringLiteral("Parâmetros"), parameterTable(record, id, creator), formats);
    }
    // Closing writes the file through temporary files of the library's own (without a name, see
    // unnamedWorkbookPart); should they have one for a moment, the terminating signals wait.
    const lxw_error closed = [book] {
        const core::TemporaryNameWindow window;
        return workbook_close(book);
    }();
    if (e || closed) {
        *error = withLibraryLines(QStringLiteral("não foi possível gravar a planilha: %1")
                                      .arg(QString::fromUtf8(lxw_strerror(e ? e : closed))),
                                  libraryLines);
        return false;
    }
    QFile written;
    if (!written.open(file.descriptor(), QIODevice::ReadOnly, QFileDevice::DontCloseHandle) ||
        !written.seek(0)) {
        *error = written.errorString();
        return false;
    }
    const QByteArray bytes = written.readAll();
    return core::writeWhole(out, bytes, error);
}

}  // namespace r08
