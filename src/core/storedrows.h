#pragma once
// Rows of an in-memory table kept in a setting or a field: a marker naming what they are and a
// format version go ahead of the rows, so that a later layout of the rows can still read what
// an earlier program stored, and rows of one kind are never read as rows of another.
#include <QByteArray>

QByteArray WrapStoredRows(const QByteArray& marker, quint16 version, const QByteArray& rows);
// The rows of a stored stream; empty when the stream is not one of that marker and version.
QByteArray UnwrapStoredRows(const QByteArray& marker, quint16 version, const QByteArray& stream);
