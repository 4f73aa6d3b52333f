// The program's server as vlbrk.cfg names it ([DB] Host, Port, Database, User, SslMode...), and
// what the program says when the server can't be reached, refuses the user, lacks the database or
// shows a certificate that is not trusted: each made to happen on the test server, over TCP with
// TLS (its certificate is issued to "localhost" by an authority of the test run).
#include "testserver.h"

#include "core/databasefile.h"
#include "core/translation.h"
#include "platform/db/pgconninfo.h"
#include "platform/i18n/resourcestring.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// The test server's state files sit in the folder of the path that VLBRK_TEST_SERVER holds, so a
// VLBRK_TEST_SERVER of /tmp/pg/ctl makes stateFile("pgpass") give /tmp/pg/pgpass.
QString stateFile(const QString& name) { return QFileInfo(qEnvironmentVariable("VLBRK_TEST_SERVER")).dir().filePath(name); }

QString tcpPort()
{
    // Without this file the run cannot go on, so qFatal ends it instead of letting every test fail
    // one by one.
    QFile file(stateFile(QStringLiteral("conninfo-tcp")));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("The test server listens on no TCP port (pg-cluster start --tcp)");
    // The port is the first "port=" followed by digits, so "host=localhost port=54321" gives
    // "54321"; a file with no such setting gives an empty port.
    const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("port=(\\d+)")).match(QString::fromUtf8(file.readAll()));
    return m.captured(1);
}

// The settings of a connection string as libpq takes them (a keyword given twice: the last).
QStringList effective(const QString& conninfo)
{
    // The map keeps one value per keyword, and a later insert replaces an earlier one, so "host=a
    // host=b" yields host=b; the map is also sorted by keyword, so two strings with the same
    // settings in any order give equal lists.
    QMap<QString, QString> last;
    for (const auto& [keyword, value] : db::pg::parseConnInfo(conninfo))
        last.insert(keyword, value);
    QStringList out;
    for (auto it = last.cbegin(); it != last.cend(); ++it)
        out << it.key() + QLatin1Char('=') + it.value();
    return out;
}

// A port of this machine where nothing listens.
QString deadPort()
{
    // With no port given, listen takes a free port from the system; the server closes when the
    // function returns, so the number names a port that nothing listens on, at least for now.
    QTcpServer server;
    server.listen(QHostAddress::LocalHost);
    return QString::number(server.serverPort());  // closed when it goes
}

}  // namespace

