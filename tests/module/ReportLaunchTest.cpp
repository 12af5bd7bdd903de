// Showing report windows: the server-clock check, modal and modeless.
#include <QCloseEvent>
#include <QDialog>
#include <QPointer>
#include <QTimer>

#include <gtest/gtest.h>

#include "Clock.h"
#include "Error.h"
#include "ExibeRelatorio.h"
#include "GTestQt.h"
#include "MessageBox.h"
#include "Module.h"
#include "ModuleSession.h"
#include "U_ZANTO7.h"

namespace {

// The limit is inclusive in both directions: 10800 seconds apart still agree, 10801 do not.
TEST(ClockCheckTest, ThreeHoursEitherWayPass) {
    const QDateTime server(QDate(2026, 12, 15), QTime(12, 0, 0));
    struct Case {
        int secondsServerAhead;
        bool agree;
    } cases[] = {
        {0, true},
        {2 * 3600 + 59 * 60, true},
        {3 * 3600, true},
        {-3 * 3600, true},
        {3 * 3600 + 1, false},
        {-(3 * 3600 + 60), false},
        {-3 * 3600 - 1, false},
    };
    for (const Case& c : cases) {
        // A positive number puts the server ahead: with 10801 the local clock reads 08:59:59
        // against the server's 12:00:00.
        EXPECT_EQ(ClocksAgree(server, server.addSecs(-c.secondsServerAhead)), c.agree)
            << c.secondsServerAhead;
    }
}

// A report window that records what happened to it and closes itself when shown modally.
class FakeReportWindow : public QDialog {
public:
    // Static because the counts are read after the windows have been destroyed; SetUp sets them
    // back to zero.
    static inline int created = 0;
    static inline int shownModally = 0;
    FakeReportWindow() { ++created; }
    int exec() override {
        ++shownModally;
        // Queued before the base exec, which blocks; the timer fires once the dialog's loop runs
        // and ends it.
        QTimer::singleShot(0, this, &QDialog::accept);
        return QDialog::exec();
    }
};

class ReportLaunchTest : public ::testing::Test {
protected:
    void SetUp() override {
        FakeReportWindow::created = FakeReportWindow::shownModally = 0;
        module::setReportWindowFactory(7, [] { return new FakeReportWindow; });
    }
    // Takes the fake out of the module-wide registry, so that no later test gets it.
    void TearDown() override { module::setReportWindowFactory(7, nullptr); }

    // The local clock set relative to the server's.
    static std::unique_ptr<core::ScopedClock> localClockOffset(int seconds) {
        // Positive seconds put the local clock ahead of the server. The caller must hold the
        // returned pointer for as long as the offset is needed.
        return std::make_unique<core::ScopedClock>(GetDataServidor().addSecs(seconds));
    }

    // Constructed before the test body, so localClockOffset has a session to read the server's
    // clock through.
    ModuleSession m_session;
    ui::MessageRecorder m_messages;
};

TEST_F(ReportLaunchTest, TwoModalCallsMakeTwoWindowsEachDestroyed) {
    auto clock = localClockOffset(0);
    for (int i = 0; i < 2; ++i) {
        QPointer<QWidget> window = module::createReportWindow(7);
        ExibeRelatorio(window, true);
        // ExibeRelatorio destroys a modal window before it returns, so the pointer turns null
        // without a delete here.
        EXPECT_TRUE(window.isNull()) << "call " << i;
    }
    EXPECT_EQ(FakeReportWindow::created, 2);
    EXPECT_EQ(FakeReportWindow::shownModally, 2);
    EXPECT_TRUE(m_messages.messages().isEmpty());
}

TEST_F(ReportLaunchTest, ModalCallWithDistantClockWarnsAndDestroysTheWindow) {
    // 10860 seconds behind, one minute over the limit. The window is destroyed without its exec
    // ever being called.
    auto clock = localClockOffset(-(3 * 3600 + 60));  // server 3 h 1 min ahead
    QPointer<QWidget> window = module::createReportWindow(7);
    ExibeRelatorio(window, true);
    EXPECT_TRUE(window.isNull());
    EXPECT_EQ(FakeReportWindow::shownModally, 0);
    ASSERT_EQ(m_messages.messages().size(), 1);
    EXPECT_EQ(m_messages.messages().at(0).kind, ui::MessageKind::Warning);
    EXPECT_EQ(m_messages.messages().at(0).text,
              QStringLiteral("Data/hora do servidor é muito diferente do computador local."));
}

TEST_F(ReportLaunchTest, ModelessCallShowsAtOnceWithoutClockCheckButReadsTheClock) {
    // Ten hours apart would stop a modal call, but a modeless one must show the window with no
    // warning.
    auto clock = localClockOffset(10 * 3600);
    QPointer<QWidget> window = module::createReportWindow(7);
    ExibeRelatorio(window, false);
    ASSERT_FALSE(window.isNull());
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(m_messages.messages().isEmpty());
    // A modeless window outlives the call, so the test deletes it.
    delete window.data();

    // Closing the connection forces the next clock read to log in again, which the changed
    // password makes fail. The exception thus shows that the clock is read for modeless calls too;
    // the window stays hidden and is left for the caller to delete.
    m_session.connection().close();
    m_session.connection().setPassword(QStringLiteral("wrong"));
    QPointer<QWidget> second = module::createReportWindow(7);
    EXPECT_THROW(ExibeRelatorio(second, false), data::DatabaseError);
    ASSERT_FALSE(second.isNull());
    EXPECT_FALSE(second->isVisible());
    delete second.data();
}

// A plain window (not a dialog) that refuses the first request to close.
class StubbornWindow : public QWidget {
public:
    int closeRequests = 0;

protected:
    void closeEvent(QCloseEvent* event) override {
        // Only the first request is refused; a close event is accepted by default, so the second
        // one closes the window.
        if (++closeRequests == 1) {
            event->ignore();
        }
    }
};

TEST_F(ReportLaunchTest, ModalPlainWindowRunsUntilItReallyCloses) {
    auto clock = localClockOffset(0);
    QPointer<StubbornWindow> window = new StubbornWindow;
    bool stillOpenAfterRefusal = false;
    // Both timers are set before ExibeRelatorio, which blocks. The first close is refused; 50 ms
    // later the window must still be visible, and the second close ends the call.
    QTimer::singleShot(0, [&] { window->close(); });
    QTimer::singleShot(50, [&] {
        // The pointer is tested first because it would be null had the window been destroyed after
        // the refusal.
        stillOpenAfterRefusal = window && window->isVisible();
        window->close();
    });
    ExibeRelatorio(window, true);
    EXPECT_TRUE(stillOpenAfterRefusal);
    EXPECT_TRUE(window.isNull());
}

TEST(ReportWindowFactoryTest, UnavailableVersionRaisesAClearError) {
    try {
        module::createReportWindow(6);
        // Reached only if nothing was thrown. The message has to name the version that was asked
        // for, here 6.
        FAIL();
    } catch (const data::Error& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("versão 6"))) << e.what();
    }
}

}  // namespace
