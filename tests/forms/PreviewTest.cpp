// The preview window over the sample report, with real widgets offscreen,
// generating its pages as the viewer does for the user: a page at a time.
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPrinter>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QTranslator>
#include <QTreeWidget>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include "C_Print_Form7.h"
#include "CloseDialogHelper.h"
#include "GTestQt.h"
#include "MessageBox.h"
#include "NumEdit.h"
#include "PdfText.h"
#include "QtTranslations.h"
#include "U_Preview7.h"
#include "report/viewer/OutlineView.h"
#include "report/viewer/ThumbnailView.h"
#include "report/viewer/Viewer.h"
#include "sample_report/SampleReport.h"

namespace {

// Five chambers over some forty pages.
constexpr int kRows = 2000;

// Opens a preview over a sample report of kRows rows for each test. The tests work the window's
// own controls and then read the viewer, the page box and the recorded messages. Pages are laid
// out while the event loop runs, so a test either calls finish() to have them all or
// restartGeneration() to start from a known early state.
class PreviewTest : public ::testing::Test {
protected:
    void SetUp() override {
        report::sample::Options options;
        options.rows = kRows;
        m_sample = std::make_unique<report::sample::SampleReport>(options);
        m_window = std::make_unique<TCF_Preview7>();
        // Attached before show(), because opening the window is what starts the generation.
        m_window->attach(m_sample->report());
        m_window->show();
        QApplication::setActiveWindow(m_window.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(m_window.get()));
        // Lets the work posted by showing and activating run. How many pages that lays out is not
        // fixed, so tests must not count on a number here.
        QApplication::processEvents();
    }

    // The generation from its first page again, whatever number of steps the event loop ran so
    // far: the test that follows sees a generation under way with one step done.
    void restartGeneration() {
        // Returns with the first page laid out and the rest still to come, which the two checks
        // below hold it to.
        viewer().generate();
        ASSERT_TRUE(viewer().isGenerating());
        ASSERT_EQ(viewer().pageCount(), 1);
    }

    void finish() {
        // qWaitFor keeps the event loop running, and the generation advances on it. Twenty seconds
        // is the limit before the wait counts as failed.
        ASSERT_TRUE(QTest::qWaitFor([this] { return !viewer().isGenerating(); }, 20000));
    }

    report::Viewer& viewer() { return *m_window->ppViewer1; }
    TNumEdit& pageBox() { return *m_window->NumEdit1; }

    // Goes to a page as a user would. The old number is selected first so that the digits replace
    // it; otherwise "3" typed beside a "1" would ask for another page. Enter then hands the number
    // over.
    void typePage(const QString& digits) {
        pageBox().setFocus();
        pageBox().selectAll();
        QTest::keyClicks(&pageBox(), digits);
        QTest::keyClick(&pageBox(), Qt::Key_Return);
    }

    // Takes the messages that would otherwise open as boxes and wait for a click. It is declared
    // first, so it is destroyed last and still there while the window closes.
    ui::MessageRecorder m_messages;
    // Declared before the window, and so destroyed after it: the window is attached to this
    // sample's report.
    std::unique_ptr<report::sample::SampleReport> m_sample;
    std::unique_ptr<TCF_Preview7> m_window;
};

TEST_F(PreviewTest, OpeningGeneratesTheReportWithoutAClick) {
    // Set although the later pages may still be missing, since finish() comes after this check.
    EXPECT_TRUE(m_window->Executed);
    finish();
    EXPECT_GT(viewer().pageCount(), 3);
    EXPECT_EQ(viewer().absolutePageNo(), 1);
    EXPECT_EQ(pageBox().Value(), 1);
    EXPECT_EQ(m_window->windowTitle(), QStringLiteral("Visualização"));
    EXPECT_NE(m_window->L_Status->text(), QStringLiteral("..."));
}

TEST_F(PreviewTest, PageBoxGoesToTypedPages) {
    finish();
    typePage(QStringLiteral("3"));
    EXPECT_EQ(viewer().absolutePageNo(), 3);

    // A number past the end leads to the last page, and the box is corrected from 9999 to the page
    // really shown.
    typePage(QStringLiteral("9999"));
    EXPECT_EQ(viewer().absolutePageNo(), viewer().pageCount());
    EXPECT_EQ(pageBox().Value(), viewer().pageCount());
    // Already on the last page: no page change, and still the box says which page shows.
    typePage(QStringLiteral("25000"));
    EXPECT_EQ(viewer().absolutePageNo(), viewer().pageCount());
    EXPECT_EQ(pageBox().Value(), viewer().pageCount());
    // Too large a number is no error, unlike 0 or a negative one, which are answered with a
    // message.
    EXPECT_TRUE(m_messages.messages().isEmpty());
}

TEST_F(PreviewTest, PageKeysAndButtons) {
    finish();
    pageBox().setFocus();
    // The page box has the focus, yet Ctrl+End and Ctrl+Home turn the viewer's pages.
    QTest::keyClick(&pageBox(), Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(viewer().absolutePageNo(), viewer().pageCount());
    QTest::keyClick(&pageBox(), Qt::Key_Home, Qt::ControlModifier);
    EXPECT_EQ(viewer().absolutePageNo(), 1);

    // The four buttons in the order used here: 6 goes to the last page, 4 one back, 3 to the first
    // and 5 one on. First and then next must end on page 2.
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
    // The list offers 10%, but the viewer goes no lower than 25, so that item shows the same as
    // "25%".
    EXPECT_EQ(viewer().zoomPercentage(), 25);
    // Choosing a zoom gives the focus back to the page box, so the page keys work again at once.
    EXPECT_EQ(QApplication::focusWidget(), &pageBox());
    m_window->AdrockComboBox1->setCurrentText(QStringLiteral("Página Inteira"));
    EXPECT_EQ(viewer().zoomSetting(), report::ZoomSetting::WholePage);

    ASSERT_EQ(QApplication::focusWidget(), &pageBox());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Z, Qt::ControlModifier);  // not the box's undo
    EXPECT_EQ(QApplication::focusWidget(), m_window->AdrockComboBox1);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_G, Qt::ControlModifier);
    EXPECT_EQ(QApplication::focusWidget(), &pageBox());
    // Esc in the page box closes the window, whereas in the find box it first clears the search.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_FALSE(m_window->isVisible());
}

