// The plant database's routines, each on a small fixture, seen by a login that
// enabled its role the way the module does.
#include <QDate>
#include <QSqlError>
#include <QSqlQuery>

#include <gtest/gtest.h>

#include "GTestQt.h"
#include "TestDatabase.h"

using testdb::Connection;

namespace {

// Every test starts from the same rows, rebuilt through an admin connection, and then looks at
// them through login sessions. The rows give the routines something to leave out: a second company
// the login has no entry for, a slaughter record without a day, one of another date, and anomalies
// beyond the chamber.
class RoutinesTest : public ::testing::Test {
protected:
    void SetUp() override {
        Connection admin;
        // The inserts use fixed keys, so rows of an earlier test must be gone first or the keys
        // would be there twice.
        testdb::truncatePlant(admin);
        // The whole fixture goes to the server as one string of several statements. Its single %1
        // becomes the login's name, which ties company 1 to the user that the sessions connect as.
        admin.exec(
            QStringLiteral(
                "INSERT INTO zanto_fis.empresa (codigo_empresa, sif) VALUES (1, '11'), (2, '22');"
                "INSERT INTO zanto.usuario_empresa VALUES ('%1', 1);"
                "INSERT INTO zanto_pcp.linha_producao (id_linha_producao, codigo_empresa, descricao) VALUES "
                "(10, 1, 'L');"
                "INSERT INTO zanto_pec.pecuarista VALUES (1, 'João Araújo');"
                "INSERT INTO zanto_pec.propriedade_rural VALUES (1, 1, 'Fazenda Água Boa');"
                "INSERT INTO zanto_pec.ordem_compra_gado VALUES (1, 1, 10);"
                "INSERT INTO zanto_pec.lote_abate (id_lote_abate, id_ordem_compra_gado, sequencia, data, "
                "  id_pecuarista, id_propriedade_rural) VALUES (1, 1, 7, DATE '2026-12-14', 1, 1);"
                "INSERT INTO zanto_pec.dia (id_dia, numero_dia) VALUES (1, 'D1');"
                "INSERT INTO zanto_pec.registro_abate (id_registro_abate, id_lote_abate, codigo_empresa, "
                "data_abate, "
                "  sequencia_abate, id_dia) VALUES (1, 1, 1, DATE '2026-12-14', 1, 1), (2, 1, 1, DATE "
                "'2026-12-14', 2, NULL),"
                "  (3, 1, 1, DATE '2026-12-13', 1, 1);"
                "INSERT INTO zanto_pec.destino_abate (id_destino_abate, sigla, descricao, prioridade) VALUES "
                "  (1, 'UE', 'União Europeia', 2), (2, 'CHI', 'China', 1), (3, 'MI', 'Interno', 3);"
                "INSERT INTO zanto_pec.registro_abate_destino VALUES (1, 'A', 1), (1, 'A', 2), (1, 'B', 3);"
                "INSERT INTO zanto_pec.ponto_controle VALUES ('ESF', 'Esfola', 3, 1), ('CAM', 'Câmara', 7, "
                "1), "
                "  ('EXP', 'Expedição', 8, 1), ('OLD', 'Antigo', 5, 0);"
                "INSERT INTO zanto_pec.motivo_desclassificacao VALUES (3, 'A', 'a'), (7, 'B', 'b'), (8, 'C', "
                "'c'), (12, 'D', 'd');"
                "INSERT INTO zanto_pec.historico_anomalia VALUES "
                "  (1, 1, 'A', 'ESF', 12, 'NR'), (2, 1, 'A', 'CAM', 3, 'NE'), (3, 1, 'A', 'EXP', 8, 'NR'),"
                "  (4, 1, 'A', 'OLD', 7, 'NR'), (5, 1, 'B', 'ESF', 8, 'NR'), (6, 1, 'A', 'ESF', 3, 'OK');")
                .arg(testdb::settings().login));
    }

