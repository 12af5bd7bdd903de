// Message boxes carry the title of the window they speak for.
#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QTimer>

#include <gtest/gtest.h>

#include "GTestQt.h"
#include "MessageBox.h"

namespace {

TEST(MessageBoxTest, TheBoxIsTitledAfterTheWindowItSpeaksFor) {
    QApplication::setApplicationDisplayName(QStringLiteral("r08-host"));
    {
        // Without a window to speak for, the application's name.
        ui::MessageRecorder recorder;
        ui::showMessage(ui::MessageKind::Information, QStringLiteral("Sem janela"));
        ASSERT_EQ(recorder.messages().size(), 1);
        EXPECT_EQ(recorder.messages()[0].title, QStringLiteral("r08-host"));
    }
    QWidget window;
    window.setWindowTitle(QStringLiteral("R08 - Mapeamento de Câmaras de Resfriamento"));
    auto* field = new QLineEdit(&window);
    window.show();

    QString shownTitle;
    QString shownText;
    // The timer is set before showMessage because that call returns only once its box is closed:
    // the lambda runs inside the box's own event loop, copies what it shows and accepts it.
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        shownTitle = box->windowTitle();
        shownText = box->text();
        box->accept();
    });
    // Given a control, the box takes its window's title.
    ui::showMessage(ui::MessageKind::Warning, QStringLiteral("Data do Abate: inválida"), field);
    // The title is compared with the window's, although only the line edit inside it was passed.
    EXPECT_EQ(shownTitle, window.windowTitle());
    EXPECT_EQ(shownText, QStringLiteral("Data do Abate: inválida"));

    // While the recorder lives the message is kept in its list and no box waits for an answer, so
    // no timer is needed; the title must follow the same rule as in a real box.
    ui::MessageRecorder recorder;
    ui::showMessage(ui::MessageKind::Information, QStringLiteral("Nada"), field);
    ASSERT_EQ(recorder.messages().size(), 1);
    EXPECT_EQ(recorder.messages()[0].title, window.windowTitle());
}

}  // namespace