// The page area as in document viewers: a click puts the focus there (also after a
// search), and the page keys act on it.
TEST_F(PreviewTest, ClickedPagesTakeThePageKeys) {
    finish();
    m_window->edtLocaliza->setFocus(Qt::ShortcutFocusReason);
    QTest::keyClicks(m_window->edtLocaliza, QStringLiteral("resumo"));
    QTest::keyClick(m_window->edtLocaliza, Qt::Key_Return);
    m_window->AdrockComboBox1->setCurrentText(QStringLiteral("150%"));  // a page taller than the view
    QWidget* pages = viewer().viewport();
    QTest::mouseClick(pages, Qt::LeftButton, {}, pages->rect().center());
    // The click lands on the viewport, but the viewer itself holds the focus, so the keys below
    // are sent to the viewer.
    ASSERT_EQ(QApplication::focusWidget(), &viewer());

    const int last = viewer().pageCount();
    // A key press with the page and the scroll position it must lead to. The position is from the
    // top of the page, so 0 is its upper edge.
    struct Step {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        int page;
        int position;  // -1: the bottom of the page, -2: not checked
    };
    // The steps form one walk, each starting where the one before ended, so their order matters.
    // End goes to the bottom of page 1, Page Down from there turns to the top of page 2, and after
    // Down and Home, Page Up from that top turns back to the bottom of page 1.
    const std::vector<Step> steps = {
        {Qt::Key_End, Qt::ControlModifier, last, -2},
        {Qt::Key_Home, Qt::ControlModifier, 1, -2},
        {Qt::Key_End, Qt::NoModifier, 1, -1},
        {Qt::Key_PageDown, Qt::NoModifier, 2, 0},
        {Qt::Key_Down, Qt::NoModifier, 2, viewer().verticalState().increment},
        {Qt::Key_Home, Qt::NoModifier, 2, 0},
        {Qt::Key_PageUp, Qt::NoModifier, 1, -1},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(QKeySequence(step.key | step.modifiers).toString().toStdString());
        QTest::keyClick(&viewer(), step.key, step.modifiers);
        EXPECT_EQ(viewer().absolutePageNo(), step.page);
        EXPECT_EQ(pageBox().Value(), step.page);
        const report::Viewer::ScrollState v = viewer().verticalState();
        if (step.position == -1) {
            // The greatest position is the range less the visible part. It has to be above 0, or
            // top and bottom would be the same place and the next check would say nothing.
            EXPECT_GT(v.range - v.visible, 0);
            EXPECT_EQ(v.position, v.range - v.visible);
        } else if (step.position >= 0) {
            EXPECT_EQ(v.position, step.position);
        }
    }
    // Page Up from the bottom stops where Page Down from the top does, and last at the top edge.
    const int step = 10 * viewer().verticalState().increment;
    // Starts from the bottom, which need not be a whole number of steps from the top.
    QTest::keyClick(&viewer(), Qt::Key_End);
    // The limit of 100 presses ends the loop with a failed check below if Page Up should stop
    // moving.
    for (int presses = 0; presses < 100 && viewer().verticalState().position > 0; ++presses) {
        QTest::keyClick(&viewer(), Qt::Key_PageUp);
        // Page Up lands on multiples of ten increments. With an increment of 20, say, these are
        // 200, 400 and so on, wherever the bottom lies.
        EXPECT_EQ(viewer().verticalState().position % step, 0);
    }
    EXPECT_EQ(viewer().verticalState().position, 0);
    EXPECT_EQ(viewer().absolutePageNo(), 1);

    const int x = viewer().horizontalState().position;
    m_window->AdrockComboBox1->setCurrentText(QStringLiteral("250%"));
    // The zoom list has just handed the focus to the page box, so the pages are clicked again
    // before Right is pressed.
    QTest::mouseClick(pages, Qt::LeftButton, {}, pages->rect().center());
    QTest::keyClick(&viewer(), Qt::Key_Right);
    EXPECT_GT(viewer().horizontalState().position, x);

    // From the find box too, once the search is done: the keys a one-line box has no use for.
    m_window->edtLocaliza->setFocus(Qt::ShortcutFocusReason);
    QTest::keyClick(m_window->edtLocaliza, Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(viewer().absolutePageNo(), last);
    QTest::keyClick(m_window->edtLocaliza, Qt::Key_Home, Qt::ControlModifier);
    EXPECT_EQ(viewer().absolutePageNo(), 1);
    // The page keys act on the viewer from here without taking the focus, so typing can go on in
    // the find box.
    EXPECT_EQ(QApplication::focusWidget(), m_window->edtLocaliza);
}

TEST_F(PreviewTest, CtrlWheelAndCtrlPlusMinusStepThroughTheZoomList) {
    // Sends one wheel turn straight to the viewport. A delta of 120 is one notch of a common mouse
    // wheel, positive meaning away from the user. The pixel delta stays empty, so the angle is
    // what counts.
    auto wheel = [this](int delta, Qt::KeyboardModifiers modifiers) {
        QWidget* pages = viewer().viewport();
        const QPointF at = pages->rect().center();
        QWheelEvent event(at, pages->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, modifiers,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(pages, &event);
    };
    m_window->AdrockComboBox1->setCurrentText(QStringLiteral("100%"));
    // One notch is one item of the list: 100 goes to 150, then 200, and Ctrl+Plus carries on from
    // there to 250. The list box follows both ways of zooming.
    wheel(120, Qt::ControlModifier);
    EXPECT_EQ(viewer().zoomPercentage(), 150);
    EXPECT_EQ(m_window->AdrockComboBox1->currentText(), QStringLiteral("150%"));
    wheel(120, Qt::ControlModifier);
    EXPECT_EQ(viewer().zoomPercentage(), 200);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Plus, Qt::ControlModifier);
    EXPECT_EQ(viewer().zoomPercentage(), 250);
    EXPECT_EQ(m_window->AdrockComboBox1->currentText(), QStringLiteral("250%"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Plus, Qt::ControlModifier);  // the largest already
    EXPECT_EQ(viewer().zoomPercentage(), 250);
    // Down again from 250%, one list item for each press, with the combo box naming each stop.
    for (const char* expected : {"200%", "150%", "100%", "75%", "50%", "25%"}) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Minus, Qt::ControlModifier);
        EXPECT_EQ(m_window->AdrockComboBox1->currentText(), QString::fromLatin1(expected));
    }
    wheel(-120, Qt::ControlModifier);  // "10%" would show 25 % again: no step
    EXPECT_EQ(viewer().zoomPercentage(), 25);
    EXPECT_EQ(pageBox().text(), QStringLiteral("1"));  // the minus went to no box

    // From page width, the first step is the next larger item; the plain wheel only scrolls.
    m_window->AdrockComboBox1->setCurrentText(QStringLiteral("Largura da Página"));
    // With page width set, the percentage follows from the window, so it is read here to compare
    // the next step with it.
    const int shown = viewer().shownPercentage();
    wheel(-120, Qt::NoModifier);
    // Without Ctrl the wheel leaves the zoom setting alone, so it is still page width.
    EXPECT_EQ(viewer().zoomSetting(), report::ZoomSetting::PageWidth);
    wheel(120, Qt::ControlModifier);
    EXPECT_EQ(viewer().zoomSetting(), report::ZoomSetting::Percentage);
    // The step starts from the percentage really shown, not from the last one chosen in the list,
    // which was 25%.
    EXPECT_GT(viewer().zoomPercentage(), shown);
}

