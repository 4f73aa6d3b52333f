// Sending mail to a real SMTP server (aiosmtpd on 127.0.0.1, plain on 587, TLS on 465): the
// result of each failing step, the server's view of the dialogue, the mail as it arrives, TLS
// before the password (and no password at all without TLS unless the user chose that), a relay
// without login, and waits that end.
#include "mailtestsupport.h"
#include "platform/mail/sendmail.h"
#include "platform/mail/tlsadapter.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QSslSocket>
#include <QTcpServer>
#include <cstdio>
#include <thread>

using namespace mail;
using namespace mailtest;

namespace {

// Drives SendMail against the SmtpTestServer helper and, for each case, checks the integer result,
// the ordered list of events the server logged, and the mail files it stored. Each test first
// calls serve() to give the server the listeners it needs. serve() restarts the server only when
// the arguments change and always clears its log, so each test reads only its own dialogue.
// initTestCase makes the certificates once and registers their CA with the TLS adapter before any
// send. One test reruns this executable with a flag that main routes to a send without any TLS
// backend. Sends that must be interrupted run on a std::thread.
const QString kUser = QStringLiteral("shop");
// Mixes Latin and Cyrillic letters, so each successful login below also shows that non-ASCII
// password characters reach the server intact; every failure text and log message is searched for
// it.
const QString kPassword = QStringLiteral("s3cret-пароль");
const QString kFrom = QStringLiteral("from@shop.test");
const QString kTo = QStringLiteral("client@client.test");

// Everything Qt and the program print while a send runs, to prove the password is not in it.
QStringList g_messages;
// Ignores type and context so that every kind of message is kept for the password search in
// states().
void captureMessage(QtMsgType, const QMessageLogContext&, const QString& text) { g_messages << text; }

// The user's choice to log in on a connection without TLS.
SendMailOptions plainLoginAllowed()
{
    SendMailOptions options;
    options.plainLogin = true;
    return options;
}

// Sends with the fixed display name, subject and body used by most tests and passes no pointer for
// failure text, so only the result code comes back; the defaults give a correct login from kFrom
// to kTo.
int send(const QString& server, const QString& port, const QString& from = kFrom, const QString& to = kTo,
         const QString& user = kUser, const QString& password = kPassword, const SendMailOptions& options = {})
{
    return SendMail(from, to, user, password, server, port, QStringLiteral("Shop"), QStringLiteral("Subject"),
                    QStringLiteral("Text"), options);
}

// Run as a child with Qt's plug-in paths cleared, so that no TLS backend can load.
int sendWithoutTlsBackend(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // Runs after the QCoreApplication exists and before any TLS use, so Qt's search for TLS
    // backend plug-ins finds nothing and supportsSsl() prints 0 below.
    QCoreApplication::setLibraryPaths({});
    // TLS from the first byte on 465 first, then plain 587 with login in the clear allowed, both
    // against the parent's server.
    const int tls = send(QStringLiteral("localhost"), QStringLiteral("465"));
    const int plain = send(QStringLiteral("localhost"), QStringLiteral("587"), kFrom, kTo, kUser, kPassword, plainLoginAllowed());
    // The parent compares this exact line, for example "tls-backend=0 465=11 587=0"; the return
    // value is always 0, so the outcome lives only in the text.
    std::printf("tls-backend=%d 465=%d 587=%d\n", int(QSslSocket::supportsSsl()), tls, plain);
    return 0;
}

}  // namespace

