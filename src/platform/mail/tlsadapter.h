#pragma once
// TLS for the mail client: a thin layer over a connected QSslSocket that runs the client or the
// server handshake and reports the session's peer and cipher data. Qt loads the TLS library at
// run time; without it every handshake fails and plain connections go on unaffected.
//
// Certificates are always verified: the peer's chain against the system's trusted certificates
// (plus those added below) and its name against the host. There is no switch to turn that off.
// All waits are blocking with a time-out, so the adapter works on a worker thread without an
// event loop.
#include <QByteArray>
#include <QList>
#include <QSslCertificate>
#include <QString>
#include <stop_token>

class QSslSocket;

namespace mail {

class TFPSynapseOpenSSL {
public:
    // The socket stays its owner's and must outlive the adapter.
    explicit TFPSynapseOpenSSL(QSslSocket* socket);
    ~TFPSynapseOpenSSL();
    TFPSynapseOpenSSL(const TFPSynapseOpenSSL&) = delete;
    TFPSynapseOpenSSL& operator=(const TFPSynapseOpenSSL&) = delete;

    // Whether a TLS library could be loaded at all.
    static bool available();

    // Certificates trusted by every client connection of the process beside the system's own
    // (a workshop's own mail server, a test server). They can be added, never removed.
    static void addTrustedCertificates(const QList<QSslCertificate>& certificates);
    static bool addTrustedCertificateFile(const QString& pemFile);

    // Settings of one connection. The client sends the server-name extension for `sniHost` and
    // checks the certificate against it; with no SNI host it sends none and checks the host the
    // socket connected to. The certificate, key and trusted files serve the server side; the
    // trusted ones also extend the client's set.
    QString sniHost;
    QString certificateFile;
    QString privateKeyFile;
    QString trustedCertificateFile;
    QByteArray keyPassword;
    int timeoutMs = 60000;
    std::stop_token stop;  // a stop request ends any wait at once

    static QString libVersion();  // "2024-08-15"
    QString libName() const;  // "TFPSynapseOpenSSL"

    bool connect();  // client handshake
    bool accept();  // server handshake
    bool shutdown();
    bool biShutdown();

    // Blocking send of the whole buffer; the count sent, or -1 on a failure.
    qint64 send(const char* data, qint64 length);
    // Up to `length` bytes, waiting until at least one arrives; 0 at the end of the stream,
    // -1 on a failure or time-out.
    qint64 receive(char* data, qint64 length);
    qint64 pendingData() const;

    int lastError() const { return m_lastError; }
    QString lastErrorText() const { return m_lastErrorText; }

    // Session data; empty or 0 without a session.
    QString sslVersion() const;  // the negotiated protocol, "TLSv1.3"
    QString peerSubject() const;
    QString peerIssuer() const;
    QString peerName() const;  // common name of the peer's certificate
    QString certificateText() const;
    QString cipherName() const;
    qint64 peerSerialNumber() const;  // -1 when it does not fit
    quint32 peerNameHash() const;
    int cipherBits() const;
    int cipherAlgorithmBits() const;
    QByteArray peerFingerprint() const;  // MD5 digest of the peer certificate
    int verifyResult() const;  // 0 verified; 1 without a session

private:
    bool handshake(bool server);
    bool waitUntilEncrypted();
    bool fail(int code, const QString& text);
    qint64 failCount(int code, const QString& text);
    bool hasSession() const;
    QSslCertificate peerCertificate() const;

    QSslSocket* m_socket;
    bool m_established = false;  // a handshake has succeeded on this socket
    int m_lastError = 0;
    QString m_lastErrorText;
};

}  // namespace mail
