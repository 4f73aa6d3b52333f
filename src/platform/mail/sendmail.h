#pragma once
// Sends one e-mail notification and tells how far it got, as a number that the notification
// row keeps as its send state (10 + the result on a failure).
#include <QString>
#include <stop_token>

namespace mail {

enum SendMailResult {
    smSent = 0,
    smLoginFailed = 1,  // the server refused the user name or password
    smSenderRefused = 2,  // MAIL FROM
    smRecipientRefused = 3,  // RCPT TO
    smDataRefused = 4,  // DATA
    smNoSender = 5,
    smNoRecipient = 6,
    smNoServer = 7,
    smNoPort = 8,
    smNotAuthenticated = 9,  // a user is set, but the server offers no login: nothing is sent
    smNoConnection = 10,  // no connection to the server, or no answer from it
    smTlsFailed = 11,  // the secure connection (TLS) could not be made
    smNoSecureLogin = 12,  // the server offers no TLS, so the password was not sent
};

struct SendMailOptions {
    int timeoutMs = 60000;  // the longest wait for one step of the dialogue
    std::stop_token stop;  // a stop request ends the send at its current step
    // The user chose to log in on a connection without TLS (a server on port 25 or 587 that
    // offers no STARTTLS). Without that choice such a server never gets the password.
    bool plainLogin = false;
};

// Call it on a worker thread; it holds the caller until the server is done or a wait ends.
// Ports 25 and 587 connect plain and take STARTTLS when the server offers it; every other
// port speaks TLS from the first byte. With a user name the mail goes only after the server
// has authenticated that user; without one (a local relay) no login is tried. On a failure
// `failure`, when given, receives the reason in words (never the password).
int SendMail(const QString& senderAddress, const QString& recipient, const QString& smtpUser, const QString& smtpPassword,
             const QString& server, const QString& port, const QString& senderName, const QString& subject,
             const QString& message, const SendMailOptions& options = {}, QString* failure = nullptr);

// Whether a port text (trimmed of blanks and control characters) asks for TLS from the first byte.
bool usesImplicitTls(const QString& port);

}  // namespace mail
