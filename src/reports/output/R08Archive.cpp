/*
 * Turns a report's identification into sealed PDF metadata, reads it back from an archive, and
 * tells whether a new generation still matches. pdfMetadata writes the fields and a digest over
 * them; readIdentification accepts a packet only when that digest and the required fields hold.
 * metadataDisagreement then holds the file's other titles, dates and program names against the
 * accepted fields. verify starts a Verification from the row fingerprints, and comparePages or
 * allPagesGone adds the pages to that same object. Each of these ends in settle, which derives
 * matches again, and text words the outcome.
 */
#include "R08Archive.h"

#include <algorithm>
#include <map>

#include <QCryptographicHash>
#include <QDir>
#include <QRegularExpression>
#include <QXmlStreamReader>

#include "DocumentsFolder.h"
#include "report/Document.h"

namespace r08 {

namespace {

// Written into each archive and searched for on reading: with another value, archives already
// saved would read as having no report fields.
const QString kNamespace = QStringLiteral("urn:r08:mapeamento-camaras:1");
// The seal is an element among the fields it covers, so the reader must take it out before
// computing the digest again.
const QString kSeal = QStringLiteral("selo");
const QString kDateFormat = QStringLiteral("dd/MM/yyyy");

using Fields = QList<std::pair<QString, QString>>;

// Fixed notation with no decimals: 12.0 gives "12", and a large number never turns into an
// exponent.
QString lineCode(double linha) {
    return QString::number(linha, 'f', 0);
}

// The order is that of identificationFields(), and the seal depends on it: the same fields in
// another order give another digest.
Fields fieldsOf(const Identification& id) {
    Fields fields;
    for (const IdentificationField& f : identificationFields()) {
        fields.append({QLatin1String(f.nome), f.texto(id)});
    }
    return fields;
}

// Used both to write the title and to check it later, so a change of wording makes the titles of
// existing archives disagree. The three values go in through one arg call, so a "%2" inside a
// description is not replaced.
QString reportTitle(const Identification& id) {
    return QStringLiteral("%1 - %2 - %3").arg(id.relatorio, id.linhaDescricao, id.tela.dataAbate.toString(kDateFormat));
}

// "D:YYYYMMDDHHmmSS+HH'mm'", the Info dictionary's form of a moment, back to one.
QDateTime fromPdfDate(const QString& text) {
    static const QRegularExpression form(
        QStringLiteral("^D:(\\d{14})(?:([+-])(\\d{2})'(\\d{2})'?|Z(?:00'00'?)?)?$"));
    const QRegularExpressionMatch m = form.match(text);
    if (!m.hasMatch()) {
        // A null moment, which differs from any valid one, so the caller reports a missing or
        // malformed date as a disagreement.
        return {};
    }
    const QDateTime local = QDateTime::fromString(m.captured(1), QStringLiteral("yyyyMMddHHmmss"));
    // "D:20240305143000-03'00'" gives sign -1 and offset -10800 seconds. With Z or no zone at all
    // the captures are empty, toInt gives 0 and the moment is taken as UTC.
    const int sign = m.captured(2) == u"-" ? -1 : 1;
    const int offset = sign * (m.captured(3).toInt() * 3600 + m.captured(4).toInt() * 60);
    return QDateTime(local.date(), local.time(), Qt::OffsetFromUTC, offset);
}

// The elements of an XMP packet outside the report's namespace, by name ("title" is dc:title's text).
std::map<QString, QString> standardXmpFields(const QByteArray& xmp) {
    std::map<QString, QString> out;
    QXmlStreamReader reader(xmp);
    while (!reader.atEnd()) {
        reader.readNext();
        // The report's own fields are skipped because one of them could share a name with a
        // standard entry.
        if (!reader.isStartElement() || reader.namespaceUri() == kNamespace) {
            continue;
        }
        const QString name = reader.name().toString();
        if (name == u"title" || name == u"CreatorTool" || name == u"CreateDate" || name == u"ModifyDate" ||
            name == u"MetadataDate" || name == u"Producer") {
            // XMP wraps a title in rdf:Alt and rdf:li, so the text has to be gathered from child
            // elements, and trimming drops the white space that lays them out. If a name comes
            // twice, the last one stays.
            out[name] = reader.readElementText(QXmlStreamReader::IncludeChildElements).trimmed();
        }
    }
    return out;
}

// A digest of the fields, names and values in order: any edited field no longer matches it.
QString seal(const Fields& fields) {
    QCryptographicHash hash(QCryptographicHash::Sha256);
    for (const auto& [name, value] : fields) {
        hash.addData(name.toUtf8());
        // The separators keep the boundary between name and value in the digest: without them "ab"
        // with "c" and "a" with "bc" would hash the same bytes.
        hash.addData("\x1f");
        hash.addData(value.toUtf8());
        hash.addData("\x1e");
    }
    return QString::fromLatin1(hash.result().toHex());
}

// Upper-case digits are refused: seal and toHex write lower case, and digests are compared as
// plain text.
bool isDigest(const QString& text) {
    static const QRegularExpression hex(QStringLiteral("^[0-9a-f]{64}$"));
    return hex.match(text).hasMatch();
}

}  // namespace

QString proposedFileName(double linha, const QDate& dataAbate, const QString& suffix) {
    return QStringLiteral("R08-linha%1-%2.%3")
        .arg(lineCode(linha), dataAbate.toString(QStringLiteral("dd-MM-yyyy")), suffix);
}

QString proposedFilePath(double linha, const QDate& dataAbate, const QString& suffix) {
    return QDir(core::saveFolder()).filePath(proposedFileName(linha, dataAbate, suffix));
}

namespace {
// Stored in sealed fields, so it has to stay as it is for pageWriterOf to recognise archives
// already written.
const QString kItemsWriter = QStringLiteral("itens-1");
}

// The inverse of pageWriterName: an empty field means PaintEngine, and that is also what
// pageWriterName writes for it. Any other unknown name gives none rather than a default, so the
// caller can tell it from a known writer.
std::optional<report::PdfPageWriter> pageWriterOf(const Identification& id) {
    if (id.escritorPaginas.isEmpty()) {
        return report::PdfPageWriter::PaintEngine;
    }
    if (id.escritorPaginas == kItemsWriter) {
        return report::PdfPageWriter::DrawingItems;
    }
    return std::nullopt;
}

QString pageWriterName(report::PdfPageWriter writer) {
    return writer == report::PdfPageWriter::DrawingItems ? kItemsWriter : QString();
}

report::PdfMetadata pdfMetadata(const Identification& id, const QString& creator) {
    report::PdfMetadata m;
    // A writer name that is not known falls back to DrawingItems here, while the field itself is
    // still written as id holds it.
    m.pageWriter = pageWriterOf(id).value_or(report::PdfPageWriter::DrawingItems);
    m.title = reportTitle(id);
    m.creator = creator;
    m.created = id.geradoEm;
    m.fieldNamespace = kNamespace;
    m.fieldPrefix = QStringLiteral("r08");
    // The program is put into a copy before sealing, so that the sealed field and the creator
    // entry carry the same text, which metadataDisagreement later requires.
    Identification sealed = id;
    sealed.programa = creator;
    m.fields = fieldsOf(sealed);
    // The digest is taken before the seal is appended, so it covers every field but itself. A
    // field added after this point would break the seal on reading.
    m.fields.append({kSeal, seal(m.fields)});
    return m;
}

std::optional<Identification> readIdentification(const QByteArray& xmp, QString* why) {
    Fields fields;
    QXmlStreamReader reader(xmp);
    // atEnd also turns true on a parse error, so the loop ends on malformed XML and hasError has
    // to be asked afterwards.
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isStartElement() && reader.namespaceUri() == kNamespace) {
            const QString name = reader.name().toString();
            fields.append({name, reader.readElementText(QXmlStreamReader::IncludeChildElements)});
        }
    }
    if (reader.hasError() || fields.isEmpty()) {
        *why = QStringLiteral("não é um arquivo do relatório R08 (sem os metadados do relatório)");
        return std::nullopt;
    }
    QString sealed;
    Fields sealedFields;
    // The remaining fields keep the order they have in the packet, since the digest is computed
    // over that order.
    for (const auto& field : fields) {
        if (field.first == kSeal) {
            sealed = field.second;
        } else {
            sealedFields.append(field);
        }
    }
    // Checked before any value is interpreted, so nothing below works on fields that do not match
    // their seal.
    if (sealed.isEmpty() || sealed != seal(sealedFields)) {
        *why = QStringLiteral("os metadados do relatório faltam ou foram alterados");
        return std::nullopt;
    }
    // The first field of that name, or an empty text when there is none; ler is therefore called
    // for absent fields too.
    auto value = [&](const QString& name) {
        for (const auto& [n, v] : sealedFields) {
            if (n == name) {
                return v;
            }
        }
        return QString();
    };
    Identification id;
    for (const IdentificationField& f : identificationFields()) {
        f.ler(id, value(QLatin1String(f.nome)));
    }
    bool versionOk = false;
    bool lineOk = false;
    // Version and line are parsed again from their text because the number in id alone would not
    // show whether the text was a number.
    value(QStringLiteral("versao")).toInt(&versionOk);
    value(QStringLiteral("linha")).toDouble(&lineOk);
    // True for an empty list as well: an archive without chambers is accepted, one with a chamber
    // lacking its id is not.
    const bool chambersOk = std::all_of(id.impressaoDigitalCamaras.begin(), id.impressaoDigitalCamaras.end(),
                                        [](const ChamberPrint& c) { return !c.id.isEmpty(); });
    if (!versionOk || (id.versao != 6 && id.versao != 7) || !lineOk || !id.tela.dataAbate.isValid() ||
        !isDigest(id.impressaoDigital) || !isDigest(id.impressaoDigitalResumo) || !chambersOk) {
        *why = QStringLiteral("os metadados do relatório estão incompletos");
        return std::nullopt;
    }
    return id;
}

