// The TLS adapter between two sockets of this process: the server side accepts with its
// certificate, the client side verifies chain and host (never skipped), reports the session's
// data as openssl itself reads the certificate, and no wait outlasts its time-out or a stop.
#include "mailtestsupport.h"
#include "platform/mail/tlsadapter.h"

#include <QSslSocket>
#include <QTcpServer>
#include <future>
#include <thread>

using namespace mail;
using namespace mailtest;

namespace {

// Hands the accepted connection over as a bare descriptor, for a QSslSocket to take.
class DescriptorServer : public QTcpServer {
public:
    // Tests TFPSynapseOpenSSL as both client and server by pairing two sockets inside one process.
    // EchoServer runs the server side on its own thread: a DescriptorServer takes one connection
    // and keeps its raw descriptor, which stays -1 until a client arrives. A QSslSocket takes over
    // that descriptor, the adapter accepts with the given certificate and key, and one received
    // message is sent back with "echo:" in front. The test thread connects a second QSslSocket to
    // the port that EchoServer publishes through a std::future, wraps it in the adapter as a
    // client, and compares the session data with what Certificates::x509 prints for the same file.
    // finish() joins the server thread and reports whether the server's handshake succeeded.
    qintptr descriptor = -1;

protected:
    // Overriding this stops QTcpServer from wrapping the descriptor in a QTcpSocket of its own,
    // which a QSslSocket could then not take over; only the last descriptor is kept.
    void incomingConnection(qintptr socketDescriptor) override { descriptor = socketDescriptor; }
};

// One TLS server connection on a thread of its own: accepts, then echoes one message.
class EchoServer {
public:
    EchoServer(const QString& certificate, const QString& key)
    {
        // The listener is created on the server thread, so its port reaches the caller through
        // this promise, and port() blocks until it is set.
        std::promise<quint16> port;
        m_port = port.get_future();
        m_thread = std::thread([this, certificate, key, port = std::move(port)]() mutable {
            DescriptorServer listener;
            listener.listen(QHostAddress::LocalHost);
            port.set_value(listener.serverPort());
            // Waits up to 20 s for the client; if none comes, m_accepted stays false and the
            // thread ends.
            listener.waitForNewConnection(20000);
            if (listener.descriptor == -1)
                return;
            QSslSocket socket;
            socket.setSocketDescriptor(listener.descriptor);
            TFPSynapseOpenSSL tls(&socket);
            tls.certificateFile = certificate;
            tls.privateKeyFile = key;
            tls.timeoutMs = 20000;
            // Written on the server thread and read only after the join in finish(), which orders
            // the write before the read.
            m_accepted = tls.accept();
            if (!m_accepted)
                return;
            char buffer[256];
            // Reads once: for "ping", n is 4 and the reply is n + 5 = 9 bytes, the 5 being the
            // length of "echo:".
            const qint64 n = tls.receive(buffer, sizeof buffer);
            if (n > 0)
                tls.send(QByteArray("echo:" + QByteArray(buffer, n)).constData(), n + 5);
            tls.biShutdown();
        });
    }
    // Joins even when a failed check leaves a test early, because destroying a joinable
    // std::thread would end the program.
    ~EchoServer() { finish(); }
    // A std::future gives up its value only once, so each test calls this only once.
    quint16 port() { return m_port.get(); }
    // Waits for the server's side to end; whether its handshake succeeded.
    bool finish()
    {
        // The joinable() check makes repeated calls, including the destructor's after an explicit
        // call, do nothing more.
        if (m_thread.joinable())
            m_thread.join();
        return m_accepted;
    }

private:
    std::future<quint16> m_port;
    std::thread m_thread;
    bool m_accepted = false;
};

}  // namespace

