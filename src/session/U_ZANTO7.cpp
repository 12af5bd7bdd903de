#include "U_ZANTO7.h"

#include <QLocale>

#include "Dataset.h"
#include "Error.h"
#include "Query.h"
#include "U_Global_Library.h"

data::Connection& mainConnection() {
    if (!Global_Library) {
        throw data::Error(QStringLiteral("The module's session object does not exist"));
    }
    return Global_Library->DBXConnection;
}

QImage GetLogotipoEmpresa() {
    try {
        return GetLogotipoEmpresa(mainConnection());
    } catch (...) {
        return QImage();
    }
}

QImage GetLogotipoEmpresa(data::Connection& connection) {
    try {
        const data::Dialect& d = connection.dialect();
        data::Query query(connection);
        query.addLine(QStringLiteral("SELECT LOGOTIPO FROM ZANTO_FIS.EMPRESA"));
        query.addLine(QStringLiteral(" WHERE CODIGO_EMPRESA = ") +
                      d.packageRoutine(QStringLiteral("ZANTO"), QStringLiteral("PKG_ZANTO"),
                                       QStringLiteral("GET_EMPRESA")) +
                      QStringLiteral("()"));
        data::Dataset result;
        query.fetchInto(result);
        if (result.isEmpty() || result.field(0).isNull()) {
            return QImage();
        }
        QImage logo;
        logo.loadFromData(result.field(0).value().toByteArray(), "BMP");
        return logo;
    } catch (...) {
        return QImage();
    }
}

QDateTime GetDataServidor() {
    data::Connection& connection = mainConnection();
    const data::Dialect& d = connection.dialect();
    data::Query query(connection);
    query.addLine(QStringLiteral("SELECT %1 \"Data\"%2").arg(d.serverClock, d.fromNoTable));
    data::Dataset result;
    query.fetchInto(result);
    return result.fieldByName(QStringLiteral("Data")).asDateTime();
}

