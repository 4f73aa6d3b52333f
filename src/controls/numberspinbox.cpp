#include "controls/numberspinbox.h"

#include "controls/buddylabel.h"
#include "platform/dataset/prompter.h"
#include "platform/formatsettings.h"
#include "platform/moneyentry.h"
#include "platform/numbertext.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>

namespace {

// The name the user knows the box by: its accessible name, else the text of its label.
QString boxTitle(const QWidget& box)
{
    if (!box.accessibleName().isEmpty())
        return box.accessibleName();
    return BuddyLabelText(box).remove(QLatin1Char(':')).trimmed();
}

}  // namespace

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

bool TNumberSpinBox::acceptTyped()
{
    QString text = cleanText();
    int pos = 0;
    if (m_refusing || validate(text, pos) == QValidator::Acceptable)
        return true;
    double read = 0;
    const TNumberReading reading = ReadTypedNumber(text, &read, locale());
    // Only text that is no number, or more than one, is refused here; an empty box or a number
    // outside the box's range goes back to the value as a spin box does.
    if (reading != TNumberReading::Ambiguous && reading != TNumberReading::Unreadable)
        return true;
    m_refusing = true;
    MessageDlg(NumberRefusalText(reading, boxTitle(*this), text.trimmed(), locale()), mtWarning, mbOK);
    m_refusing = false;
    // The focus comes back for the text to be mended.
    QTimer::singleShot(0, this, [this] {
        setFocus(Qt::OtherFocusReason);
        lineEdit()->selectAll();
    });
    return false;
}

void TNumberSpinBox::keyPressEvent(QKeyEvent* event)
{
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && !acceptTyped()) {
        event->accept();  // the dialog's default button does not take the old value
        return;
    }
    QDoubleSpinBox::keyPressEvent(event);
}

void TNumberSpinBox::focusOutEvent(QFocusEvent* event)
{
    if (!m_refusing && event->reason() != Qt::PopupFocusReason && event->reason() != Qt::ActiveWindowFocusReason &&
        !acceptTyped()) {
        // The text stays as typed; leaving the box is not taken as editing finished.
        QWidget::focusOutEvent(event);
        return;
    }
    QDoubleSpinBox::focusOutEvent(event);
}

TNumberSpinBox* NewMoneySpinBox(QWidget* parent, const QString& name, bool negativeAllowed)
{
    auto* box = new TNumberSpinBox(parent);
    box->setObjectName(name);
    box->setDecimals(MoneyDecimals);
    box->setRange(negativeAllowed ? -MaxMoney : 0, MaxMoney);
    box->setGroupSeparatorShown(true);
    box->setButtonSymbols(QAbstractSpinBox::NoButtons);
    box->setAlignment(Qt::AlignRight);
    return box;
}
