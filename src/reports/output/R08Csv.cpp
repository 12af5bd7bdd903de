// The CSV writer of report R08: the halves list, for a spreadsheet set to
// Brazilian Portuguese (semicolons, decimal commas, UTF-8 with a byte-order
// mark), quoted as RFC 4180 says.
#include <cmath>

#include <QIODevice>
#include <QLocale>

#include "OneLineText.h"
#include "OutputFile.h"
#include "R08Saving.h"

namespace r08 {

namespace {

// A text a spreadsheet would take for a formula starts with one of these: it is
// written behind an apostrophe, which the spreadsheet reads as "text follows".
bool looksLikeFormula(const QString& text) {
    return !text.isEmpty() && QStringLiteral("=+-@\t\r").contains(text.front());
}

QString field(const QVariant& value) {
    static const QLocale brazil(QLocale::Portuguese, QLocale::Brazil);
    QString text;
    if (value.isNull()) {
        return text;
    }
    switch (value.metaType().id()) {
        case QMetaType::Double: {
            const double number = value.toDouble();
            text = brazil.toString(number, 'f', number == std::floor(number) ? 0 : 6);
            text.remove(brazil.groupSeparator());
            return text;
        }
        case QMetaType::QDate:
            return value.toDate().toString(QStringLiteral("dd/MM/yyyy"));
        case QMetaType::QDateTime:
            return value.toDateTime().toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
        default:
            // A line break in database text would split the record over two lines for line-based tools.
            text = core::oneLine(value.toString());
            if (looksLikeFormula(text)) {
                text.prepend(u'\'');
            }
            break;
    }
    if (text.contains(u';') || text.contains(u'"')) {
        text = u'"' + QString(text).replace(u'"', QStringLiteral("\"\"")) + u'"';
    }
    return text;
}

QByteArray line(const QVariantList& values) {
    QStringList fields;
    for (const QVariant& value : values) {
        fields.append(field(value));
    }
    return fields.join(u';').toUtf8() + "\r\n";
}

}  // namespace

bool writeCsv(const R08Record& record, const Identification& id, QIODevice& out, QString* error) {
    const Table table = record.halvesTable(id.tela.exibirConformePara);
    QByteArray bytes("\xEF\xBB\xBF");
    bytes += line(QVariantList(table.headers.begin(), table.headers.end()));
    for (const QVariantList& row : table.rows) {
        bytes += line(row);
    }
    return core::writeWhole(out, bytes, error);
}

}  // namespace r08