TEST_F(PreviewTest, ShiftEnterInTheFindBoxSearchesBack) {
    finish();
    QLineEdit& find = *m_window->edtLocaliza;
    find.setFocus(Qt::ShortcutFocusReason);
    QTest::keyClicks(&find, QStringLiteral("meias carcacas na camara"));
    // The phrase stands once in each chamber, so there are as many hits as chambers and the last
    // hit has the number chambers - 1.
    const int chambers = int(m_sample->data().chambers.size());
    // The first Enter starts the search at hit 0 and the second goes to 1. Shift+Enter returns to
    // 0 and then wraps round to the last hit, from where a plain Enter wraps back to 0.
    const struct {
        Qt::KeyboardModifiers modifiers;
        int hit;
    } steps[] = {{Qt::NoModifier, 0}, {Qt::NoModifier, 1}, {Qt::ShiftModifier, 0},
                 {Qt::ShiftModifier, chambers - 1}, {Qt::NoModifier, 0}};
    for (const auto& step : steps) {
        QTest::keyClick(&find, Qt::Key_Return, step.modifiers);
        EXPECT_EQ(viewer().currentHighlight(), step.hit);
    }
}

TEST_F(PreviewTest, TheOutlineMarksTheNodeOfThePageShown) {
    finish();
    QTreeWidget& tree = *m_window->tvIndice;
    const auto& outline = viewer().document()->outline();
    // The checks below use outline[1] and the node after it, so fewer nodes would make them
    // meaningless.
    ASSERT_GE(outline.size(), 3u);
    m_window->SpeedButton6->click();
    EXPECT_EQ(tree.currentItem(), tree.topLevelItem(tree.topLevelItemCount() - 1));  // "Resumo"
    // A page inside a chamber's group, not its first: the chamber's node.
    viewer().gotoPage(outline[1].page + 2);
    // Outline pages count from 0 and gotoPage from 1, so page + 2 is the second page of the group:
    // a group starting at index 8 begins on page 9, and this goes to page 10. While the node is
    // closed its page nodes are hidden, so the chamber's own node is marked.
    EXPECT_EQ(tree.currentItem(), tree.topLevelItem(1));
    // Under an open node, the page's own node.
    tree.topLevelItem(1)->setExpanded(true);
    viewer().gotoPage(outline[1].lastPage + 1);
    // lastPage + 1 is the group's last page counted from 1, which belongs to the last child. That
    // child can be marked now that the node is open.
    EXPECT_EQ(tree.currentItem(), tree.topLevelItem(1)->child(tree.topLevelItem(1)->childCount() - 1));
    QTest::keyClick(&pageBox(), Qt::Key_Home, Qt::ControlModifier);
    EXPECT_EQ(tree.currentItem(), tree.topLevelItem(0));
}

// The save dialog the user sees speaks Portuguese once Qt's own translations are loaded, as the host,
// r08-report and the module's own application object load them.
TEST_F(PreviewTest, TheSaveDialogIsInPortuguese) {
    // The translator comes back installed, or null where Qt's translation files are missing. The
    // test takes it off and deletes it once the dialog has been read.
    QTranslator* portuguese = core::installQtTranslations();
    ASSERT_NE(portuguese, nullptr) << "qt6-translations-l10n is not installed";
    EXPECT_EQ(QCoreApplication::translate("QFileDialog", "&Save"), QStringLiteral("&Salvar"));
    finish();
    TCF_Preview7 fresh;  // with the platform's file dialog
    fresh.attach(m_sample->report());
    fresh.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&fresh));
    QStringList texts;
    // Has to stand ready before the click, because the click does not return while the dialog is
    // open. The helper runs this function on the dialog and then closes it.
    ui::CloseDialogHelper look([&](QDialog& dialog) {
        // These are the object names Qt gives the labels in its own file dialog. One that is not
        // found adds nothing, and the checks on the texts then fail.
        for (const char* name : {"lookInLabel", "fileNameLabel", "fileTypeLabel"}) {
            if (auto* label = dialog.findChild<QLabel*>(QLatin1String(name))) {
                texts.append(label->text());
            }
        }
        for (QPushButton* button : dialog.findChildren<QPushButton*>()) {
            texts.append(button->text());
        }
    });
    fresh.B_SalvaPDF->click();
    // Taken off before the checks, since a failing ASSERT leaves the test at once and would leave
    // the translator installed for the tests that follow.
    QCoreApplication::removeTranslator(portuguese);
    delete portuguese;
    ASSERT_TRUE(look.handled());
    EXPECT_TRUE(texts.contains(QStringLiteral("Procurar em:"))) << texts.join(u'|').toStdString();
    EXPECT_TRUE(texts.contains(QStringLiteral("&Nome do arquivo:"))) << texts.join(u'|').toStdString();
    EXPECT_TRUE(texts.contains(QStringLiteral("&Salvar"))) << texts.join(u'|').toStdString();
    EXPECT_TRUE(texts.contains(QStringLiteral("Cancelar"))) << texts.join(u'|').toStdString();
}

