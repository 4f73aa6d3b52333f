#pragma once
// What the documents compute for their templates, apart from any dataset: the texts of the
// complect and the damage, money read from a template's value, the tax-free amount and the
// rounding of the report functions, and the unit price of a line of the act of completed work.
#include "platform/currency.h"

#include <QString>
#include <QVariant>

// The complect as one line: every line feed becomes "; ", every carriage return goes, and a
// "; " left at the end (the last line's break) is cut off.
QString ComplectText(const QVariant& complect);

// A damage text with its paragraphs kept: every blank line ("\r\n\r\n") becomes one line
// break, other line feeds become "; ", other carriage returns go.
QString DamageText(const QVariant& damage);

// A value of a template as money: money, whole and fractional numbers (to four decimals, ties
// to even on the digits the number shows) and texts that read as a number. False for Null and
// anything else.
bool ValueToMoney(const QVariant& value, Currency& money);

// The report function RoundTo: the value rounded to 10^digits, ties to even on the decimal
// digits; money stays money. 0 when the value is not a number or the digits not an integer.
QVariant RptRoundTo(const QVariant& value, const QVariant& digits);

// The report function TaxFree: the amount without a tax of rate percent, rounded to two
// decimals as money; 0 when either value is not money.
QVariant RptTaxFree(const QVariant& amount, const QVariant& rate);

// The unit price of a line whose amount is given: the amount divided by the quantity, rounded
// to two decimals with ties to even. A quantity of 0 keeps the amount as the price.
Currency UnitPriceOfAmount(Currency amount, double quantity);