// Chambers are paired by id, not by caption or position. With A and B archived and a changed B and
// a new C now, the first pass lists A and B under their archived captions and the second adds C
// under its current one.
Verification verify(const Identification& archived, const R08Record& now) {
    Verification v;
    v.summaryChanged = archived.impressaoDigitalResumo != now.summaryFingerprint();
    const QList<ChamberPrint> current = now.chamberFingerprints();
    auto find = [](const QList<ChamberPrint>& in, const QString& id) -> const ChamberPrint* {
        for (const ChamberPrint& c : in) {
            if (c.id == id) {
                return &c;
            }
        }
        return nullptr;
    };
    for (const ChamberPrint& was : archived.impressaoDigitalCamaras) {
        const ChamberPrint* is = find(current, was.id);
        if (!is || is->fingerprint != was.fingerprint) {
            v.changedChambers.append(was.caption);
        }
    }
    for (const ChamberPrint& is : current) {
        if (!find(archived.impressaoDigitalCamaras, is.id)) {
            v.changedChambers.append(is.caption);
        }
    }
    // The page counts are still 0 and the page lists empty here, so matches speaks for the rows
    // alone until comparePages or allPagesGone runs.
    v.settle();
    return v;
}

void Verification::settle() {
    // Between them the chambers and the summary hold every row the report read; the pages,
    // everything the archive shows.
    matches = changedChambers.isEmpty() && !summaryChanged && changedPages.isEmpty() && changedDocument.isEmpty() &&
              archivedPages == pages && sealedPages == archivedPages && !logoChanged && !emissionSettingChanged;
}

