#include "DateEdit.h"

#include <QAction>
#include <QCalendarWidget>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QStyle>

#include "Clock.h"

namespace ui {

namespace {
const QString kFormat = QStringLiteral("dd/MM/yyyy");
constexpr int kDigits = 8;
// A slaughter date in another century is a typing slip (13122026 typed from
// the year's position gives 15/12/1312), refused like an impossible date.
constexpr int kFirstYear = 1900;
constexpr int kLastYear = 2099;
}  // namespace

DateEdit::DateEdit(QWidget* parent) : QLineEdit(parent) {
    setInputMask(QStringLiteral("99/99/9999"));
    QAction* calendar = addAction(style()->standardIcon(QStyle::SP_ArrowDown), QLineEdit::TrailingPosition);
    calendar->setObjectName(QStringLiteral("calendario"));
    calendar->setToolTip(QStringLiteral("Calendário (Alt+Seta para baixo)"));
    connect(calendar, &QAction::triggered, this, &DateEdit::showCalendar);
}

QString DateEdit::digits() const {
    QString result;
    for (const QChar c : text()) {
        if (c.isDigit()) {
            result.append(c);
        }
    }
    return result;
}

DateEdit::State DateEdit::state() const {
    if (digits().isEmpty()) {
        return State::Blank;
    }
    return date().isValid() ? State::Valid : State::Invalid;
}

QDate DateEdit::date() const {
    // Every position typed: a blank inside the mask leaves the date unfinished.
    if (digits().size() != kDigits) {
        return QDate();
    }
    const QDate typed = QDate::fromString(text(), kFormat);
    return typed.year() >= kFirstYear && typed.year() <= kLastYear ? typed : QDate();
}

void DateEdit::setDate(const QDate& date) {
    setText(date.isValid() ? date.toString(kFormat) : QString());
}

QString DateEdit::typedText() const {
    QString shown = displayText();
    while (shown.endsWith(QLatin1Char(' ')) || shown.endsWith(QLatin1Char('/'))) {
        shown.chop(1);
    }
    return shown;
}

void DateEdit::showCalendar() {
    if (!m_calendar) {
        m_calendar = new QCalendarWidget(this);
        m_calendar->setObjectName(QStringLiteral("calendario"));
        m_calendar->setWindowFlags(Qt::Popup);
        m_calendar->setGridVisible(true);
        connect(m_calendar, &QCalendarWidget::activated, this, [this](const QDate& chosen) {
            setDate(chosen);
            m_calendar->hide();
            setFocus(Qt::PopupFocusReason);
        });
        connect(m_calendar, &QCalendarWidget::clicked, m_calendar, &QCalendarWidget::activated);
    }
    const QDate current = date();
    m_calendar->setSelectedDate(current.isValid() ? current : core::Clock::instance().now().date());
    m_calendar->adjustSize();
    m_calendar->move(mapToGlobal(QPoint(0, height())));
    m_calendar->show();
    m_calendar->setFocus(Qt::PopupFocusReason);
}

void DateEdit::selectForTyping() {
    if (state() == State::Blank) {
        setCursorPosition(0);
    } else {
        selectAll();
    }
}

void DateEdit::focusInEvent(QFocusEvent* event) {
    QLineEdit::focusInEvent(event);
    selectForTyping();
}

void DateEdit::focusOutEvent(QFocusEvent* event) {
    QLineEdit::focusOutEvent(event);
    const Qt::FocusReason reason = event->reason();
    if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) {
        emit exited();
    }
}

void DateEdit::mousePressEvent(QMouseEvent* event) {
    QLineEdit::mousePressEvent(event);
    // A click would leave the caret inside the date, where typing overwrites
    // part of it (14/12/2026 becoming 14/12/2131).
    selectForTyping();
}

void DateEdit::mouseDoubleClickEvent(QMouseEvent* event) {
    // A double-click would select one word of the date ("2026").
    QLineEdit::mouseDoubleClickEvent(event);
    selectForTyping();
}

void DateEdit::keyPressEvent(QKeyEvent* event) {
    const bool altDown = event->key() == Qt::Key_Down && (event->modifiers() & Qt::AltModifier);
    if (altDown || event->key() == Qt::Key_F4) {
        showCalendar();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

}  // namespace ui
