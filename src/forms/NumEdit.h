#pragma once

#include <functional>

#include <QLineEdit>

#include "NumEditLogic.h"

// A single-line edit box for one decimal number. Focused, it shows the number
// plainly and lets only a well-formed number with at most Decimals decimals be
// typed; unfocused, it paints the number formatted (thousand separators, fixed
// decimals) with its alignment. On leaving it can check a range and keep the
// focus until the number is in range. The text is the only storage of the value.
class TNumEdit : public QLineEdit {
    Q_OBJECT
    Q_PROPERTY(TAlignment Alignment READ Alignment WRITE setAlignment)
    Q_PROPERTY(int Decimals READ Decimals WRITE setDecimals)
    Q_PROPERTY(bool ShowSeparator READ ShowSeparator WRITE setShowSeparator)
    Q_PROPERTY(double Value READ Value WRITE setValue)
    Q_PROPERTY(double MinValue READ MinValue WRITE setMinValue)
    Q_PROPERTY(double MaxValue READ MaxValue WRITE setMaxValue)

public:
    enum TAlignment { taLeftJustify, taRightJustify, taCenter };
    Q_ENUM(TAlignment)

    using NotifyEvent = std::function<void(TNumEdit* Sender)>;
    // May change the typed character, or drop it by setting it to QChar().
    using KeyPressEvent = std::function<void(TNumEdit* Sender, QChar& Key)>;

    explicit TNumEdit(QWidget* parent = nullptr);

    TAlignment Alignment() const { return FAlignment; }
    void setAlignment(TAlignment alignment);
    int Decimals() const { return FDecimals; }
    void setDecimals(int decimals);
    bool ShowSeparator() const { return FShowSeparator; }
    void setShowSeparator(bool show);
    double Value() const;
    void setValue(double value);
    double MinValue() const { return FMinValue; }
    void setMinValue(double value) { FMinValue = value; }
    double MaxValue() const { return FMaxValue; }
    void setMaxValue(double value) { FMaxValue = value; }

    // Called when the focus leaves with a value out of range; without it the box beeps.
    void setOnOutOfRange(NotifyEvent handler) { FOnOutOfRange = std::move(handler); }
    // Runs before the number filter for every typed character.
    void setOnKeyPress(KeyPressEvent handler) { FOnKeyPress = std::move(handler); }

    // What the box paints while it does not have the focus.
    QString FormattedText() const;

signals:
    // The focus left with the value in range (not emitted when the box keeps the focus).
    void exited();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    // The standard system beep; a seam for tests.
    virtual void beep();

private:
    numedit::EditState editState() const;
    void applyEditState(const numedit::EditState& state);
    void selectAllIfFocused();

    TAlignment FAlignment = taRightJustify;
    quint8 FDecimals = 2;
    double FMaxValue = 0;
    double FMinValue = 0;
    bool FShowSeparator = true;
    NotifyEvent FOnOutOfRange;
    KeyPressEvent FOnKeyPress;
    bool m_selectAllOnClick = false;
};
