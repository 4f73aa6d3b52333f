#pragma once
// A small SMTP client with blocking, time-limited waits, for use on a worker thread: EHLO (HELO
// when the server does not know it), STARTTLS, AUTH PLAIN or LOGIN, MAIL FROM, RCPT TO, DATA
// and QUIT. Each step returns whether the server accepted it; the server's reply stays readable.
//
// Meant for a worker thread: the connection step runs a local event loop of the calling thread
// (so that name lookup and connecting can be stopped), every other wait blocks on the socket.
//
// TLS is either implicit (from the first byte) or taken with STARTTLS on a plain connection when
// the server offers it, before any login. The password goes out only inside the AUTH exchange
// and is never written anywhere else; on a connection without TLS it goes out only when the
// user chose that (setPlainLogin), since anyone on the way could read it there.
#include "platform/mail/tlsadapter.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QSslSocket>
#include <QString>
#include <QStringList>
#include <memory>
#include <stop_token>

namespace mail {

class SmtpClient {
public:
    SmtpClient();
    ~SmtpClient();
    SmtpClient(const SmtpClient&) = delete;
    SmtpClient& operator=(const SmtpClient&) = delete;

    void setTargetHost(const QString& host) { m_host = host; }
    void setTargetPort(const QString& port) { m_port = port; }
    void setUserName(const QString& user) { m_user = user; }
    void setPassword(const QString& password) { m_password = password; }
    void setFullSsl(bool on) { m_fullSsl = on; }  // implicit TLS
    void setAutoTls(bool on) { m_autoTls = on; }  // STARTTLS when offered on a plain connection
    void setPlainLogin(bool on) { m_plainLogin = on; }  // log in even where the connection has no TLS
    void setTimeout(int ms) { m_timeoutMs = ms; }  // the longest wait for one step
    void setStopToken(std::stop_token stop) { m_stop = std::move(stop); }

    // Connects, reads the greeting, says hello, takes TLS and logs in when a user is set and
    // the server offers a login it knows. True also when no login took place: authDone() tells.
    // False, after QUIT, when the login would have to go out without TLS and that is not allowed.
    bool login();
    bool authDone() const { return m_authDone; }
    // Why login() failed: no connection (refused, no such host, no answer in time, a greeting
    // refused), the secure connection (the TLS handshake, STARTTLS refused, no TLS library), the
    // server refusing the user name or password, or a password that would have gone out
    // without TLS.
    enum class LoginFailure { None, Connection, Tls, LoginRefused, PlainLoginRefused };
    LoginFailure loginFailure() const { return m_loginFailure; }
    bool mailFrom(const QString& address, qint64 size);
    bool mailTo(const QString& address);
    // Sends the message, dot-stuffed, and the final dot.
    bool mailData(const QByteArray& message);
    // QUIT, then the connection is closed. After a step whose reply never came no QUIT is
    // sent: the connection is closed at once.
    bool logout();

    int resultCode() const { return m_resultCode; }
    QString resultString() const { return m_resultString; }
    QString enhancedCode() const { return m_enhancedCode; }  // "5.7.8" when the server gives one
    QString errorText() const { return m_errorText; }  // what went wrong on our side
    QStringList esmtpCapabilities() const { return m_capabilities; }
    bool tlsActive() const { return m_tls != nullptr; }
    const TFPSynapseOpenSSL* tls() const { return m_tls.get(); }

private:
    bool connectToServer();
    bool hello();
    bool startTls();
    bool authenticate();
    bool refusePlainLogin();
    bool startTlsSession();
    bool command(const QByteArray& line);
    bool sendRaw(const QByteArray& data, const QDeadlineTimer& deadline);
    bool readReply(const QDeadlineTimer& deadline);
    bool readLine(QByteArray& line, const QDeadlineTimer& deadline);
    bool localFailure(const QString& text);
    bool dialogueLost(const QString& text);
    QString capability(const QString& keyword) const;
    void close();

    QString m_host;
    QString m_port;
    QString m_user;
    QString m_password;
    bool m_fullSsl = false;
    bool m_autoTls = true;
    bool m_plainLogin = false;
    int m_timeoutMs = 60000;
    std::stop_token m_stop;

    std::unique_ptr<QSslSocket> m_socket;
    std::unique_ptr<TFPSynapseOpenSSL> m_tls;
    QStringList m_capabilities;
    bool m_authDone = false;
    LoginFailure m_loginFailure = LoginFailure::None;
    bool m_tlsTimedOut = false;  // the last TLS handshake got no answer in time
    int m_resultCode = 0;
    QString m_resultString;
    QString m_enhancedCode;
    QString m_errorText;
};

// The message made safe for DATA: lines end in CR LF, every line that begins with "." gets
// another one, and the last line is ended.
QByteArray dotStuffed(const QByteArray& message);

// The text without blanks and control characters at either end.
QString trimmedOfControls(const QString& text);

// Whether a text can stand in a command's address: no control characters and no angle brackets.
bool isSafeMailboxText(const QString& address);

}  // namespace mail
