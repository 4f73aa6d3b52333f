#pragma once
// The bytes of the proxy exchange (docs/proxy-sql.md): little-endian numbers, texts as a
// 32-bit length and UTF-8, values as a 32-bit type and the value. The reader checks every
// count and length against the bytes it holds, so that a short or damaged reply is an error
// and never a read beyond them.
#include "platform/db/connection.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QVariant>

namespace db {

// The types of values in requests and replies.
enum class ProxyValueType : qint32 { Null = 0, Integer = 1, Real = 2, Text = 3, Blob = 4 };

class ProxyWriter {
public:
    void int8(quint8 value) { m_bytes.append(char(value)); }
    void int32(qint32 value);
    void int64(qint64 value);
    void real(double value);
    void bytes(QByteArrayView value);  // length, then the bytes
    void text(const QString& value) { bytes(value.toUtf8()); }
    // A parameter value as the engine would store it (as Statement::bind converts it).
    void value(const QVariant& value);
    const QByteArray& data() const { return m_bytes; }

private:
    QByteArray m_bytes;
};

class ProxyReader {
public:
    explicit ProxyReader(QByteArrayView data) : m_data(data) {}

    quint8 int8();
    qint32 int32();
    qint64 int64();
    double real();
    // A length and its bytes, as a view into the data.
    QByteArrayView bytes();
    QString text() { return QString::fromUtf8(bytes()); }
    // A count of items that take at least itemBytes each: negative, or more than the bytes
    // left can hold, is an error naming what was counted.
    qint32 count(const char* what, qsizetype itemBytes);
    qsizetype position() const { return m_pos; }
    qsizetype left() const { return m_data.size() - m_pos; }
    // Bytes after the end of the reply are an error too.
    void expectEnd() const;

    // The error of a reply that doesn't hold what it says.
    [[noreturn]] static void damaged(const QString& why);

private:
    QByteArrayView take(qsizetype n, const char* what);

    QByteArrayView m_data;
    qsizetype m_pos = 0;
};

}  // namespace db
