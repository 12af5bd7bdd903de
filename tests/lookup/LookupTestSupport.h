#pragma once

#include <QStringList>

#include <gtest/gtest.h>

#include "LookupDialogs.h"
#include "MessageBox.h"
#include "TestDatabase.h"
#include "U_Global_Library.h"

// The module's session object on the test database and the two module-wide
// dialogs, for a whole test suite; message boxes are recorded in every test.
class LookupDatabaseTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        const testdb::Settings& s = testdb::settings();
        Global_Library = new TGlobal_Library();
        data::Connection& c = Global_Library->DBXConnection;
        c.setDatabase(QStringLiteral("%1:%2/%3").arg(s.socketDir).arg(s.port).arg(s.database));
        c.setUserName(s.login);
        c.setPassword(s.password);
        c.setParam(QString::fromLatin1(TGlobal_Library::kDefaultCompanyParam), QStringLiteral("1"));
        CriarDialogosPesquisa();
    }
    static void TearDownTestSuite() {
        LiberarDialogosPesquisa();
        delete Global_Library;
        Global_Library = nullptr;
    }

    ui::MessageRecorder messages;
};

// Eight chambers-like rows: key, description, active flag. Row 4 and 5 carry a
// quote; rows 6 to 8 differ only in letter case (8 inactive); 3 is inactive.
inline const QString kChambers = QStringLiteral(
    "SELECT 0 SEL, v.codigo \"Código\", v.descricao \"Descrição\", v.ativo "
    "FROM (VALUES (1, 'Câmara Norte', 1), (2, 'Câmara Sul', 1), (3, 'CÂMARA LESTE', 0), (4, 'D''Ouro', 1), "
    "(5, 'x''; DROP TABLE zanto_mat.camara; --', 1), (6, 'alfa', 1), (7, 'ALFA', 1), (8, 'Alfa', 0)) "
    "AS v(codigo, descricao, ativo) ORDER BY v.codigo");