TEST_F(PreviewTest, AnythingButAPageNumberIsNamedAsTypedAndTheBoxShowsThePageAgain) {
    const QLocale saved;
    // Makes the comma the decimal separator, so that "2,5" is a number, just not a whole one.
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
    finish();
    // Starts from page 3, so that staying there can be told from falling back to page 1.
    typePage(QStringLiteral("3"));
    // Two different complaints: this one for text that gives no whole number, the next for a whole
    // number that cannot be a page. The %1 takes the text as it was typed.
    const QString noWholeNumber = QStringLiteral("Página: '%1' não é um valor inteiro válido");
    const QString noPage = QStringLiteral("Página: '%1' não é uma página do relatório");
    // Pasted (the key filter lets neither letters nor the decimal separator in), too
    // long for a page number, or no page; left with Enter or with Tab.
    const struct {
        QString typed;
        Qt::Key leaving;
        QString message;
    } cases[] = {
        {QStringLiteral("2,5"), Qt::Key_Return, noWholeNumber},
        {QStringLiteral("99999999999999999999"), Qt::Key_Return, noWholeNumber},
        {QStringLiteral("abc"), Qt::Key_Tab, noWholeNumber},
        {QStringLiteral("abc"), Qt::Key_Return, noWholeNumber},
        {QStringLiteral("0"), Qt::Key_Tab, noPage},
        {QStringLiteral("-2"), Qt::Key_Return, noPage},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        m_messages.clear();
        pageBox().setFocus();
        // setText goes past the key filter, as a paste does.
        pageBox().setText(c.typed);
        QTest::keyClick(&pageBox(), c.leaving);
        // One message and no more: putting the page number back, or moving the focus afterwards,
        // must not raise a second.
        ASSERT_EQ(m_messages.messages().size(), 1);
        EXPECT_EQ(m_messages.messages().at(0).text, c.message.arg(c.typed));
        EXPECT_EQ(viewer().absolutePageNo(), 3);
        // Both the text and the value are checked, as either could still hold the rejected entry.
        EXPECT_EQ(pageBox().text(), QStringLiteral("3"));
        EXPECT_EQ(pageBox().Value(), 3);
        EXPECT_TRUE(m_window->isVisible());
    }
    QLocale::setDefault(saved);
}

TEST_F(PreviewTest, EscInTheFindBoxClearsTheSearchAndGivesThePagesTheKeyboard) {
    finish();
    QLineEdit& find = *m_window->edtLocaliza;
    find.setFocus(Qt::ShortcutFocusReason);
    QTest::keyClicks(&find, QStringLiteral("meias carcacas na camara"));
    QTest::keyClick(&find, Qt::Key_Return);
    // There has to be a hit first, or the -1 after Esc would be no change.
    ASSERT_GE(viewer().currentHighlight(), 0);
    QTest::keyClick(&find, Qt::Key_Escape);
    EXPECT_TRUE(m_window->isVisible());
    // The first Esc removes the words, the hit count and the marks together, and the window stays
    // open.
    EXPECT_TRUE(find.text().isEmpty());
    EXPECT_TRUE(m_window->lblLocaliza->text().isEmpty());
    EXPECT_EQ(viewer().currentHighlight(), -1);
    EXPECT_EQ(QApplication::focusWidget(), &viewer());
    // On the pages Esc closes the preview, as anywhere else in the window.
    QTest::keyClick(&viewer(), Qt::Key_Escape);
    EXPECT_FALSE(m_window->isVisible());
}

TEST_F(PreviewTest, FocusAndCtrlASelectThePageBoxText) {
    finish();
    typePage(QStringLiteral("3"));
    // The focus is moved away first, so that Ctrl+G has to bring it back and entering the box
    // selects its number.
    m_window->AdrockComboBox1->setFocus();
    QTest::keyClick(m_window.get(), Qt::Key_G, Qt::ControlModifier);
    ASSERT_TRUE(pageBox().hasFocus());
    EXPECT_EQ(pageBox().selectedText(), QStringLiteral("3"));
    // Placing the caret drops the selection, so what is selected afterwards is the work of Ctrl+A.
    pageBox().setCursorPosition(1);
    QTest::keyClick(&pageBox(), Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(pageBox().selectedText(), QStringLiteral("3"));
    QTest::keyClicks(&pageBox(), QStringLiteral("2"));
    // The digit replaced the selected "3". Had the selection been lost, both digits would stand in
    // the box.
    EXPECT_EQ(pageBox().text(), QStringLiteral("2"));
}

TEST_F(PreviewTest, EveryControlIsInReachInANarrowWindow) {
    // Narrower than the tool strip's row (as 1600 x 1000 pixels at a scale factor of 2 are).
    const int row = m_window->Panel4->sizeHint().width();
    // Two thirds of the width the strip asks for cannot hold its row, so part of it has to wrap.
    m_window->resize(row * 2 / 3, 500);
    // Lets the layout place the controls for the new size before their positions are read.
    QApplication::processEvents();
    const QRect window = m_window->rect();
    const QList<QWidget*> controls = {m_window->B_Sair,       m_window->B_Imprime,       m_window->B_SalvaPDF,
                                      m_window->SpeedButton3, m_window->SpeedButton4,    m_window->NumEdit1,
                                      m_window->SpeedButton5, m_window->SpeedButton6,    m_window->AdrockComboBox1,
                                      m_window->edtLocaliza,  m_window->ppViewer1};
    for (QWidget* control : controls) {
        EXPECT_TRUE(control->isVisibleTo(m_window.get())) << control->objectName().toStdString();
        // Each control lies in some panel of its own, so its corner is mapped to the window's
        // coordinates before the two rectangles are compared.
        const QRect at(control->mapTo(m_window.get(), QPoint(0, 0)), control->size());
        // The whole rectangle has to lie inside the window; a control cut off at the edge fails as
        // well.
        EXPECT_TRUE(window.contains(at)) << control->objectName().toStdString();
    }
    // The last group wrapped below the buttons, and the pages start below it.
    EXPECT_GE(m_window->Panel5->mapTo(m_window.get(), QPoint(0, 0)).y(), m_window->ToolBar1->height());
    EXPECT_GE(m_window->ppViewer1->mapTo(m_window.get(), QPoint(0, 0)).y(),
              m_window->Panel5->mapTo(m_window.get(), QPoint(0, 0)).y() + m_window->Panel5->height());
}

TEST_F(PreviewTest, GoingToAPageNotLaidOutYetShowsItOnceItIs) {
    restartGeneration();
    typePage(QStringLiteral("6"));
    // Page 6 does not exist yet, so page 1 stays up. The wish is kept, and the wait below sees it
    // carried out without another key.
    EXPECT_EQ(viewer().absolutePageNo(), 1);
    ASSERT_TRUE(QTest::qWaitFor([this] { return viewer().absolutePageNo() == 6; }, 20000));
    EXPECT_EQ(pageBox().Value(), 6);
}

// Clicks an entry as a user would. It is scrolled into view first, since the click goes to a point
// of the viewport and an entry outside it would be missed.
void clickItem(QTreeWidget& tree, QTreeWidgetItem* item) {
    tree.scrollToItem(item);
    QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, tree.visualItemRect(item).center());
}

