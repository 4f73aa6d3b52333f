#include "platform/mail/sendmail.h"

#include "platform/mail/mimemessage.h"
#include "platform/mail/smtpclient.h"

namespace mail {

QString senderDisplayName(const QString& senderName)
{
    QString name = senderName;
    name.replace(QLatin1Char('"'), QLatin1Char('\''));
    name.remove(QLatin1Char('<'));
    name.remove(QLatin1Char('>'));
    return name;
}

bool usesImplicitTls(const QString& port)
{
    const QString trimmed = trimmedOfControls(port);
    return trimmed != QLatin1String("25") && trimmed != QLatin1String("587");
}

int SendMail(const QString& senderAddress, const QString& recipient, const QString& smtpUser, const QString& smtpPassword,
             const QString& server, const QString& port, const QString& senderName, const QString& subject,
             const QString& message, const SendMailOptions& options)
{
    // Blank counts as empty: a lone space is no address and no server either.
    const QString from = trimmedOfControls(senderAddress);
    const QString to = trimmedOfControls(recipient);
    if (from.isEmpty())
        return smNoSender;
    if (to.isEmpty())
        return smNoRecipient;
    if (trimmedOfControls(server).isEmpty())
        return smNoServer;
    if (trimmedOfControls(port).isEmpty())
        return smNoPort;

    SmtpClient client;
    client.setTargetHost(trimmedOfControls(server));
    client.setTargetPort(port);
    client.setUserName(smtpUser);
    client.setPassword(smtpPassword);
    client.setFullSsl(usesImplicitTls(port));
    client.setTimeout(options.timeoutMs);
    client.setStopToken(options.stop);

    MimeMessage mime;
    mime.setFrom(senderDisplayName(senderName), from);
    mime.addTo(to);
    mime.setSubject(subject);
    mime.setXMailer(QStringLiteral("Velbrosket"));
    mime.setText(message);
    const QByteArray encoded = mime.encode();

    if (!client.login())
        return smLoginFailed;
    int result = smSent;
    if (!client.authDone())
        result = smNotAuthenticated;
    if (result == smSent && !client.mailFrom(from, encoded.size()))
        result = smSenderRefused;
    if (result == smSent && !client.mailTo(to))
        result = smRecipientRefused;
    if (result == smSent && !client.mailData(encoded))
        result = smDataRefused;
    client.logout();
    return result;
}

}  // namespace mail
