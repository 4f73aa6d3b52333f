/*
 * Runs TLS over a QSslSocket that the caller owns. handshake() builds the socket's TLS
 * configuration from the process-wide extra trusted certificates and this connection's settings,
 * starts client or server encryption and waits for it. send() and receive() then move data with
 * the same sliced, stoppable waits. The session accessors read the socket's cipher and peer
 * certificate, and use OpenSSL for the fields Qt does not give; they return empty or zero values
 * while the socket is not encrypted. Every failure goes through fail(), which records a code (a
 * QAbstractSocket or QSslError value, or -1) and a text.
 */
#include "platform/mail/tlsadapter.h"

#include "platform/mail/socketwait.h"

#include <QCryptographicHash>
#include <QFile>
#include <QHostAddress>
#include <QSslCipher>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslSocket>
#include <mutex>

#include <openssl/asn1.h>
#include <openssl/bio.h>
#include <openssl/x509.h>

namespace mail {

namespace {

// Guards g_trusted, which addTrustedCertificates() may extend from any thread while handshakes
// read it.
std::mutex g_trustedMutex;
QList<QSslCertificate> g_trusted;

// Returns a copy, so the lock is held only for the copy and never during a handshake.
QList<QSslCertificate> extraTrusted()
{
    std::lock_guard lock(g_trustedMutex);
    return g_trusted;
}

// The peer certificate as OpenSSL sees it, for the data Qt does not give (one-line names,
// the subject hash, the serial as a number, the printed form).
struct X509Ptr {
    // Stays null for a null certificate or DER that OpenSSL cannot parse, and every caller checks
    // it before use. X509_free accepts null, so the destructor needs no test.
    X509* x = nullptr;
    explicit X509Ptr(const QSslCertificate& cert)
    {
        if (cert.isNull())
            return;
        const QByteArray der = cert.toDer();
        const unsigned char* p = reinterpret_cast<const unsigned char*>(der.constData());
        // d2i_X509 advances p past what it parsed, which is why a separate pointer is handed in
        // instead of the array's own data.
        x = d2i_X509(nullptr, &p, der.size());
    }
    ~X509Ptr() { X509_free(x); }
    // Copying would free the same X509 twice.
    X509Ptr(const X509Ptr&) = delete;
    X509Ptr& operator=(const X509Ptr&) = delete;
};

QString oneLineName(X509_NAME* name)
{
    if (!name)
        return {};
    // With a null buffer OpenSSL allocates the text itself, which is why it is released with
    // OPENSSL_free rather than delete.
    char* text = X509_NAME_oneline(name, nullptr, 0);
    const QString result = QString::fromUtf8(text);
    OPENSSL_free(text);
    return result;
}

int socketErrorCode(const QSslSocket* socket)
{
    // A handshake error says more than the socket error it caused, so the first one wins. The int
    // then carries either a QSslError or a QAbstractSocket value.
    return socket->sslHandshakeErrors().isEmpty() ? int(socket->error()) : int(socket->sslHandshakeErrors().constFirst().error());
}

QString socketErrorText(const QSslSocket* socket)
{
    return socket->sslHandshakeErrors().isEmpty() ? socket->errorString()
                                                  : socket->sslHandshakeErrors().constFirst().errorString();
}

}  // namespace

// The text reads as not initialized until the first handshake either succeeds or records its own
// failure.
TFPSynapseOpenSSL::TFPSynapseOpenSSL(QSslSocket* socket)
    : m_socket(socket), m_lastErrorText(QStringLiteral("SSL not initialized."))
{}

TFPSynapseOpenSSL::~TFPSynapseOpenSSL() = default;

bool TFPSynapseOpenSSL::available() { return QSslSocket::supportsSsl(); }

void TFPSynapseOpenSSL::addTrustedCertificates(const QList<QSslCertificate>& certificates)
{
    std::lock_guard lock(g_trustedMutex);
    g_trusted += certificates;
}

bool TFPSynapseOpenSSL::addTrustedCertificateFile(const QString& pemFile)
{
    const QList<QSslCertificate> certificates = QSslCertificate::fromPath(pemFile, QSsl::Pem);
    if (certificates.isEmpty())
        return false;
    addTrustedCertificates(certificates);
    return true;
}

QString TFPSynapseOpenSSL::libVersion() { return QStringLiteral("2024-08-15"); }

QString TFPSynapseOpenSSL::libName() const { return QStringLiteral("TFPSynapseOpenSSL"); }

// Returns false so that bool methods can end with return fail(...). failCount gives -1 for the
// methods that return a byte count.
bool TFPSynapseOpenSSL::fail(int code, const QString& text)
{
    m_lastError = code;
    m_lastErrorText = text;
    return false;
}

qint64 TFPSynapseOpenSSL::failCount(int code, const QString& text)
{
    fail(code, text);
    return -1;
}

bool TFPSynapseOpenSSL::connect() { return handshake(false); }

bool TFPSynapseOpenSSL::accept() { return handshake(true); }

bool TFPSynapseOpenSSL::handshake(bool server)
{
    // Both checks fail before the socket is touched, so a missing TLS library leaves a plain
    // connection as it was.
    if (!available())
        return fail(-1, QStringLiteral("No TLS library is available."));
    if (m_socket->state() != QAbstractSocket::ConnectedState)
        return fail(int(QAbstractSocket::UnconnectedState), QStringLiteral("The socket is not connected."));

    QSslConfiguration conf = m_socket->sslConfiguration();
    QList<QSslCertificate> trusted = extraTrusted();
    if (!trustedCertificateFile.isEmpty())
        trusted += QSslCertificate::fromPath(trustedCertificateFile, QSsl::Pem);
    // The extra certificates are added to the CA set already in the socket's configuration, not
    // put in its place, so system trust stays.
    conf.addCaCertificates(trusted);

    if (server) {
        const QList<QSslCertificate> chain = QSslCertificate::fromPath(certificateFile, QSsl::Pem);
        QFile keyFile(privateKeyFile);
        if (chain.isEmpty() || !keyFile.open(QIODevice::ReadOnly))
            return fail(-1, QStringLiteral("The server certificate or its key cannot be read."));
        const QByteArray keyPem = keyFile.readAll();
        // The key is tried as RSA first and then as EC; anything else is refused.
        QSslKey key(keyPem, QSsl::Rsa, QSsl::Pem, QSsl::PrivateKey, keyPassword);
        if (key.isNull())
            key = QSslKey(keyPem, QSsl::Ec, QSsl::Pem, QSsl::PrivateKey, keyPassword);
        if (key.isNull())
            return fail(-1, QStringLiteral("The server's private key cannot be read."));
        conf.setLocalCertificateChain(chain);
        conf.setPrivateKey(key);
        // A mail server does not ask its clients for certificates.
        conf.setPeerVerifyMode(QSslSocket::VerifyNone);
    } else {
        conf.setPeerVerifyMode(QSslSocket::VerifyPeer);
        // The server-name extension only for a host that is set; the certificate is then
        // checked against it, otherwise against the host the socket connected to.
        conf.setSslOption(QSsl::SslOptionDisableServerNameIndication, sniHost.isEmpty());
        // An empty name here leaves Qt checking the certificate against the host the socket
        // connected to.
        m_socket->setPeerVerifyName(sniHost);
    }
    m_socket->setSslConfiguration(conf);
    if (server)
        m_socket->startServerEncryption();
    else
        m_socket->startClientEncryption();
    if (!waitUntilEncrypted())
        return false;
    // Set only on success. receive() requires it, so data can still be read after the session ends
    // but never before a handshake.
    m_established = true;
    m_lastError = 0;
    m_lastErrorText.clear();
    return true;
}

bool TFPSynapseOpenSSL::waitUntilEncrypted()
{
    using detail::WaitOutcome;
    // The goal is checked before the failure tests in each round, so a handshake that finished
    // just as the peer closed still counts as done.
    const WaitOutcome outcome = detail::waitInSlices(
        QDeadlineTimer(timeoutMs), stop, [this] { return m_socket->isEncrypted(); },
        [this] {
            // Broken as soon as the connection drops, any handshake error is recorded, or the
            // socket reports a failed handshake. Waiting on would only run out the clock.
            return m_socket->state() != QAbstractSocket::ConnectedState || !m_socket->sslHandshakeErrors().isEmpty() ||
                   m_socket->error() == QAbstractSocket::SslHandshakeFailedError;
        },
        [this](int ms) { m_socket->waitForEncrypted(ms); });
    switch (outcome) {
    case WaitOutcome::Reached:
        return true;
    case WaitOutcome::TimedOut:
        m_socket->abort();
        return fail(int(QAbstractSocket::SocketTimeoutError), QStringLiteral("The TLS handshake timed out."));
    case WaitOutcome::Stopped:
        m_socket->abort();
        // A stop request aborts the socket too, so the caller gets back a closed connection, never
        // one left half-negotiated.
        return fail(int(QAbstractSocket::OperationError), QStringLiteral("The TLS handshake was stopped."));
    case WaitOutcome::Broken:
        break;
    }
    // Taken from the socket before abort(). An empty text falls back to a generic message, so
    // lastErrorText() is never blank after a failed handshake.
    const int code = socketErrorCode(m_socket);
    const QString text = socketErrorText(m_socket);
    m_socket->abort();
    return fail(code, text.isEmpty() ? QStringLiteral("The TLS handshake failed.") : text);
}

bool TFPSynapseOpenSSL::shutdown()
{
    if (m_socket->state() == QAbstractSocket::UnconnectedState)
        return true;
    // Sends the close notification and closes once everything written has gone out.
    m_socket->disconnectFromHost();
    return biShutdown();
}

bool TFPSynapseOpenSSL::biShutdown()
{
    // When shutdown() has already asked for the close, this only waits.
    if (m_socket->state() != QAbstractSocket::UnconnectedState)
        m_socket->disconnectFromHost();
    const auto outcome = detail::waitInSlices(
        QDeadlineTimer(timeoutMs), stop, [this] { return m_socket->state() == QAbstractSocket::UnconnectedState; },
        [] { return false; }, [this](int ms) { m_socket->waitForDisconnected(ms); });
    if (outcome == detail::WaitOutcome::Reached) {
        m_lastError = 0;
        return true;
    }
    // A time-out and a stop both end here with the time-out code and text, after the socket is
    // aborted.
    m_socket->abort();
    return fail(int(QAbstractSocket::SocketTimeoutError), QStringLiteral("The connection did not close in time."));
}

qint64 TFPSynapseOpenSSL::send(const char* data, qint64 length)
{
    if (!hasSession())
        return failCount(-1, QStringLiteral("No TLS session."));
    // A partial write is a failure, because callers expect the whole buffer or -1.
    if (m_socket->write(data, length) != length)
        return failCount(socketErrorCode(m_socket), socketErrorText(m_socket));
    const auto outcome = detail::waitInSlices(
        QDeadlineTimer(timeoutMs), stop,
        [this] { return m_socket->bytesToWrite() == 0 && m_socket->encryptedBytesToWrite() == 0; },
        [this] { return m_socket->state() != QAbstractSocket::ConnectedState; },
        [this](int ms) { m_socket->waitForBytesWritten(ms); });
    if (outcome != detail::WaitOutcome::Reached)
        return failCount(int(QAbstractSocket::SocketTimeoutError), QStringLiteral("Sending did not complete."));
    return length;
}

qint64 TFPSynapseOpenSSL::receive(char* data, qint64 length)
{
    // What the peer sent before closing the session may still be read.
    if (!m_established || (m_socket->bytesAvailable() == 0 && !hasSession()))
        return failCount(-1, QStringLiteral("No TLS session."));
    const auto outcome = detail::waitInSlices(
        QDeadlineTimer(timeoutMs), stop, [this] { return m_socket->bytesAvailable() > 0; },
        [this] { return m_socket->state() != QAbstractSocket::ConnectedState; },
        [this](int ms) { m_socket->waitForReadyRead(ms); });
    // The connection closed with nothing buffered: this is the end of the stream, so 0 is returned
    // and no error is set.
    if (outcome == detail::WaitOutcome::Broken)
        return 0;
    if (outcome != detail::WaitOutcome::Reached)
        return failCount(int(QAbstractSocket::SocketTimeoutError), QStringLiteral("Nothing was received in time."));
    // May return fewer than length bytes, whatever was buffered.
    return m_socket->read(data, length);
}

qint64 TFPSynapseOpenSSL::pendingData() const { return hasSession() ? m_socket->bytesAvailable() : 0; }

bool TFPSynapseOpenSSL::hasSession() const { return m_socket->isEncrypted(); }

QSslCertificate TFPSynapseOpenSSL::peerCertificate() const
{
    return hasSession() ? m_socket->peerCertificate() : QSslCertificate();
}

QString TFPSynapseOpenSSL::sslVersion() const { return hasSession() ? m_socket->sessionCipher().protocolString() : QString(); }

QString TFPSynapseOpenSSL::peerSubject() const
{
    const X509Ptr cert(peerCertificate());
    return cert.x ? oneLineName(X509_get_subject_name(cert.x)) : QString();
}

QString TFPSynapseOpenSSL::peerIssuer() const
{
    const X509Ptr cert(peerCertificate());
    return cert.x ? oneLineName(X509_get_issuer_name(cert.x)) : QString();
}

QString TFPSynapseOpenSSL::peerName() const { return peerCertificate().subjectInfo(QSslCertificate::CommonName).value(0); }

QString TFPSynapseOpenSSL::certificateText() const
{
    const X509Ptr cert(peerCertificate());
    if (!cert.x)
        return {};
    BIO* bio = BIO_new(BIO_s_mem());
    X509_print(bio, cert.x);
    char* text = nullptr;
    // The memory BIO's data is not zero-terminated, so the size is passed along with the pointer.
    const long size = BIO_get_mem_data(bio, &text);
    const QString result = QString::fromUtf8(text, size);
    BIO_free(bio);
    return result;
}

QString TFPSynapseOpenSSL::cipherName() const { return hasSession() ? m_socket->sessionCipher().name() : QString(); }

qint64 TFPSynapseOpenSSL::peerSerialNumber() const
{
    const X509Ptr cert(peerCertificate());
    if (!cert.x)
        return 0;
    int64_t value = 0;
    // ASN1_INTEGER_get_int64 returns 1 on success. A serial too large for 64 bits gives -1, which
    // stays apart from the 0 returned when there is no certificate.
    return ASN1_INTEGER_get_int64(&value, X509_get0_serialNumber(cert.x)) == 1 ? value : -1;
}

quint32 TFPSynapseOpenSSL::peerNameHash() const
{
    const X509Ptr cert(peerCertificate());
    // Without a certificate the result is 0.
    return cert.x ? quint32(X509_subject_name_hash(cert.x)) : 0;
}

int TFPSynapseOpenSSL::cipherBits() const { return hasSession() ? m_socket->sessionCipher().usedBits() : 0; }

int TFPSynapseOpenSSL::cipherAlgorithmBits() const { return hasSession() ? m_socket->sessionCipher().supportedBits() : 0; }

QByteArray TFPSynapseOpenSSL::peerFingerprint() const
{
    const QSslCertificate cert = peerCertificate();
    return cert.isNull() ? QByteArray() : cert.digest(QCryptographicHash::Md5);
}

int TFPSynapseOpenSSL::verifyResult() const
{
    if (!hasSession())
        return 1;
    const QList<QSslError> errors = m_socket->sslHandshakeErrors();
    // The first handshake error's QSslError code; 0 when the handshake recorded none.
    return errors.isEmpty() ? 0 : int(errors.constFirst().error());
}

}  // namespace mail
