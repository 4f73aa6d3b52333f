#pragma once
// A money or quantity box: reads a typed number as the grids do (numbertext.h), the locale's
// own form and the other decimal mark where it can only be one; a text that can't be read, or
// can be read more than one way, is never taken as a number. Shows its value in the locale's
// form with the group separator of the program (a plain blank for a no-break space). A text
// that is refused is said so when the user presses Enter or leaves the box: the text stays for
// mending and the box keeps the focus, so that a dialog's OK never takes the old value.
#include <QDoubleSpinBox>

class TNumberSpinBox : public QDoubleSpinBox {
    Q_OBJECT
public:
    explicit TNumberSpinBox(QWidget* parent = nullptr);

    QValidator::State validate(QString& input, int& pos) const override;
    double valueFromText(const QString& text) const override;
    QString textFromValue(double value) const override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    // True when the typed text is taken; otherwise the refusal is shown.
    bool acceptTyped();
    bool m_refusing = false;  // the refusal's message is up
};

// A box for money as it is entered (platform/moneyentry.h): the currency's cents, up to the
// largest amount (from 0 unless negative amounts are allowed), group separators shown, no
// arrows, right-aligned.
TNumberSpinBox* NewMoneySpinBox(QWidget* parent, const QString& name, bool negativeAllowed);
