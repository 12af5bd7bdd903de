/*
 * Runs a line edit that holds one decimal number as plain text and switches between two looks:
 * while focused the text itself is edited, otherwise the paint handler draws a formatted copy of
 * it. The text is parsed again on each read of the value, and the setters write it back in fixed
 * notation, so rounding to the set decimals is permanent. A typed character goes from the key
 * handler to the optional callback, then to numedit::filterKey with a copy of the text and
 * selection, and only then to QLineEdit. Entering normalises the text, and leaving checks the
 * range.
 */
#include "NumEdit.h"

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QPointer>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTimer>

namespace {

Qt::Alignment toQt(TNumEdit::TAlignment alignment) {
    switch (alignment) {
        case TNumEdit::taLeftJustify:
            return Qt::AlignLeft | Qt::AlignVCenter;
        case TNumEdit::taCenter:
            return Qt::AlignHCenter | Qt::AlignVCenter;
        case TNumEdit::taRightJustify:
            break;
    }
    return Qt::AlignRight | Qt::AlignVCenter;
}

// Horizontal and vertical margins of QLineEdit's own text layout.
constexpr int kHorizontalMargin = 2;
constexpr int kVerticalMargin = 1;

}  // namespace

TNumEdit::TNumEdit(QWidget* parent) : QLineEdit(parent) {
    // setAlignment would return at once here, because FAlignment already holds the right-justified
    // default; QLineEdit is therefore told directly.
    QLineEdit::setAlignment(toQt(FAlignment));
}

void TNumEdit::setAlignment(TAlignment alignment) {
    if (alignment == FAlignment) {
        return;
    }
    FAlignment = alignment;
    QLineEdit::setAlignment(toQt(alignment));
    selectAllIfFocused();
    update();
}

void TNumEdit::setDecimals(int decimals) {
    // The value is read first because the text is rewritten: "12,75" at 0 decimals becomes "13",
    // and the lost digits do not come back when the count is raised again. An empty box reads as 0
    // and so gets a zero written into it. A count of 300 is held at 255, the limit of quint8.
    const double value = Value();
    FDecimals = quint8(qBound(0, decimals, 255));
    setText(numedit::formatFixed(value, FDecimals, numedit::NumberFormat::current().decimalSeparator));
    selectAllIfFocused();
    update();
}

void TNumEdit::setShowSeparator(bool show) {
    if (show == FShowSeparator) {
        return;
    }
    FShowSeparator = show;
    update();
}

double TNumEdit::Value() const {
    return numedit::parse(text(), numedit::NumberFormat::current().decimalSeparator, objectName());
}

void TNumEdit::setValue(double value) {
    setText(numedit::formatFixed(value, FDecimals, numedit::NumberFormat::current().decimalSeparator));
    selectAllIfFocused();
    update();
}

QString TNumEdit::FormattedText() const {
    const numedit::NumberFormat format = numedit::NumberFormat::current();
    // With "," and "." as separators, -1234.5 at 2 decimals gives "-1.234,50" with the separator
    // shown and "-1234,50" without.
    return FShowSeparator ? numedit::formatNumber(Value(), FDecimals, format)
                          : numedit::formatFixed(Value(), FDecimals, format.decimalSeparator);
}

void TNumEdit::selectAllIfFocused() {
    if (hasFocus()) {
        selectAll();
    }
}

numedit::EditState TNumEdit::editState() const {
    numedit::EditState s;
    s.text = text();
    if (hasSelectedText()) {
        s.selStart = selectionStart();
        s.selLength = int(selectedText().size());
    } else {
        s.selStart = cursorPosition();
    }
    return s;
}

void TNumEdit::applyEditState(const numedit::EditState& state) {
    // setText drops the selection and moves the caret to the end, so it comes first and is skipped
    // when the filter changed only the caret.
    if (state.text != text()) {
        setText(state.text);
    }
    if (state.selLength > 0) {
        setSelection(state.selStart, state.selLength);
    } else {
        deselect();
        setCursorPosition(state.selStart);
    }
}