TEST_F(PreviewTest, OutlineHasANodePerChamberWithItsPagesAndLeadsToThem) {
    QTreeWidget& tree = *m_window->tvIndice;
    restartGeneration();
    EXPECT_LE(tree.topLevelItemCount(), 1);  // filled in as pages are laid out
    finish();
    const auto& outline = viewer().document()->outline();
    // One node for each chamber and one more for the summary at the end.
    ASSERT_EQ(tree.topLevelItemCount(), int(m_sample->data().chambers.size()) + 1);
    ASSERT_EQ(size_t(tree.topLevelItemCount()), outline.size());
    int pages = 0;
    for (int i = 0; i < tree.topLevelItemCount(); ++i) {
        const QTreeWidgetItem* node = tree.topLevelItem(i);
        EXPECT_EQ(node->text(0), outline[size_t(i)].caption);
        // Both page numbers are inclusive and count from 0: a group from 0 to 7 has eight
        // children, and the first is labelled "Página 1".
        ASSERT_EQ(node->childCount(), outline[size_t(i)].lastPage - outline[size_t(i)].page + 1);
        EXPECT_EQ(node->child(0)->text(0), QStringLiteral("Página %1").arg(outline[size_t(i)].page + 1));
        pages += node->childCount();
    }
    // The children add up to the page count, so a page missing from the outline, or one listed
    // under two nodes, would show here.
    EXPECT_EQ(pages, viewer().pageCount());
    EXPECT_TRUE(tree.topLevelItem(0)->text(0).startsWith(QStringLiteral("Câmara: ")));
    EXPECT_EQ(tree.topLevelItem(tree.topLevelItemCount() - 1)->text(0), QStringLiteral("Resumo"));

    clickItem(tree, tree.topLevelItem(2));
    // The outline counts pages from 0, the viewer and the page box from 1.
    EXPECT_EQ(viewer().absolutePageNo(), outline[2].page + 1);
    EXPECT_EQ(pageBox().Value(), outline[2].page + 1);
    EXPECT_EQ(QApplication::focusWidget(), &pageBox());  // the page keys work at once

    QTreeWidgetItem* node = tree.topLevelItem(1);
    // The children of a closed node have no place on the screen to click.
    node->setExpanded(true);
    clickItem(tree, node->child(node->childCount() - 1));
    EXPECT_EQ(viewer().absolutePageNo(), outline[1].lastPage + 1);
}

TEST_F(PreviewTest, TheIndexShowsEachChambersCaptionWhole) {
    finish();
    QApplication::processEvents();
    QTreeWidget& tree = *m_window->tvIndice;
    for (int i = 0; i < tree.topLevelItemCount(); ++i) {
        const QString caption = tree.topLevelItem(i)->text(0);
        // The caption's width and one level of indentation must fit the viewport, or the tree
        // would cut the text short.
        EXPECT_LE(tree.fontMetrics().horizontalAdvance(caption) + tree.indentation(), tree.viewport()->width())
            << caption.toStdString();
    }
}

TEST_F(PreviewTest, ThumbnailsDrawOnlyWhatIsSeenOfThePagesAlreadyLaidOut) {
    report::ThumbnailView& strip = *m_window->lvMiniaturas;
    // The thumbnails share their space with other pages of this tab widget, so theirs is brought
    // to the front before it is drawn.
    m_window->pcNavegacao->setCurrentWidget(&strip);
    finish();
    ASSERT_EQ(strip.model()->rowCount(), viewer().pageCount());
    // grab() paints the strip at once into a picture, so the count that follows does not depend on
    // when the screen is refreshed.
    strip.grab();
    EXPECT_GT(strip.drawnCount(), 0);
    // Rows outside the view must not be drawn, so the count stays below the number of pages.
    EXPECT_LT(strip.drawnCount(), viewer().pageCount());
    EXPECT_EQ(strip.currentIndex().row(), 0);  // the page shown is marked

    const QModelIndex last = strip.model()->index(viewer().pageCount() - 1, 0);
    strip.scrollTo(last);
    // Painted again after scrolling, so that the strip is up to date at its end before the last
    // thumbnail is clicked.
    strip.grab();
    QTest::mouseClick(strip.viewport(), Qt::LeftButton, {}, strip.visualRect(last).center());
    EXPECT_EQ(viewer().absolutePageNo(), viewer().pageCount());
    m_window->SpeedButton3->click();
    // The mark follows the viewer too: a button outside the strip turned the page, and the strip
    // moved its mark to the first row.
    EXPECT_EQ(strip.currentIndex().row(), 0);
    EXPECT_EQ(m_sample->printings(), 1);  // drawn from the laid-out pages, never by laying out again
}