QString metadataDisagreement(const Identification& id, const ShownPdf& pdf) {
    const std::map<QString, QString> xmp = standardXmpFields(pdf.xmp);
    // A missing entry reads as empty text, so it disagrees wherever a non-empty value is expected.
    const auto in = [](const std::map<QString, QString>& map, const QString& key) {
        const auto found = map.find(key);
        return found == map.end() ? QString() : found->second;
    };
    const QString title = reportTitle(id);
    const QString moment = id.geradoEm.toString(Qt::ISODate);
    // Each entry is compared as exact text, and the first that differs is the one reported. When
    // id has no program, the two creator entries are held against each other; the producer is
    // compared between Info and XMP in the same way.
    const struct {
        const char* what;
        QString is;
        QString shouldBe;
    } entries[] = {
        {"o título do XMP", in(xmp, QStringLiteral("title")), title},
        {"a data de criação do XMP", in(xmp, QStringLiteral("CreateDate")), moment},
        {"a data de alteração do XMP", in(xmp, QStringLiteral("ModifyDate")), moment},
        {"a data dos metadados do XMP", in(xmp, QStringLiteral("MetadataDate")), moment},
        {"o programa do XMP", in(xmp, QStringLiteral("CreatorTool")),
         id.programa.isEmpty() ? in(pdf.info, QStringLiteral("/Creator")) : id.programa},
        {"o título do dicionário Info", in(pdf.info, QStringLiteral("/Title")), title},
        {"o programa do dicionário Info", in(pdf.info, QStringLiteral("/Creator")),
         in(xmp, QStringLiteral("CreatorTool"))},
        {"o produtor do dicionário Info", in(pdf.info, QStringLiteral("/Producer")),
         in(xmp, QStringLiteral("Producer"))},
    };
    for (const auto& e : entries) {
        if (e.is != e.shouldBe) {
            return QStringLiteral("%1 não confere com os campos selados").arg(QString::fromUtf8(e.what));
        }
    }
    for (const char* key : {"/CreationDate", "/ModDate"}) {
        const QDateTime at = fromPdfDate(in(pdf.info, QString::fromLatin1(key)));
        // QDateTime equality compares instants, so 14:30 at -03:00 equals 17:30 UTC; the offset is
        // compared too so that a rewritten zone shows. The Info form has whole seconds, so
        // geradoEm must carry no milliseconds to be equal.
        if (at != id.geradoEm || at.offsetFromUtc() != id.geradoEm.offsetFromUtc()) {
            return QStringLiteral("a data %1 do dicionário Info não confere com os campos selados")
                .arg(QString::fromLatin1(key).mid(1));
        }
    }
    return {};
}

