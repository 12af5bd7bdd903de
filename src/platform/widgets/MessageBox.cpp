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
    if (g_recorder) {
        g_recorder->m_messages.append({kind, text});
        return;
    }
    QMessageBox box(kind == MessageKind::Information ? QMessageBox::Information
                    : kind == MessageKind::Warning   ? QMessageBox::Warning
                                                     : QMessageBox::Critical,
                    QApplication::applicationDisplayName(), text, QMessageBox::Ok,
                    parent ? parent : QApplication::activeWindow());
    box.exec();
}

void showError(const QString& text, QWidget* parent) {
    showMessage(MessageKind::Error, text, parent);
}

}  // namespace ui
