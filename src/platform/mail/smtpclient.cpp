/*
 * Speaks SMTP over a QSslSocket owned by one SmtpClient. login() connects, starts TLS at once when
 * m_fullSsl is set, reads the 220 greeting, greets with EHLO or HELO, upgrades through STARTTLS
 * when m_autoTls is set and the server offers it, then authenticates with PLAIN or LOGIN.
 * mailFrom, mailTo, mailData and logout follow. Every command passes through command(), which
 * writes one line and reads the whole reply into m_resultCode, m_resultString and m_enhancedCode.
 * Each step has its own deadline, and waits also end on the stop token. A timeout, stop, broken
 * link or malformed reply aborts the socket, and local failures leave code 0 with m_errorText as
 * the reason.
 */
#include "platform/mail/smtpclient.h"

#include "platform/mail/socketwait.h"

#include <QEventLoop>
#include <QHostAddress>
#include <QRegularExpression>
#include <QSysInfo>
#include <QTimer>
#include <cctype>

namespace mail {

namespace {

constexpr int kMaxReplyLines = 100;
constexpr qsizetype kMaxLineLength = 8192;
constexpr int kCloseTimeoutMs = 2000;

// The port in the text; 0 when there is none.
quint16 portNumber(const QString& text)
{
    bool ok = false;
    const uint port = trimmedOfControls(text).toUInt(&ok);
    // Example: " 25 " gives 25, while "0", "70000" and "abc" give 0, which connectToServer()
    // refuses.
    return ok && port > 0 && port <= 65535 ? quint16(port) : 0;
}

// The name we greet with: the machine's host name when it is a valid one, otherwise our own
// address as a literal.
QByteArray greetingName(const QSslSocket& socket)
{
    static const QRegularExpression hostName(
        QStringLiteral("^[A-Za-z0-9](?:[A-Za-z0-9-]*[A-Za-z0-9])?(?:\\.[A-Za-z0-9](?:[A-Za-z0-9-]*[A-Za-z0-9])?)*$"));
    const QString machine = QSysInfo::machineHostName();
    // The host name must be dot-separated labels of letters, digits and inner hyphens. A name with
    // an underscore or a trailing dot falls back to an address literal.
    if (hostName.match(machine).hasMatch())
        return machine.toLatin1();
    const QHostAddress local = socket.localAddress();
    // An IPv4-mapped IPv6 address equals its own IPv4 form and goes out as "[a.b.c.d]". Any other
    // IPv6 address gets the "IPv6:" tag.
    if (local.protocol() == QAbstractSocket::IPv6Protocol && !local.isEqual(QHostAddress(local.toIPv4Address())))
        return "[IPv6:" + local.toString().toLatin1() + ']';
    return '[' + QHostAddress(local.toIPv4Address()).toString().toLatin1() + ']';
}

}  // namespace

QString trimmedOfControls(const QString& text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    // Anything at or below 0x20 counts as blank, so space, tab, CR, LF and the other C0 controls
    // go. DEL and non-ASCII spaces stay.
    while (begin < end && text.at(begin).unicode() <= 0x20)
        ++begin;
    while (end > begin && text.at(end - 1).unicode() <= 0x20)
        --end;
    return text.mid(begin, end - begin);
}

bool isSafeMailboxText(const QString& address)
{
    for (const QChar c : address)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f || c == QLatin1Char('<') || c == QLatin1Char('>'))
            return false;
    return true;
}

QByteArray dotStuffed(const QByteArray& message)
{
    QByteArray out;
    // The reserve holds a little room for added dots and line ends.
    out.reserve(message.size() + message.size() / 32 + 4);
    bool lineStart = true;
    for (qsizetype i = 0; i < message.size(); ++i) {
        const char c = message.at(i);
        // CR LF, a bare CR and a bare LF each become one CR LF. Example: "\r\r\n" gives two line
        // ends.
        if (c == '\r' || c == '\n') {
            if (c == '\r' && i + 1 < message.size() && message.at(i + 1) == '\n')
                ++i;
            out += "\r\n";
            lineStart = true;
            continue;
        }
        // A line starting with '.' gets a second one, so a body line "." cannot read as the end of
        // the data. The server removes the added dot.
        if (lineStart && c == '.')
            out += '.';
        out += c;
        lineStart = false;
    }
    // The data must end in CR LF before mailData() appends ".\r\n". An empty message stays empty,
    // so only the terminator goes out.
    if (!lineStart)
        out += "\r\n";
    return out;
}

