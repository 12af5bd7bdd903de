#include "MessageBox.h"

#include <QApplication>
#include <QMessageBox>

namespace ui {

namespace {
MessageRecorder* g_recorder = nullptr;
}

MessageRecorder::MessageRecorder() : m_previous(g_recorder) {
    g_recorder = this;
}
MessageRecorder::~MessageRecorder() {
    g_recorder = m_previous;
}

void showMessage(MessageKind kind, const QString& text, QWidget* parent) {
    QWidget* owner = parent ? parent : QApplication::activeWindow();
    // The window's title, not the host program's name.
    const QString windowTitle = owner ? owner->window()->windowTitle() : QString();
    const QString title = windowTitle.isEmpty() ? QApplication::applicationDisplayName() : windowTitle;
    if (g_recorder) {
        g_recorder->m_messages.append({kind, text, title});
        return;
    }
    QMessageBox box(kind == MessageKind::Information ? QMessageBox::Information
                    : kind == MessageKind::Warning   ? QMessageBox::Warning
                                                     : QMessageBox::Critical,
                    title, text, QMessageBox::Ok, owner);
    box.exec();
}

void showError(const QString& text, QWidget* parent) {
    showMessage(MessageKind::Error, text, parent);
}

}  // namespace ui
