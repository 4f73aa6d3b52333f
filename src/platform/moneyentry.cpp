/*
 * Checks money and quantity values that users type or import against a decimal count and a largest
 * magnitude, and builds the localized refusal messages for the fields. check() tests finiteness
 * and size before decimals, so a huge value is always reported as too large. The decimal count
 * comes from ShownDecimalCount, which reads the value's shown digits. Maximums in messages are
 * formatted with the session locale and its thousand separator.
 */
#include "platform/moneyentry.h"

#include "platform/formatsettings.h"
#include "platform/i18n/resourcestring.h"
#include "platform/showndecimal.h"

#include <QLocale>
#include <cmath>

VLBRK_RESOURCESTRING(frm_main, rs701, "Поле <%1>: \"%2\" - у суммы не больше %3 знаков после запятой.")
VLBRK_RESOURCESTRING(frm_main, rs702, "Поле <%1>: \"%2\" - сумма не может быть больше %3.")
VLBRK_RESOURCESTRING(frm_main, rs703, "Поле <%1>: \"%2\" - у количества не больше %3 знаков после запятой.")
VLBRK_RESOURCESTRING(frm_main, rs704, "Поле <%1>: \"%2\" - количество не может быть больше %3.")
VLBRK_RESOURCESTRING(frm_main, rs705, "Сумма строки (цена × количество) не может быть больше %1.")
VLBRK_RESOURCESTRING(frm_main, rs706, "\"%1\" не может быть суммой денег.")

namespace {

// The locale's own group separator is swapped for the one ThousandSeparator gives for that locale,
// so limits read the same way as other numbers on screen.
QString sessionNumber(double value, int decimals)
{
    const QLocale locale;
    QString text = locale.toString(value, 'f', decimals);
    if (const QString group = locale.groupSeparator(); !group.isEmpty())
        text.replace(group, ThousandSeparator(locale));
    return text;
}

TEntryCheck check(double value, int decimals, double largest)
{
    if (!std::isfinite(value) || std::fabs(value) > largest)
        return TEntryCheck::TooLarge;
    // With two money decimals, 12.345 shows three and is refused as TooManyDecimals; 12.34 passes.
    return ShownDecimalCount(value) > decimals ? TEntryCheck::TooManyDecimals : TEntryCheck::Ok;
}

}  // namespace

int ShownDecimalCount(double value)
{
    if (!std::isfinite(value) || value == 0)
        return 0;
    const ShownDecimal shown = ShowDecimal(value);
    // Only the last non-zero digit counts, so trailing zeros add no decimals. Digits "1250" with
    // exponent 0 (1.250) give last = 2 and 2 decimals.
    int last = -1;
    for (int i = 0; i < shown.digits.size(); ++i)
        if (shown.digits.at(i) != '0')
            last = i;
    // The digit at index i stands for 10^(exponent - i).
    return last < 0 ? 0 : std::max(0, last - shown.exponent);
}

TEntryCheck CheckMoneyEntry(double value) { return check(value, MoneyDecimals, MaxMoney); }

TEntryCheck CheckQuantityEntry(double value) { return check(value, QuantityDecimals, MaxQuantity); }

bool LineAmountFits(double price, double quantity)
{
    // For example, price 1000000 × quantity 1000 is 1e9, beyond the bound, so the line is refused.
    // An overflow to infinity is refused through the finiteness test.
    const double amount = price * quantity;
    // The amount as it is rounded to the kopeck, so that the largest amount itself fits.
    return std::isfinite(amount) && std::fabs(amount) <= MaxMoney + 0.005;
}

QString RefusedNumberText(double value)
{
    QLocale locale;
    locale.setNumberOptions(locale.numberOptions() | QLocale::OmitGroupSeparator);
    // 'g' with 15 digits switches to exponent form for very large values, so an absurd entry stays
    // short in the message.
    return locale.toString(value, 'g', 15);
}

QString MaxMoneyText() { return sessionNumber(MaxMoney, MoneyDecimals); }

QString MaxQuantityText() { return sessionNumber(MaxQuantity, QuantityDecimals); }

QString MoneyEntryRefusalText(TEntryCheck check, const QString& fieldTitle, const QString& typed)
{
    // Any check other than TooManyDecimals, Ok included, gets the too-large message with the
    // maximum. The field title is trimmed and the typed text is kept as is.
    if (check == TEntryCheck::TooManyDecimals)
        return frm_main::rs701.text().arg(fieldTitle.trimmed(), typed, QString::number(MoneyDecimals));
    return frm_main::rs702.text().arg(fieldTitle.trimmed(), typed, MaxMoneyText());
}

QString QuantityEntryRefusalText(TEntryCheck check, const QString& fieldTitle, const QString& typed)
{
    if (check == TEntryCheck::TooManyDecimals)
        return frm_main::rs703.text().arg(fieldTitle.trimmed(), typed, QString::number(QuantityDecimals));
    return frm_main::rs704.text().arg(fieldTitle.trimmed(), typed, MaxQuantityText());
}

QString LineAmountRefusalText() { return frm_main::rs705.text().arg(MaxMoneyText()); }

QString MoneyConversionRefusalText(const QString& shown) { return frm_main::rs706.text().arg(shown); }
