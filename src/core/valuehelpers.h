#pragma once
// Small routines every part of the program uses: values with Null mapped to a default,
// the money rounding of discounts, the warranty end date, the program version text and the
// padding of streams stored in long-binary columns.
#include "platform/currency.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QVariant>

class QBuffer;

#include "platform/nullvalue.h"

// The date-time 0 of the original program: 30 December 1899, 00:00.
QDateTime ZeroDateTime();

// Null mapping. A value that can't be converted raises EConvertError (NvlDateTime excepted).
// NvlVariant: the default for Null, otherwise the value converted to the default's type when
// that is int, float, double, Currency, bool, uint or QString; for any other type unchanged.
QVariant NvlVariant(const QVariant& value, const QVariant& defaultValue);
QString NvlStr(const QVariant& value);
int NvlInt(const QVariant& value);
double NvlFloat(const QVariant& value);
Currency NvlCurr(const QVariant& value);
bool NvlBool(const QVariant& value);
// ZeroDateTime() for Null and for a value that isn't a date and time.
QDateTime NvlDateTime(const QVariant& value);

// amount - amount * percent / 100, rounded to two decimals with ties to even.
Currency ApplyDiscountPercent(double percent, Currency amount);
// The discount in percent that turns amount into target; 0 when amount is 0.
double DiscountPercentFromAmounts(Currency target, Currency amount);

// The date of a date-time value in the short date form, empty for Null.
QString ShortDateText(const QVariant& value);

// Money as the program shows it in texts: "#0.00" followed directly by the currency symbol.
QString FmtMoney(Currency value);
// The amount alone as money is shown: the session's grouping and decimal mark, two decimals
// ("21 731,00" in Russian, "21,731.00" in American English).
QString MoneyText(Currency value);

// End of a warranty: unit 1 adds count days, unit 2 count calendar months (the day clamped
// to the month's length). Null when an argument is Null, the unit is another one, or a value
// can't be converted.
QVariant WarrantyEndDate(const QVariant& startDate, const QVariant& count, const QVariant& unit);

// The program's version: year.month.day.build ("2025.12.01.1602"), as its version record holds it.
QString ProgramVersionText();

// Streams kept in long-binary columns are stored with an even length: a non-empty stream of
// even length gets the bytes 2, 2 appended, one of odd length the byte 1; empty stays empty.
void PadBlobStream(QByteArray& stream);
// Drops the padding: nothing for an empty or odd-length value; otherwise a last byte of 1 or
// 2 removes that many bytes. Other values are read as they are.
void UnpadBlobStream(QByteArray& stream);
// The same on a buffer's data; the position goes back to 0.
void PadBlobStream(QBuffer& stream);
void UnpadBlobStream(QBuffer& stream);

// What a long-binary column stores for a stream, and the stream it holds.
QByteArray StreamToBlobField(const QByteArray& stream);
QByteArray BlobFieldToStream(const QByteArray& stored);