    // A login session in the state the module leaves it after connecting.
    std::unique_ptr<Connection> plantSession() {
        // The role comes first, because the login alone may not use the plant's routines. Role and
        // settings belong to this one database session and end with the returned connection.
        auto c = std::make_unique<Connection>(Connection::As::Login);
        c->exec(QStringLiteral("SET ROLE zanto_user"));
        c->exec(QStringLiteral("SELECT zanto.set_nls_parameters()"));
        return c;
    }
};

TEST_F(RoutinesTest, EachRoutineComputesWhatItsNameSays) {
    // Two of the three registro_abate rows fall on 14/12/2026 and one of those has no id_dia,
    // which fits the expected total of 1. Side A of record 1 has destinations UE and CHI, and they
    // come out as CHI,UE, the order of their prioridade. Record 2 has no destinations, so its
    // result is null and not an empty text.
    auto s = plantSession();
    struct Case {
        const char* call;
        QVariant expected;
    } cases[] = {
        {"zanto.permissao_empresa(1)", 1},
        {"zanto.permissao_empresa(2)", 0},
        {"zanto_pec.pkg_ordem_compra_gado__total_abatido_rastreado(10, '14/12/2026')", 1},
        {"zanto_pec.pkg_destino_abate__concatena_destino_camara(1, 'A')", QStringLiteral("CHI,UE")},
        {"zanto_pec.pkg_destino_abate__concatena_destino_camara(1, 'B')", QStringLiteral("MI")},
        {"zanto_pec.pkg_destino_abate__concatena_destino_camara(2, 'A')", QVariant()},
        // Up to the chamber: ESF (3), CAM (7) and the unlisted point, distinct and ascending.
        {"zanto_pec.pkg_historico_anomalia__concatena_anomalias_ponto_ctrl(1, 'CAM', 0, 0, 'A')",
         QStringLiteral("3,7,12")},
        {"zanto_pec.pkg_historico_anomalia__concatena_anomalias_ponto_ctrl(1, 'CAM', 0, 0, 'B')",
         QStringLiteral("8")},
        {"zanto_pec.pkg_historico_anomalia__concat_anomalias_maior_q_ponto(1, 'CAM', 0, 1, 'A')",
         QStringLiteral("8")},
        {"zanto_pec.pkg_lote_abate__nome_pecuarista_lote(1)", QStringLiteral("João Araújo")},
        {"zanto_pec.pkg_lote_abate__propriedade_rural_lote(1)", QStringLiteral("Fazenda Água Boa")},
    };
    for (const Case& c : cases) {
        // The cast to text lets one loop check numeric and text routines alike: a count of 1 is
        // compared as "1".
        const QVariant got = s->scalar(QStringLiteral("SELECT (%1)::text").arg(QLatin1String(c.call)));
        // Null is compared on its own, since toString() turns a null into an empty string and the
        // two would look the same.
        EXPECT_EQ(got.isNull(), c.expected.isNull()) << c.call;
        if (!c.expected.isNull()) {
            EXPECT_EQ(got.toString(), c.expected.toString()) << c.call;
        }
    }
}

TEST_F(RoutinesTest, DayMonthYearTextComparesWithDatesAfterLanguageSettings) {
    // plantSession() is not used here because it would already have applied the settings whose
    // effect is tested.
    Connection raw(Connection::As::Login);
    raw.exec(QStringLiteral("SET ROLE zanto_user"));
    // In month-day order '14/12/2026' would mean month 14, so the statement fails instead of
    // finding no rows. Setting the style by hand keeps this independent of the server's default.
    raw.exec(QStringLiteral("SET datestyle = 'ISO, MDY'"));
    QSqlQuery before(raw.db());
    EXPECT_FALSE(
        before.exec(QStringLiteral("SELECT count(*) FROM zanto_pec.lote_abate WHERE data = '14/12/2026'")));

    // From here on the same text reads as 14 December, the date of the fixture's only lot.
    raw.exec(QStringLiteral("SELECT zanto.set_nls_parameters()"));
    EXPECT_EQ(
        raw.scalar(QStringLiteral("SELECT count(*) FROM zanto_pec.lote_abate WHERE data = '14/12/2026'"))
            .toInt(),
        1);
    // Dates still reach the client in ISO form, which the driver reads.
    EXPECT_EQ(raw.scalar(QStringLiteral("SELECT DATE '2026-12-14'")).toDate(), QDate(2026, 12, 14));
}

TEST_F(RoutinesTest, CompanyBelongsToTheDatabaseSession) {
    // Both sessions are open together under the same login, so a company kept per user or for the
    // whole server would show up as a wrong value in one of them.
    auto a = plantSession();
    auto b = plantSession();
    EXPECT_TRUE(a->scalar(QStringLiteral("SELECT zanto.pkg_zanto__get_empresa()")).isNull());
    a->exec(QStringLiteral("SELECT zanto.pkg_zanto__set_empresa(1)"));
    b->exec(QStringLiteral("SELECT zanto.pkg_zanto__set_empresa(2)"));
    EXPECT_EQ(a->scalar(QStringLiteral("SELECT zanto.pkg_zanto__get_empresa()")).toInt(), 1);
    EXPECT_EQ(b->scalar(QStringLiteral("SELECT zanto.pkg_zanto__get_empresa()")).toInt(), 2);
    // Opened after both companies were set, a new session must still start with none.
    auto fresh = plantSession();
    EXPECT_TRUE(fresh->scalar(QStringLiteral("SELECT zanto.pkg_zanto__get_empresa()")).isNull());
}

TEST_F(RoutinesTest, PlantObjectsAreReadOnlyThroughTheRole) {
    Connection login(Connection::As::Login);
    // The query object stays on the login's session throughout, so the refusals before SET ROLE
    // and the successful read after it differ only in the active role.
    QSqlQuery q(login.db());
    EXPECT_FALSE(q.exec(QStringLiteral("SELECT count(*) FROM zanto_fis.empresa")));
    EXPECT_FALSE(q.exec(QStringLiteral("SELECT zanto.pkg_zanto__get_empresa()")));
    login.exec(QStringLiteral("SET ROLE zanto_user"));
    EXPECT_EQ(login.scalar(QStringLiteral("SELECT count(*) FROM zanto_fis.empresa")).toInt(), 2);
    // The login stays the session's user: that is the name the report prints.
    EXPECT_EQ(login.scalar(QStringLiteral("SELECT session_user")).toString(), testdb::settings().login);
    // Code 9 is not in the fixture, so a duplicate key cannot be what makes the insert fail.
    EXPECT_FALSE(q.exec(QStringLiteral("INSERT INTO zanto_fis.empresa (codigo_empresa) VALUES (9)")));
}

}  // namespace