class TstTlsAdapter : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    Certificates m_certs;

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QVERIFY(m_certs.make(m_dir.path()));
        // Stops the whole run if the adapter's library cannot be used.
        QVERIFY(TFPSynapseOpenSSL::available());
    }

    void withoutSession()
    {
        QSslSocket socket;
        TFPSynapseOpenSSL tls(&socket);
        QCOMPARE(TFPSynapseOpenSSL::libVersion(), QStringLiteral("2024-08-15"));
        QCOMPARE(tls.libName(), QStringLiteral("TFPSynapseOpenSSL"));
        QCOMPARE(tls.lastErrorText(), QStringLiteral("SSL not initialized."));
        // 1 means there is no session, the same value a failed handshake leaves behind.
        QCOMPARE(tls.verifyResult(), 1);
        QVERIFY(tls.peerFingerprint().isEmpty());
        QVERIFY(tls.peerSubject().isEmpty());
        QVERIFY(tls.cipherName().isEmpty());
        QVERIFY(tls.sslVersion().isEmpty());
        QCOMPARE(tls.cipherBits(), 0);
        QCOMPARE(tls.peerSerialNumber(), 0);
        QCOMPARE(tls.pendingData(), 0);
        char c;
        QCOMPARE(tls.receive(&c, 1), -1);
        // The socket never connected, so the handshake fails and leaves an error text.
        QVERIFY(!tls.connect());  // not connected
        QVERIFY(!tls.lastErrorText().isEmpty());
    }

    void handshake_data()
    {
        QTest::addColumn<bool>("strangerCertificate");
        QTest::addColumn<bool>("trustOurCa");
        QTest::addColumn<QString>("sniHost");
        QTest::addColumn<QString>("connectTo");
        QTest::addColumn<int>("error");  // 0: the handshake succeeds

        // The error column holds QSslError::SslError values as int; they are compared with
        // lastError() and turned back into Qt's error text.
        const int unknownIssuer = QSslError::UnableToGetLocalIssuerCertificate;
        const int wrongHost = QSslError::HostNameMismatch;
        QTest::newRow("trusted, host checked") << false << true << "localhost"
                                               << "localhost" << 0;
        // With no SNI host, the adapter checks the certificate against the host the socket
        // connected to.
        QTest::newRow("trusted, no SNI host: socket's host checked") << false << true << ""
                                                                     << "localhost" << 0;
        QTest::newRow("CA not trusted") << false << false << "localhost"
                                        << "localhost" << unknownIssuer;
        // Our CA is trusted, but the server presents a leaf from the other CA, so the chain cannot
        // be completed.
        QTest::newRow("certificate of another CA") << true << true << "localhost"
                                                   << "localhost" << unknownIssuer;
        QTest::newRow("SNI host not in the certificate") << false << true << "mail.other.test"
                                                         << "localhost" << wrongHost;
        QTest::newRow("address not in the certificate") << false << true << ""
                                                        << "127.0.0.1" << wrongHost;
    }

    void handshake()
    {
        QFETCH(bool, strangerCertificate);
        QFETCH(bool, trustOurCa);
        QFETCH(QString, sniHost);
        QFETCH(QString, connectTo);
        QFETCH(int, error);
        const bool ok = error == 0;

        EchoServer server(strangerCertificate ? m_certs.otherLeafPem : m_certs.leafPem,
                          strangerCertificate ? m_certs.otherLeafKey : m_certs.leafKey);
        QSslSocket socket;
        socket.connectToHost(connectTo, server.port());
        QVERIFY(socket.waitForConnected(10000));
        TFPSynapseOpenSSL tls(&socket);
        tls.sniHost = sniHost;
        tls.timeoutMs = 20000;
        // Without this file the CA is unknown to the adapter, which gives
        // UnableToGetLocalIssuerCertificate.
        if (trustOurCa)
            tls.trustedCertificateFile = m_certs.caPem;
        QCOMPARE(tls.connect(), ok);
        if (!ok) {
            QCOMPARE(tls.lastError(), error);
            // The error text must be Qt's own text for the same error.
            QCOMPARE(tls.lastErrorText(), QSslError(QSslError::SslError(error)).errorString());
            QCOMPARE(tls.verifyResult(), 1);  // no session is left
            // The server thread is joined here; its own result is not checked on these failure
            // rows.
            server.finish();
            return;
        }
        QCOMPARE(tls.lastError(), 0);
        QCOMPARE(tls.verifyResult(), 0);
        const QString pem = m_certs.leafPem;
        // The MD5 fingerprint is written as upper-case hex bytes joined by colons, so the bytes 0a
        // 1b become "0A:1B", matching the part after '=' in the x509 output.
        QCOMPARE(QString::fromLatin1(tls.peerFingerprint().toHex(':').toUpper()),
                 Certificates::x509(pem, {"-fingerprint", "-md5"}).section(u'=', 1));
        // Hex without leading zeros is padded to eight digits: a hash of 0x1f2e3d prints "1f2e3d"
        // and becomes "001f2e3d", the form that -subject_hash uses.
        QCOMPARE(QString::number(tls.peerNameHash(), 16).rightJustified(8, u'0'), Certificates::x509(pem, {"-subject_hash"}));
        QCOMPARE(tls.peerSerialNumber(), m_certs.leafSerial);
        QCOMPARE(tls.peerName(), QStringLiteral("localhost"));
        // Names come in the one-line slash form, one attribute after another.
        QCOMPARE(tls.peerSubject(), QStringLiteral("/O=Workshop Test/CN=localhost"));
        QCOMPARE(tls.peerIssuer(), QStringLiteral("/CN=Workshop Test CA"));
        QVERIFY(tls.certificateText().contains(QStringLiteral("Certificate:")));
        QVERIFY(tls.certificateText().contains(QStringLiteral("Workshop Test CA")));
        QVERIFY(tls.sslVersion().startsWith(QStringLiteral("TLSv1.")));
        QVERIFY(!tls.cipherName().isEmpty());
        QVERIFY(tls.cipherBits() >= 128);
        // The bits in use may not exceed the algorithm's bits.
        QVERIFY(tls.cipherAlgorithmBits() >= tls.cipherBits());

        QCOMPARE(tls.send("ping", 4), 4);
        QByteArray reply;
        char buffer[64];
        // The 9-byte reply may arrive in several pieces, so reading goes on until all of it is in;
        // a read of 0 or less fails the test.
        while (reply.size() < 9) {
            const qint64 n = tls.receive(buffer, sizeof buffer);
            QVERIFY(n > 0);
            reply += QByteArray(buffer, n);
        }
        QCOMPARE(reply, QByteArray("echo:ping"));
        // Once the whole reply has been read, nothing is left buffered.
        QCOMPARE(tls.pendingData(), 0);
        // The server's own handshake succeeded as well.
        QVERIFY(server.finish());
        QVERIFY(tls.shutdown());
        // shutdown() ends the TLS session and also closes the socket beneath it.
        QCOMPARE(socket.state(), QAbstractSocket::UnconnectedState);
    }

    void serverWithoutCertificate()
    {
        // Certificate and key files that do not exist make the server's accept fail, so the
        // client's handshake fails and finish() returns false.
        EchoServer server(m_dir.filePath("missing.pem"), m_dir.filePath("missing.key"));
        QSslSocket socket;
        socket.connectToHost(QStringLiteral("localhost"), server.port());
        QVERIFY(socket.waitForConnected(10000));
        TFPSynapseOpenSSL tls(&socket);
        tls.timeoutMs = 20000;
        tls.trustedCertificateFile = m_certs.caPem;
        QVERIFY(!tls.connect());
        QVERIFY(!server.finish());
    }

    // A server that takes the connection and never answers the handshake.
    void silentServer_data()
    {
        QTest::addColumn<int>("timeoutMs");
        QTest::addColumn<bool>("stop");
        QTest::addColumn<int>("error");

        // A 300 ms time-out ends the handshake with SocketTimeoutError.
        QTest::newRow("time-out") << 300 << false << int(QAbstractSocket::SocketTimeoutError);
        // A ten-minute time-out, so only the stop after 200 ms can end the handshake, which is
        // reported as OperationError.
        QTest::newRow("stop request") << 600000 << true << int(QAbstractSocket::OperationError);
    }

    void silentServer()
    {
        QFETCH(int, timeoutMs);
        QFETCH(bool, stop);
        QFETCH(int, error);
        QTcpServer listener;
        // The listener never runs an event loop, but the system still completes the TCP connect,
        // so the socket connects and no one answers.
        QVERIFY(listener.listen(QHostAddress::LocalHost));
        QSslSocket socket;
        socket.connectToHost(QStringLiteral("127.0.0.1"), listener.serverPort());
        QVERIFY(socket.waitForConnected(10000));
        TFPSynapseOpenSSL tls(&socket);
        tls.timeoutMs = timeoutMs;
        std::stop_source source;
        tls.stop = source.get_token();
        std::thread stopper;
        if (stop)
            stopper = std::thread([&source] {
                std::this_thread::sleep_for(std::chrono::milliseconds(200));
                source.request_stop();
            });
        QVERIFY(!tls.connect());
        if (stopper.joinable())
            stopper.join();
        QCOMPARE(tls.lastError(), error);
        // Either way, the failed handshake leaves the socket closed.
        QCOMPARE(socket.state(), QAbstractSocket::UnconnectedState);
    }
};

// Builds a main with a QCoreApplication, since no GUI is needed.
QTEST_GUILESS_MAIN(TstTlsAdapter)
#include "tst_tlsadapter.moc"
