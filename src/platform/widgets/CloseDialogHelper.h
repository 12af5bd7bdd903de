#pragma once

#include <functional>

#include <QDialog>
#include <QObject>
#include <QPointer>
#include <QString>

namespace ui {

// Test seam for modal dialogs: acts on the next modal dialog that opens (from
// inside its event loop, once the dialog is the active window), then closes it with the given result unless
// the action already closed it. A test checks handled() to know that the dialog did come, so it never blocks
// on QDialog::exec() and never passes without the dialog.
class CloseDialogHelper : public QObject {
    Q_OBJECT
public:
    using Action = std::function<void(QDialog& dialog)>;

    explicit CloseDialogHelper(Action action = {}, int closeWith = QDialog::Rejected);
    ~CloseDialogHelper() override;
    CloseDialogHelper(const CloseDialogHelper&) = delete;
    CloseDialogHelper& operator=(const CloseDialogHelper&) = delete;

    // A modal dialog came and the action ran on it.
    bool handled() const { return m_handled; }
    // The action left the dialog open, so the helper closed it.
    bool closedByHelper() const { return m_closedByHelper; }
    // The dialog's object name, for messages.
    QString dialogName() const { return m_dialogName; }
    // Text of an exception that escaped the action (it is not let into the event loop).
    QString error() const { return m_error; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void actWhenActive(QDialog* dialog, int attempt);
    void act(QDialog* dialog);

    Action m_action;
    int m_closeWith;
    bool m_armed = true;
    bool m_handled = false;
    bool m_closedByHelper = false;
    QString m_dialogName;
    QString m_error;
};

}  // namespace ui
