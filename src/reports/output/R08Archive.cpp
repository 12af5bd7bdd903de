#include "R08Archive.h"

#include <algorithm>
#include <map>

#include <QCryptographicHash>
#include <QDir>
#include <QRegularExpression>
#include <QXmlStreamReader>

#include "Connection.h"
#include "DocumentsFolder.h"
#include "R08Report.h"
#include "U_Global_Library.h"
#include "report/Document.h"
#include "report/ReportItems.h"

namespace r08 {

namespace {

const QString kNamespace = QStringLiteral("urn:r08:mapeamento-camaras:1");
const QString kSeal = QStringLiteral("selo");
const QString kDateFormat = QStringLiteral("dd/MM/yyyy");

using Fields = QList<std::pair<QString, QString>>;

QString yesNo(bool on) {
    return on ? QStringLiteral("sim") : QStringLiteral("não");
}

QString lineCode(double linha) {
    return QString::number(linha, 'f', 0);
}

// One line per chamber: its key, its digest and its caption (last: it may hold anything but a line break).
QString chamberLines(const QList<ChamberPrint>& chambers) {
    QStringList lines;
    for (const ChamberPrint& c : chambers) {
        lines.append(QStringLiteral("%1;%2;%3").arg(c.id, c.fingerprint, QString(c.caption).remove(u'\n')));
    }
    return lines.join(u'\n');
}

std::optional<QList<ChamberPrint>> parseChamberLines(const QString& text) {
    QList<ChamberPrint> out;
    for (const QString& line : text.split(u'\n', Qt::SkipEmptyParts)) {
        const int first = line.indexOf(u';');
        const int second = line.indexOf(u';', first + 1);
        if (first <= 0 || second < 0) {
            return std::nullopt;
        }
        out.append({line.left(first), line.mid(second + 1), line.mid(first + 1, second - first - 1)});
    }
    return out;
}

Fields fieldsOf(const Identification& id) {
    return {
        {QStringLiteral("relatorio"), id.relatorio},
        {QStringLiteral("versao"), QString::number(id.versao)},
        {QStringLiteral("linha"), lineCode(id.linha)},
        {QStringLiteral("linhaDescricao"), id.linhaDescricao},
        {QStringLiteral("dataAbate"), id.dataAbate.toString(kDateFormat)},
        {QStringLiteral("empresa"), id.empresa},
        {QStringLiteral("habilitacoes"), id.habilitacoes},
        {QStringLiteral("lotes"), id.lotes},
        {QStringLiteral("camaras"), id.camaras},
        {QStringLiteral("filtroHabilitacoes"), id.filtroHabilitacoes},
        {QStringLiteral("filtroLotes"), id.filtroLotes},
        {QStringLiteral("filtroCamaras"), id.filtroCamaras},
        {QStringLiteral("exibirConformePara"), yesNo(id.exibirConformePara)},
        {QStringLiteral("exibirAssinaturas"), yesNo(id.exibirAssinaturas)},
        {QStringLiteral("exibirConciliacao"), yesNo(id.exibirConciliacao)},
        {QStringLiteral("servidor"), id.servidor},
        {QStringLiteral("banco"), id.banco},
        {QStringLiteral("usuario"), id.usuario},
        {QStringLiteral("geradoEm"), id.geradoEm.toString(Qt::ISODate)},
        {QStringLiteral("paginas"), QString::number(id.paginas)},
        {QStringLiteral("impressaoDigital"), id.impressaoDigital},
        {QStringLiteral("impressaoDigitalResumo"), id.impressaoDigitalResumo},
        {QStringLiteral("impressaoDigitalCamaras"), chamberLines(id.impressaoDigitalCamaras)},
        {QStringLiteral("logotipo"), id.logotipo},
        {QStringLiteral("imprimeDataEmissao"), id.imprimeDataEmissao},
        {QStringLiteral("programa"), id.programa},
        {QStringLiteral("atrasoReplica"), id.atrasoReplica},
    };
}

QString reportTitle(const Identification& id) {
    return QStringLiteral("%1 - %2 - %3").arg(id.relatorio, id.linhaDescricao, id.dataAbate.toString(kDateFormat));
}

// "D:YYYYMMDDHHmmSS+HH'mm'", the Info dictionary's form of a moment, back to one.
QDateTime fromPdfDate(const QString& text) {
    static const QRegularExpression form(
        QStringLiteral("^D:(\\d{14})(?:([+-])(\\d{2})'(\\d{2})'?|Z(?:00'00'?)?)?$"));
    const QRegularExpressionMatch m = form.match(text);
    if (!m.hasMatch()) {
        return {};
    }
    const QDateTime local = QDateTime::fromString(m.captured(1), QStringLiteral("yyyyMMddHHmmss"));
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
        if (!reader.isStartElement() || reader.namespaceUri() == kNamespace) {
            continue;
        }
        const QString name = reader.name().toString();
        if (name == u"title" || name == u"CreatorTool" || name == u"CreateDate" || name == u"ModifyDate" ||
            name == u"MetadataDate" || name == u"Producer") {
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
        hash.addData("\x1f");
        hash.addData(value.toUtf8());
        hash.addData("\x1e");
    }
    return QString::fromLatin1(hash.result().toHex());
}

bool isDigest(const QString& text) {
    static const QRegularExpression hex(QStringLiteral("^[0-9a-f]{64}$"));
    return hex.match(text).hasMatch();
}

}  // namespace

Identification identify(const R08Report& relatorio, int pages) {
    const data::Connection& connection = relatorio.Q_Relatorio.connection();
    const data::ServerAddress server = data::ServerAddress::parse(connection.databaseName());
    const R08Record& record = relatorio.registro();
    const Screen& tela = relatorio.tela();
    Identification id;
    id.relatorio = relatorio.ppRel.documentName();
    id.versao = relatorio.versao();
    id.linha = tela.linha;
    id.linhaDescricao = relatorio.descricaoLinha(tela.linha);
    id.dataAbate = tela.dataAbate;
    id.empresa = connection.param(QString::fromLatin1(TGlobal_Library::kDefaultCompanyParam));
    id.filtroHabilitacoes = tela.habilitacoes;
    id.filtroLotes = tela.lotes;
    id.filtroCamaras = tela.camaras;
    id.habilitacoes = relatorio.listaProcedenciaFiltro;
    id.lotes = relatorio.listaLoteFiltro;
    id.camaras = listaNoCabecalho(id.filtroCamaras);
    id.exibirConformePara = tela.exibirConformePara;
    id.exibirAssinaturas = tela.exibirAssinaturas;
    id.exibirConciliacao = tela.exibirConciliacao;
    id.servidor = server.port > 0 ? QStringLiteral("%1:%2").arg(server.host).arg(server.port) : server.host;
    id.banco = server.database;
    id.usuario = record.master().value(0, QStringLiteral("USUARIO")).toString();
    // With its offset from UTC, so that archives from plants in other time zones compare.
    id.geradoEm = record.generatedAt().toOffsetFromUtc(record.generatedAt().offsetFromUtc());
    id.paginas = pages;
    id.impressaoDigital = record.fingerprint();
    id.impressaoDigitalResumo = record.summaryFingerprint();
    id.impressaoDigitalCamaras = record.chamberFingerprints();
    const auto* logo = relatorio.ppRel.find<report::Image>(QStringLiteral("ppImage2"));
    id.logotipo = pictureFingerprint(logo && logo->isVisible() ? logo->picture() : QImage());
    id.imprimeDataEmissao = yesNo(relatorio.ImprimiDataEmissao);
    if (const std::optional<data::StandbyDelay>& delay = record.standbyDelay()) {
        id.atrasoReplica = (delay->seconds ? QString::number(*delay->seconds) : QStringLiteral("?")) +
                           (delay->paused ? QStringLiteral(" pausada") : QString());
    }
    return id;
}

Screen screenOf(const Identification& id) {
    Screen tela;
    tela.linha = id.linha;
    tela.dataAbate = id.dataAbate;
    tela.habilitacoes = id.filtroHabilitacoes;
    tela.lotes = id.filtroLotes;
    tela.camaras = id.filtroCamaras;
    tela.exibirConformePara = id.exibirConformePara;
    tela.exibirAssinaturas = id.exibirAssinaturas;
    tela.exibirConciliacao = id.exibirConciliacao;
    return tela;
}

QString proposedFileName(double linha, const QDate& dataAbate, const QString& suffix) {
    return QStringLiteral("R08-linha%1-%2.%3")
        .arg(lineCode(linha), dataAbate.toString(QStringLiteral("dd-MM-yyyy")), suffix);
}

QString proposedFilePath(double linha, const QDate& dataAbate, const QString& suffix) {
    return QDir(core::saveFolder()).filePath(proposedFileName(linha, dataAbate, suffix));
}

report::PdfMetadata pdfMetadata(const Identification& id, const QString& creator) {
    report::PdfMetadata m;
    m.title = reportTitle(id);
    m.creator = creator;
    m.created = id.geradoEm;
    m.fieldNamespace = kNamespace;
    m.fieldPrefix = QStringLiteral("r08");
    Identification sealed = id;
    sealed.programa = creator;
    m.fields = fieldsOf(sealed);
    m.fields.append({kSeal, seal(m.fields)});
    return m;
}

std::optional<Identification> readIdentification(const QByteArray& xmp, QString* why) {
    Fields fields;
    QXmlStreamReader reader(xmp);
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
    for (const auto& field : fields) {
        if (field.first == kSeal) {
            sealed = field.second;
        } else {
            sealedFields.append(field);
        }
    }
    if (sealed.isEmpty() || sealed != seal(sealedFields)) {
        *why = QStringLiteral("os metadados do relatório faltam ou foram alterados");
        return std::nullopt;
    }
    auto value = [&](const char* name) {
        for (const auto& [n, v] : sealedFields) {
            if (n == QLatin1String(name)) {
                return v;
            }
        }
        return QString();
    };
    Identification id;
    bool versionOk = false;
    bool lineOk = false;
    id.relatorio = value("relatorio");
    id.versao = value("versao").toInt(&versionOk);
    id.linha = value("linha").toDouble(&lineOk);
    id.linhaDescricao = value("linhaDescricao");
    id.dataAbate = QDate::fromString(value("dataAbate"), kDateFormat);
    id.empresa = value("empresa");
    id.filtroHabilitacoes = value("filtroHabilitacoes");
    id.filtroLotes = value("filtroLotes");
    id.filtroCamaras = value("filtroCamaras");
    id.habilitacoes = value("habilitacoes");
    id.lotes = value("lotes");
    id.camaras = value("camaras");
    id.exibirConformePara = value("exibirConformePara") == yesNo(true);
    id.exibirAssinaturas = value("exibirAssinaturas") == yesNo(true);
    id.exibirConciliacao = value("exibirConciliacao") == yesNo(true);
    id.servidor = value("servidor");
    id.banco = value("banco");
    id.usuario = value("usuario");
    id.geradoEm = QDateTime::fromString(value("geradoEm"), Qt::ISODate);
    id.paginas = value("paginas").toInt();
    id.impressaoDigital = value("impressaoDigital");
    id.impressaoDigitalResumo = value("impressaoDigitalResumo");
    id.logotipo = value("logotipo");
    id.imprimeDataEmissao = value("imprimeDataEmissao");
    id.programa = value("programa");
    id.atrasoReplica = value("atrasoReplica");
    const auto chambers = parseChamberLines(value("impressaoDigitalCamaras"));
    if (!versionOk || (id.versao != 6 && id.versao != 7) || !lineOk || !id.dataAbate.isValid() ||
        !isDigest(id.impressaoDigital) || !isDigest(id.impressaoDigitalResumo) || !chambers) {
        *why = QStringLiteral("os metadados do relatório estão incompletos");
        return std::nullopt;
    }
    id.impressaoDigitalCamaras = *chambers;
    return id;
}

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
    v.settle();
    return v;
}

