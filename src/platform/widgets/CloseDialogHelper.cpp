#include "CloseDialogHelper.h"

#include <exception>

#include <QApplication>
#include <QEvent>
#include <QTimer>

namespace ui {

CloseDialogHelper::CloseDialogHelper(Action action, int closeWith)
    : m_action(std::move(action)), m_closeWith(closeWith) {
    qApp->installEventFilter(this);
}

CloseDialogHelper::~CloseDialogHelper() {
    if (m_armed) {
        qApp->removeEventFilter(this);
    }
}

bool CloseDialogHelper::eventFilter(QObject* watched, QEvent* event) {
    if (m_armed && event->type() == QEvent::Show) {
        auto* dialog = qobject_cast<QDialog*>(watched);
        if (dialog && dialog->isWindow() && dialog->testAttribute(Qt::WA_ShowModal)) {
            m_armed = false;
            qApp->removeEventFilter(this);
            // The show event comes before exec() enters its loop: act from inside the loop.
            actWhenActive(dialog, 0);
        }
    }
    return QObject::eventFilter(watched, event);
}

void CloseDialogHelper::actWhenActive(QDialog* dialog, int attempt) {
    // Activation reaches a new window a little after it is shown; keys and focus
    // need it, so wait for it a while (on every platform it comes in time).
    constexpr int kAttempts = 200;
    constexpr int kIntervalMs = 10;
    QPointer<QDialog> guard(dialog);
    QTimer::singleShot(attempt == 0 ? 0 : kIntervalMs, this, [this, guard, attempt] {
        if (!guard) {
            return;
        }
        if (!guard->isActiveWindow() && guard->isVisible() && attempt < kAttempts) {
            actWhenActive(guard.data(), attempt + 1);
            return;
        }
        act(guard.data());
    });
}

void CloseDialogHelper::act(QDialog* dialog) {
    QPointer<QDialog> guard(dialog);
    m_dialogName = dialog->objectName();
    try {
        if (m_action) {
            m_action(*dialog);
        }
    } catch (const std::exception& e) {
        m_error = QString::fromUtf8(e.what());
    } catch (...) {
        m_error = QStringLiteral("unknown exception");
    }
    m_handled = true;
    if (guard && guard->isVisible()) {
        m_closedByHelper = true;
        guard->done(m_closeWith);
    }
}

}  // namespace ui