namespace {

enum class Coluna { Numero, Data, Caracter };

// The column a value's kind names; the kinds that name none raise before anything reaches the database.
Coluna colunaDe(const TaggedValue& valor) {
    using K = TaggedValue::Kind;
    switch (valor.kind()) {
        case K::Int16:
        case K::Int32:
        case K::Float32:
        case K::Float64:
        case K::Currency:
        case K::UInt8:
            return Coluna::Numero;
        case K::DateTime:
            return Coluna::Data;
        case K::AnsiText:
        case K::UnicodeText:
            return Coluna::Caracter;
        default:
            throw data::Error(QStringLiteral("Tipo de dado inválido!"));
    }
}

// A value as text that the database turns into the same column value that binding it does: numbers
// in their shortest exact form, a date-time as the UTC instant the driver sends, and a null text
// (what the driver sends as NULL: a null string, an invalid date-time) for NULL.
QString textoDe(const TaggedValue& valor) {
    const QVariant bound = valor.boundValue();
    if (bound.isNull() || (bound.typeId() == QMetaType::QString && bound.toString().isNull()) ||
        (bound.typeId() == QMetaType::QDateTime && !bound.toDateTime().isValid())) {
        return {};
    }
    if (valor.kind() == TaggedValue::Kind::DateTime) {
        return QLocale::c().toString(bound.toDateTime().toUTC(), QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")) +
               u'Z';
    }
    return bound.toString();
}

// A session that can write nothing (a hot standby) keeps its lists in a session setting that
// ZANTO.CLAUSULA_IN also yields (db/schema/02_clausula_in.sql); every other session writes rows.
bool listasNaSessao(data::Connection& connection) {
    connection.database();  // connects first when needed: the flag is the session's
    return connection.isReadOnly();
}

// How much list text one statement carries: a large list takes a few round trips, never one per row.
constexpr qsizetype kTextoPorComando = 8 * 1024 * 1024;

}  // namespace

void DeleteClausulaIn(int Chave) {
    DeleteClausulaIn(mainConnection(), Chave);
}

void DeleteClausulaIn(data::Connection& connection, int Chave) {
    DeleteClausulaIn(connection, QList<int>{Chave});
}

void DeleteClausulaIn(data::Connection& connection, const QList<int>& Chaves) {
    const data::Dialect& d = connection.dialect();
    const QString chaves = d.textListRows(QStringLiteral(":CHAVES"), QStringLiteral("L"), QStringLiteral("CHAVE"));
    data::Query query(connection);
    query.setSql(listasNaSessao(connection)
                     ? QStringLiteral("SELECT ZANTO.APAGA_CLAUSULA_IN_LISTA(CAST(CHAVE AS INTEGER)) FROM ") + chaves
                     : QStringLiteral("DELETE FROM ZANTO.CLAUSULA_IN WHERE CHAVE IN (SELECT CAST(CHAVE AS INTEGER) FROM ") +
                           chaves + QStringLiteral(")"));
    QStringList texts;
    for (int chave : Chaves) {
        texts.append(QString::number(chave));
    }
    query.setParam(QStringLiteral("CHAVES"), d.textList(texts));
    query.execSql();
}

void InsertClausulaIn(int Chave, const TaggedValue& Dados) {
    InsertClausulaIn(mainConnection(), Chave, Dados);
}

void InsertClausulaIn(data::Connection& connection, int Chave, const TaggedValue& Dados) {
    static const QString kLinhaDaColuna[] = {QStringLiteral("NUMERO ) "), QStringLiteral("DATA )"),
                                             QStringLiteral("CARACTER ) ")};
    const QString column = kLinhaDaColuna[int(colunaDe(Dados))];
    if (listasNaSessao(connection)) {
        // The list's conversions give what binding gives; one value is a list of one.
        InsertClausulaInLista(connection, Chave, {Dados});
        return;
    }
    data::Query query(connection);
    query.addLine(QStringLiteral("INSERT INTO ZANTO.CLAUSULA_IN ( CHAVE , "));
    query.addLine(column);
    query.addLine(QStringLiteral("VALUES ( CAST(:CHAVE AS INTEGER) , :DADOS )"));
    query.setParam(QStringLiteral("CHAVE"), QVariant(qint32(Chave)));
    query.setParam(QStringLiteral("DADOS"), Dados.boundValue());
    query.execSql();
}

void InsertClausulaInLista(int Chave, const QList<TaggedValue>& Dados) {
    InsertClausulaInLista(mainConnection(), Chave, Dados);
}

void InsertClausulaInLista(data::Connection& connection, int Chave, const QList<TaggedValue>& Dados) {
    QStringList porColuna[3];
    for (const TaggedValue& valor : Dados) {
        porColuna[int(colunaDe(valor))].append(textoDe(valor));
    }
    // Each text becomes its column's type as a bound value does (an over-long text fails the same way).
    struct ColunaDaLista {
        const char* nome;
        const char* valor;
    };
    static const ColunaDaLista kColunas[] = {
        {"NUMERO", "CAST(VALOR AS NUMERIC)"}, {"DATA", "CAST(VALOR AS TIMESTAMPTZ)"}, {"CARACTER", "VALOR"}};
    const data::Dialect& d = connection.dialect();
    const bool naSessao = listasNaSessao(connection);
    const QString linhas =
        QStringLiteral("  FROM (SELECT CAST(:CHAVE AS INTEGER) AS CHAVE) C CROSS JOIN ") +
        d.textListRows(QStringLiteral(":DADOS"), QStringLiteral("L"), QStringLiteral("VALOR"));
    for (int coluna = 0; coluna < 3; ++coluna) {
        const QStringList& valores = porColuna[coluna];
        const QString nome = QLatin1String(kColunas[coluna].nome);
        const QString valor = QLatin1String(kColunas[coluna].valor);
        data::Query query(connection);
        if (naSessao) {
            // The rows as JSON objects named after the columns, in the list's order.
            query.addLine(QStringLiteral("SELECT ZANTO.ACRESCENTA_CLAUSULA_IN_LISTA(JSONB_AGG(LINHA))"));
            query.addLine(QStringLiteral("  FROM (SELECT CHAVE, %1 AS %2").arg(valor, nome));
            query.addLine(linhas + QStringLiteral(") LINHA"));
        } else {
            query.addLine(QStringLiteral("INSERT INTO ZANTO.CLAUSULA_IN ( CHAVE , %1 ) SELECT CHAVE, %2")
                              .arg(nome, valor));
            query.addLine(linhas);
        }
        for (qsizetype first = 0; first < valores.size();) {
            qsizetype last = first;
            for (qsizetype size = 0; last < valores.size() && (last == first || size < kTextoPorComando);
                 ++last) {
                size += valores.at(last).size() + 3;
            }
            query.setParam(QStringLiteral("CHAVE"), QVariant(qint32(Chave)));
            query.setParam(QStringLiteral("DADOS"), d.textList(valores.mid(first, last - first)));
            query.execSql();
            first = last;
        }
    }
}