SmtpClient::SmtpClient() = default;

// Destruction closes the TLS session or the connection but sends no QUIT.
SmtpClient::~SmtpClient() { close(); }

bool SmtpClient::localFailure(const QString& text)
{
    // A code of 0 tells login() and callers that no server reply lies behind this failure.
    m_resultCode = 0;
    m_resultString.clear();
    m_enhancedCode.clear();
    m_errorText = text;
    return false;
}

bool SmtpClient::dialogueLost(const QString& text)
{
    // A reply that is late, cut or garbled leaves the two sides out of step: no further command
    // could be matched with its reply, so the connection goes.
    if (m_socket)
        m_socket->abort();
    return localFailure(text);
}

bool SmtpClient::login()
{
    // The state is reset on each call, so a reused client reports only this attempt.
    m_authDone = false;
    m_errorText.clear();
    m_loginFailure = LoginFailure::None;
    const auto failed = [this](LoginFailure why) {
        m_loginFailure = why;
        close();
        return false;
    };
    // A TLS handshake that got no answer at all is a server that does not answer.
    const auto tlsFailed = [this] { return m_tlsTimedOut ? LoginFailure::Connection : LoginFailure::Tls; };
    if (!connectToServer())
        return failed(LoginFailure::Connection);
    // With implicit TLS the greeting itself arrives encrypted, so the handshake must come before
    // readReply.
    if (m_fullSsl && !startTlsSession())
        return failed(tlsFailed());
    if (!readReply(QDeadlineTimer(m_timeoutMs)) || m_resultCode != 220 || !hello())
        return failed(LoginFailure::Connection);
    // capability() returns a null string when the keyword is absent and a non-null one, possibly
    // empty, when it is offered.
    if (!m_tls && m_autoTls && !capability(QStringLiteral("STARTTLS")).isNull() && !startTls())
        return failed(tlsFailed());
    // Without a user name, login ends here; AUTH is never looked at.
    if (m_user.isEmpty())
        return true;
    const QStringList mechanisms = capability(QStringLiteral("AUTH")).toUpper().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    // Without a login we know, authDone() stays false and nothing secret goes out.
    const bool known = mechanisms.contains(QLatin1String("PLAIN")) || mechanisms.contains(QLatin1String("LOGIN"));
    if (!known)
        return true;
    // Reaching this point without TLS means STARTTLS was not offered or not enabled. The password
    // goes out only if plain login was allowed.
    if (!m_tls && !m_plainLogin) {
        refusePlainLogin();
        return failed(LoginFailure::PlainLoginRefused);
    }
    if (!authenticate())
        // A reply that refused the login, or a server that went silent meanwhile.
        return failed(m_resultCode != 0 ? LoginFailure::LoginRefused : LoginFailure::Connection);
    m_authDone = true;
    return true;
}

bool SmtpClient::connectToServer()
{
    // Any earlier connection is closed first, which also clears old capabilities.
    close();
    const quint16 port = portNumber(m_port);
    if (m_host.trimmed().isEmpty() || port == 0)
        return localFailure(QStringLiteral("No server or port."));
    if (m_stop.stop_requested())
        return localFailure(QStringLiteral("Stopped."));
    m_socket = std::make_unique<QSslSocket>();

    // Name lookup and connection run on this thread's own event loop, so that a stop request
    // or the time-out ends them at once.
    QEventLoop loop;
    QTimer tick;
    tick.setInterval(detail::kWaitSliceMs);
    const QDeadlineTimer deadline(m_timeoutMs);
    auto settled = [this] {
        const auto state = m_socket->state();
        return state == QAbstractSocket::ConnectedState || state == QAbstractSocket::UnconnectedState;
    };
    // The loop ends once the socket is connected or back to unconnected, the latter after a failed
    // lookup or a refused connection.
    QObject::connect(m_socket.get(), &QAbstractSocket::stateChanged, &loop, [&] {
        if (settled())
            loop.quit();
    });
    // The stop token and the deadline raise no signal, so the timer checks them every slice.
    QObject::connect(&tick, &QTimer::timeout, &loop, [&] {
        if (m_stop.stop_requested() || deadline.hasExpired())
            loop.quit();
    });
    m_socket->connectToHost(m_host.trimmed(), port);
    // connectToHost may settle at once. Running the loop then would wait for a signal that has
    // already passed, until the deadline.
    if (!settled()) {
        tick.start();
        loop.exec();
    }
    // The lambdas capture locals of this frame, so they are cut from the socket before returning.
    QObject::disconnect(m_socket.get(), nullptr, &loop, nullptr);
    if (m_socket->state() == QAbstractSocket::ConnectedState)
        return true;
    // A socket still in lookup or connecting state here was ended by a stop request or by the
    // deadline.
    const QString text = m_socket->state() == QAbstractSocket::UnconnectedState ? m_socket->errorString()
                         : m_stop.stop_requested()                              ? QStringLiteral("Stopped.")
                                                                                : QStringLiteral("Connection timed out.");
    m_socket->abort();
    return localFailure(text);
}

