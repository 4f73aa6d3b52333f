#pragma once
// Money and quantities as people enter them, typed into an editor or read from a file: money
// keeps the currency's cents and no more, a quantity three decimals, and both stay within what
// every amount, total, stock and payment of the program can hold. A value outside is refused
// with its reason, never rounded away unseen: what the screen shows is what is stored, sold,
// paid and printed on the receipt.
//
// Values the program computes itself (a unit price after a discount, a revalued price) are not
// entries and keep the currency's four decimals.
#include <QString>

// The currency's cents.
inline constexpr int MoneyDecimals = 2;
// A quantity is counted to the thousandth (grams of a kilogram, millimetres of a metre).
inline constexpr int QuantityDecimals = 3;
// The largest amount entered, either sign: a price, a payment, and a line's price × quantity.
// Totals of many such lines stay far within the currency's range, and the cash posting takes it.
inline constexpr double MaxMoney = 999999999.99;
// The largest quantity entered.
inline constexpr double MaxQuantity = 999999999.999;

enum class TEntryCheck {
    Ok,
    TooManyDecimals,  // more decimals than the field keeps
    TooLarge,  // beyond the largest value (either sign), or not a finite number
};

// The decimals a number shows (its fifteen significant digits, as it is typed or read).
int ShownDecimalCount(double value);

TEntryCheck CheckMoneyEntry(double value);
TEntryCheck CheckQuantityEntry(double value);
// A line's price × quantity stays within the largest amount.
bool LineAmountFits(double price, double quantity);

// Why an entered value is refused, naming the field as the user reads it and the text as typed.
QString MoneyEntryRefusalText(TEntryCheck check, const QString& fieldTitle, const QString& typed);
QString QuantityEntryRefusalText(TEntryCheck check, const QString& fieldTitle, const QString& typed);
// A line whose price × quantity is beyond the largest amount.
QString LineAmountRefusalText();

// A value that can't be taken as money at all (no number, or beyond the currency's range), in
// the session's language; shown is the value as text.
QString MoneyConversionRefusalText(const QString& shown);

// A number as a refusal shows it: the session's decimal mark, no group separators, up to
// fifteen significant digits ("1E+300", "1200000000").
QString RefusedNumberText(double value);

// The largest amount and quantity as the session writes numbers ("999 999 999,99").
QString MaxMoneyText();
QString MaxQuantityText();
