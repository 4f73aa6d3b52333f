/*
 * Builds and reads the record codes: MakeBCode joins prefix, ten-digit key and BCodeCheckChar,
 * adding EAN13CheckDigit in that format, and ParseBCode splits a code the same way and recomputes
 * the check character.
 */
#include "barcodenumbers.h"

#include <array>
#include <limits>

namespace {
// Weights of the check character, used from the right: the last digit counts 8 times.
constexpr std::array<int, 11> CheckWeights{6, 2, 3, 10, 9, 1, 9, 7, 5, 10, 8};
constexpr int KeyDigits = 10;
// 1 + 10 + 1 characters.
constexpr int CodeLength = 12;  // prefix, key, check character

bool allDigits(const QString& s)
{
    if (s.isEmpty())
        return false;
    for (const QChar c : s)
        if (c < u'0' || c > u'9')
            return false;
    return true;
}
}  // namespace

QString BCodeCheckChar(const QString& s)
{
    if (s.size() > int(CheckWeights.size()) || !allDigits(s))
        return QStringLiteral("?");
    int sum = 0;
    // Weights line up from the right, so a short text uses only the table's tail: "12" gives 2*8 +
    // 1*10 = 26, and 26 mod 11 = 4, so the check is "4".
    int weight = int(CheckWeights.size()) - 1;
    for (int i = s.size() - 1; i >= 0; --i, --weight)
        sum += CheckWeights[size_t(weight)] * (s.at(i).unicode() - u'0');
    const int remainder = sum % 11;
    return QString(QChar(u'0' + (remainder == 10 ? 0 : remainder)));
}

QString EAN13CheckDigit(qint64 value)
{
    const QString digits = QString::number(value);
    if (value < 0 || digits.size() > CodeLength)
        return QString(CodeLength + 1, u'0');
    const QString padded = digits.rightJustified(CodeLength, u'0');
    int odd = 0;
    int even = 0;
    // Digits at even positions of the twelve count once and odd positions three times; the check
    // digit brings the total up to a multiple of 10.
    for (int i = 0; i < CodeLength; ++i)
        (i % 2 == 0 ? odd : even) += padded.at(i).unicode() - u'0';
    int check = (3 * even + odd) % 10;
    if (check != 0)
        check = 10 - check;
    return padded + QChar(u'0' + check);
}

QString MakeBCode(qint32 key, int format, QChar prefix)
{
    const QString body = QString(prefix) + QString::number(key).rightJustified(KeyDigits, u'0');
    const QString code = body + BCodeCheckChar(body);
    if (format != BCodeFormatEAN13)
        return code;
    bool number = false;
    const qint64 value = code.toLongLong(&number);
    return number && allDigits(code) ? EAN13CheckDigit(value) : EAN13CheckDigit(-1);
}

qint32 ParseBCode(const QString& text, int format, QChar& prefix)
{
    prefix = u'?';
    if (text.isEmpty())
        return 0;
    QString code = text.rightJustified(CodeLength, u'0');
    if (format == BCodeFormatEAN13)
        code.chop(1);  // the EAN-13 check digit, which the scanner has checked
    else if (format != BCodeFormatCode39)
        return 0;
    const QString p = code.left(1);
    // For twelve characters m is the ten key digits; a longer text makes p + m longer than eleven
    // digits, so BCodeCheckChar gives "?", which never equals the digit c, and the code is
    // refused.
    const QString m = code.mid(1, code.size() - 2);
    const QString c = code.right(1);
    bool inRange = false;
    const qint64 key = m.toLongLong(&inRange);
    if (!allDigits(p) || !allDigits(c) || !allDigits(m) || !inRange || key > std::numeric_limits<qint32>::max())
        return 0;
    // Set before the check, so a wrong check character still reports the kind.
    prefix = p.at(0);
    if (BCodeCheckChar(p + m) != c)
        return 0;
    return qint32(key);
}
