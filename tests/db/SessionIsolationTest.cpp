// ZANTO.CLAUSULA_IN keeps each database session's scratch rows to itself.
#include <QDeadlineTimer>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>

#include <gtest/gtest.h>

#include "GTestQt.h"
#include "TestDatabase.h"

using testdb::Connection;

namespace {

// Login sessions work through zanto.clausula_in, which shows each of them its own rows. Admin
// connections look at zanto.clausula_in_sessao, where the rows of all sessions lie together,
// stamped with the process id and start time of their session.
class SessionIsolationTest : public ::testing::Test {
protected:
    void SetUp() override {
        Connection admin;
        admin.exec(QStringLiteral("TRUNCATE zanto.clausula_in_sessao"));
    }

    // Only the role is set here, not the day-month-year date settings, so date texts in these
    // tests are written in ISO form.
    static std::unique_ptr<Connection> session() {
        auto c = std::make_unique<Connection>(Connection::As::Login);
        c->exec(QStringLiteral("SET ROLE zanto_user"));
        return c;
    }

    // The numbers are sorted, so 12 and 15 give "12,15" in either order of insertion. With no rows
    // string_agg yields NULL, which becomes an empty string and compares equal to QString().
    static QString numbers(Connection& c, int key) {
        return c
            .scalar(QStringLiteral("SELECT string_agg(numero::text, ',' ORDER BY numero) "
                                   "FROM zanto.clausula_in WHERE chave = %1")
                        .arg(key))
            .toString();
    }

