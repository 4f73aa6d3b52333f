#pragma once
// The program's number format settings: the locale's, with the thousands separator a plain
// blank where the locale has a no-break space (a text copied out of the program then reads and
// pastes as typed), and one character at most.
#include <QLocale>
#include <QString>

QString ThousandSeparator(const QLocale& locale = QLocale());
QString DecimalSeparator(const QLocale& locale = QLocale());
