/*
 * Sends one mail through SmtpClient and returns a SendMailResult that tells where the send
 * stopped. It rejects blank sender, recipient, server and port before any connection, and builds
 * the MIME bytes before connecting. A login failure is sorted by the client's loginFailure().
 * After login, MAIL FROM, RCPT TO and DATA each run only while the result is still smSent, and
 * logout() runs on every path that got past login. On failure the reason comes from a local text
 * or from the client's own error or last reply.
 */
#include "platform/mail/sendmail.h"

#include "platform/mail/mimemessage.h"
#include "platform/mail/smtpclient.h"

namespace mail {

bool usesImplicitTls(const QString& port)
{
    const QString trimmed = trimmedOfControls(port);
    // Every other port text asks for implicit TLS, 465 as well as a text that is no number. For a
    // text that is no number, connectToServer() then fails with "No server or port.".
    return trimmed != QLatin1String("25") && trimmed != QLatin1String("587");
}

namespace {

// Why a send that got as far as the server failed: our own reason, or the server's reply.
QString failureReason(const SmtpClient& client)
{
    // A local failure in the client sets its code to 0 and its own text, so that text is checked
    // first. A code of 0 with no text means no reply came. Otherwise the result reads like "550
    // mailbox unavailable".
    if (!client.errorText().isEmpty())
        return client.errorText();
    if (client.resultCode() == 0)
        return QStringLiteral("The server did not answer.");
    return QStringLiteral("%1 %2").arg(client.resultCode()).arg(client.resultString());
}

}  // namespace

int SendMail(const QString& senderAddress, const QString& recipient, const QString& smtpUser, const QString& smtpPassword,
             const QString& server, const QString& port, const QString& senderName, const QString& subject,
             const QString& message, const SendMailOptions& options, QString* failure)
{
    auto fail = [failure](int result, const QString& reason) {
        if (failure)
            *failure = reason;
        return result;
    };
    if (failure)
        failure->clear();
    // Blank counts as empty: a lone space is no address and no server either.
    const QString from = trimmedOfControls(senderAddress);
    const QString to = trimmedOfControls(recipient);
    if (from.isEmpty())
        return fail(smNoSender, QStringLiteral("No sender address."));
    if (to.isEmpty())
        return fail(smNoRecipient, QStringLiteral("No recipient."));
    if (trimmedOfControls(server).isEmpty())
        return fail(smNoServer, QStringLiteral("No SMTP server."));
    if (trimmedOfControls(port).isEmpty())
        return fail(smNoPort, QStringLiteral("No SMTP port."));
    // Without a user name (a relay that takes mail from this network) no login is asked for.
    const bool logsIn = !trimmedOfControls(smtpUser).isEmpty();

    SmtpClient client;
    client.setTargetHost(trimmedOfControls(server));
    // The port goes in untrimmed; the client trims it when it reads the number.
    client.setTargetPort(port);
    if (logsIn) {
        // The password is handed over only together with a user name, so a relay send carries no
        // credentials.
        client.setUserName(smtpUser);
        client.setPassword(smtpPassword);
    }
    client.setFullSsl(usesImplicitTls(port));
    client.setPlainLogin(options.plainLogin);
    client.setTimeout(options.timeoutMs);
    client.setStopToken(options.stop);

    MimeMessage mime;
    // The name as typed: the header quotes or encodes it as the mail standard asks.
    mime.setFrom(senderName, from);
    mime.addTo(to);
    mime.setSubject(subject);
    mime.setXMailer(QStringLiteral("Velbrosket"));
    mime.setText(message);
    // The message is encoded before connecting, so its size is known for the SIZE parameter of
    // MAIL FROM.
    const QByteArray encoded = mime.encode();

    // Connection and None both fall through to smNoConnection below.
    if (!client.login()) {
        switch (client.loginFailure()) {
        case SmtpClient::LoginFailure::Tls:
            return fail(smTlsFailed, failureReason(client));
        case SmtpClient::LoginFailure::LoginRefused:
            return fail(smLoginFailed, failureReason(client));
        case SmtpClient::LoginFailure::PlainLoginRefused:
            return fail(smNoSecureLogin, failureReason(client));
        case SmtpClient::LoginFailure::Connection:
        case SmtpClient::LoginFailure::None:
            break;
        }
        return fail(smNoConnection, failureReason(client));
    }
    int result = smSent;
    QString reason;
    // login() also returns true when the server offers neither PLAIN nor LOGIN. This check stops
    // the send in that case, so nothing goes out unauthenticated.
    if (logsIn && !client.authDone()) {
        result = smNotAuthenticated;
        reason = QStringLiteral("The server offers no login this program knows (AUTH PLAIN or LOGIN).");
    }
    if (result == smSent && !client.mailFrom(from, encoded.size()))
        result = smSenderRefused;
    if (result == smSent && !client.mailTo(to))
        result = smRecipientRefused;
    if (result == smSent && !client.mailData(encoded))
        result = smDataRefused;
    // A reason set earlier, as for smNotAuthenticated, is kept instead of the client's text.
    if (result != smSent && reason.isEmpty())
        reason = failureReason(client);
    // QUIT is sent whatever the outcome, and its own result is not used.
    client.logout();
    return result == smSent ? result : fail(result, reason);
}

}  // namespace mail
