/*
 * Serializes the proxy exchange in both directions. ProxyWriter appends little-endian numbers,
 * length-prefixed bytes and type-tagged values to one growing byte array. ProxyReader walks a view
 * of a reply from a moving position. Every read goes through take, which checks the bytes left and
 * throws EDatabaseError through damaged instead of reading past the end. The caller reads the
 * fields in order and calls expectEnd after the last one.
 */
#include "proxywire.h"

#include "platform/currency.h"
#include "platform/db/database.h"
#include "platform/errors.h"

#include <QDateTime>
#include <QtEndian>
#include <cstring>

namespace db {

void ProxyWriter::int32(qint32 value)
{
    char b[4];
    // qToLittleEndian fixes the byte order whatever the host's, so 1 goes out as 01 00 00 00.
    qToLittleEndian(value, b);
    m_bytes.append(b, 4);
}

void ProxyWriter::int64(qint64 value)
{
    char b[8];
    qToLittleEndian(value, b);
    m_bytes.append(b, 8);
}

void ProxyWriter::real(double value)
{
    quint64 bits = 0;
    // memcpy moves the double's bit pattern into an integer unchanged, so the value travels as its
    // 8 raw bytes; ProxyReader::real reverses this.
    std::memcpy(&bits, &value, sizeof bits);
    int64(qint64(bits));
}

void ProxyWriter::bytes(QByteArrayView value)
{
    int32(qint32(value.size()));
    m_bytes.append(value.data(), value.size());
}

void ProxyWriter::value(const QVariant& value)
{
    // Each value is a 32-bit type tag followed by its payload; Null has no payload, and Text and
    // Blob are length-prefixed.
    switch (BindKind(value)) {
    case ValueKind::Null:
        int32(qint32(ProxyValueType::Null));
        return;
    case ValueKind::Integer:
        int32(qint32(ProxyValueType::Integer));
        int64(value.toLongLong());
        return;
    case ValueKind::Real:
        int32(qint32(ProxyValueType::Real));
        real(BindReal(value));
        return;
    case ValueKind::Blob:
        int32(qint32(ProxyValueType::Blob));
        bytes(value.toByteArray());
        return;
    case ValueKind::Text:
        int32(qint32(ProxyValueType::Text));
        text(BindText(value));
        return;
    }
}

void ProxyReader::damaged(const QString& why)
{
    throw EDatabaseError(QStringLiteral("The proxy's reply is damaged: %1").arg(why), 0);
}

QByteArrayView ProxyReader::take(qsizetype n, const char* what)
{
    // Checking n against the bytes left before slicing keeps sliced inside the view, so a short
    // reply becomes an exception rather than an out-of-range read.
    if (n > left())
        damaged(QStringLiteral("%1 needs %2 bytes, %3 are left").arg(QLatin1String(what)).arg(n).arg(left()));
    // The part is a view into m_data, so it stays valid only as long as the buffer the reader was
    // built on.
    const QByteArrayView part = m_data.sliced(m_pos, n);
    m_pos += n;
    return part;
}

quint8 ProxyReader::int8() { return quint8(take(1, "a byte")[0]); }

qint32 ProxyReader::int32() { return qFromLittleEndian<qint32>(take(4, "a 32-bit number").data()); }

qint64 ProxyReader::int64() { return qFromLittleEndian<qint64>(take(8, "a 64-bit number").data()); }

double ProxyReader::real()
{
    // Reads the same 8 little-endian bytes as int64 and reinterprets them as a double's bits, the
    // inverse of ProxyWriter::real.
    const quint64 bits = quint64(qFromLittleEndian<qint64>(take(8, "a real number").data()));
    double value = 0;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

QByteArrayView ProxyReader::bytes()
{
    const qint32 n = int32();
    // A negative length would pass the check in take, since it is less than left(), so it is
    // refused here first.
    if (n < 0)
        damaged(QStringLiteral("a length of %1").arg(n));
    return take(n, "a text or blob");
}

qint32 ProxyReader::count(const char* what, qsizetype itemBytes)
{
    const qint32 n = int32();
    if (n < 0)
        damaged(QStringLiteral("%1 counted %2").arg(QLatin1String(what)).arg(n));
    // The product is taken in 64 bits so it cannot overflow. For example, 1000 items of 8 bytes
    // need 8000 bytes, and with 100 left the reply is damaged. An itemBytes of 0 skips this check.
    if (itemBytes > 0 && qint64(n) * itemBytes > left())
        damaged(QStringLiteral("%1 counted %2 in %3 bytes").arg(QLatin1String(what)).arg(n).arg(left()));
    return n;
}

void ProxyReader::expectEnd() const
{
    if (left() != 0)
        damaged(QStringLiteral("%1 bytes after its end").arg(left()));
}

}  // namespace db
