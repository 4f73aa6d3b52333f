/*
 * Builds the bytes of one plain-text mail. encode() writes each header line through helpers that
 * turn control characters into spaces, then writes a blank line and the text in quoted-printable.
 * A header value that is not printable ASCII, holds "=?", or would pass 78 characters becomes
 * base64 encoded words, split only between whole characters and folded with CR LF and a space. A
 * display name stays bare when it is only atoms, is quoted otherwise, or becomes encoded words.
 * Each call takes a new Date from CurrentDateTime() and a new Message-ID from a fresh UUID.
 */
#include "platform/mail/mimemessage.h"

#include "platform/clock.h"

#include <QRegularExpression>
#include <QUuid>

namespace mail {

namespace {

constexpr int kLineLimit = 78;  // recommended length of a header line
constexpr int kEncodedWordLimit = 75;  // longest encoded word
constexpr int kEncodedWordOverhead = 12;  // "=?UTF-8?B?" + "?="
constexpr int kQuotedPrintableLimit = 76;

bool isPrintableAscii(const QString& text)
{
    for (const QChar c : text)
        if (c.unicode() < 0x20 || c.unicode() > 0x7e)
            return false;
    return true;
}

// The most UTF-8 bytes one encoded word may carry within `budget` characters of a line.
int encodedWordCapacity(int budget)
{
    // The result is the number of UTF-8 bytes whose base64 fits beside the 12-character frame;
    // base64 turns 3 bytes into 4 characters. Example: a budget of 72 gives min(72, 75) - 12 = 60
    // characters, so 45 bytes. A budget of 15 leaves 3 characters, too few for one base64 quantum,
    // so the result is 0.
    const int chars = std::min(budget, kEncodedWordLimit) - kEncodedWordOverhead;
    return chars < 4 ? 0 : chars / 4 * 3;
}

QByteArray encodedWord(const QByteArray& utf8) { return "=?UTF-8?B?" + utf8.toBase64() + "?="; }

// Encoded words for the whole text, never splitting a character, folded with CR LF and a space
// so that each line stays within the recommended length.
QByteArray encodedWords(const QString& text, int lineUsed)
{
    QByteArray result;
    QByteArray chunk;
    // The floor of 6 bytes keeps a tight first line from emitting an empty encoded word, because a
    // 4-byte character would otherwise exceed a capacity of 0. Later lines start with one space,
    // so 77 characters give 75 - 12 = 63, which yields 45 bytes.
    int capacity = std::max(encodedWordCapacity(kLineLimit - lineUsed), 6);
    for (qsizetype i = 0; i < text.size();) {
        // A surrogate pair is taken as one unit so that toUtf8 sees the whole code point and a
        // word never ends between its halves; a lone surrogate is taken alone.
        const qsizetype length = text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate() ? 2 : 1;
        const QByteArray bytes = QStringView(text).mid(i, length).toUtf8();
        i += length;
        // The chunk is flushed only when the next character would overflow it, so an empty chunk
        // always takes the first character.
        if (chunk.size() + bytes.size() > capacity) {
            result += encodedWord(chunk) + "\r\n ";
            chunk.clear();
            capacity = encodedWordCapacity(kLineLimit - 1);
        }
        chunk += bytes;
    }
    return result + encodedWord(chunk);
}

// Characters of RFC 5322 atoms (besides letters and digits).
bool isAtomText(QChar c) { return c.isLetterOrNumber() || QStringLiteral("!#$%&'*+-/=?^_`{|}~").contains(c); }

QString addressDomain(const QString& address)
{
    // section(-1) gives the text after the last '@'. An address without '@' would come back whole,
    // so the contains check below is needed as well.
    const QString domain = address.section(QLatin1Char('@'), -1);
    static const QRegularExpression hostName(QStringLiteral("^[A-Za-z0-9](?:[A-Za-z0-9.-]*[A-Za-z0-9])?$"));
    return address.contains(QLatin1Char('@')) && hostName.match(domain).hasMatch() ? domain : QStringLiteral("localhost");
}

QByteArray headerAddress(const QString& address) { return headerSafeText(address).trimmed().toUtf8(); }

}  // namespace

QString headerSafeText(const QString& text)
{
    QString result = text;
    for (QChar& c : result)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            c = QLatin1Char(' ');
    return result;
}

QByteArray encodeHeaderField(const QByteArray& name, const QString& value)
{
    const QString safe = headerSafeText(value);
    const QByteArray prefix = name + ": ";
    // Text stays literal only when the whole line fits. Literal "=?" is encoded because a reader
    // could take it for the start of an encoded word.
    if (isPrintableAscii(safe) && !safe.contains(QLatin1String("=?")) && prefix.size() + safe.size() <= kLineLimit)
        return prefix + safe.toLatin1();
    return prefix + encodedWords(safe, int(prefix.size()));
}

QByteArray encodeDisplayName(const QString& name, int lineUsed)
{
    const QString safe = headerSafeText(name).simplified();
    if (!isPrintableAscii(safe) || safe.contains(QLatin1String("=?")) || lineUsed + safe.size() > kLineLimit)
        return encodedWords(safe, lineUsed);
    bool atoms = true;
    for (const QChar c : safe)
        atoms = atoms && (c == QLatin1Char(' ') || isAtomText(c));
    if (atoms)
        return safe.toLatin1();
    QByteArray quoted = safe.toLatin1();
    // Backslashes are doubled first, so the backslashes added before quotes are not doubled again.
    quoted.replace('\\', "\\\\").replace('"', "\\\"");
    return '"' + quoted + '"';
}

QStringList textLines(const QString& text)
{
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\r|\n"));
    QStringList lines = text.split(lineBreak);
    // Example: "a\nb\n" gives ["a", "b"], and "\n" gives a single empty line. An empty text also
    // gives one empty line, so the body is at least CR LF.
    if (lines.size() > 1 && lines.constLast().isEmpty())
        lines.removeLast();
    return lines;
}

QByteArray encodeQuotedPrintable(const QString& text)
{
    static const char hex[] = "0123456789ABCDEF";
    QByteArray out;
    for (const QString& line : textLines(text)) {
        const QByteArray bytes = line.toUtf8();
        int lineLength = 0;
        for (qsizetype i = 0; i < bytes.size(); ++i) {
            const auto b = static_cast<unsigned char>(bytes[i]);
            const bool last = i == bytes.size() - 1;
            QByteArray token;
            // '=' is always escaped, and so is every byte above 126, which includes each byte of a
            // non-ASCII UTF-8 character. A space or tab is escaped only at the end of a line,
            // where transport could strip it.
            if ((b >= 33 && b <= 126 && b != '=') || ((b == ' ' || b == '\t') && !last))
                token = QByteArray(1, char(b));
            else
                token = QByteArray{"=", 1} + hex[b >> 4] + hex[b & 15];
            // A soft break ("=" at the end) must fit within the limit as well.
            if (lineLength + token.size() > kQuotedPrintableLimit - 1) {
                // The test against 75 leaves room for this '=', so no line passes 76. A
                // three-character "=XX" token is never split across lines.
                out += "=\r\n";
                lineLength = 0;
            }
            out += token;
            lineLength += int(token.size());
        }
        out += "\r\n";
    }
    return out;
}

void MimeMessage::setFrom(const QString& displayName, const QString& address)
{
    m_fromName = displayName;
    m_fromAddress = address;
}

void MimeMessage::addTo(const QString& address) { m_to << address; }

QByteArray MimeMessage::encode() const
{
    QByteArray head;
    auto addLine = [&head](const QByteArray& line) { head += line + "\r\n"; };

    addLine("Date: " + CurrentDateTime().toString(Qt::RFC2822Date).toLatin1());
    const QByteArray fromPrefix = "From: ";
    const QByteArray name = encodeDisplayName(m_fromName, int(fromPrefix.size()));
    const QByteArray address = '<' + headerAddress(m_fromAddress) + '>';
    // The address goes on a line of its own when the name's last line leaves it no room.
    const qsizetype nameLineEnd = name.lastIndexOf("\r\n");
    // This is the length of the last physical line. Without a fold it is the prefix plus the name;
    // with a fold it is the text after the last CR LF, leading space included. Example: 6 + 30 + 1
    // + 50 = 87 > 78, so a 50-character address goes on its own line.
    const qsizetype lastLine = nameLineEnd < 0 ? fromPrefix.size() + name.size() : name.size() - nameLineEnd - 2;
    // An empty name gives "From: <address>" with no gap.
    const QByteArray gap = name.isEmpty() ? "" : lastLine + 1 + address.size() > kLineLimit ? "\r\n " : " ";
    addLine(fromPrefix + name + gap + address);
    QByteArrayList to;
    for (const QString& address : m_to)
        to << '<' + headerAddress(address) + '>';
    // Each recipient gets its own continuation line. An empty list gives a bare "To: ".
    addLine("To: " + to.join(",\r\n "));
    addLine(encodeHeaderField("Subject", m_subject));
    // The domain part of the Message-ID comes from the sender address, with "localhost" when that
    // address has no usable host name.
    addLine("Message-ID: <" + QUuid::createUuid().toByteArray(QUuid::Id128) + '@' +
            addressDomain(headerSafeText(m_fromAddress).trimmed()).toLatin1() + '>');
    addLine(encodeHeaderField("X-Mailer", m_xMailer));
    addLine("MIME-Version: 1.0");
    addLine("Content-Type: text/plain; charset=UTF-8");
    addLine("Content-Transfer-Encoding: quoted-printable");
    // The blank line ends the header; the body follows at once.
    return head + "\r\n" + encodeQuotedPrintable(m_text);
}

}  // namespace mail