bool SmtpClient::startTlsSession()
{
    // The TLS object is kept in m_tls only after a successful handshake, so a non-null m_tls means
    // TLS is up.
    auto tls = std::make_unique<TFPSynapseOpenSSL>(m_socket.get());
    tls->sniHost = m_host.trimmed();
    tls->timeoutMs = m_timeoutMs;
    tls->stop = m_stop;
    m_tlsTimedOut = false;
    if (!tls->connect()) {
        // A handshake timeout is recorded, so login() reports it as a connection failure rather
        // than a TLS failure.
        m_tlsTimedOut = tls->lastError() == int(QAbstractSocket::SocketTimeoutError);
        return localFailure(tls->lastErrorText());
    }
    m_tls = std::move(tls);
    return true;
}

bool SmtpClient::startTls()
{
    // A server that offers TLS does not get the password in the clear, not even when TLS
    // cannot be had here.
    if (!TFPSynapseOpenSSL::available())
        return localFailure(QStringLiteral("The server offers TLS, but no TLS library is available."));
    // A refusal returns false and keeps the server's reply as the reason.
    if (!command("STARTTLS") || m_resultCode != 220)
        return false;
    // What the server said before TLS no longer counts.
    m_capabilities.clear();
    // EHLO is sent again over TLS so that AUTH and SIZE come from the protected session.
    return startTlsSession() && hello();
}

bool SmtpClient::hello()
{
    const QByteArray name = greetingName(*m_socket);
    if (!command("EHLO " + name))
        return false;
    if (m_resultCode == 250) {
        // The first line of a 250 reply is the server's greeting; each following line holds one
        // keyword, such as "AUTH PLAIN LOGIN" or "SIZE 35882577".
        m_capabilities = m_resultString.split(QLatin1Char('\n')).mid(1);
        return true;
    }
    m_capabilities.clear();
    // After HELO no capabilities are known, so STARTTLS, AUTH and SIZE all count as absent.
    return command("HELO " + name) && m_resultCode == 250;
}

QString SmtpClient::capability(const QString& keyword) const
{
    static const QRegularExpression separator(QStringLiteral("[ =]"));
    for (const QString& line : m_capabilities) {
        // The keyword ends at the first space or '='; for example, "AUTH=LOGIN" matches AUTH and
        // yields "LOGIN". A line with neither gives split -1, so the whole line is compared and an
        // empty, non-null string is returned.
        const qsizetype split = line.indexOf(separator);
        if (line.left(split).compare(keyword, Qt::CaseInsensitive) == 0)
            return split < 0 ? QStringLiteral("") : line.mid(split + 1).trimmed();
    }
    return {};
}

bool SmtpClient::authenticate()
{
    const QByteArray user = m_user.toUtf8();
    const QByteArray password = m_password.toUtf8();
    const QStringList mechanisms = capability(QStringLiteral("AUTH")).toUpper().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (mechanisms.contains(QLatin1String("PLAIN"))) {
        // The PLAIN response is NUL, user, NUL, password, all in base64, sent with the command
        // itself.
        const QByteArray credentials = QByteArray('\0' + user + '\0' + password).toBase64();
        if (!command("AUTH PLAIN " + credentials))
            return false;
        // A server that wants the credentials after an empty challenge.
        if (m_resultCode == 334 && !command(credentials))
            return false;
        return m_resultCode == 235;
    }
    // PLAIN is preferred when both are offered. LOGIN answers two 334 prompts, first with the
    // base64 user and then with the base64 password, and only a final 235 means success.
    return command("AUTH LOGIN") && m_resultCode == 334 && command(user.toBase64()) && m_resultCode == 334 &&
           command(password.toBase64()) && m_resultCode == 235;
}

