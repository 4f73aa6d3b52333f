#pragma once
// The one clock of the program: every "now" and "today" comes from here so tests can fix it.
#include <QDateTime>

QDateTime CurrentDateTime();
QDate CurrentDate();

// Tests pin the clock; an invalid value returns it to the system clock.
void SetCurrentDateTimeForTests(const QDateTime& fixed);
