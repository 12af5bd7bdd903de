#include "U_ZANTO7.h"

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
        data::Connection& connection = mainConnection();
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

void DeleteClausulaIn(int Chave) {
    data::Query query(mainConnection());
    query.setSql(QStringLiteral("DELETE FROM ZANTO.CLAUSULA_IN WHERE CHAVE = CAST(:Chave AS INTEGER)"));
    query.setParam(QStringLiteral("Chave"), QVariant(qint32(Chave)));
    query.execSql();
}

void InsertClausulaIn(int Chave, const TaggedValue& Dados) {
    using K = TaggedValue::Kind;
    QString column;
    switch (Dados.kind()) {
        case K::Int16:
        case K::Int32:
        case K::Float32:
        case K::Float64:
        case K::Currency:
        case K::UInt8:
            column = QStringLiteral("NUMERO ) ");
            break;
        case K::DateTime:
            column = QStringLiteral("DATA )");
            break;
        case K::AnsiText:
        case K::UnicodeText:
            column = QStringLiteral("CARACTER ) ");
            break;
        default:
            throw data::Error(QStringLiteral("Tipo de dado inválido!"));
    }
    data::Query query(mainConnection());
    query.addLine(QStringLiteral("INSERT INTO ZANTO.CLAUSULA_IN ( CHAVE , "));
    query.addLine(column);
    query.addLine(QStringLiteral("VALUES ( CAST(:CHAVE AS INTEGER) , :DADOS )"));
    query.setParam(QStringLiteral("CHAVE"), QVariant(qint32(Chave)));
    query.setParam(QStringLiteral("DADOS"), Dados.boundValue());
    query.execSql();
}
