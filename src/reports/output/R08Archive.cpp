#include "R08Archive.h"

#include <QCryptographicHash>
#include <QDir>
#include <QRegularExpression>
#include <QXmlStreamReader>

#include "Connection.h"
#include "DocumentsFolder.h"
#include "R08Report.h"
#include "U_Global_Library.h"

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
    };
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
    m.title = QStringLiteral("%1 - %2 - %3").arg(id.relatorio, id.linhaDescricao, id.dataAbate.toString(kDateFormat));
    m.creator = creator;
    m.created = id.geradoEm;
    m.fieldNamespace = kNamespace;
    m.fieldPrefix = QStringLiteral("r08");
    m.fields = fieldsOf(id);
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
    // Between them the chambers and the summary hold every row the report read.
    v.matches = v.changedChambers.isEmpty() && !v.summaryChanged;
    return v;
}

QString Verification::text(const Identification& archived) const {
    const QString what = QStringLiteral("linha %1, %2")
                             .arg(lineCode(archived.linha), archived.dataAbate.toString(kDateFormat));
    if (matches) {
        return QStringLiteral("confere: %1, impressão digital %2").arg(what, archived.impressaoDigital);
    }
    QStringList parts;
    if (!changedChambers.isEmpty()) {
        parts.append(QStringLiteral("câmaras alteradas: %1").arg(changedChambers.join(QStringLiteral(", "))));
    }
    parts.append(summaryChanged ? QStringLiteral("resumo alterado") : QStringLiteral("resumo igual"));
    return QStringLiteral("difere: %1; %2").arg(what, parts.join(QStringLiteral("; ")));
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
