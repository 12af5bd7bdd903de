#pragma once

#include <QList>
#include <QString>

class QWidget;

namespace ui {

enum class MessageKind { Information, Warning, Error };

// The standard message box: a type icon, the text and one OK button. Modal,
// titled as the window it speaks for (the parent's, or else the active one).
void showMessage(MessageKind kind, const QString& text, QWidget* parent = nullptr);

// The application's error box for an error that ended an event handler.
void showError(const QString& text, QWidget* parent = nullptr);

// While one of these lives, message boxes are recorded instead of shown, so
// that tests never block on a modal box.
class MessageRecorder {
public:
    struct Message {
        MessageKind kind;
        QString text;
        QString title;
    };
    MessageRecorder();
    ~MessageRecorder();
    MessageRecorder(const MessageRecorder&) = delete;
    MessageRecorder& operator=(const MessageRecorder&) = delete;

    const QList<Message>& messages() const { return m_messages; }
    void clear() { m_messages.clear(); }

private:
    friend void showMessage(MessageKind, const QString&, QWidget*);
    QList<Message> m_messages;
    MessageRecorder* m_previous;
};

}  // namespace ui
