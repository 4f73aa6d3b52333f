#pragma once
// Barcode numbers: every barcode the program prints or reads carries one record key as a kind
// prefix, the key in ten decimal digits and a check character, optionally closed by the EAN-13
// check digit. The routines hold no state and never raise: what cannot be made or read gives
// "?", thirteen zeros or key 0.
#include <QChar>
#include <QString>
#include <QtGlobal>

// The kinds of record a code carries (its first character).
inline constexpr QChar BCodePrefixDevice = u'0';  // a device identification code
inline constexpr QChar BCodePrefixGoods = u'1';  // a goods item (TMC.TMCID)
inline constexpr QChar BCodePrefixRepair = u'2';  // a repair (Dvc.DvcID)

// The code formats of the setting BarCode/Format.
inline constexpr int BCodeFormatCode39 = 0;  // 12 characters
inline constexpr int BCodeFormatEAN13 = 1;  // the 12 characters and the EAN-13 check digit

// The check character of at most eleven decimal digits: the weighted sum mod 11 as a digit,
// "0" for remainder 10; "?" for an empty text, a text with any other character or one longer
// than eleven characters.
QString BCodeCheckChar(const QString& s);

// The value as twelve digits (left-padded with "0") followed by its EAN-13 check digit;
// thirteen zeros for a value of more than twelve digits or below 0.
QString EAN13CheckDigit(qint64 value);

// The code of a key (not negative): prefix, the key in ten digits, the check character, and
// in the EAN-13 format the EAN-13 check digit.
QString MakeBCode(qint32 key, int format, QChar prefix);

// The key a scanned or typed code carries, 0 when it is not a valid code. prefix receives the
// kind read ("?" when the text does not split into prefix, key and check character; kept with
// key 0 when only the check character is wrong). A text shorter than twelve characters is
// padded with "0" on the left; the EAN-13 check digit is not checked.
qint32 ParseBCode(const QString& text, int format, QChar& prefix);