bool SmtpClient::refusePlainLogin()
{
    // A server, or someone in between, that leaves STARTTLS out would read the password.
    command("QUIT");
    return localFailure(QStringLiteral("The server offers no TLS (STARTTLS): the password is not sent over a plain "
                                       "connection unless logging in without TLS is allowed in the settings."));
}

bool SmtpClient::mailFrom(const QString& address, qint64 size)
{
    if (!isSafeMailboxText(address))
        return localFailure(QStringLiteral("The sender address holds characters an address cannot hold."));
    QByteArray line = "MAIL FROM:<" + address.toUtf8() + '>';
    // SIZE is added only when the server announced it. The size counts the bytes before
    // dot-stuffing.
    if (size > 0 && !capability(QStringLiteral("SIZE")).isNull())
        line += " SIZE=" + QByteArray::number(size);
    return command(line) && m_resultCode == 250;
}

bool SmtpClient::mailTo(const QString& address)
{
    if (!isSafeMailboxText(address))
        return localFailure(QStringLiteral("The recipient address holds characters an address cannot hold."));
    // 251 means the server will forward the mail, so it counts as accepted too.
    return command("RCPT TO:<" + address.toUtf8() + '>') && (m_resultCode == 250 || m_resultCode == 251);
}

bool SmtpClient::mailData(const QByteArray& message)
{
    if (!command("DATA") || m_resultCode != 354)
        return false;
    // One deadline covers sending the whole message and reading the final reply.
    const QDeadlineTimer deadline(m_timeoutMs);
    return sendRaw(dotStuffed(message) + ".\r\n", deadline) && readReply(deadline) && m_resultCode == 250;
}

bool SmtpClient::logout()
{
    // close() runs even when QUIT fails.
    const bool ok = command("QUIT") && m_resultCode == 221;
    close();
    return ok;
}

bool SmtpClient::command(const QByteArray& line)
{
    // After dialogueLost() has aborted the socket, every later command fails here without
    // overwriting the first reason.
    if (!m_socket || m_socket->state() != QAbstractSocket::ConnectedState) {
        // Keeps the reason the dialogue ended.
        m_resultCode = 0;
        if (m_errorText.isEmpty())
            m_errorText = QStringLiteral("Not connected.");
        return false;
    }
    // A CR, LF or NUL in the line would end the command early and start another one on the wire.
    if (line.contains('\r') || line.contains('\n') || line.contains('\0'))
        return localFailure(QStringLiteral("A command may not hold a line break."));
    const QDeadlineTimer deadline(m_timeoutMs);
    return sendRaw(line + "\r\n", deadline) && readReply(deadline);
}

bool SmtpClient::sendRaw(const QByteArray& data, const QDeadlineTimer& deadline)
{
    // write() only buffers, so a short count means the socket refused the data.
    if (m_socket->write(data) != data.size())
        return dialogueLost(m_socket->errorString());
    // Sending is done only when both the plain and the encrypted buffers are empty. The link
    // counts as broken as soon as it leaves the connected state.
    const auto outcome = detail::waitInSlices(
        deadline, m_stop, [this] { return m_socket->bytesToWrite() == 0 && m_socket->encryptedBytesToWrite() == 0; },
        [this] { return m_socket->state() != QAbstractSocket::ConnectedState; },
        [this](int ms) { m_socket->waitForBytesWritten(ms); });
    switch (outcome) {
    case detail::WaitOutcome::Reached:
        return true;
    case detail::WaitOutcome::Broken:
        return dialogueLost(QStringLiteral("The server closed the connection."));
    case detail::WaitOutcome::Stopped:
        return dialogueLost(QStringLiteral("Stopped."));
    case detail::WaitOutcome::TimedOut:
        break;
    }
    return dialogueLost(QStringLiteral("Sending to the server timed out."));
}