namespace {

// The outline's entries a page belongs to, by caption.
QStringList sectionsOn(const report::Document& document, int page) {
    QStringList out;
    for (const report::OutlineEntry& entry : document.outline()) {
        if (entry.page <= page && page <= entry.lastPage && !out.contains(entry.caption)) {
            out.append(entry.caption);
        }
    }
    return out;
}

void addSections(const QStringList& sections, QStringList* into) {
    for (const QString& s : sections) {
        if (!into->contains(s)) {
            into->append(s);
        }
    }
}

}  // namespace

// Expects the Verification that verify filled for the same archive. It appends to the lists
// without clearing them, so one object takes one comparison.
void comparePages(const Identification& archived, const ShownPdf& archive, const Identification& now,
                  const ShownPdf& written, const report::Document& document, Verification* v) {
    v->pagesCompared = true;
    v->archivedPages = int(archive.pages.size());
    v->sealedPages = archived.paginas;
    v->pages = int(written.pages.size());
    for (int p = 0; p < std::max(v->archivedPages, v->pages); ++p) {
        // Pages are paired by position: with 3 archived and 4 now, page 4 counts as changed, and a
        // page inserted early makes the following ones differ as well.
        const bool both = p < v->archivedPages && p < v->pages;
        // The login printed on the archive's page must be the one its metadata records.
        if (!both || archive.pages[size_t(p)].digest != written.pages[size_t(p)].digest ||
            archive.pages[size_t(p)].usuario != archived.usuario) {
            v->changedPages.append(p + 1);
            // A page found only in the archive has no place in the new document's outline, so it
            // adds a number but no section.
            if (p < v->pages) {
                addSections(sectionsOn(document, p), &v->changedSections);
            }
        }
    }
    // The first pass finds entries changed or gone, the second those that are new, so each name is
    // listed once.
    for (const auto& [name, digest] : archive.document) {
        const auto now = written.document.find(name);
        if (now == written.document.end() || now->second != digest) {
            v->changedDocument.append(name);
        }
    }
    for (const auto& [name, digest] : written.document) {
        if (!archive.document.count(name)) {
            v->changedDocument.append(name);
        }
    }
    v->changedDocument.sort();
    // Older archives did not record these: their pages alone speak for them.
    v->logoChanged = !archived.logotipo.isEmpty() && archived.logotipo != now.logotipo;
    v->emissionSettingChanged =
        !archived.imprimeDataEmissao.isEmpty() && archived.imprimeDataEmissao != now.imprimeDataEmissao;
    v->settle();
}

