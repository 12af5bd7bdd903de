/*
 * Reads the server and local clocks, then shows a report window. A modeless window appears
 * whatever the clocks say; a modal one is owned here, and ClocksAgree decides between a warning
 * and runModally. That function uses exec for a QDialog and a nested event loop for other widgets,
 * which UntilHidden ends.
 */
#include "ExibeRelatorio.h"

#include <memory>

#include <QDialog>
#include <QEvent>
#include <QEventLoop>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include "Clock.h"
#include "MessageBox.h"
#include "U_ZANTO7.h"

namespace {

// Both clocks as wall-clock readings, compared to the second.
qint64 wallClockSeconds(const QDateTime& t) {
    // Labelling both readings as UTC leaves their own time zones out of the difference: 14:00 on
    // the server and 11:00 here are exactly three hours apart, which ClocksAgree still accepts.
    return QDateTime(t.date(), QTime(t.time().hour(), t.time().minute(), t.time().second()), Qt::UTC)
        .toSecsSinceEpoch();
}

// Runs a window that is not a dialog modally: until it is closed or hidden by the
// program. Minimising is not closing, and a close the window refuses keeps it open.
class UntilHidden : public QObject {
public:
    UntilHidden(QEventLoop& loop, QWidget* window) : m_loop(loop), m_window(window) {}
    bool eventFilter(QObject*, QEvent* event) override {
        if ((event->type() == QEvent::Hide && !event->spontaneous()) || event->type() == QEvent::Close) {
            // The filter sees the event before the window handles it, so visibility is checked
            // only once control returns to the event loop; by then a refused close has left the
            // window visible.
            QTimer::singleShot(0, this, [this] {
                if (!m_window || !m_window->isVisible()) {
                    m_loop.quit();
                }
            });
        }
        return false;
    }

private:
    QEventLoop& m_loop;
    QPointer<QWidget> m_window;
};

void runModally(QWidget* window) {
    if (auto* dialog = qobject_cast<QDialog*>(window)) {
        dialog->exec();
        return;
    }
    QEventLoop loop;
    UntilHidden watcher(loop, window);
    window->installEventFilter(&watcher);
    window->setWindowModality(Qt::ApplicationModal);
    window->show();
    loop.exec(QEventLoop::DialogExec);
    window->removeEventFilter(&watcher);
}

}  // namespace

bool ClocksAgree(const QDateTime& server, const QDateTime& local) {
    constexpr qint64 kThreeHours = 3 * 60 * 60;
    const qint64 difference = wallClockSeconds(server) - wallClockSeconds(local);
    return difference <= kThreeHours && difference >= -kThreeHours;
}

void ExibeRelatorio(QWidget* window, bool modal) {
    const QDateTime server = GetDataServidor();
    const QDateTime local = core::Clock::instance().now();
    if (!modal) {
        window->show();
        return;
    }
    std::unique_ptr<QWidget> owned(window);
    if (!ClocksAgree(server, local)) {
        ui::showMessage(ui::MessageKind::Warning,
                        QStringLiteral("Data/hora do servidor é muito diferente do computador local."));
        return;
    }
    runModally(window);
}
