// The preview window over the sample report, with real widgets offscreen.
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include "C_Print_Form7.h"
#include "CloseDialogHelper.h"
#include "GTestQt.h"
#include "MessageBox.h"
#include "NumEdit.h"
#include "U_Preview7.h"
#include "report/SampleReport.h"
#include "report/viewer/Viewer.h"

namespace {

class PreviewTest : public ::testing::Test {
protected:
    void SetUp() override {
        report::sample::Options options;
        options.rows = 300;
        m_sample = std::make_unique<report::sample::SampleReport>(options);
        m_window = std::make_unique<TCF_Preview7>();
        m_window->ppViewer1->setIncremental(false);
        m_window->attach(m_sample->report());
        m_window->show();
        QApplication::setActiveWindow(m_window.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(m_window.get()));
        QApplication::processEvents();
    }

    report::Viewer& viewer() { return *m_window->ppViewer1; }
    TNumEdit& pageBox() { return *m_window->NumEdit1; }

    void typePage(const QString& digits) {
        pageBox().setFocus();
        pageBox().selectAll();
        QTest::keyClicks(&pageBox(), digits);
        QTest::keyClick(&pageBox(), Qt::Key_Return);
    }

    ui::MessageRecorder m_messages;
    std::unique_ptr<report::sample::SampleReport> m_sample;
    std::unique_ptr<TCF_Preview7> m_window;
};

TEST_F(PreviewTest, OpeningGeneratesTheReportWithoutAClick) {
    EXPECT_TRUE(m_window->Executed);
    EXPECT_GT(viewer().pageCount(), 3);
    EXPECT_EQ(viewer().absolutePageNo(), 1);
    EXPECT_EQ(pageBox().Value(), 1);
    EXPECT_EQ(m_window->windowTitle(), QStringLiteral("Visualização"));
    EXPECT_NE(m_window->L_Status->text(), QStringLiteral("..."));
}

TEST_F(PreviewTest, PageBoxGoesToTypedPages) {
    typePage(QStringLiteral("3"));
    EXPECT_EQ(viewer().absolutePageNo(), 3);

    typePage(QStringLiteral("0"));  // ignored by the viewer; the box keeps its text
    EXPECT_EQ(viewer().absolutePageNo(), 3);
    EXPECT_EQ(pageBox().text(), QStringLiteral("0"));

    typePage(QStringLiteral("9999"));
    EXPECT_EQ(viewer().absolutePageNo(), viewer().pageCount());
    EXPECT_EQ(pageBox().Value(), viewer().pageCount());
    EXPECT_TRUE(m_messages.messages().isEmpty());
}

TEST_F(PreviewTest, PageKeysAndButtons) {
    pageBox().setFocus();
    QTest::keyClick(&pageBox(), Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(viewer().absolutePageNo(), viewer().pageCount());
    QTest::keyClick(&pageBox(), Qt::Key_Home, Qt::ControlModifier);
    EXPECT_EQ(viewer().absolutePageNo(), 1);

    m_window->SpeedButton6->click();
    EXPECT_EQ(viewer().absolutePageNo(), viewer().pageCount());
    m_window->SpeedButton4->click();
    EXPECT_EQ(viewer().absolutePageNo(), viewer().pageCount() - 1);
    m_window->SpeedButton3->click();
    m_window->SpeedButton5->click();
    EXPECT_EQ(viewer().absolutePageNo(), 2);
    EXPECT_EQ(pageBox().Value(), 2);
}

TEST_F(PreviewTest, ZoomListAndShortcuts) {
    m_window->AdrockComboBox1->setCurrentText(QStringLiteral("10%"));
    EXPECT_EQ(viewer().zoomSetting(), report::ZoomSetting::Percentage);
    EXPECT_EQ(viewer().zoomPercentage(), 25);
    EXPECT_EQ(QApplication::focusWidget(), &pageBox());
    m_window->AdrockComboBox1->setCurrentText(QStringLiteral("Página Inteira"));
    EXPECT_EQ(viewer().zoomSetting(), report::ZoomSetting::WholePage);

    ASSERT_EQ(QApplication::focusWidget(), &pageBox());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Z, Qt::ControlModifier);  // not the box's undo
    EXPECT_EQ(QApplication::focusWidget(), m_window->AdrockComboBox1);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_G, Qt::ControlModifier);
    EXPECT_EQ(QApplication::focusWidget(), &pageBox());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_FALSE(m_window->isVisible());
}

TEST_F(PreviewTest, PastedDecimalPageIsAnErrorAndTheWindowStays) {
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
    pageBox().setFocus();
    pageBox().setText(QStringLiteral("2,5"));
    QTest::keyClick(&pageBox(), Qt::Key_Return);
    ASSERT_EQ(m_messages.messages().size(), 1);
    EXPECT_EQ(m_messages.messages().at(0).text, QStringLiteral("'2,5' is not a valid integer value"));
    EXPECT_EQ(viewer().absolutePageNo(), 1);
    EXPECT_TRUE(m_window->isVisible());
    QLocale::setDefault(saved);
}

TEST(PreviewGenerationTest, FailedGenerationIsShownOnceAndRetriedOnTheNextEntry) {
    report::sample::SampleReport sample;
    int attempts = 0;
    sample.report().setBeforePrint([&] {
        if (++attempts == 1) {
            throw std::runtime_error("Falha ao ler as câmaras");
        }
    });
    ui::MessageRecorder messages;
    TCF_Preview7 window;
    window.ppViewer1->setIncremental(false);
    window.attach(sample.report());
    window.show();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    QApplication::processEvents();
    ASSERT_EQ(messages.messages().size(), 1);
    EXPECT_EQ(messages.messages().at(0).text, QStringLiteral("Falha ao ler as câmaras"));
    EXPECT_FALSE(window.Executed);

    // Leaving the window and coming back is not entering the box again.
    QApplication::setActiveWindow(nullptr);
    QApplication::setActiveWindow(&window);
    QApplication::processEvents();
    EXPECT_EQ(attempts, 1);

    window.AdrockComboBox1->setFocus();
    window.NumEdit1->setFocus(Qt::TabFocusReason);
    EXPECT_TRUE(window.Executed);
    EXPECT_EQ(attempts, 2);
    EXPECT_EQ(messages.messages().size(), 1);
}

TEST(PreviewShowTest, PreviewShowsModallyAndReleasesTheWindow) {
    report::sample::Options options;
    options.rows = 20;
    report::sample::SampleReport sample(options);
    TCF_Print_Form7 form;
    QPointer<TCF_Preview7> shown;
    bool generated = false;
    ui::CloseDialogHelper helper([&](QDialog& dialog) {
        shown = qobject_cast<TCF_Preview7*>(&dialog);
        generated = shown && shown == CF_Preview7 && shown->Executed;
    });
    form.Preview(nullptr, sample.report());
    EXPECT_TRUE(helper.handled());
    EXPECT_TRUE(generated);
    EXPECT_TRUE(shown.isNull());  // released after closing
    EXPECT_EQ(CF_Preview7, nullptr);
}

}  // namespace
