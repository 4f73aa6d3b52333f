/*
 * Holds rights as a fixed-size byte array whose bits are read and written with bounds checks. The
 * array is turned into hexadecimal text and back, and copied to and from a QBuffer. FromHex parses
 * into a temporary and then goes through LoadFromStream, so both loading routes share the same
 * clearing and size cap. The two program-wide sets live in function-local statics reached through
 * TUsrPrmGlobal.
 */
#include "usrprm.h"

#include "platform/errors.h"

#include <QBuffer>

// A negative count gives an empty set, in which every access is out of range and returns false.
TUsrPrm::TUsrPrm(int byteCount) : m_bytes(qMax(byteCount, 0), '\0') {}

bool TUsrPrm::GetBit(int byteIndex, int bit) const
{
    if (byteIndex < 0 || byteIndex >= ByteCount() || bit < 0 || bit > 7)
        return false;
    // For example, byte 0x05 and bit 2 give (5 >> 2) & 1 = 1.
    return (quint8(m_bytes.at(byteIndex)) >> bit) & 1u;
}

bool TUsrPrm::GetPrm(int n) const
{
    // A negative number must not reach the division: -1 div 8 would be byte 0.
    if (n < 0)
        return false;
    // For example, right 13 is byte 1, bit 5.
    return GetBit(n / 8, n % 8);
}

bool TUsrPrm::SetBit(int byteIndex, int bit, bool value)
{
    if (byteIndex < 0 || byteIndex >= ByteCount() || bit < 0 || bit > 7)
        return false;
    const quint8 mask = quint8(1u << bit);
    quint8 byte = quint8(m_bytes.at(byteIndex));
    // Bit 3 gives the mask 0x08; clearing that bit in 0xFF leaves 0xF7.
    byte = value ? quint8(byte | mask) : quint8(byte & ~mask);
    m_bytes[byteIndex] = char(byte);
    return true;
}

bool TUsrPrm::SetPrm(int n, bool value)
{
    if (n < 0)
        return false;
    return SetBit(n / 8, n % 8, value);
}

bool TUsrPrm::SetByte(int byteIndex, quint8 value)
{
    if (byteIndex < 0 || byteIndex >= ByteCount())
        return false;
    m_bytes[byteIndex] = char(value);
    return true;
}

void TUsrPrm::SetFirstByteFull() { SetByte(0, 255); }

void TUsrPrm::Clear() { m_bytes.fill('\0'); }

static void openForReadWrite(QBuffer& stream)
{
    if (!stream.isOpen())
        stream.open(QIODevice::ReadWrite);
}

void TUsrPrm::SaveToStream(QBuffer& stream) const
{
    openForReadWrite(stream);
    // The buffer is emptied first, so no bytes of a longer earlier content remain after the
    // written ones.
    stream.buffer().clear();
    stream.seek(0);
    stream.write(m_bytes);
    stream.seek(0);
}

void TUsrPrm::LoadFromStream(QBuffer& stream)
{
    openForReadWrite(stream);
    Clear();
    // The read is capped at ByteCount, so the set never grows; bytes past a short stream stay zero
    // from Clear.
    const qint64 count = qMin<qint64>(ByteCount(), stream.size());
    stream.seek(0);
    const QByteArray read = stream.read(count);
    std::copy(read.cbegin(), read.cend(), m_bytes.begin());
}

QString TUsrPrm::AsHex() const { return QString::fromLatin1(m_bytes.toHex().toUpper()); }

static int hexDigitValue(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    return -1;
}

void TUsrPrm::FromHex(const QString& text)
{
    // Converted as a whole first, so a bad pair anywhere leaves the rights as they were.
    QByteArray bytes;
    if (text.size() % 2 == 0) {
        bytes.reserve(text.size() / 2);
        for (qsizetype i = 0; i < text.size(); i += 2) {
            const int high = hexDigitValue(text.at(i));
            const int low = hexDigitValue(text.at(i + 1));
            if (high < 0 || low < 0)
                throw EConvertError(QStringLiteral("'%1' is not a valid hexadecimal value").arg(text.mid(i, 2)));
            // For example, the pair "B9" gives 11 * 16 + 9 = 185.
            bytes.append(char(high * 16 + low));
        }
    }
    // The buffer wraps the local bytes; LoadFromStream opens it and applies the same size cap as
    // any stream load.
    QBuffer stream(&bytes);
    LoadFromStream(stream);
}

void SetAdminRights(TUsrPrm& rights)
{
    // SetByte refuses indexes beyond a smaller set, so only the bytes the set holds are filled.
    for (int i = 0; i < UserRightsByteCount; ++i)
        rights.SetByte(i, 255);
    // Every right that restricts, opens the act by itself or narrows to the user's own data.
    using namespace Rights;
    // These are cleared after the fill above, so they end as withdrawn whatever the fill set.
    for (int n : {NoActWithoutReadyAndIssued, NoWarrantyActWithoutFlag, NoIntakeActWithoutPayment, HidePurchasePrices,
                  NoActWithoutPayment, ClientNameRequired, ClientPhoneRequired, NoIntakeActWhenIssued, ActOnIssue,
                  NoEditOfIssuedRepair, OwnBranchOnly, OwnRepairsOnly, IssueNeedsReady, ActOnFullPayment, OwnDataInStaffReport})
        rights.SetPrm(n, false);
}

// For example, n = 3 gives "prm3".
QString RightFieldName(int n) { return QStringLiteral("prm") + QString::number(n); }

TUsrPrm& currentUserRightsInstance()
{
    // The set is created on the first call; C++ runs that initialisation only once, even across
    // threads.
    static TUsrPrm rights(UserRightsByteCount);
    return rights;
}

TUsrPrm& warehouseOpRightsInstance()
{
    static TUsrPrm rights(WarehouseOpRightsByteCount);
    return rights;
}
