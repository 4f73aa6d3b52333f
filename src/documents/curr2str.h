#pragma once
// Amounts of money written out in words for printed documents: the whole units in words with
// the currency word in its grammatical form, then the kopecks (or cents) as digits or in words.
// "Одна тысяча двести тридцать четыре рубля 50 копеек". All words are resource strings, so a
// catalogue can translate them.
#include "platform/currency.h"

#include <QString>

// The currencies of Curr2Str.
inline constexpr int Curr2StrRubles = 0;
inline constexpr int Curr2StrDollars = 1;

// The currency whose words go with a currency symbol as the documents print it: rubles for the
// ruble's symbols ("₽", "руб.", "р.", "RUB"; the Belarusian ruble's too), dollars for the
// dollar's ("$", "US$", "USD"), -1 for any other.
int Curr2StrCurrencyOf(const QString& symbol);

// The amount in words in the currency of the symbol, the kopecks (cents) as digits. A currency
// without words of its own gets the whole units in words, the hundredths as digits over 100
// and its symbol: "Девяносто четыре 47/100 €".
QString MoneyInWords(Currency amount, const QString& symbol);

// The whole amount in words, its first letter in upper case. The kopecks are the first two
// decimals, cut off (0.129 gives 12). A negative amount is "минус " and the words of its
// absolute value.
void Curr2Str(bool kopecksAsDigits, int currency, QString& text, Currency amount);

// One group of three digits (0..999) in words followed by its unit word; kind 1 units (rubles,
// dollars, or with the fraction flag kopecks, cents), 2 thousands, 3 millions, 4 billions,
// 5 trillions, any other kind no unit word. Thousands and fractions take the feminine numerals.
// A number outside 0..999 gives an empty text.
void TriadToStr(int n, int kind, bool fraction, bool dollars, QString& text);

// The fractional part (0..99): "05 копеек" as digits, "пять копеек" in words; 0 is
// "00 копеек" either way. A number outside 0..99 gives an empty text.
void KopecksToStr(int kopecks, bool asDigits, bool dollars, QString& text);
