#pragma once
// A money or quantity box: reads a typed number as the grids do (numbertext.h), the locale's
// own form and the other decimal mark where it can only be one; a text that can't be read, or
// can be read more than one way, is never taken as a number. Shows its value in the locale's
// form with the group separator of the program (a plain blank for a no-break space).
#include <QDoubleSpinBox>

class TNumberSpinBox : public QDoubleSpinBox {
    Q_OBJECT
public:
    explicit TNumberSpinBox(QWidget* parent = nullptr);

    QValidator::State validate(QString& input, int& pos) const override;
    double valueFromText(const QString& text) const override;
    QString textFromValue(double value) const override;
};
