/*
 * Compares default payment purpose records and converts them to and from a fixed block of bytes.
 * The block holds Count records of RecordSize bytes, each with a little-endian 16-bit type tag at
 * its start and its value at offset 8. Encode writes each key as a 32- or 64-bit integer, or as
 * the Null tag. Decode checks the total size and reads every record through DecodeValue, which
 * returns numbers as qint64 where they are whole and returns texts as empty strings.
 */
#include "core/dfltdestpay.h"

#include "platform/nullvalue.h"

#include <QtEndian>
#include <cmath>
#include <cstring>
#include <limits>

// Two values that IsNullValue accepts are equal whatever their QVariant types; values that are not
// null compare with QVariant's ==.
bool TDfltDestPayRec::operator==(const TDfltDestPayRec& other) const
{
    for (int i = 0; i < Count; ++i) {
        const bool aNull = IsNullValue(Values.at(size_t(i))), bNull = IsNullValue(other.Values.at(size_t(i)));
        if (aNull != bNull || (!aNull && Values.at(size_t(i)) != other.Values.at(size_t(i))))
            return false;
    }
    return true;
}

namespace DfltDestPayStore {
namespace {

// A number read from a record: a whole number as an integer, anything else as it is.
QVariant number(double value)
{
    // The bound keeps the value below 2^53, where a double holds every whole number exactly. So
    // 12.0 becomes qint64 12, while 12.5 stays a double.
    if (std::isfinite(value) && value == std::trunc(value) && std::fabs(value) < 9.0e15)
        return QVariant::fromValue(qint64(value));
    return value;
}

template <typename T>
T readValue(const char* record)
{
    return qFromLittleEndian<T>(record + 8);
}

}  // namespace

QVariant DecodeValue(const char* record)
{
    const quint16 type = qFromLittleEndian<quint16>(record);
    switch (type) {
    case vtSmallint:
        return QVariant::fromValue(qint64(readValue<qint16>(record)));
    case vtInteger:
        return QVariant::fromValue(qint64(readValue<qint32>(record)));
    case vtShortInt:
        return QVariant::fromValue(qint64(readValue<qint8>(record)));
    case vtByte:
        return QVariant::fromValue(qint64(readValue<quint8>(record)));
    case vtWord:
        return QVariant::fromValue(qint64(readValue<quint16>(record)));
    case vtLongWord:
        return QVariant::fromValue(qint64(readValue<quint32>(record)));
    case vtInt64:
        return QVariant::fromValue(readValue<qint64>(record));
    case vtQWord: {
        const quint64 value = readValue<quint64>(record);
        // A value above qint64's maximum gives an invalid QVariant instead of wrapping to a
        // negative key.
        return value <= quint64(std::numeric_limits<qint64>::max()) ? QVariant::fromValue(qint64(value)) : QVariant();
    }
    case vtSingle: {
        const quint32 bits = readValue<quint32>(record);
        float value = 0;
        std::memcpy(&value, &bits, sizeof value);
        return number(value);
    }
    case vtDouble: {
        const quint64 bits = readValue<quint64>(record);
        double value = 0;
        std::memcpy(&value, &bits, sizeof value);
        return number(value);
    }
    case vtCurrency:
        // The integer is scaled by 10000: 123400 reads as 12.34 and stays a double, while 50000
        // reads as 5.0 and becomes qint64 5.
        return number(double(readValue<qint64>(record)) / 10000.0);
    case vtOleStr:
    case vtString:
    case vtUString:
        // A text: its bytes hold an address of the program that wrote them, never read here.
        return QString();
    default:
        // Empty, Null, and every type that holds a reference or is no number.
        return {};
    }
}

QByteArray Encode(const TDfltDestPayRec& rec)
{
    QByteArray bytes(Size, '\0');
    for (int i = 0; i < TDfltDestPayRec::Count; ++i) {
        char* record = bytes.data() + i * RecordSize;
        const QVariant& value = rec[i];
        bool ok = false;
        // A Null value leaves ok false, as does a value that does not convert, so both are written
        // as the Null tag.
        const qint64 key = IsNullValue(value) ? 0 : value.toLongLong(&ok);
        if (!ok) {
            qToLittleEndian<quint16>(vtNull, record);
            continue;
        }
        // For example, 70000 fits 32 bits and is written with vtInteger, while 5000000000 needs
        // vtInt64; the unused bytes of the record stay zero.
        if (key >= std::numeric_limits<qint32>::min() && key <= std::numeric_limits<qint32>::max()) {
            qToLittleEndian<quint16>(vtInteger, record);
            qToLittleEndian<qint32>(qint32(key), record + 8);
        } else {
            qToLittleEndian<quint16>(vtInt64, record);
            qToLittleEndian<qint64>(key, record + 8);
        }
    }
    return bytes;
}

bool Decode(const QByteArray& bytes, TDfltDestPayRec& rec)
{
    // Any other length is refused, and rec keeps its previous values.
    if (bytes.size() != Size)
        return false;
    for (int i = 0; i < TDfltDestPayRec::Count; ++i)
        rec[i] = DecodeValue(bytes.constData() + i * RecordSize);
    return true;
}

}  // namespace DfltDestPayStore