TEST_F(PreviewTest, FindBoxGoesFromHitToHitIgnoringCaseAndAccents) {
    finish();
    // Sent to whichever widget has the focus; Ctrl+F must reach the find box from there.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F, Qt::ControlModifier);
    QLineEdit& find = *m_window->edtLocaliza;
    ASSERT_EQ(QApplication::focusWidget(), &find);
    // "Total de Meias Carcaças na Câmara:" heads every chamber.
    QTest::keyClicks(&find, QStringLiteral("MEIAS CARCACAS na camara"));
    QTest::keyClick(&find, Qt::Key_Return);
    const auto hits = viewer().highlights();
    const int chambers = int(m_sample->data().chambers.size());
    // Has to hold before going on, as the steps use chambers - 1 as an index into the hits.
    ASSERT_EQ(int(hits.size()), chambers);
    // A key press and the number, from 0, of the hit it must lead to.
    struct Step {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        int hit;
    };
    // Enter has already gone to hit 0, so the walk starts there. Two steps on, two back, one more
    // back past the start to the last hit, and one on past the end to the first.
    const std::vector<Step> steps = {
        {Qt::Key_F3, Qt::NoModifier, 1},
        {Qt::Key_F3, Qt::NoModifier, 2},
        {Qt::Key_F3, Qt::ShiftModifier, 1},
        {Qt::Key_F3, Qt::ShiftModifier, 0},
        {Qt::Key_F3, Qt::ShiftModifier, chambers - 1},  // round to the last
        {Qt::Key_F3, Qt::NoModifier, 0},
    };
    EXPECT_EQ(viewer().currentHighlight(), 0);
    for (const Step& step : steps) {
        QTest::keyClick(&find, step.key, step.modifiers);
        SCOPED_TRACE(step.hit);
        EXPECT_EQ(viewer().currentHighlight(), step.hit);
        const report::TextHit& hit = hits[size_t(step.hit)];
        // Pages of hits count from 0, those of the viewer from 1.
        EXPECT_EQ(viewer().absolutePageNo(), hit.page + 1);
        // The label counts from 1: hit 1 of five chambers reads "2 de 5".
        EXPECT_EQ(m_window->lblLocaliza->text(), QStringLiteral("%1 de %2").arg(step.hit + 1).arg(chambers));
        // The marked box is the words' part of their printed line.
        const auto runs = viewer().document()->texts(hit.page);
        // Looks among the page's printed texts for the full heading with its accents, which the
        // words in the box were typed without.
        const auto line = std::find_if(runs.begin(), runs.end(), [](const report::TextRun* run) {
            return run->text == QStringLiteral("Total de Meias Carcaças na Câmara:");
        });
        ASSERT_NE(line, runs.end());
        // "Total de " stands before the words searched for, so the box has to begin to the right
        // of the line's start.
        EXPECT_GT(hit.box.left(), (*line)->pos.x() + 5);
        EXPECT_DOUBLE_EQ(hit.box.top(), (*line)->pos.y());
        // The box may not run past the printed one; the 0.01 leaves room for rounding.
        EXPECT_LE(hit.box.right(), (*line)->boxLeft + (*line)->boxWidth + 0.01);
    }
    EXPECT_EQ(QApplication::focusWidget(), &find);
}

TEST_F(PreviewTest, SearchGoesOnWhileThePagesAreLaidOut) {
    restartGeneration();
    QLineEdit& find = *m_window->edtLocaliza;
    find.setFocus();
    QTest::keyClicks(&find, QStringLiteral("legenda habilitacoes"));  // on the summary, the last pages
    QTest::keyClick(&find, Qt::Key_Return);
    // The words are not among the pages laid out so far, so the label says that the search is
    // still on instead of reporting nothing found.
    EXPECT_EQ(m_window->lblLocaliza->text(), QStringLiteral("Procurando ..."));
    // The hit is marked as soon as its page has been laid out and searched. No further key is
    // pressed.
    ASSERT_TRUE(QTest::qWaitFor([this] { return viewer().currentHighlight() == 0; }, 20000));
    EXPECT_EQ(viewer().absolutePageNo() - 1, viewer().highlights().front().page);
    // The last outline node is the summary, so the hit must lie on its first page or after it.
    EXPECT_GE(viewer().highlights().front().page, viewer().document()->outline().back().page);
    finish();
    // The total is due once the last page is there, as a later page could still have added a hit.
    EXPECT_EQ(m_window->lblLocaliza->text(), QStringLiteral("1 de 1"));
}

// Words of each page as a PDF reader finds them, against the words of the previewed pages.
void expectSameWords(const report::Document& doc, const QString& pdf) {
    // Has to hold before the words are sorted by page, since word.page is used as an index into a
    // list of this size.
    ASSERT_EQ(pdftext::pageCount(pdf), doc.pageCount());
    std::vector<QStringList> read(size_t(doc.pageCount()));
    for (const pdftext::Word& word : pdftext::words(pdf)) {
        read[size_t(word.page)] << word.text;
    }
    for (int page = 0; page < doc.pageCount(); ++page) {
        QStringList shown;
        for (const report::TextRun* run : doc.texts(page)) {
            // A printed text can hold several words while the PDF gives them singly, so it is
            // split at the spaces and empty pieces are dropped.
            shown << run->text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        }
        // The PDF may give the words in another order than the page's texts. Sorting both sides
        // removes that difference, and a word missing or doubled still shows.
        shown.sort();
        read[size_t(page)].sort();
        EXPECT_EQ(read[size_t(page)], shown) << "page " << page + 1;
    }
}

// The save dialog proposes the documents folder, or the home folder where there is none; never
// the program's working directory.
TEST(SaveFolderTest, DocumentsFolderOrElseHome) {
    QTemporaryDir home;
    // Both variables belong to the whole process, so their values are kept to be put back. An
    // unset variable comes back as a null array.
    const QByteArray oldHome = qgetenv("HOME");
    const QByteArray oldConfig = qgetenv("XDG_CONFIG_HOME");
    qputenv("HOME", QFile::encodeName(home.path()));
    // Moved as well, because the user's configuration folder can name another place for documents,
    // which would then be found instead of the one below.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.filePath(QStringLiteral(".config"))));
    const QString withoutDocuments = QFileInfo(TCF_Preview7::defaultPdfFileName()).absolutePath();
    // The folder is made between the two calls, so they differ in nothing but its existence.
    QDir(home.path()).mkdir(QStringLiteral("Documents"));
    const QString withDocuments = QFileInfo(TCF_Preview7::defaultPdfFileName()).absolutePath();
    qputenv("HOME", oldHome);
    // A variable that was unset is removed again. Setting it to an empty value would not be the
    // same.
    if (oldConfig.isNull()) {
        qunsetenv("XDG_CONFIG_HOME");
    } else {
        qputenv("XDG_CONFIG_HOME", oldConfig);
    }
    EXPECT_EQ(withoutDocuments, QDir(home.path()).absolutePath());
    EXPECT_EQ(withDocuments, QDir(home.filePath(QStringLiteral("Documents"))).absolutePath());
}