void Verification::settle() {
    // Between them the chambers and the summary hold every row the report read; the pages,
    // everything the archive shows.
    matches = changedChambers.isEmpty() && !summaryChanged && changedPages.isEmpty() &&
              archivedPages == pages && sealedPages == archivedPages && !logoChanged && !emissionSettingChanged;
}

QString metadataDisagreement(const Identification& id, const ShownPdf& pdf) {
    const std::map<QString, QString> xmp = standardXmpFields(pdf.xmp);
    const auto in = [](const std::map<QString, QString>& map, const QString& key) {
        const auto found = map.find(key);
        return found == map.end() ? QString() : found->second;
    };
    const QString title = reportTitle(id);
    const QString moment = id.geradoEm.toString(Qt::ISODate);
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

void comparePages(const Identification& archived, const ShownPdf& archive, const Identification& now,
                  const ShownPdf& written, const report::Document& document, Verification* v) {
    v->pagesCompared = true;
    v->archivedPages = int(archive.pages.size());
    v->sealedPages = archived.paginas;
    v->pages = int(written.pages.size());
    for (int p = 0; p < std::max(v->archivedPages, v->pages); ++p) {
        const bool both = p < v->archivedPages && p < v->pages;
        // The login printed on the archive's page must be the one its metadata records.
        if (!both || archive.pages[size_t(p)].digest != written.pages[size_t(p)].digest ||
            archive.pages[size_t(p)].usuario != archived.usuario) {
            v->changedPages.append(p + 1);
            if (p < v->pages) {
                addSections(sectionsOn(document, p), &v->changedSections);
            }
        }
    }
    // Older archives did not record these: their pages alone speak for them.
    v->logoChanged = !archived.logotipo.isEmpty() && archived.logotipo != now.logotipo;
    v->emissionSettingChanged =
        !archived.imprimeDataEmissao.isEmpty() && archived.imprimeDataEmissao != now.imprimeDataEmissao;
    v->settle();
}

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
            .arg(lineCode(archived.linha), archived.dataAbate.toString(kDateFormat), archived.impressaoDigital);
    }
    return QStringLiteral("difere: ") + differences(archived);
}

