/*
 * Converts template values to texts, numbers and money for the report functions. The two text
 * helpers rework line breaks. The numeric paths go through valueToDouble and doubleToMoney, which
 * refuse non-finite values and magnitudes at or past MoneyLimit. As a result, RptRoundTo and
 * RptTaxFree fall back to a zero, and UnitPriceOfAmount to the amount, instead of building an
 * out-of-range Currency.
 */
#include "documents/rptvalues.h"

#include "platform/db/jetfunctions.h"
#include "platform/report/exprvalue.h"

#include <algorithm>
#include <cmath>

using report::ValueKind;

QString ComplectText(const QVariant& complect)
{
    QString text = complect.isNull() ? QString() : complect.toString();
    // Line feeds are replaced before carriage returns are removed, so a "\r\n" break becomes a
    // single "; ": "a\r\nb\r\n" gives "a; b; " and then "a; b".
    text.replace(QLatin1Char('\n'), QStringLiteral("; "));
    text.remove(QLatin1Char('\r'));
    if (text.endsWith(QLatin1String("; ")))
        text.chop(2);
    return text;
}

QString DamageText(const QVariant& damage)
{
    const QString text = damage.isNull() ? QString() : damage.toString();
    // The split comes before the replacement so that the blank lines survive it: "a\r\nb\r\n\r\nc"
    // gives "a; b" and "c", which are joined to "a; b\r\nc".
    QStringList paragraphs = text.split(QStringLiteral("\r\n\r\n"));
    for (QString& paragraph : paragraphs) {
        paragraph.replace(QLatin1Char('\n'), QStringLiteral("; "));
        paragraph.remove(QLatin1Char('\r'));
    }
    return paragraphs.join(QStringLiteral("\r\n"));
}

namespace {
// The range of money in units, with room for rounding.
constexpr double MoneyLimit = 922337203685477.0;

bool doubleToMoney(double value, Currency& money)
{
    // NaN, the infinities and magnitudes at or past the limit are turned away before
    // Currency::fromDoubleHalfEven can see them.
    if (!std::isfinite(value) || std::fabs(value) >= MoneyLimit)
        return false;
    money = Currency::fromDoubleHalfEven(value);
    return true;
}

bool valueToDouble(const QVariant& value, double& number)
{
    // Text is tried first as a plain number and only then in money form. Null and any other kind
    // give false.
    switch (report::valueKind(value)) {
    case ValueKind::Integer:
        number = double(value.toLongLong());
        return true;
    case ValueKind::Double:
        number = value.toDouble();
        return std::isfinite(number);
    case ValueKind::Currency:
        number = value.value<Currency>().toDouble();
        return true;
    case ValueKind::Text: {
        Currency parsed;
        bool ok = false;
        number = value.toString().trimmed().toDouble(&ok);
        if (!ok && Currency::tryParse(value.toString(), &parsed)) {
            number = parsed.toDouble();
            ok = true;
        }
        return ok && std::isfinite(number);
    }
    default:
        return false;
    }
}

bool valueToInteger(const QVariant& value, int& integer)
{
    double number = 0;
    // The digits must be whole and within ±1000: 2.0 or "2" give 2, while 2.5 or 5000 fail.
    if (!valueToDouble(value, number) || number != std::trunc(number) || std::fabs(number) > 1000)
        return false;
    integer = int(number);
    return true;
}
}  // namespace

bool ValueToMoney(const QVariant& value, Currency& money)
{
    switch (report::valueKind(value)) {
    case ValueKind::Currency:
        money = value.value<Currency>();
        return true;
    case ValueKind::Integer: {
        const qint64 units = value.toLongLong();
        // Whole numbers are held to the same limit as fractional ones, compared as a double.
        if (std::fabs(double(units)) >= MoneyLimit)
            return false;
        money = Currency::fromInt(units);
        return true;
    }
    case ValueKind::Double:
        return doubleToMoney(value.toDouble(), money);
    case ValueKind::Text:
        return Currency::tryParse(value.toString().trimmed(), &money);
    default:
        return false;
    }
}

QVariant RptRoundTo(const QVariant& value, const QVariant& digits)
{
    const QVariant zero = 0.0;
    int places = 0;
    // Digits that are not a whole number within range make the result 0.
    if (!valueToInteger(digits, places))
        return zero;
    // Money to at most four decimals is rounded exactly.
    if (report::valueKind(value) == ValueKind::Currency && places <= 0)
        return QVariant::fromValue(value.value<Currency>().roundedHalfEven(std::min(-places, 4)));
    double number = 0;
    if (!valueToDouble(value, number))
        return zero;
    // Decided on the decimal digits the number shows (0.125 -> 0.12, 2.675 -> 2.68); kept as
    // money when money holds the result exactly.
    const double rounded = db::jetRound(number, -places);
    if (!std::isfinite(rounded))
        return zero;  // rounded up past the largest double
    Currency money;
    // The result stays money only when it has at most four decimals and fits the range. For
    // example, digits -2 on 2.675 give 2.68 as money, while digits -6 give a double.
    if (places >= -4 && doubleToMoney(rounded, money))
        return QVariant::fromValue(money);
    return rounded;
}

QVariant RptTaxFree(const QVariant& amount, const QVariant& rate)
{
    const QVariant zero = QVariant::fromValue(Currency());
    Currency gross, percent;
    if (!ValueToMoney(amount, gross) || !ValueToMoney(rate, percent))
        return zero;
    // For example, 118 at 18 percent: the divisor is 1.18 and the result is 100.00. A rate of -100
    // makes the divisor 0, and the result is zero money.
    const double divisor = 1.0 + percent.toDouble() / 100.0;
    Currency net;
    if (divisor == 0.0 || !doubleToMoney(db::jetRound(gross.toDouble() / divisor, 2), net))
        return zero;
    return QVariant::fromValue(net);
}

Currency UnitPriceOfAmount(Currency amount, double quantity)
{
    // A zero or non-finite quantity returns the amount unchanged rather than dividing.
    if (quantity == 0.0 || !std::isfinite(quantity))
        return amount;
    Currency price;
    // For example, 100 over a quantity of 3 gives 33.33. A quotient too large for money, such as
    // one from a tiny quantity, also falls back to the amount.
    if (!doubleToMoney(db::jetRound(amount.toDouble() / quantity, 2), price))
        return amount;
    return price;
}
