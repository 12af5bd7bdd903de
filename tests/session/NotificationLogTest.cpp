/*
 * Checks the text log that SaveLog writes: how the wording of a message picks its layout, which
 * file it lands in, and what happens when the folder cannot be made. The fixture points the log at
 * a folder inside a temporary directory. The tests write through the library object under a fixed
 * clock, which supplies both the date in the file name and the stamp in the lines, then compare
 * the file's bytes or text.
 */
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "Clock.h"
#include "GTestQt.h"
#include "NotificationLog.h"
#include "U_Global_Library.h"

namespace {

class NotificationLogTest : public ::testing::Test {
protected:
    void SetUp() override { NotificationLog::setExecutableFolder(m_dir.path() + QStringLiteral("/host")); }
    void TearDown() override { NotificationLog::setExecutableFolder(QString()); }

    // A file that cannot be opened reads as "<missing>", so a failed comparison tells it apart
    // from an empty one.
    QByteArray file(const QString& name) {
        QFile f(m_dir.path() + QStringLiteral("/host/LogPDV/") + name);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }

    QTemporaryDir m_dir;
    TGlobal_Library m_library;
};

TEST_F(NotificationLogTest, ThreeKindsOfEntryInTheDailyFile) {
    core::ScopedClock clock(QDateTime(QDate(2024, 12, 14), QTime(9, 5, 7)));
    // The folder must be absent here, so that the first SaveLog has to create it.
    ASSERT_FALSE(QDir(m_dir.path() + QStringLiteral("/host/LogPDV")).exists());
    m_library.SaveLog(QStringLiteral("INICIO do fechamento"));
    m_library.SaveLog(QStringLiteral("câmara 3 fechada"));
    m_library.SaveLog(QStringLiteral("FIM do fechamento"));
    // With both words the INICIO layout wins: no stamp and no blank line after. Lower-case
    // "inicio" gets the stamp, and FIMBRIA is laid out as FIM, so neither case folding nor a
    // whole-word match applies.
    m_library.SaveLog(QStringLiteral("INICIO e FIM juntos"));
    m_library.SaveLog(QStringLiteral("inicio em minúsculas"));
    m_library.SaveLog(QStringLiteral("FIMBRIA"));
    EXPECT_EQ(QString::fromLocal8Bit(file(QStringLiteral("Notificacoes_241214.txt"))),
              QStringLiteral("INICIO do fechamento\r\n"
                             "14/12/2024 09:05:07 - câmara 3 fechada\r\n"
                             "FIM do fechamento\r\n\r\n"
                             "INICIO e FIM juntos\r\n"
                             "14/12/2024 09:05:07 - inicio em minúsculas\r\n"
                             "FIMBRIA\r\n\r\n"));
}

TEST_F(NotificationLogTest, PrefixReplacesTheDefaultNameAndDaysGetTheirOwnFile) {
    {
        core::ScopedClock clock(QDateTime(QDate(2024, 12, 14), QTime(23, 59, 59)));
        m_library.SaveLog(QStringLiteral("a"), QStringLiteral("Balanca_"));
    }
    {
        // Two seconds later, but past midnight: the name moves from _241214 to _241215.
        core::ScopedClock clock(QDateTime(QDate(2024, 12, 15), QTime(0, 0, 1)));
        m_library.SaveLog(QStringLiteral("b"), QStringLiteral("Balanca_"));
        m_library.SaveLog(QStringLiteral("c"), QStringLiteral("Balanca_"));
    }
    EXPECT_EQ(file(QStringLiteral("Balanca_241214.txt")), QByteArray("14/12/2024 23:59:59 - a\r\n"));
    EXPECT_EQ(file(QStringLiteral("Balanca_241215.txt")),
              QByteArray("15/12/2024 00:00:01 - b\r\n15/12/2024 00:00:01 - c\r\n"));
}

TEST_F(NotificationLogTest, FolderThatCannotBeMadeWritesNothingSilently) {
    QFile blocker(m_dir.path() + QStringLiteral("/host"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));  // a file where the folder should be
    blocker.close();
    EXPECT_NO_THROW(m_library.SaveLog(QStringLiteral("perdida")));
}

}  // namespace
