#pragma once
// The program's number and date format settings: the locale's, with the thousands separator a plain
// blank where the locale has a no-break space (a text copied out of the program then reads and
// pastes as typed), and one character at most.
#include <QLocale>
#include <QString>

QString ThousandSeparator(const QLocale& locale = QLocale());
// The session's one date form, for lists, editors and texts alike: the locale's short date
// order and separator, day and month in two digits, the year in four ("13.12.2026" in Russian,
// "12/13/2026" in American English); yearDigits 2 gives the two-digit year of the same form.
QString ShortDateFormat(const QLocale& locale = QLocale(), int yearDigits = 4);
QString DecimalSeparator(const QLocale& locale = QLocale());
