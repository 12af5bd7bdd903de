#pragma once

#include <QDate>
#include <QLineEdit>

class QCalendarWidget;

namespace ui {

// A date typed as "dd/mm/yyyy" through a mask, with a calendar to pick from
// (the button at its right, Alt+Down or F4). It holds what the user typed and
// never changes it on its own: a blank field stays blank (no date), an
// impossible or unfinished date, or one outside the years 1900 to 2099, stays
// as typed and reads as invalid until the user mends it. A click, a
// double-click or the focus arriving selects the whole date, so that a date
// typed replaces it; typing into a blank field starts at its first digit
// wherever it was clicked.
class DateEdit : public QLineEdit {
    Q_OBJECT
public:
    enum class State { Blank, Valid, Invalid };

    explicit DateEdit(QWidget* parent = nullptr);

    State state() const;
    // The date typed; invalid when the field is blank or holds no real date.
    QDate date() const;
    // An invalid date blanks the field.
    void setDate(const QDate& date);
    // What the user typed, the mask's blanks left out at the end ("31/02/2026", "14/12/20").
    QString typedText() const;

    void showCalendar();

signals:
    // The focus left the field for another control of the window (not for the
    // calendar, a message box or another window).
    void exited();

protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QString digits() const;
    // The whole date selected, or the caret at the first digit of a blank field.
    void selectForTyping();

    QCalendarWidget* m_calendar = nullptr;
};

}  // namespace ui
