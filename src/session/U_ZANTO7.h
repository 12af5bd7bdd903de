#pragma once

#include <QDateTime>
#include <QImage>
#include <QList>

#include "Connection.h"
#include "TaggedValue.h"

// Shared query routines of the module. Each runs on the connection it is given;
// without one, on the main connection of Global_Library.
// Scratch keys of ZANTO.CLAUSULA_IN: 1 chambers, 3 destinations, 4 lots,
// 5 destination codes of the summary, 6 anomaly codes of the summary,
// 7 status codes of the summary (version 6).

// The main connection; raises when the session object does not exist.
data::Connection& mainConnection();

// The logo of the session's company, or a null image when there is none or it
// cannot be read (every error is swallowed: the report prints without a logo).
QImage GetLogotipoEmpresa();
QImage GetLogotipoEmpresa(data::Connection& connection);

// The database server's current local date and time, to the second.
QDateTime GetDataServidor();

// Removes every scratch row of the key that this session can see.
void DeleteClausulaIn(int Chave);
void DeleteClausulaIn(data::Connection& connection, int Chave);
// The same for several keys, in one statement.
void DeleteClausulaIn(data::Connection& connection, const QList<int>& Chaves);

// Adds one scratch row under the key; the value's kind names the column.
// Kinds that name no column raise "Tipo de dado inválido!" before anything
// reaches the database.
void InsertClausulaIn(int Chave, const TaggedValue& Dados);
void InsertClausulaIn(data::Connection& connection, int Chave, const TaggedValue& Dados);

// Adds a whole list of scratch rows under the key, in one statement per column
// named (a few more for a very long list): the rows InsertClausulaIn would add
// for each value, without a round trip per row. Every value's kind is checked
// first; one that names no column raises "Tipo de dado inválido!" and nothing
// is sent.
void InsertClausulaInLista(int Chave, const QList<TaggedValue>& Dados);
void InsertClausulaInLista(data::Connection& connection, int Chave, const QList<TaggedValue>& Dados);