void TNumEdit::keyPressEvent(QKeyEvent* event) {
    // Every character goes through the filter, whatever the modifiers: Ctrl with a
    // letter is its control code (only copy, paste and cut pass), Enter is code 13.
    // Keys without a character (arrows, Delete, Home, End) are the edit box's own.
    // Ctrl+A is no character but the edit box's select-all, as in every other box.
    if (event->matches(QKeySequence::SelectAll)) {
        selectAll();
        return;
    }
    QChar key;
    const Qt::KeyboardModifiers mods = event->modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier);
    if (mods == Qt::ControlModifier && event->key() >= Qt::Key_A && event->key() <= Qt::Key_Z) {
        // Ctrl+C gives 3 and Ctrl+V gives 22, the values of kCopy and kPaste.
        key = QChar(char16_t(event->key() - Qt::Key_A + 1));
    } else if (event->key() == Qt::Key_Backspace) {
        key = QChar(numedit::kBackspace);
    } else if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        key = QChar(u'\r');
    } else if (!event->text().isEmpty() && event->text().at(0).isPrint()) {
        key = event->text().at(0);
    }
    if (key.isNull()) {
        QLineEdit::keyPressEvent(event);
        return;
    }
    if (FOnKeyPress) {
        FOnKeyPress(this, key);
        if (key.isNull()) {
            return;
        }
    }
    numedit::EditState state = editState();
    const numedit::EditState before = state;
    const numedit::KeyVerdict verdict =
        numedit::filterKey(key, state, FDecimals, numedit::NumberFormat::current(), objectName());
    // A character that passes can still need the text changed first: with "12,34", 2 decimals and
    // the caret just after the comma, typing 5 makes the filter cut the text to "12,3", and
    // QLineEdit then inserts the 5 to give "12,53".
    if (!(state == before)) {
        applyEditState(state);
    }
    switch (verdict) {
        case numedit::KeyVerdict::Refuse:
            beep();
            return;
        case numedit::KeyVerdict::Drop:
            return;
        case numedit::KeyVerdict::Pass:
            break;
    }
    const char16_t c = key.unicode();
    if (c == numedit::kBackspace || c == numedit::kCopy || c == numedit::kPaste || c == numedit::kCut ||
        event->text() == QString(key)) {
        QLineEdit::keyPressEvent(event);
        return;
    }
    // The character differs from the one in the event, as when "." became ",", so QLineEdit gets a
    // substitute event carrying the new text.
    QKeyEvent changed(QEvent::KeyPress, event->key(), event->modifiers(), QString(key),
                      event->isAutoRepeat());
    QLineEdit::keyPressEvent(&changed);
}

void TNumEdit::focusInEvent(QFocusEvent* event) {
    // Normalise what was pasted or half typed; the separators disappear while editing.
    setText(numedit::formatFixed(Value(), FDecimals, numedit::NumberFormat::current().decimalSeparator));
    QLineEdit::focusInEvent(event);
    selectAll();
    // The press that brought the focus reaches mousePressEvent after this and would undo the
    // selection, so it is noted for that handler.
    m_selectAllOnClick = event->reason() == Qt::MouseFocusReason;
}

void TNumEdit::focusOutEvent(QFocusEvent* event) {
    // Switching windows or opening a menu does not leave the field.
    if (event->reason() == Qt::ActiveWindowFocusReason || event->reason() == Qt::PopupFocusReason ||
        !window()->isVisible()) {
        QLineEdit::focusOutEvent(event);
        return;
    }
    // With a range of 1 to 10, leaving at 12 skips QLineEdit's own handling and exited(), and the
    // focus is fetched back below; bounds of 0 and 0 accept any value.
    if (numedit::inRange(Value(), FMinValue, FMaxValue)) {
        update();
        QLineEdit::focusOutEvent(event);
        emit exited();
        return;
    }
    if (FOnOutOfRange) {
        FOnOutOfRange(this);
    } else {
        beep();
    }
    selectAll();
    // Taking the focus back from inside the focus change would confuse the widget
    // that is receiving it; take it back as soon as the change is complete.
    QPointer<TNumEdit> self(this);
    QTimer::singleShot(0, this, [self] {
        if (self && self->isVisible() && self->window()->isVisible()) {
            self->setFocus(Qt::OtherFocusReason);
            self->selectAll();
        }
    });
}

void TNumEdit::mousePressEvent(QMouseEvent* event) {
    QLineEdit::mousePressEvent(event);
    if (m_selectAllOnClick) {
        // The click that brought the focus selects the whole number.
        m_selectAllOnClick = false;
        selectAll();
    }
}

void TNumEdit::paintEvent(QPaintEvent* event) {
    if (hasFocus()) {
        QLineEdit::paintEvent(event);
        return;
    }
    QPainter painter(this);
    QStyleOptionFrame option;
    initStyleOption(&option);
    style()->drawPrimitive(QStyle::PE_PanelLineEdit, &option, &painter, this);
    // Taking off the margins QLineEdit itself uses keeps the number from shifting when the focus
    // comes and goes.
    QRect r = style()->subElementRect(QStyle::SE_LineEditContents, &option, this);
    const QMargins margins = textMargins();
    r = r.marginsRemoved(margins).adjusted(kHorizontalMargin, kVerticalMargin, -kHorizontalMargin,
                                           -kVerticalMargin);
    painter.setClipRect(r);
    painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::Text));
    painter.setFont(font());
    painter.drawText(r, int(toQt(FAlignment)), FormattedText());
}

void TNumEdit::beep() {
    QApplication::beep();
}
