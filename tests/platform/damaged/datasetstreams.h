#pragma once
// Dataset streams written byte by byte, damaged on purpose: the inputs that once crashed the
// stream reader or ran it out of memory, and others of their kind.
#include <QByteArray>
#include <QDataStream>
#include <QIODevice>
#include <QList>
#include <QString>
#include <functional>

namespace damaged {

inline QByteArray bytes(const std::function<void(QDataStream&)>& write)
{
    QByteArray out;
    QDataStream s(&out, QIODevice::WriteOnly);
    s.setVersion(QDataStream::Qt_6_0);
    write(s);
    return out;
}

// The stream's head: the marker, the format version and the field count.
inline void head(QDataStream& s, qint32 fieldCount) { s << quint32(0x564D4453) << quint16(1) << fieldCount; }

// One field: name, type (1 = text, 2 = integer), size, required.
inline void field(QDataStream& s, const QString& name, qint32 type = 1, qint32 size = 0) { s << name << type << size << false; }

struct Case {
    const char* name;
    QByteArray stream;
};

// A 54-byte stream whose one value claims to be a bit array of 2^32-1 bits: Qt's reader of
// that type segfaulted on it.
inline QByteArray bitArrayValue()
{
    return bytes([](QDataStream& s) {
        head(s, 1);
        field(s, QStringLiteral("Nm"));
        s << qint32(1);  // one row
        s << quint32(13) << qint8(0);  // a value of type QBitArray, not null
        s << quint32(0xFFFFFFFF);  // its length
        for (int i = 0; i < 14; ++i)
            s << quint8(0xFF);
    });
}

// A row count of 2^31-1 with nothing behind it: the reader reserved room for all of them.
inline QByteArray hugeRowCount()
{
    return bytes([](QDataStream& s) {
        head(s, 1);
        field(s, QStringLiteral("Nm"));
        s << qint32(0x7FFFFFFF);
    });
}

// A field count of 2^31-1: the reader added fields until the bytes ran out, for minutes.
inline QByteArray hugeFieldCount()
{
    return bytes([](QDataStream& s) {
        head(s, 0x7FFFFFFF);
        field(s, QStringLiteral("Nm"));
    });
}

inline QList<Case> reproducers()
{
    return {
        {"54-byte stream with a bit-array value", bitArrayValue()},
        {"row count 2^31-1", hugeRowCount()},
        {"field count 2^31-1", hugeFieldCount()},
    };
}

}  // namespace damaged