// There is no new document to take sections from, so changedSections stays as it was. For an
// archive of 3 pages, changedPages becomes 1, 2, 3 against 0 pages now.
void allPagesGone(const Identification& archived, const ShownPdf& archive, Verification* v) {
    v->pagesCompared = true;
    v->archivedPages = int(archive.pages.size());
    v->sealedPages = archived.paginas;
    v->pages = 0;
    for (int p = 0; p < v->archivedPages; ++p) {
        v->changedPages.append(p + 1);
    }
    v->settle();
}

QString Verification::text(const Identification& archived) const {
    if (matches) {
        return QStringLiteral("confere: linha %1, %2, impressão digital %3")
            .arg(lineCode(archived.tela.linha), archived.tela.dataAbate.toString(kDateFormat),
                 archived.impressaoDigital);
    }
    return QStringLiteral("difere: ") + differences(archived);
}

QString Verification::differences(const Identification& archived) const {
    const QString what = QStringLiteral("linha %1, %2")
                             .arg(lineCode(archived.tela.linha), archived.tela.dataAbate.toString(kDateFormat));
    QStringList parts;
    if (!changedChambers.isEmpty()) {
        parts.append(QStringLiteral("câmaras alteradas: %1").arg(changedChambers.join(QStringLiteral(", "))));
    }
    // The summary is mentioned even when unchanged, so parts is never empty and the text after the
    // line and day always has content.
    parts.append(summaryChanged ? QStringLiteral("resumo alterado") : QStringLiteral("resumo igual"));
    if (archivedPages != pages) {
        parts.append(QStringLiteral("páginas: %1 no arquivo, %2 agora").arg(archivedPages).arg(pages));
    }
    if (pagesCompared && sealedPages != archivedPages) {
        parts.append(
            QStringLiteral("páginas: %1 nos campos selados, %2 no arquivo").arg(sealedPages).arg(archivedPages));
    }
    if (!changedPages.isEmpty()) {
        QStringList numbers;
        for (int p : changedPages) {
            numbers.append(QString::number(p));
        }
        QString listed = QStringLiteral("páginas alteradas: %1").arg(numbers.join(QStringLiteral(", ")));
        if (!changedSections.isEmpty()) {
            listed += QStringLiteral(" (%1)").arg(changedSections.join(QStringLiteral(", ")));
        }
        parts.append(listed);
    }
    if (!changedDocument.isEmpty()) {
        parts.append(QStringLiteral("documento alterado: %1").arg(changedDocument.join(QStringLiteral(", "))));
    }
    if (logoChanged) {
        parts.append(QStringLiteral("logotipo alterado"));
    }
    if (emissionSettingChanged) {
        parts.append(QStringLiteral("impressão da data de emissão alterada"));
    }
    // Gives for example "linha 12, 05/03/2024; resumo igual; páginas: 3 no arquivo, 4 agora".
    return QStringLiteral("%1; %2").arg(what, parts.join(QStringLiteral("; ")));
}

QList<std::pair<QString, QVariant>> parameterRows(const Identification& id) {
    QList<std::pair<QString, QVariant>> rows;
    for (const IdentificationField& f : identificationFields()) {
        // A field without legenda is not listed; one with legenda but no valor falls back to its
        // metadata text.
        if (f.legenda) {
            rows.append({QString::fromUtf8(f.legenda), f.valor ? f.valor(id) : QVariant(f.texto(id))});
        }
    }
    return rows;
}

}  // namespace r08