// The server and decoder live for the whole run: they are created in initTestCase once the
// certificates exist, and reset in cleanupTestCase.
class TstSendMail : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // Paths to the CA, to a leaf for localhost and to a leaf of a second, untrusted CA, with their
    // keys, all written under m_dir.
    Certificates m_certs;
    std::unique_ptr<SmtpTestServer> m_server;
    std::unique_ptr<MessageDecoder> m_decoder;
    // The arguments the server was last started with; an empty list means it is stopped, which is
    // also the state before the first serve().
    QStringList m_serverArgs;

    QStringList standard() const
    {
        // Plain SMTP on 587 and TLS from the first byte on 465, both using the leaf that names
        // localhost.
        return {"--cert", m_certs.leafPem, "--key", m_certs.leafKey, "--listen", "587:plain", "--listen", "465:tls"};
    }

    // Starts the server with these arguments unless it runs with them already, and forgets
    // what it has seen.
    bool serve(const QStringList& args)
    {
        // Restarting only on a change spares the many rows that share standard() a server start
        // each; an empty list stops the server so its ports are free for silentServer and the
        // nothing-listening rows.
        if (args != m_serverArgs) {
            m_serverArgs = args;
            if (args.isEmpty())
                m_server->stop();
            else if (!m_server->start(args))
                return false;
        }
        // Runs even when nothing was restarted, so the events and files checked afterwards come
        // only from the current row.
        m_server->clear();
        return true;
    }

    // Collects the "event" value of each logged event in order, such as connect, ehlo or auth;
    // tests join them with spaces and compare the result with their expected dialogue.
    QStringList dialogue() const
    {
        QStringList kinds;
        for (const QJsonObject& event : m_server->events())
            kinds << event.value("event").toString();
        return kinds;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QVERIFY(QDir(m_dir.path()).mkpath("server"));
        // The certificates must exist before the CA is registered and before the server is given
        // the leaf.
        QVERIFY(m_certs.make(m_dir.path()));
        // SendMail takes no CA argument, so its TLS checks against the test leaf can pass only
        // through this registration with the adapter.
        QVERIFY(TFPSynapseOpenSSL::addTrustedCertificateFile(m_certs.caPem));
        // The server keeps its state in the "server" folder made above.
        m_server = std::make_unique<SmtpTestServer>(m_dir.filePath("server"));
        m_decoder = std::make_unique<MessageDecoder>(m_dir.path());
    }

    void cleanupTestCase()
    {
        // Stops the server before the QTemporaryDir member removes the folder the server writes
        // into.
        m_server.reset();
        m_decoder.reset();
    }

    void states_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("server");
        QTest::addColumn<QString>("port");
        QTest::addColumn<bool>("plainLogin");  // the user chose to log in without TLS
        QTest::addColumn<int>("result");
        QTest::addColumn<QString>("dialogue");  // the steps the server saw
        QTest::addColumn<QString>("reason");  // part of the failure's text

        const QString host = QStringLiteral("localhost");
        // The whole dialogue of a plain-port send with login; the rows on 465 begin with sni,
        // because the TLS handshake that carries the server name is logged before the SMTP
        // connect.
        const QString full = "connect ehlo auth mail rcpt data quit";
        QTest::newRow("sent, 587") << kFrom << kTo << kUser << kPassword << host << "587" << true << 0 << full << "";
        QTest::newRow("sent, 465 with TLS") << kFrom << kTo << kUser << kPassword << host << "465" << false << 0
                                            << "sni connect ehlo auth mail rcpt data quit"
                                            << "";
        // A blank before and a tab after the port are dropped, so this row still delivers with the
        // full dialogue.
        QTest::newRow("port among blanks") << kFrom << kTo << kUser << kPassword << host << " 587\t" << true << 0 << full << "";
        // Result 1, with failure text holding the server's 535 reply; the dialogue stops at auth
        // without a quit.
        QTest::newRow("wrong password, 587")
            << kFrom << kTo << kUser << "wrong" << host << "587" << true << 1 << "connect ehlo auth"
            << "535";
        QTest::newRow("wrong password, 465")
            << kFrom << kTo << kUser << "wrong" << host << "465" << false << 1 << "sni connect ehlo auth"
            << "535";
        // The test server refuses this sender at MAIL FROM with 550, which gives result 2 and ends
        // the dialogue before rcpt.
        QTest::newRow("sender refused") << "refused@shop.test" << kTo << kUser << kPassword << host << "587" << true << 2
                                        << "connect ehlo auth mail quit"
                                        << "550";
        QTest::newRow("recipient refused") << kFrom << "refused@client.test" << kUser << kPassword << host << "587" << true << 3
                                           << "connect ehlo auth mail rcpt quit"
                                           << "550";
        // Refused with 554 after DATA: the dialogue is complete, yet the result is 4 and no
        // message file is kept.
        QTest::newRow("message refused") << kFrom << "nodata@client.test" << kUser << kPassword << host << "587" << true << 4
                                         << full << "554";
        // Input checks fail before any connection, so the server logs nothing: a missing or blank
        // sender gives 5, no recipient 6, no server 7, no port 8.
        QTest::newRow("no sender") << "" << kTo << kUser << kPassword << host << "587" << true << 5 << ""
                                   << "sender";
        QTest::newRow("blank sender") << " " << kTo << kUser << kPassword << host << "587" << true << 5 << ""
                                      << "sender";
        QTest::newRow("no recipient") << kFrom << "" << kUser << kPassword << host << "587" << true << 6 << ""
                                      << "recipient";
        QTest::newRow("no server") << kFrom << kTo << kUser << kPassword << ""
                                   << "587" << true << 7 << ""
                                   << "server";
        QTest::newRow("no port") << kFrom << kTo << kUser << kPassword << host << "" << true << 8 << ""
                                 << "port";
        // Without a user name nothing is asked of the server: it takes the mail as a relay.
        QTest::newRow("no SMTP user") << kFrom << kTo << ""
                                      << "" << host << "587" << false << 0 << "connect ehlo mail rcpt data quit"
                                      << "";
        // A user name of one blank counts as none, so the password "x" is never offered and the
        // mail goes out as through a relay.
        QTest::newRow("blank SMTP user") << kFrom << kTo << " "
                                         << "x" << host << "587" << false << 0 << "connect ehlo mail rcpt data quit"
                                         << "";
        // A server without STARTTLS (or someone in between who strips it) gets no password
        // unless the user chose to log in without TLS.
        QTest::newRow("password in the clear not chosen")
            << kFrom << kTo << kUser << kPassword << host << "587" << false << 12 << "connect ehlo quit"
            << "no TLS";
        // Even with a wrong password the result is 12, not 1, which shows the password never
        // reached the server to be judged.
        QTest::newRow("wrong password in the clear not chosen")
            << kFrom << kTo << kUser << "wrong" << host << "587" << false << 12 << "connect ehlo quit"
            << "no TLS";
        // A CR LF and a second RCPT command inside the sender must be caught before MAIL FROM goes
        // out: the result is 2, the text names the sender address, and states() checks that at
        // most one rcpt reached the server.
        QTest::newRow("line break in the sender") << "from@shop.test>\r\nRCPT TO:<evil@x.test" << kTo << kUser << kPassword
                                                  << host << "587" << true << 2 << "connect ehlo auth quit"
                                                  << "sender address";
        // Same for the recipient: MAIL FROM has gone out, but the forged RCPT line never does, and
        // the result is 3.
        QTest::newRow("line break in the recipient") << kFrom << "client@client.test\r\nRCPT TO:<evil@x.test" << kUser
                                                     << kPassword << host << "587" << true << 3 << "connect ehlo auth mail quit"
                                                     << "recipient address";
        // Connecting by address to a leaf that does not name it fails host verification inside the
        // handshake, so the result is 11 and only the sni event is logged.
        QTest::newRow("server's name not in its certificate") << kFrom << kTo << kUser << kPassword << "127.0.0.1"
                                                              << "465" << false << 11 << "sni"
                                                              << "";
    }

    void states()
    {
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(QString, user);
        QFETCH(QString, password);
        QFETCH(QString, server);
        QFETCH(QString, port);
        QFETCH(bool, plainLogin);
        QFETCH(int, result);
        QFETCH(QString, dialogue);
        QFETCH(QString, reason);
        // Every row uses the standard listeners; rows that never connect still get a cleared log
        // to compare with an empty dialogue.
        QVERIFY(serve(standard()));

        g_messages.clear();
        // Catches everything logged during the send; the old handler is restored before the first
        // QCOMPARE, so a failing check can neither skip the restore nor have its own output caught
        // in g_messages.
        const QtMessageHandler previous = qInstallMessageHandler(captureMessage);
        SendMailOptions options;
        options.plainLogin = plainLogin;
        // Preset so that the checks below prove SendMail empties the text on success and replaces
        // it on failure.
        QString failure = QStringLiteral("left from before");
        const int actual = SendMail(from, to, user, password, server, port, QStringLiteral("Shop"), QStringLiteral("Subject"),
                                    QStringLiteral("Text"), options, &failure);
        qInstallMessageHandler(previous);

        QCOMPARE(actual, result);
        QCOMPARE(failure.isEmpty(), result == 0);
        // The reason is a fragment such as the server's reply code or a word like "sender", so the
        // wording around it can change.
        QVERIFY2(failure.contains(reason), qPrintable(failure));
        // Neither the right password nor the wrong one may appear in the failure text.
        QVERIFY2(!failure.contains(kPassword) && !failure.contains(QStringLiteral("wrong")), qPrintable(failure));
        QCOMPARE(this->dialogue().join(u' '), dialogue);
        // Exactly one stored mail on result 0 and none otherwise, which includes the 554 row whose
        // DATA was sent.
        QCOMPARE(m_server->messageFiles().size(), result == 0 ? 1 : 0);
        QVERIFY(m_server->events("rcpt").size() <= 1);  // nothing smuggled in
        // Covers Qt's own warnings as well, because the global handler was replaced during the
        // send.
        for (const QString& message : std::as_const(g_messages))
            QVERIFY2(!message.contains(kPassword) && !message.contains(QStringLiteral("wrong")), qPrintable(message));
    }

    void readBack_data()
    {
        QTest::addColumn<QString>("port");
        QTest::addColumn<bool>("onWorker");
        QTest::newRow("587") << "587" << false;
        QTest::newRow("465") << "465" << false;
        // The send comes from a std::thread with no Qt event loop, so SendMail must work when
        // called off the main thread.
        QTest::newRow("465 from a worker thread") << "465" << true;
    }

    void readBack()
    {
        QFETCH(QString, port);
        QFETCH(bool, onWorker);
        QVERIFY(serve(standard()));
        const QString subject = QStringLiteral("Ремонт №25-0001: Готово");
        // Lines made of one or two dots, and a line that starts with a dot, test SMTP
        // dot-stuffing: the body must come back unchanged, so leading dots have to be doubled when
        // sent and undone when stored.
        const QString text = QStringLiteral("Здравствуйте, Иванов!\n.\nВаш аппарат готов.\n..\n.скрыто\nКонец");
        int result = -1;
        auto sendIt = [&] {
            // A display name with quotes and angle brackets must be encoded so that it survives as
            // typed instead of being read as an address.
            result = SendMail(kFrom, kTo, kUser, kPassword, QStringLiteral("localhost"), port, QStringLiteral("Foo \"Bar\" <x>"),
                              subject, text, plainLoginAllowed());
        };
        if (onWorker)
            std::thread(sendIt).join();
        else
            sendIt();
        QCOMPARE(result, 0);
        const QStringList files = m_server->messageFiles();
        QCOMPARE(files.size(), 1);
        // The decoder turns the stored file into fields such as from_name, subject, body and the
        // defects it found while parsing.
        const QJsonObject mail = m_decoder->decode(readFile(files.constFirst()));
        // The sender's name as typed.
        QCOMPARE(mail.value("from_name").toString(), QStringLiteral("Foo \"Bar\" <x>"));
        QCOMPARE(mail.value("from_addr").toString(), kFrom);
        QCOMPARE(mail.value("to").toString(), QStringLiteral("client@client.test"));
        QCOMPARE(mail.value("x-mailer").toString(), QStringLiteral("Velbrosket"));
        QCOMPARE(mail.value("subject").toString(), subject);
        // The decoded body carries one trailing newline beyond the text that was sent.
        QCOMPARE(mail.value("body").toString(), text + "\n");
        // No parse defects, even though the headers carry Cyrillic text and a quoted display name.
        QCOMPARE(mail.value("defects").toArray().size(), 0);
        // The envelope sender given in MAIL FROM must match the header sender.
        const QList<QJsonObject> envelope = m_server->events("mail");
        QCOMPARE(envelope.size(), 1);
        QCOMPARE(envelope.constFirst().value("address").toString(), kFrom);
    }

    void mechanisms_data()
    {
        QTest::addColumn<QString>("mechanism");
        QTest::newRow("PLAIN") << "PLAIN";
        QTest::newRow("LOGIN") << "LOGIN";
    }

    void mechanisms()
    {
        QFETCH(QString, mechanism);
        // No TLS listener and a single offered mechanism, so the client must use the one the
        // server names; login in the clear is allowed because this 587 offers no STARTTLS.
        QVERIFY(serve({"--listen", "587:plain", "--mechanism", mechanism}));
        QCOMPARE(send("localhost", "587", kFrom, kTo, kUser, kPassword, plainLoginAllowed()), 0);
        const QList<QJsonObject> auth = m_server->events("auth");
        QCOMPARE(auth.size(), 1);
        QCOMPARE(auth.constFirst().value("mechanism").toString(), mechanism);
        QCOMPARE(auth.constFirst().value("login").toString(), kUser);
        // The server accepted the credentials sent through that mechanism.
        QVERIFY(auth.constFirst().value("ok").toBool());
    }

    // A server that offers no login is not used when a user is set: nothing reaches MAIL FROM.
    void noLoginOffered_data()
    {
        QTest::addColumn<QString>("listen");
        QTest::addColumn<QString>("option");
        QTest::addColumn<QString>("dialogue");
        QTest::newRow("587") << "587:plain"
                             << "--no-auth"
                             << "connect ehlo quit";
        QTest::newRow("465") << "465:tls"
                             << "--no-auth"
                             << "sni connect ehlo quit";
        // The server refuses EHLO, so the client falls back to HELO, which brings no list of
        // extensions and therefore no AUTH.
        QTest::newRow("EHLO refused, HELO taken") << "587:plain"
                                                  << "--no-ehlo"
                                                  << "connect ehlo helo quit";
    }

    void noLoginOffered()
    {
        QFETCH(QString, listen);
        QFETCH(QString, option);
        QFETCH(QString, dialogue);
        QVERIFY(serve({"--cert", m_certs.leafPem, "--key", m_certs.leafKey, "--listen", listen, option}));
        // "587:plain".section(':', 0, 0) gives "587". The default options leave login in the clear
        // unchosen, yet the result is 9, not 12, so missing AUTH is reported first.
        QCOMPARE(send("localhost", listen.section(u':', 0, 0)), 9);
        QCOMPARE(this->dialogue().join(u' '), dialogue);
        QVERIFY(m_server->messageFiles().isEmpty());
    }

    // A relay on this machine that takes mail without a login, with no SMTP user set: no login
    // is tried and the mail is delivered.
    void relayWithoutLogin_data()
    {
        QTest::addColumn<QString>("server");
        QTest::addColumn<QString>("listen");
        QTest::addColumn<QString>("option");
        QTest::addColumn<QString>("dialogue");
        // The plain rows connect by address, which needs no certificate name; the 465 row uses
        // localhost so that host verification passes.
        QTest::newRow("587") << "127.0.0.1"
                             << "587:plain"
                             << "--no-auth"
                             << "connect ehlo mail rcpt data quit";
        QTest::newRow("EHLO refused, HELO taken") << "127.0.0.1"
                                                  << "587:plain"
                                                  << "--no-ehlo"
                                                  << "connect ehlo helo mail rcpt data quit";
        QTest::newRow("465") << "localhost"
                             << "465:tls"
                             << "--no-auth"
                             << "sni connect ehlo mail rcpt data quit";
    }

    void relayWithoutLogin()
    {
        QFETCH(QString, server);
        QFETCH(QString, listen);
        QFETCH(QString, option);
        QFETCH(QString, dialogue);
        QVERIFY(serve({"--cert", m_certs.leafPem, "--key", m_certs.leafKey, "--listen", listen, option}));
        // With an empty user and password there is no login step, and the mail is stored.
        QCOMPARE(send(server, listen.section(u':', 0, 0), kFrom, kTo, QString(), QString()), 0);
        QCOMPARE(this->dialogue().join(u' '), dialogue);
        QCOMPARE(m_server->messageFiles().size(), 1);
    }

    // On 587 the password goes out only inside TLS when the server offers it, whether it
    // insists on it or would take the password in the clear as well.
    void startTls_data()
    {
        QTest::addColumn<QString>("listen");
        QTest::newRow("STARTTLS required") << "587:starttls";
        QTest::newRow("STARTTLS offered") << "587:offertls";
    }

    void startTls()
    {
        QFETCH(QString, listen);
        QVERIFY(serve({"--cert", m_certs.leafPem, "--key", m_certs.leafKey, "--listen", listen}));
        // Default options: the password may go out only inside TLS, which STARTTLS provides here.
        QCOMPARE(send("localhost", "587"), 0);
        // EHLO is repeated after the handshake, because the extension list from before TLS no
        // longer counts once TLS starts.
        QCOMPARE(dialogue().join(u' '), QStringLiteral("connect ehlo sni ehlo auth mail rcpt data quit"));
        const QList<QJsonObject> hellos = m_server->events("ehlo");
        // The first EHLO came in the clear and the second inside TLS, and the login followed
        // inside TLS.
        QVERIFY(!hellos.at(0).value("tls").toBool());
        QVERIFY(hellos.at(1).value("tls").toBool());
        QVERIFY(m_server->events("auth").constFirst().value("tls").toBool());
        // SNI carries the host name exactly as it was given to SendMail.
        QCOMPARE(m_server->events("sni").constFirst().value("name").toString(), QStringLiteral("localhost"));
        QCOMPARE(m_server->messageFiles().size(), 1);
    }

    // TLS that cannot be had, or no server at all: the password never leaves, and the result
    // names the cause (10 no connection, 11 no secure connection), not the login.
    void noTlsSession_data()
    {
        QTest::addColumn<QStringList>("serverArgs");
        QTest::addColumn<QString>("server");
        QTest::addColumn<QString>("port");
        QTest::addColumn<QString>("user");
        QTest::addColumn<int>("result");
        QTest::addColumn<QString>("dialogue");

        const QString host = QStringLiteral("localhost");
        // The TCP connect succeeds, but the client's TLS handshake gets no TLS answer, so the
        // result is 11.
        QTest::newRow("plain server on 465") << QStringList{"--listen", "465:plain"} << host << "465" << kUser << 11 << "connect";
        // A relay that takes mail without a login, on a port other than 25 and 587: TLS from the
        // first byte, which the relay does not speak.
        QTest::newRow("plain relay on 2525, no login")
            << QStringList{"--listen", "2525:plain", "--no-auth"} << host << "2525" << QString() << 11 << "connect";
        // An empty argument list stops the test server, so nothing listens, nothing is logged and
        // the result is 10.
        QTest::newRow("nothing listening on 465") << QStringList{} << host << "465" << kUser << 10 << "";
        QTest::newRow("nothing listening on 587") << QStringList{} << host << "587" << kUser << 10 << "";
        // Names under .invalid never resolve, so the lookup fails and no connection is made.
        QTest::newRow("no such server") << QStringList{} << "mail.no-such-host.invalid"
                                        << "587" << kUser << 10 << "";
        QTest::newRow("certificate of an untrusted CA")
            << QStringList{"--cert", m_certs.otherLeafPem, "--key", m_certs.otherLeafKey, "--listen", "465:tls"} << host << "465"
            << kUser << 11 << "sni";
        // STARTTLS is offered and taken, but the leaf's CA is not trusted: the handshake fails
        // after sni, giving 11, and no plain AUTH follows.
        QTest::newRow("STARTTLS offered with an untrusted certificate")
            << QStringList{"--cert", m_certs.otherLeafPem, "--key", m_certs.otherLeafKey, "--listen", "587:offertls"} << host
            << "587" << kUser << 11 << "connect ehlo sni";
    }

    void noTlsSession()
    {
        QFETCH(QStringList, serverArgs);
        QFETCH(QString, server);
        QFETCH(QString, port);
        QFETCH(QString, user);
        QFETCH(int, result);
        QFETCH(QString, dialogue);
        QVERIFY(serve(serverArgs));
        // A password is passed only together with a user, because rows without a user stand for a
        // relay.
        QCOMPARE(send(server, port, kFrom, kTo, user, user.isEmpty() ? QString() : kPassword), result);
        QCOMPARE(this->dialogue().join(u' '), dialogue);
        QVERIFY(m_server->messageFiles().isEmpty());
    }

    // With Qt's plug-in paths cleared no TLS backend loads: TLS from the first byte fails, a
    // plain server still gets its mail (logging in without TLS chosen), one that offers
    // STARTTLS does not get the password.
    void withoutTlsBackend_data()
    {
        QTest::addColumn<QString>("listen587");
        QTest::addColumn<QByteArray>("results");
        QTest::addColumn<int>("delivered");
        // Plain 587 with login in the clear chosen by the child delivers and logs one auth.
        QTest::newRow("plain 587") << "587:plain" << QByteArray("tls-backend=0 465=11 587=0") << 1;
        // Because STARTTLS is offered, the child tries it even though it chose login in the clear;
        // with no backend the attempt fails with 11 and no AUTH is sent.
        QTest::newRow("587 offers STARTTLS") << "587:offertls" << QByteArray("tls-backend=0 465=11 587=11") << 0;
    }

    void withoutTlsBackend()
    {
        QFETCH(QString, listen587);
        QFETCH(QByteArray, results);
        QFETCH(int, delivered);
        // The child's 465 send must reach a TLS listener to fail with 11, not with 10 for no
        // connection.
        QVERIFY(serve({"--cert", m_certs.leafPem, "--key", m_certs.leafKey, "--listen", listen587, "--listen", "465:tls"}));
        QProcess child;
        // Reruns this executable; main sees the flag and calls sendWithoutTlsBackend in a fresh
        // process where no TLS backend has been loaded.
        child.start(QCoreApplication::applicationFilePath(), {"--send-without-tls-backend"});
        QVERIFY(child.waitForFinished(120000));
        // trimmed() drops the newline that printf wrote.
        QCOMPARE(child.readAllStandardOutput().trimmed(), results);
        QCOMPARE(m_server->messageFiles().size(), delivered);
        // An auth event is logged only where the mail was delivered, so the STARTTLS row shows the
        // password was never sent.
        QCOMPARE(m_server->events("auth").size(), delivered);
    }

    // The server name goes out with the handshake for a host that is set, and none without.
    void serverName()
    {
        QVERIFY(serve(standard()));
        QCOMPARE(send("localhost", "465"), 0);
        QCOMPARE(m_server->events("sni").constFirst().value("name").toString(), QStringLiteral("localhost"));

        m_server->clear();
        // The second half talks to 465 through the adapter directly, with no sniHost set.
        QSslSocket socket;
        socket.connectToHost(QStringLiteral("localhost"), 465);
        QVERIFY(socket.waitForConnected(10000));
        // No trustedCertificateFile is set, so the chain is checked against the CA registered in
        // initTestCase.
        TFPSynapseOpenSSL tls(&socket);
        tls.timeoutMs = 20000;
        QVERIFY2(tls.connect(), qPrintable(tls.lastErrorText()));
        const QList<QJsonObject> sni = m_server->events("sni");
        QCOMPARE(sni.size(), 1);
        // With no SNI host the handshake sends no name, which the server logs as null; the
        // certificate is still checked against the socket's host.
        QVERIFY(sni.constFirst().value("name").isNull());
        QVERIFY(tls.shutdown());
    }

    // A server that stops answering holds a send only until its time-out or a stop request.
    void silentServer_data()
    {
        QTest::addColumn<QString>("to");
        QTest::addColumn<bool>("listenOurselves");  // a socket that takes connections and never speaks
        QTest::addColumn<int>("timeoutMs");
        QTest::addColumn<bool>("stop");
        QTest::addColumn<int>("result");

        // The test server is stopped and a bare QTcpServer holds 587: the connection is completed
        // but no greeting ever comes, so the result is 10.
        QTest::newRow("no greeting, time-out") << kTo << true << 2000 << false << 10;
        // A time-out of 600000 ms, ten minutes, means only the stop request can end the send
        // within the test.
        QTest::newRow("no greeting, stop request") << kTo << true << 600000 << true << 10;
        // The test server holds RCPT TO for this recipient without answering, so the result is 3.
        QTest::newRow("no answer to RCPT TO, time-out") << "stall@client.test" << false << 2000 << false << 3;
        QTest::newRow("no answer to RCPT TO, stop request") << "stall@client.test" << false << 600000 << true << 3;
    }

    void silentServer()
    {
        QFETCH(QString, to);
        QFETCH(bool, listenOurselves);
        QFETCH(int, timeoutMs);
        QFETCH(bool, stop);
        QFETCH(int, result);
        QTcpServer silent;
        if (listenOurselves) {
            // Frees 587 for the bare listener.
            QVERIFY(serve({}));
            QVERIFY(silent.listen(QHostAddress::LocalHost, 587));
        } else {
            QVERIFY(serve(standard()));
        }
        std::stop_source source;
        SendMailOptions options;
        options.timeoutMs = timeoutMs;
        options.stop = source.get_token();
        int actual = -1;
        options.plainLogin = true;
        // The send runs on its own thread so that this thread can watch the server and request the
        // stop; options and actual are captured by reference and outlive the join below.
        std::thread sender([&] { actual = send("localhost", "587", kFrom, to, kUser, kPassword, options); });
        if (stop) {
            // Once the server holds the connection (or the recipient), the stop comes.
            const QString awaited = listenOurselves ? QString() : QStringLiteral("rcpt");
            // At most 200 rounds, of about 100 to 200 ms each, before the stop comes anyway, so a
            // send that never reaches the server still ends.
            for (int i = 0; i < 200; ++i) {
                // waitForNewConnection accepts the pending connection without an event loop; for
                // the other rows the test server's log is polled for rcpt.
                if (listenOurselves ? silent.waitForNewConnection(100) : !m_server->events(awaited).isEmpty())
                    break;
                QTest::qWait(100);
            }
            source.request_stop();
        }
        // Joined before the comparison, because actual is written on the sender thread.
        sender.join();
        QCOMPARE(actual, result);
    }
};

int main(int argc, char** argv)
{
    // Checked before any QCoreApplication exists, because the child builds its own and clears the
    // plug-in paths on it.
    if (argc > 1 && qstrcmp(argv[1], "--send-without-tls-backend") == 0)
        return sendWithoutTlsBackend(argc, argv);
    QCoreApplication app(argc, argv);
    TstSendMail test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_sendmail.moc"