TEST_F(PreviewTest, SavesThePreviewedPagesAsPdf) {
    QTemporaryDir dir;
    QString suggested;
    // Stands in for the save dialog: it notes the name proposed and answers with a file in the
    // temporary folder.
    m_window->setFileNameChooser([&](QWidget*, const QString& name) {
        suggested = name;
        return dir.filePath(QStringLiteral("mapa.pdf"));
    });
    const QString proposed = TCF_Preview7::defaultPdfFileName();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_S, Qt::ControlModifier);  // while pages are laid out
    EXPECT_EQ(suggested, proposed);
    EXPECT_EQ(QFileInfo(suggested).fileName(), QStringLiteral("Report.pdf"));
    EXPECT_TRUE(m_messages.messages().isEmpty());
    // Saving had to bring the remaining pages in first, so the generation is over when the click
    // returns.
    EXPECT_FALSE(viewer().isGenerating());
    // The running layout was carried to its end for the save and not started a second time.
    EXPECT_EQ(m_sample->printings(), 1);
    expectSameWords(*viewer().document(), dir.filePath(QStringLiteral("mapa.pdf")));
    // Nothing but the PDF lies in the folder, so no intermediate file was left.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("mapa.pdf")});
    // The next save starts where this one went, while the folder is there.
    m_window->B_SalvaPDF->click();
    // The folder is remembered but not the file name: the proposal is Report.pdf again, next to
    // mapa.pdf.
    EXPECT_EQ(suggested, QDir(dir.path()).filePath(QStringLiteral("Report.pdf")));
}

TEST_F(PreviewTest, AFailedSaveSaysWhyAndLeavesNoFile) {
    finish();
    QTemporaryDir dir;
    // A folder takes the target's name, so that the second case below cannot put a file there.
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("mapa.pdf")));
    const QStringList targets = {
        dir.filePath(QStringLiteral("falta/mapa.pdf")),  // no such folder
        dir.filePath(QStringLiteral("mapa.pdf")),        // a folder by that name: the rename fails
    };
    for (const QString& target : targets) {
        SCOPED_TRACE(target.toStdString());
        m_messages.clear();
        // Replaced for each target; the answer is the path that has to fail.
        m_window->setFileNameChooser([&](QWidget*, const QString&) { return target; });
        m_window->B_SalvaPDF->click();
        ASSERT_EQ(m_messages.messages().size(), 1);
        EXPECT_EQ(m_messages.messages().at(0).kind, ui::MessageKind::Error);
        // The message shows the path in the platform's own notation, so the target is converted
        // before it is looked for.
        EXPECT_TRUE(m_messages.messages().at(0).text.contains(QDir::toNativeSeparators(target)));
        // Hidden entries are listed too, so a temporary file with a leading dot would be noticed.
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                  QStringList{QStringLiteral("mapa.pdf")});
        // The folder that was in the way must still be a folder after the failed save.
        EXPECT_TRUE(QFileInfo(dir.filePath(QStringLiteral("mapa.pdf"))).isDir());
    }
}

// The shared printer writes to a PDF file for the test; restored afterwards.
class SharedPrinterToPdf {
public:
    // Switches the one printer that the program shares to a PDF file, so that nothing goes to a
    // real device. The settings last as long as this object, which a test therefore keeps until it
    // has finished printing.
    explicit SharedPrinterToPdf(const QString& file) : m_printer(TCF_Print_Form7::printer()) {
        m_printer.setOutputFormat(QPrinter::PdfFormat);
        m_printer.setOutputFileName(file);
    }
    // Undoes the file output as well as the copies and page range that a test sets along the way.
    // Without this the next user of the shared printer would still get them.
    ~SharedPrinterToPdf() {
        m_printer.setOutputFileName(QString());
        m_printer.setOutputFormat(QPrinter::NativeFormat);
        m_printer.setCopyCount(1);
        m_printer.setPrintRange(QPrinter::AllPages);
    }
    QPrinter& printer() { return m_printer; }

private:
    // A reference to the shared printer, which this class changes but does not own.
    QPrinter& m_printer;
};

TEST_F(PreviewTest, PrintsWithTheSharedPrinterSettingsAndKeepsTheDialogsChoices) {
    finish();
    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("impresso.pdf"));
    SharedPrinterToPdf shared(out);
    shared.printer().setPrintRange(QPrinter::PageRange);  // as the report window's printer set-up left it
    shared.printer().setFromTo(2, 3);
    ui::CloseDialogHelper chooseTwoCopies(
        [](QDialog& dialog) {
            // The name Qt gives the copies field in its own print dialog.
            auto* copies = dialog.findChild<QSpinBox*>(QStringLiteral("copies"));
            ASSERT_NE(copies, nullptr);
            copies->setValue(2);
            dialog.accept();  // where the print dialog applies its choices
        },
        QDialog::Accepted);
    m_window->B_Imprime->click();
    ASSERT_TRUE(chooseTwoCopies.handled()) << chooseTwoCopies.error().toStdString();
    // A problem met while the helper was handling the dialog is kept in error(), so it is asked
    // for here.
    EXPECT_TRUE(chooseTwoCopies.error().isEmpty()) << chooseTwoCopies.error().toStdString();
    EXPECT_EQ(pdftext::pageCount(out), 4);  // pages 2 and 3, twice
    // The dialog's choice went into the shared printer, where the second dialog further down finds
    // it.
    EXPECT_EQ(shared.printer().copyCount(), 2);

    int copiesOffered = 0;
    // This second helper just reads the field, so a 2 in it can come from nowhere but the first
    // round.
    ui::CloseDialogHelper look([&](QDialog& dialog) {
        if (auto* copies = dialog.findChild<QSpinBox*>(QStringLiteral("copies"))) {
            copiesOffered = copies->value();
        }
    });
    m_window->B_Imprime->click();
    ASSERT_TRUE(look.handled());
    EXPECT_EQ(copiesOffered, 2);
    EXPECT_TRUE(m_messages.messages().isEmpty());
}

