#pragma once
// Numbers as a user types them, and as an editor shows them for a change.
//
// A typed number is read in the locale's own form (its decimal mark, its group separator in
// the right places) and, where it can only mean a decimal, with the other mark: one comma or
// point followed by one or two digits, or after a lone zero. Blanks between groups of three digits are read as group
// separators in every locale. Anything else is refused, never guessed: "1.250" in a session
// whose decimal mark is the comma may be a thousand or one and a quarter, while "0.250" can
// only be a decimal.
#include <QLocale>
#include <QString>

enum class TNumberReading { Number, Empty, Ambiguous, Unreadable };

TNumberReading ReadTypedNumber(const QString& text, double* value, const QLocale& locale = QLocale());

// The text of a refused number for the user, naming the field (its title as shown).
QString NumberRefusalText(TNumberReading reading, const QString& fieldTitle, const QString& typed,
                          const QLocale& locale = QLocale());

// The text of a number with a fraction typed where only whole numbers are kept.
QString WholeNumberRefusalText(const QString& fieldTitle, const QString& typed);

// A number as an editor shows it to be changed: the locale's decimal mark, no group
// separators, at most maxDecimals decimals and no trailing zeros.
QString NumberEditText(double value, int maxDecimals, const QLocale& locale = QLocale());