class TestServerConnection : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // Made in initTestCase for the whole case; m_databaseName is the dbname of its connection
    // string, used by the rows that must reach a real database.
    std::unique_ptr<testserver::Database> m_database;
    QString m_databaseName;

    void writeCfg(const QString& dbSection)
    {
        // Truncate empties vlbrk.cfg first, so no key from an earlier row lingers; an empty
        // section leaves only the "[DB]" header.
        QFile cfg(QDir(m_dir.path()).filePath(QStringLiteral("vlbrk.cfg")));
        QVERIFY(cfg.open(QIODevice::WriteOnly | QIODevice::Truncate));
        cfg.write("[DB]\n" + dbSection.toUtf8());
    }
    // The message of a failed connection; empty when it connected.
    QString connectFailure()
    {
        // Only EDatabaseError is caught and turned into its message; any other exception leaves
        // the test.
        db::Database database;
        try {
            OpenProgramDatabase(database, m_dir.path());
        } catch (const EDatabaseError& e) {
            return e.message();
        }
        return {};
    }
    QString tcpSettings(const QString& host, const QString& database) const
    {
        // No SslMode key is written here; the rows that need TLS checked add their own. The port
        // file is read again on each call.
        return QStringLiteral("Host=%1\nPort=%2\nDatabase=%3\nUser=vlbrk\n").arg(host, tcpPort(), database);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(testserver::Active());
        m_database = std::make_unique<testserver::Database>();
        // An empty name would mean the connection string names no database, and the rows that
        // connect to it would test nothing.
        m_databaseName = db::pg::connSetting(db::pg::parseConnInfo(m_database->Connection()), QStringLiteral("dbname"));
        QVERIFY(!m_databaseName.isEmpty());
    }
    void init()
    {
        // The failure rows point PGPASSFILE at their own files, and failureIsToldInEnglishToo
        // switches the language; resetting both before each test keeps one test from changing the
        // next.
        qputenv("PGPASSFILE", stateFile(QStringLiteral("pgpass")).toUtf8());
        ResourceStrings::setTranslations({});
    }
    void cleanupTestCase() { qunsetenv("PGPASSFILE"); }

    // What vlbrk.cfg's keys make of the server's connection string.
    void settingsMakeTheConnection_data()
    {
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("conninfo");
        QTest::newRow("no server: the file") << QString() << QString();
        QTest::newRow("a host elsewhere: TLS with its certificate checked")
            << "Host=db.workshop.example\nDatabase=vlbrk\nUser=frontdesk\n"
            << "host=db.workshop.example dbname=vlbrk user=frontdesk sslmode=verify-full";
        QTest::newRow("a port and the authority's certificate")
            << "Host=10.0.0.5\nPort=5433\nDatabase=vlbrk\nUser=bench\nSslRootCert=/etc/vlbrk/root ca.crt\n"
            << "host=10.0.0.5 port=5433 dbname=vlbrk user=bench sslrootcert='/etc/vlbrk/root ca.crt' sslmode=verify-full";
        QTest::newRow("the TLS mode as the workshop chose it") << "Host=db.workshop.example\nSslMode=require\n"
                                                               << "host=db.workshop.example sslmode=require";
        QTest::newRow("this machine: no TLS asked") << "Host=localhost\nDatabase=vlbrk\n"
                                                    << "host=localhost dbname=vlbrk";
        QTest::newRow("a loopback address") << "Host=127.0.0.1\n"
                                            << "host=127.0.0.1";
        QTest::newRow("the server's socket folder") << "Host=/var/run/postgresql\n"
                                                    << "host=/var/run/postgresql";
        // Keys read from a Server string are overridden by the keys after it: host=old.example
        // becomes new.example, and since the new host is not local, verify-full is added.
        QTest::newRow("a connection string, the keys over it") << "Server=host=old.example dbname=vlbrk\nHost=new.example\n"
                                                               << "dbname=vlbrk host=new.example sslmode=verify-full";
        // An sslmode already in the Server string stays as it is, and verify-full is not added
        // over it.
        QTest::newRow("a connection string's own TLS mode") << "Server=host=db.example sslmode=verify-ca\n"
                                                            << "host=db.example sslmode=verify-ca";
    }
    void settingsMakeTheConnection()
    {
        QFETCH(QString, section);
        QFETCH(QString, conninfo);
        writeCfg(section);
        const QString server = DatabaseServer(m_dir.path());
        QCOMPARE(server.isEmpty(), conninfo.isEmpty());
        // Both sides are parsed before comparing, so quoting and order don't matter:
        // sslrootcert='/etc/vlbrk/root ca.crt' compares equal to the path with its space.
        QCOMPARE(effective(server), effective(conninfo));
    }

    void connectsOverTlsWithTheCertificateChecked()
    {
        // The certificate is issued to "localhost", so connecting by that name with verify-full
        // and the test run's root certificate passes the name check.
        writeCfg(tcpSettings(QStringLiteral("localhost"), m_databaseName) + QStringLiteral("SslMode=verify-full\nSslRootCert=") +
                 stateFile(QStringLiteral("root.crt")) + QLatin1Char('\n'));
        db::Database database;
        OpenProgramDatabase(database, m_dir.path());
        // pg_stat_ssl has one row per backend; this one, chosen by the session's own pid, shows
        // whether this very connection uses TLS.
        QCOMPARE(
            db::scalar(database, QStringLiteral("SELECT ssl FROM pg_catalog.pg_stat_ssl WHERE pid = pg_catalog.pg_backend_pid()"))
                .toBool(),
            true);
    }

    // Each failure as the server makes it, and the user's words for it.
    void failureSaysWhatFailed_data()
    {
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("passFile");
        QTest::addColumn<QString>("expected");  // the start of the message
        const QString root = QStringLiteral("SslRootCert=%1\n").arg(stateFile(QStringLiteral("root.crt")));
        // The dead port is taken once, when the rows are built; it is free only as long as nothing
        // else binds it before the row runs.
        const QString dead = deadPort();
        const QString port = tcpPort();
        QTest::newRow("nothing listens at that port")
            << QStringLiteral("Host=127.0.0.1\nPort=%1\nDatabase=vlbrk\nUser=vlbrk\n").arg(dead) << QString()
            << QStringLiteral("Сервер базы данных 127.0.0.1:%1 не отвечает.").arg(dead);
        QTest::newRow("a wrong password in the password file")
            << tcpSettings(QStringLiteral("127.0.0.1"), m_databaseName) << QStringLiteral("wrong")
            << QStringLiteral("Сервер базы данных 127.0.0.1:%1 не принял пользователя vlbrk.").arg(port);
        QTest::newRow("no password file")
            << tcpSettings(QStringLiteral("127.0.0.1"), m_databaseName) << QStringLiteral("missing")
            << QStringLiteral("Сервер базы данных 127.0.0.1:%1 не принял пользователя vlbrk.").arg(port);
        QTest::newRow("no such database") << tcpSettings(QStringLiteral("127.0.0.1"), QStringLiteral("no_such_workshop"))
                                          << QString()
                                          << QStringLiteral("На сервере 127.0.0.1:%1 нет базы данных no_such_workshop").arg(port);
        QTest::newRow("a certificate issued to another name")
            << tcpSettings(QStringLiteral("127.0.0.1"), m_databaseName) + QStringLiteral("SslMode=verify-full\n") + root
            << QString() << QStringLiteral("Сертификат сервера базы данных 127.0.0.1 не заслуживает доверия");
        // A root certificate file that does not exist leaves nothing to trust, and the message is
        // the same one as for a name mismatch.
        QTest::newRow("no trusted authority")
            << tcpSettings(QStringLiteral("localhost"), m_databaseName) +
                   QStringLiteral("SslMode=verify-full\nSslRootCert=%1\n")
                       .arg(QDir::temp().filePath(QStringLiteral("no-such-root.crt")))
            << QString() << QStringLiteral("Сертификат сервера базы данных localhost не заслуживает доверия");
        QTest::newRow("a password in vlbrk.cfg is refused")
            << tcpSettings(QStringLiteral("127.0.0.1"), m_databaseName) + QStringLiteral("Password=secret\n") << QString()
            << QStringLiteral("Пароль сервера базы данных не хранится в vlbrk.cfg.");
        // A password inside a Server string is refused with the same message as a Password key.
        QTest::newRow("a password in the connection string is refused")
            << QStringLiteral("Server=host=127.0.0.1 port=%1 user=vlbrk password=secret dbname=x\n").arg(tcpPort()) << QString()
            << QStringLiteral("Пароль сервера базы данных не хранится в vlbrk.cfg.");
    }
    void failureSaysWhatFailed()
    {
        QFETCH(QString, section);
        QFETCH(QString, passFile);
        QFETCH(QString, expected);
        writeCfg(section);
        // The password files written below live in this folder, which exists only until the test
        // returns; init points PGPASSFILE back before the next test.
        QTemporaryDir passDir;
        if (passFile == QLatin1String("wrong")) {
            QFile file(passDir.filePath(QStringLiteral("pgpass")));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(QStringLiteral("*:%1:*:vlbrk:not-the-password\n").arg(tcpPort()).toUtf8());
            file.close();
            // libpq reads a password file only when nobody but its owner can read it, so these
            // permissions are needed for the wrong password to be tried at all.
            file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
            qputenv("PGPASSFILE", file.fileName().toUtf8());
        } else if (passFile == QLatin1String("missing")) {
            // A path in passDir that is never created, so libpq finds no password file there.
            qputenv("PGPASSFILE", passDir.filePath(QStringLiteral("none")).toUtf8());
        }
        const QString message = connectFailure();
        // Each row gives only the start of the message, because more text may follow it; QVERIFY2
        // prints the whole message when the check fails.
        QVERIFY2(message.startsWith(expected), qPrintable(message));
    }

    void failureIsToldInEnglishToo()
    {
        // The language stays English only for this test, because init clears the translations
        // before the next one.
        ApplyResourceLanguage(int(LangSetting::English), m_dir.path());
        writeCfg(tcpSettings(QStringLiteral("127.0.0.1"), QStringLiteral("no_such_workshop")));
        const QString message = connectFailure();
        QVERIFY2(message.startsWith(QStringLiteral("The server 127.0.0.1:%1 has no database no_such_workshop").arg(tcpPort())),
                 qPrintable(message));
        // The server's own words follow, for whoever looks after it.
        QVERIFY2(message.contains(QLatin1String("no_such_workshop\" does not exist")), qPrintable(message));
    }
};

// The tests use no widgets, so a GUI-less application is enough.
QTEST_GUILESS_MAIN(TestServerConnection)
#include "tst_serverconnection.moc"