QString Verification::differences(const Identification& archived) const {
    const QString what = QStringLiteral("linha %1, %2")
                             .arg(lineCode(archived.linha), archived.dataAbate.toString(kDateFormat));
    QStringList parts;
    if (!changedChambers.isEmpty()) {
        parts.append(QStringLiteral("câmaras alteradas: %1").arg(changedChambers.join(QStringLiteral(", "))));
    }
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
    if (logoChanged) {
        parts.append(QStringLiteral("logotipo alterado"));
    }
    if (emissionSettingChanged) {
        parts.append(QStringLiteral("impressão da data de emissão alterada"));
    }
    return QStringLiteral("%1; %2").arg(what, parts.join(QStringLiteral("; ")));
}

QList<std::pair<QString, QString>> parameterRows(const Identification& id) {
    return {
        {QStringLiteral("Relatório"), id.relatorio},
        {QStringLiteral("Versão"), QString::number(id.versao)},
        {QStringLiteral("Linha Produção"), id.linhaDescricao},
        {QStringLiteral("Data do Abate"), id.dataAbate.toString(kDateFormat)},
        {QStringLiteral("Empresa"), id.empresa},
        {QStringLiteral("Habilitação"), id.habilitacoes},
        {QStringLiteral("Lote"), id.lotes},
        {QStringLiteral("Câmara"), id.camaras},
        {QStringLiteral("Exibir Conforme Para"), yesNo(id.exibirConformePara)},
        {QStringLiteral("Exibir Assinaturas"), yesNo(id.exibirAssinaturas)},
        {QStringLiteral("Exibir Conciliação"), yesNo(id.exibirConciliacao)},
        {QStringLiteral("Usuário"), id.usuario},
        {QStringLiteral("Emissão"), id.geradoEm.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"))},
        {QStringLiteral("Impressão digital"), id.impressaoDigital},
    };
}

}  // namespace r08
