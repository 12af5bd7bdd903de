/*
 * Starts the module, opens a report window and calls libExit, then checks that the shared objects
 * and the window are gone. QPointer turns null when its widget is deleted, so it proves
 * destruction and not just cleared globals.
 */
#include <QPointer>

#include <gtest/gtest.h>

#include "C_PesquisaGlobal7.h"
#include "C_PesquisaGlobal7Report.h"
#include "FormatSettings.h"
#include "Module.h"
#include "U_Global_Library.h"

namespace {

TEST(ModuleLifetimeTest, StartCreatesTheModuleWideObjectsAndLibExitReleasesThem) {
    module::ensureStarted();
    ASSERT_NE(Global_Library, nullptr);
    // A modeless report window reads through the session: it goes with it.
    module::setReportWindowFactory(99, [] { return new QWidget; });
    QPointer<QWidget> report = module::createReportWindow(99);
    // Unregistered at once; the window already made is not affected.
    module::setReportWindowFactory(99, nullptr);
    report->show();
    QPointer<QWidget> single = F_PesquisaGlobal7;
    QPointer<QWidget> multi = F_PesquisaGlobal7Report;
    ASSERT_FALSE(single.isNull());
    ASSERT_FALSE(multi.isNull());
    EXPECT_EQ(core::FormatSettings::instance().shortDateFormat, QStringLiteral("dd/MM/yyyy"));

    module::libExit();
    EXPECT_EQ(Global_Library, nullptr);
    EXPECT_EQ(F_PesquisaGlobal7, nullptr);
    EXPECT_EQ(F_PesquisaGlobal7Report, nullptr);
    EXPECT_TRUE(single.isNull());
    EXPECT_TRUE(multi.isNull());
    EXPECT_TRUE(report.isNull());
    // A second exit finds nothing left to release and must not throw.
    EXPECT_NO_THROW(module::libExit());
}

}  // namespace