bool SmtpClient::readReply(const QDeadlineTimer& deadline)
{
    // The pattern matches an enhanced status at the start of the last line's text, such as
    // "5.7.8".
    static const QRegularExpression enhanced(QStringLiteral("^([245]\\.\\d{1,3}\\.\\d{1,3})(?:\\s|$)"));
    QStringList texts;
    for (int count = 1;; ++count) {
        QByteArray line;
        if (!readLine(line, deadline))
            return false;
        // Each line must start with three digits, then end or go on with a space (last line) or a
        // hyphen (more lines follow). Example: "250-SIZE" continues, "250 OK" ends the reply.
        const bool wellFormed = line.size() >= 3 && std::isdigit(uchar(line[0])) && std::isdigit(uchar(line[1])) &&
                                std::isdigit(uchar(line[2])) && (line.size() == 3 || line[3] == ' ' || line[3] == '-');
        if (!wellFormed)
            return dialogueLost(QStringLiteral("The server's reply is not an SMTP reply."));
        // mid(4) skips the code and its separator; a bare "250" gives empty text.
        texts << QString::fromUtf8(line.mid(4));
        if (line.size() == 3 || line[3] == ' ') {
            // The code comes from the last line. The texts are joined with '\n' so that hello()
            // can split them again.
            m_resultCode = line.left(3).toInt();
            m_resultString = texts.join(QLatin1Char('\n'));
            const auto match = enhanced.match(texts.constLast());
            m_enhancedCode = match.hasMatch() ? match.captured(1) : QString();
            return true;
        }
        // A reply of more than 100 lines ends the dialogue.
        if (count >= kMaxReplyLines)
            return dialogueLost(QStringLiteral("The server's reply is too long."));
    }
}

bool SmtpClient::readLine(QByteArray& line, const QDeadlineTimer& deadline)
{
    const auto outcome = detail::waitInSlices(
        deadline, m_stop, [this] { return m_socket->canReadLine() || m_socket->bytesAvailable() > kMaxLineLength; },
        [this] { return m_socket->state() != QAbstractSocket::ConnectedState && m_socket->bytesAvailable() == 0; },
        [this](int ms) { m_socket->waitForReadyRead(ms); });
    switch (outcome) {
    case detail::WaitOutcome::Reached:
        break;
    case detail::WaitOutcome::Broken:
        return dialogueLost(QStringLiteral("The server closed the connection."));
    case detail::WaitOutcome::Stopped:
        return dialogueLost(QStringLiteral("Stopped."));
    case detail::WaitOutcome::TimedOut:
        return dialogueLost(QStringLiteral("The server did not answer in time."));
    }
    // The limit of 8194 allows 8192 bytes plus CR LF. A longer line is cut without its '\n', and a
    // wait that ended on the size test yields an empty line; both are rejected below.
    line = m_socket->canReadLine() ? m_socket->readLine(kMaxLineLength + 2) : QByteArray();
    if (!line.endsWith('\n'))
        return dialogueLost(QStringLiteral("The server's reply line is too long."));
    // Trailing CR and LF are removed, stray CRs included.
    while (line.endsWith('\n') || line.endsWith('\r'))
        line.chop(1);
    return true;
}

void SmtpClient::close()
{
    // Capabilities are cleared even when there is no socket, so none survive into the next
    // connection.
    m_capabilities.clear();
    if (!m_socket)
        return;
    // A TLS session is shut down and a plain link disconnected, each waiting at most 2 seconds.
    // The socket is then aborted either way.
    if (m_tls && m_socket->state() == QAbstractSocket::ConnectedState) {
        m_tls->timeoutMs = std::min(m_timeoutMs, kCloseTimeoutMs);
        m_tls->shutdown();
    } else if (m_socket->state() == QAbstractSocket::ConnectedState) {
        m_socket->disconnectFromHost();
        detail::waitInSlices(
            QDeadlineTimer(std::min(m_timeoutMs, kCloseTimeoutMs)), m_stop,
            [this] { return m_socket->state() == QAbstractSocket::UnconnectedState; }, [] { return false; },
            [this](int ms) { m_socket->waitForDisconnected(ms); });
    }
    m_socket->abort();
    // The TLS object holds the raw socket pointer, so it is destroyed before the socket.
    m_tls.reset();
    m_socket.reset();
}

}  // namespace mail
