/*
 * Puts a raw marker (with no length prefix) and a quint16 version, written by QDataStream, ahead
 * of the rows. Unwrapping strips them only when both the marker and the version match.
 */
#include "core/storedrows.h"

#include <QDataStream>
#include <QIODevice>

QByteArray WrapStoredRows(const QByteArray& marker, quint16 version, const QByteArray& rows)
{
    QByteArray stream;
    QDataStream out(&stream, QIODevice::WriteOnly);
    out.writeRawData(marker.constData(), int(marker.size()));
    out << version;
    stream.append(rows);
    return stream;
}

QByteArray UnwrapStoredRows(const QByteArray& marker, quint16 version, const QByteArray& stream)
{
    if (!stream.startsWith(marker))
        return {};
    QDataStream in(stream.mid(marker.size()));
    quint16 stored = 0;
    in >> stored;
    if (in.status() != QDataStream::Ok || stored != version)
        return {};
    // Skips the marker and the two version bytes; everything after them is the rows.
    return stream.mid(marker.size() + int(sizeof(quint16)));
}