    // Waits until the server no longer lists the backend.
    static bool backendEnded(int pid) {
        Connection admin;
        // After 60 seconds a backend that is still listed becomes a failed assertion instead of an
        // endless wait.
        const QDeadlineTimer deadline(60000);
        // Each poll is a statement of its own outside a transaction; inside one, PostgreSQL would
        // keep answering from the first activity snapshot and the loop could not see the backend
        // end.
        while (admin.scalar(QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE pid = %1").arg(pid))
                   .toInt() != 0) {
            if (deadline.hasExpired()) {
                return false;
            }
            QThread::msleep(10);
        }
        return true;
    }

    static int adminCount() {
        Connection admin;
        return admin.scalar(QStringLiteral("SELECT count(*) FROM zanto.clausula_in_sessao")).toInt();
    }
};

TEST_F(SessionIsolationTest, TwoSessionsNeverSeeOrDeleteEachOthersRows) {
    auto a = session();
    auto b = session();
    a->exec(QStringLiteral("INSERT INTO zanto.clausula_in (chave, numero) VALUES (1, 12), (1, 15)"));
    b->exec(QStringLiteral("INSERT INTO zanto.clausula_in (chave, numero) VALUES (1, 99)"));
    EXPECT_EQ(numbers(*a, 1), QStringLiteral("12,15"));
    EXPECT_EQ(numbers(*b, 1), QStringLiteral("99"));

    // The DELETE names only the key, which both sessions use, so nothing but the table's own
    // separation protects the rows of the first session.
    b->exec(QStringLiteral("DELETE FROM zanto.clausula_in WHERE chave = 1"));
    EXPECT_EQ(numbers(*a, 1), QStringLiteral("12,15"));
    EXPECT_EQ(numbers(*b, 1), QString());
}

TEST_F(SessionIsolationTest, EndedSessionLeavesNothingForLaterSessions) {
    int ended = 0;
    {
        auto a = session();
        // The process id must be read while the connection is open; the end of the block destroys
        // it and so closes the session.
        ended = a->backendPid();
        a->exec(QStringLiteral("INSERT INTO zanto.clausula_in (chave, caracter) VALUES (3, 'UE')"));
    }
    // The server ends a closed session's backend a moment after the client leaves: until then the
    // session is still live, and its rows are rightly kept.
    ASSERT_TRUE(backendEnded(ended));
    auto later = session();
    EXPECT_EQ(later->scalar(QStringLiteral("SELECT count(*) FROM zanto.clausula_in")).toInt(), 0);
    // The first write of a new session sweeps what ended sessions left.
    later->exec(QStringLiteral("INSERT INTO zanto.clausula_in (chave, numero) VALUES (4, 1)"));
    // A count of 1 means that only the new row is stored: with the ended session's 'UE' row still
    // there it would be 2.
    EXPECT_EQ(adminCount(), 1);
}

TEST_F(SessionIsolationTest, ReusedBackendPidDoesNotInheritRows) {
    auto s = session();
    {
        // A row left by an earlier backend that had the same process id.
        Connection admin;
        // The row carries this session's own process id but a start time one day back, so a match
        // on the process id alone would take it for the session's own.
        admin.exec(
            QStringLiteral("INSERT INTO zanto.clausula_in_sessao (sessao_pid, sessao_inicio, chave, numero) "
                           "VALUES (%1, now() - interval '1 day', 1, 666)")
                .arg(s->backendPid()));
    }
    EXPECT_EQ(numbers(*s, 1), QString());
    s->exec(QStringLiteral("DELETE FROM zanto.clausula_in WHERE chave = 1"));
    // The DELETE ran without error but matched nothing: the older row is still stored, merely not
    // visible.
    EXPECT_EQ(adminCount(), 1);
}

TEST_F(SessionIsolationTest, FunctionsInAQueryNeverSeeOtherSessionsRows) {
    {
        // A function with a side effect that records every row it is shown.
        Connection admin;
        admin.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS public.espiado (numero NUMERIC)"));
        admin.exec(QStringLiteral("TRUNCATE public.espiado"));
        // SECURITY DEFINER lets the function write to espiado with its owner's rights, whoever
        // calls it. The tiny cost invites the planner to run it ahead of other row conditions,
        // which is the order this test must provoke.
        admin.exec(QStringLiteral(
            "CREATE OR REPLACE FUNCTION public.espia(n NUMERIC) RETURNS BOOLEAN LANGUAGE plpgsql "
            "SECURITY DEFINER COST 0.0000001 AS $$ BEGIN INSERT INTO public.espiado VALUES (n); RETURN true; END $$"));
        admin.exec(QStringLiteral("GRANT EXECUTE ON FUNCTION public.espia(NUMERIC) TO zanto_user"));
    }
    auto victim = session();
    victim->exec(QStringLiteral("INSERT INTO zanto.clausula_in (chave, numero) VALUES (1, 4242)"));
    auto other = session();
    other->exec(QStringLiteral("INSERT INTO zanto.clausula_in (chave, numero) VALUES (1, 7)"));
    // Without index and bitmap scans the planner is pushed to a sequential scan, which passes over
    // the rows of both sessions.
    other->exec(QStringLiteral("SET enable_indexscan = off"));
    other->exec(QStringLiteral("SET enable_bitmapscan = off"));
    EXPECT_EQ(other->scalar(QStringLiteral("SELECT count(*) FROM zanto.clausula_in WHERE public.espia(numero)")).toInt(),
              1);
    Connection admin;
    // The count above would be 1 even if the function had been shown 4242 and that row dropped
    // afterwards. The recorded values settle it: only 7 may appear.
    EXPECT_EQ(admin.scalar(QStringLiteral("SELECT string_agg(numero::text, ',') FROM public.espiado")).toString(),
              QStringLiteral("7"));
    admin.exec(QStringLiteral("DROP FUNCTION public.espia(NUMERIC)"));
    admin.exec(QStringLiteral("DROP TABLE public.espiado"));
}

TEST_F(SessionIsolationTest, SweepCountsSessionsThatConnectedDuringTheSweepersTransaction) {
    auto sweeper = session();
    // The open transaction keeps the activity snapshot of its first read. The late session
    // connects after that, so judged by the old snapshot its live row would look like one left by
    // an ended session.
    sweeper->exec(QStringLiteral("BEGIN"));
    sweeper->scalar(QStringLiteral("SELECT count(*) FROM pg_stat_activity"));  // takes the statistics snapshot
    auto late = session();
    late->exec(QStringLiteral("INSERT INTO zanto.clausula_in (chave, numero) VALUES (1, 5)"));
    // This is the sweeper's first write, the moment when leftover rows are removed; the late
    // session's 5 must survive it.
    sweeper->exec(QStringLiteral("INSERT INTO zanto.clausula_in (chave, numero) VALUES (1, 6)"));
    sweeper->exec(QStringLiteral("COMMIT"));
    EXPECT_EQ(numbers(*late, 1), QStringLiteral("5"));
}

TEST_F(SessionIsolationTest, LoginsCannotCreateTemporaryObjects) {
    auto s = session();
    QSqlQuery q(s->db());
    // session() has already set the role, so the refusal holds with zanto_user active.
    EXPECT_FALSE(q.exec(QStringLiteral("CREATE TEMPORARY TABLE t (x INTEGER)")));
}

TEST_F(SessionIsolationTest, StampedTableIsNotReachableAndStampsCannotBeForged) {
    auto s = session();
    QSqlQuery q(s->db());
    EXPECT_FALSE(q.exec(QStringLiteral("SELECT * FROM zanto.clausula_in_sessao")));
    // Other tests insert chave and numero without trouble, so it is the sessao_pid column that
    // gets this statement refused.
    EXPECT_FALSE(
        q.exec(QStringLiteral("INSERT INTO zanto.clausula_in (chave, numero, sessao_pid) VALUES (1, 1, 1)")));
    // An ordinary insert still works after the refusals, and the row counts as the session's own.
    s->exec(QStringLiteral("INSERT INTO zanto.clausula_in (chave, data) VALUES (2, '2026-12-14 10:00:00')"));
    EXPECT_EQ(s->scalar(QStringLiteral("SELECT count(*) FROM zanto.clausula_in WHERE chave = 2")).toInt(), 1);
}

}  // namespace
