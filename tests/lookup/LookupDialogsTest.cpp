// The module-wide lookup dialogs: created once, destroyed in order, each variable
// emptied before its dialog goes.
#include <gtest/gtest.h>

#include "C_PesquisaGlobal7.h"
#include "C_PesquisaGlobal7Report.h"
#include "LookupDialogs.h"

namespace {

// Creates and frees the two module-wide lookup dialogs, calling each function twice, and watches
// their destroyed signals. It needs a process in which the dialogs do not exist yet.
TEST(LookupDialogsTest, CreatedOnceAndDestroyedInOrderWithTheVariablesEmptiedFirst) {
    ASSERT_EQ(F_PesquisaGlobal7, nullptr);
    ASSERT_EQ(F_PesquisaGlobal7Report, nullptr);
    CriarDialogosPesquisa();
    TF_PesquisaGlobal7* single = F_PesquisaGlobal7;
    TF_PesquisaGlobal7Report* multi = F_PesquisaGlobal7Report;
    ASSERT_NE(single, nullptr);
    ASSERT_NE(multi, nullptr);
    CriarDialogosPesquisa();
    EXPECT_EQ(F_PesquisaGlobal7, single);
    EXPECT_EQ(multi->ResultField, 0);
    EXPECT_TRUE(multi->parametrosPesquisa.Sql.isEmpty());

    QStringList events;
    QObject::connect(single, &QObject::destroyed, [&] {
        events.append(QStringLiteral("single"));
        EXPECT_EQ(F_PesquisaGlobal7, nullptr);
        // The second dialog's variable still points to it while the first goes, which fixes the
        // order.
        EXPECT_EQ(F_PesquisaGlobal7Report, multi);
    });
    QObject::connect(multi, &QObject::destroyed, [&] {
        events.append(QStringLiteral("multi"));
        EXPECT_EQ(F_PesquisaGlobal7Report, nullptr);
    });
    LiberarDialogosPesquisa();
    // Finds both variables already null and must add no event, so the list stays at two.
    LiberarDialogosPesquisa();
    EXPECT_EQ(events, QStringList({"single", "multi"}));
}

}  // namespace
