/*
 * Cuts a text to a UTF-8 byte limit by stepping back from the limit to the start of a character.
 */
#include "platform/utf8text.h"

QString LeftUtf8Bytes(const QString& text, qsizetype maxBytes)
{
    const QByteArray utf8 = text.toUtf8();
    if (utf8.size() <= maxBytes)
        return text;
    qsizetype length = qMax<qsizetype>(maxBytes, 0);
    // For example, "aé" is 61 C3 A9; with a limit of 2, byte A9 is a continuation, so only "a" is
    // kept.
    while (length > 0 && (uchar(utf8.at(length)) & 0xC0) == 0x80)
        --length;  // a continuation byte: the character began before
    return QString::fromUtf8(utf8.left(length));
}