TEST(PreviewIncrementalTest, AnErrorOnALaterPageIsExplainedWhenPrintingAndRetriedFromThePageBox) {
    report::sample::Options options;
    options.rows = kRows;
    report::sample::SampleReport sample(options);
    bool failing = true;
    int chambers = 0;
    // Runs before each detail band and breaks off at the third. Once failing is false the counter
    // is left alone and nothing is thrown, so the retry can run through.
    sample.report().detail().setBeforePrint([&](report::Band&) {
        if (failing && ++chambers == 3) {
            throw std::runtime_error("conexão perdida");
        }
    });
    ui::MessageRecorder messages;
    TCF_Preview7 window;
    window.attach(sample.report());
    window.show();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    // Waits for the message and not for the end of the generation, as the error comes up while
    // later pages are being laid out.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !messages.messages().isEmpty(); }, 20000));
    ASSERT_EQ(messages.messages().size(), 1);
    EXPECT_EQ(messages.messages().at(0).text, QStringLiteral("conexão perdida"));
    EXPECT_FALSE(window.Executed);
    // The pages finished before the error stay in the viewer. Their number is kept for the
    // printing message and for comparison with the full report.
    const int laidOut = window.ppViewer1->pageCount();
    EXPECT_GE(laidOut, 2);

    // Printing says why it cannot, instead of opening the print dialog for nothing.
    messages.clear();
    // Has no function to run. It is there to find out whether any dialog opens, and handled() must
    // stay false.
    ui::CloseDialogHelper noDialog;
    window.B_Imprime->click();
    EXPECT_FALSE(noDialog.handled());
    ASSERT_EQ(messages.messages().size(), 1);
    EXPECT_EQ(messages.messages().at(0).kind, ui::MessageKind::Warning);
    EXPECT_TRUE(messages.messages().at(0).text.contains(QStringLiteral("conexão perdida")));
    // The message names the last page that could be laid out along with the cause.
    EXPECT_TRUE(messages.messages().at(0).text.contains(QStringLiteral("página %1").arg(laidOut)));

    // Ctrl+G in the page box is entering it again: the report is generated afresh.
    failing = false;
    ASSERT_EQ(QApplication::focusWidget(), window.NumEdit1);
    QTest::keyClick(window.NumEdit1, Qt::Key_G, Qt::ControlModifier);
    // Set as soon as the new attempt has begun well; the later pages follow in the wait below.
    EXPECT_TRUE(window.Executed);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window.ppViewer1->isGenerating(); }, 20000));
    EXPECT_TRUE(window.ppViewer1->isPageCountFinal());
    EXPECT_GT(window.ppViewer1->pageCount(), laidOut);
    // One run that failed and one that came to its end.
    EXPECT_EQ(sample.printings(), 2);
    // Still the warning from printing, so the successful retry added no message.
    EXPECT_EQ(messages.messages().size(), 1);
}

TEST(PreviewGenerationTest, FailedGenerationIsShownOnceAndRetriedOnTheNextEntry) {
    report::sample::SampleReport sample;
    int attempts = 0;
    // Called once for each attempt at the report as a whole, so the counter gives the number of
    // attempts. The first one fails before a page is made.
    sample.report().setBeforePrint([&] {
        if (++attempts == 1) {
            throw std::runtime_error("Falha ao ler as câmaras");
        }
    });
    ui::MessageRecorder messages;
    TCF_Preview7 window;
    // Has the whole report generated in one go. It is set before attach() and show(), which would
    // otherwise start a page at a time.
    window.ppViewer1->setIncremental(false);
    window.attach(sample.report());
    window.show();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    QApplication::processEvents();
    // The failure is told once, although showing and activating the window can both bring the
    // focus to the page box.
    ASSERT_EQ(messages.messages().size(), 1);
    EXPECT_EQ(messages.messages().at(0).text, QStringLiteral("Falha ao ler as câmaras"));
    EXPECT_FALSE(window.Executed);

    // Leaving the window and coming back is not entering the box again.
    QApplication::setActiveWindow(nullptr);
    QApplication::setActiveWindow(&window);
    QApplication::processEvents();
    // The page box had the focus all along, so the window becoming active again must not start
    // another attempt.
    EXPECT_EQ(attempts, 1);

    // Away to the zoom list and back is a real entry into the page box, and that starts the second
    // attempt. It has finished by the next line, without the event loop running in between.
    window.AdrockComboBox1->setFocus();
    window.NumEdit1->setFocus(Qt::TabFocusReason);
    EXPECT_TRUE(window.Executed);
    EXPECT_EQ(attempts, 2);
    EXPECT_EQ(messages.messages().size(), 1);
}

TEST(PreviewShowTest, PreviewShowsModallyAndReleasesTheWindow) {
    report::sample::Options options;
    // Twenty rows keep the report short, as this test is about the window and not its pages.
    options.rows = 20;
    report::sample::SampleReport sample(options);
    TCF_Print_Form7 form;
    // Turns null by itself when the window is destroyed, which is how the release is seen
    // afterwards.
    QPointer<TCF_Preview7> shown;
    bool generated = false;
    // Set up before Preview(), which does not return until its window is closed. The helper looks
    // at the window while it is open and then closes it.
    ui::CloseDialogHelper helper([&](QDialog& dialog) {
        shown = qobject_cast<TCF_Preview7*>(&dialog);
        // While the window is open the global CF_Preview7 has to point to that same window, and
        // the report has to be generated already.
        generated = shown && shown == CF_Preview7 && shown->Executed;
    });
    form.Preview(nullptr, sample.report());
    EXPECT_TRUE(helper.handled());
    EXPECT_TRUE(generated);
    EXPECT_TRUE(shown.isNull());  // released after closing
    // The global pointer is cleared with the window, so it is not left pointing at one that is
    // gone.
    EXPECT_EQ(CF_Preview7, nullptr);
}

}  // namespace
