#include "controls/numberspinbox.h"

#include "platform/formatsettings.h"
#include "platform/numbertext.h"

#include <QLineEdit>

TNumberSpinBox::TNumberSpinBox(QWidget* parent) : QDoubleSpinBox(parent) {}

QValidator::State TNumberSpinBox::validate(QString& input, int&) const
{
    QString text = input;
    if (!prefix().isEmpty() && text.startsWith(prefix()))
        text.remove(0, prefix().size());
    if (!suffix().isEmpty() && text.endsWith(suffix()))
        text.chop(suffix().size());
    double value = 0;
    switch (ReadTypedNumber(text, &value, locale())) {
    case TNumberReading::Number:
        // Within the range and its decimals: taken; otherwise still being typed.
        return value >= minimum() && value <= maximum() && QString::number(value, 'f', decimals()).toDouble() == value
                   ? QValidator::Acceptable
                   : QValidator::Intermediate;
    case TNumberReading::Empty:
    case TNumberReading::Ambiguous:
        return QValidator::Intermediate;
    case TNumberReading::Unreadable:
        break;
    }
    // A sign, a mark or a separator alone is the start of a number.
    for (const QChar c : text.trimmed())
        if (!(c.isDigit() || c == QLatin1Char('-') || c == QLatin1Char('+') || c == QLatin1Char('.') || c == QLatin1Char(',') ||
              c.isSpace() || c == QChar(0x00A0) || c == QChar(0x202F)))
            return QValidator::Invalid;
    return QValidator::Intermediate;
}

double TNumberSpinBox::valueFromText(const QString& text) const
{
    QString number = text;
    if (!prefix().isEmpty() && number.startsWith(prefix()))
        number.remove(0, prefix().size());
    if (!suffix().isEmpty() && number.endsWith(suffix()))
        number.chop(suffix().size());
    double value = 0;
    return ReadTypedNumber(number, &value, locale()) == TNumberReading::Number ? value : QDoubleSpinBox::value();
}

QString TNumberSpinBox::textFromValue(double value) const
{
    QString text = locale().toString(value, 'f', decimals());
    // The program's own separator (a plain blank) where the locale has a no-break space.
    const QString group = locale().groupSeparator();
    if (!group.isEmpty())
        text.replace(group, isGroupSeparatorShown() ? ThousandSeparator(locale()) : QString());
    return text;
}
