#pragma once
// A plain-text e-mail in MIME form: Date, From, To, Subject, Message-ID, X-Mailer and one
// UTF-8 text part in quoted-printable. Header texts outside printable ASCII go out as RFC 2047
// encoded words, folded to short lines. Control characters in header values (CR and LF above
// all) become spaces, so that no value can end its header and start another.
#include <QByteArray>
#include <QString>
#include <QStringList>

namespace mail {

class MimeMessage {
public:
    void setFrom(const QString& displayName, const QString& address);
    void addTo(const QString& address);
    void setSubject(const QString& subject) { m_subject = subject; }
    void setXMailer(const QString& mailer) { m_xMailer = mailer; }
    // The text part; its lines may end in CR LF, CR or LF.
    void setText(const QString& text) { m_text = text; }

    // The whole message with CR LF line ends; the date is the program clock's "now".
    QByteArray encode() const;

private:
    QString m_fromName;
    QString m_fromAddress;
    QStringList m_to;
    QString m_subject;
    QString m_xMailer;
    QString m_text;
};

// A header value with every control character turned into a space.
QString headerSafeText(const QString& text);

// An unstructured header field ("Subject: ..."), folded, with encoded words where needed.
QByteArray encodeHeaderField(const QByteArray& name, const QString& value);

// A display name as a phrase: as it is when it holds only atoms, quoted when it holds
// specials, encoded words when it holds anything outside printable ASCII. `lineUsed` is the
// length already taken on the header's first line.
QByteArray encodeDisplayName(const QString& name, int lineUsed);

// Quoted-printable body lines (soft breaks keep every line within 76 characters).
QByteArray encodeQuotedPrintable(const QString& text);

// The lines of a text, split at CR LF, CR or LF; a final line break ends the last line.
QStringList textLines(const QString& text);

}  // namespace mail
