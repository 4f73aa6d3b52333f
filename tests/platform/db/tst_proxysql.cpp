// The ZProxySQL driver against a proxy process of the tests (proxytestserver.cpp) that serves
// a program folder's database, made by the program's schema code, on a free port of 127.0.0.1:
// values come back as the engine keeps them, datasets read and write through it, counts, keys
// and the engine's errors come back, damaged replies are errors, and the port setting is
// checked before anything connects.
#include "core/databasefile.h"
#include "core/proxydriver.h"
#include "platform/dataset/query.h"
#include "platform/dataset/table.h"
#include "platform/db/driver.h"
#include "platform/db/sqlparameters.h"
#include "platform/db/zproxysql.h"
#include "programfolder.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpServer>
#include <QtTest>
#include <memory>

namespace {

// The proxy process: started on the folder, listening on a port it chose; it ends when its
// standard input closes.
class ProxyProcess {
public:
    // Starts the proxy on the folder in the given mode and reads its standard output until a whole
    // line arrives or 30 s pass without output; the first line must start with "port N". If it
    // never does, port stays 0 and later connects fail rather than the constructor.
    ProxyProcess(const QString& folder, const QString& mode)
    {
        // Only the proxy's error stream is forwarded to the test's own, so standard output carries
        // just the port line read below.
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(QStringLiteral(VLBRK_PROXY_SERVER), {folder, mode});
        QByteArray out;
        while (!out.contains('\n') && m_process.waitForReadyRead(30000))
            out += m_process.readAllStandardOutput();
        const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("^port (\\d+)")).match(QString::fromLatin1(out));
        if (m.hasMatch())
            port = m.captured(1).toUShort();
    }
    // Closing standard input asks the proxy to end; after 10 s without exit it is killed so a
    // stuck proxy cannot hang the run.
    ~ProxyProcess()
    {
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(10000)) {
            m_process.kill();
            m_process.waitForFinished();
        }
    }
    // 0 until the port line is parsed; the fixture writes it into the configuration for the
    // driver.
    quint16 port = 0;

private:
    QProcess m_process;
};

// The error text a call raises; empty when it raises none.
template <typename Call>
QString errorOf(Call&& call)
{
    // Only EDatabaseError is turned into text; any other exception still propagates and fails the
    // test.
    try {
        call();
    } catch (const EDatabaseError& e) {
        return e.message();
    }
    return QString();
}

// Rewrites vlbrk.cfg in AppDir from scratch, so nothing from an earlier row survives. With present
// false the [DB] section is written without a ProxyPort key, which differs from an empty value.
// QVERIFY here only returns from this function, so a failed open shows up as a failure of the
// calling test.
void setPortSetting(const QString& value, bool present = true)
{
    QFile cfg(AppDir + QStringLiteral("vlbrk.cfg"));
    QVERIFY(cfg.open(QIODevice::WriteOnly | QIODevice::Truncate));
    cfg.write(present ? QStringLiteral("[DB]\nProxyPort=%1\n").arg(value).toUtf8() : QByteArray("[DB]\n"));
}

// The text every port-setting error must contain, so the user can find which setting was rejected.
const QString PortKey = QStringLiteral("[DB] ProxyPort of vlbrk.cfg");

// Only the protocol is set; the proxy driver takes its port from vlbrk.cfg, not from these
// parameters.
db::ConnectParams params(const QString& protocol)
{
    db::ConnectParams p;
    p.protocol = protocol;
    return p;
}

// A program folder, its database opened directly (through the driver of the program's own
// connections) and a proxy serving the same file.
struct ProxyFixture {
    TestProgramFolder folder;
    std::unique_ptr<db::Connection> local;
    std::unique_ptr<ProxyProcess> proxy;

    // Order matters: the direct connection opens the file first, then the proxy is started, and
    // its port is written to vlbrk.cfg before the driver is registered and before any connectProxy
    // call reads the setting. The mode is passed through to the proxy process, which the
    // damaged-reply rows use.
    explicit ProxyFixture(const QString& mode = QStringLiteral("normal"))
    {
        db::ConnectParams file = params(QString::fromLatin1(db::SqlCipherProtocol));
        file.database = DatabasePath;
        file.key = DatabaseKey(AppDir);
        local = db::Connect(file);
        proxy = std::make_unique<ProxyProcess>(folder.dir.path(), mode);
        setPortSetting(QString::number(proxy->port));
        RegisterProxySqlDriver(AppDir);
    }
    std::unique_ptr<db::Connection> connectProxy() { return db::Connect(params(QStringLiteral("ZProxySQL"))); }
    // The cast holds only while local comes from db::Connect with the file protocol; db::scalar
    // needs the concrete database.
    db::Database& file() { return static_cast<db::Database&>(*local); }
};

// One value of a statement's first row, with the kind the engine gives it.
QPair<db::ValueKind, QVariant> firstValue(db::Connection& connection, const QString& sql, const QVariant& key)
{
    // The statement must bind a parameter named pID; each caller's SELECT uses :pID.
    const std::unique_ptr<db::Cursor> st = connection.newCursor(sql);
    st->bind(QStringLiteral("pID"), key);
    // A missing row returns a Null kind with a text marker, which never equals a stored null (an
    // invalid QVariant), so a lost row fails the comparison.
    if (!st->step())
        return {db::ValueKind::Null, QStringLiteral("no row")};
    return {st->kind(0), st->value(0)};
}

// AUTOINCREMENT keeps new IDs above every earlier one, which the key checks below rely on. Each
// column has its own declared type so one row per kind can be written.
const char* ProbeTable = "CREATE TABLE Probe (ID INTEGER PRIMARY KEY AUTOINCREMENT, N INTEGER, R REAL, "
                         "S TEXT(255) COLLATE UNOCASE, B BLOB, D DATETIME)";

}  // namespace

class TestProxySql : public QObject {
    Q_OBJECT
private slots:
    // Every test needs the proxy binary, so a missing build stops the run here.
    void initTestCase() { QVERIFY(QFile::exists(QStringLiteral(VLBRK_PROXY_SERVER))); }

    void valuesComeBackUnchanged_data()
    {
        QTest::addColumn<QString>("column");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QVariant>("stored");  // as the engine keeps it
        QTest::addColumn<int>("kind");
        // The length is given so that the embedded zero bytes stay part of the array instead of
        // ending it.
        const QByteArray blob("\x00\x01\xfe\xff\xd0\x96 end", 10);
        const QDateTime date(QDate(2025, 12, 1), QTime(13, 45, 59));
        QTest::newRow("null") << "N" << QVariant() << QVariant() << int(db::ValueKind::Null);
        // Its magnitude is just above 2^53, so it cannot be held exactly as a double; any trip
        // through floating point would change its last digit.
        QTest::newRow("integer") << "N" << QVariant::fromValue<qint64>(-9007199254740993LL)
                                 << QVariant::fromValue<qint64>(-9007199254740993LL) << int(db::ValueKind::Integer);
        // 0.1 + 0.2 is not exactly 0.3, so the value survives only if all its digits are carried.
        QTest::newRow("double") << "R" << QVariant(0.1 + 0.2) << QVariant(0.1 + 0.2) << int(db::ValueKind::Real);
        // The smallest-magnitude subnormal double, which is lost if a text form drops digits or
        // the exponent range.
        QTest::newRow("tiny double") << "R" << QVariant(-4.9e-324) << QVariant(-4.9e-324) << int(db::ValueKind::Real);
        QTest::newRow("cyrillic text") << "S" << QVariant(QStringLiteral("Ёжик в тумане — ПРИВЕТ, мир"))
                                       << QVariant(QStringLiteral("Ёжик в тумане — ПРИВЕТ, мир")) << int(db::ValueKind::Text);
        QTest::newRow("empty text") << "S" << QVariant(QStringLiteral("")) << QVariant(QStringLiteral(""))
                                    << int(db::ValueKind::Text);
        QTest::newRow("blob") << "B" << QVariant(blob) << QVariant(blob) << int(db::ValueKind::Blob);
        // The engine keeps a DATETIME value as text in this form, so both paths must return a Text
        // kind with that string rather than a date.
        QTest::newRow("date") << "D" << QVariant(date) << QVariant(QStringLiteral("2025-12-01 13:45:59"))
                              << int(db::ValueKind::Text);
    }
    void valuesComeBackUnchanged()
    {
        QFETCH(QString, column);
        QFETCH(QVariant, value);
        QFETCH(QVariant, stored);
        QFETCH(int, kind);
        ProxyFixture f;
        const std::unique_ptr<db::Connection> proxy = f.connectProxy();
        // The table is created over the proxy, so schema statements are exercised too.
        proxy->exec(QString::fromLatin1(ProbeTable));

        const std::unique_ptr<db::Cursor> insert =
            proxy->newCursor(QStringLiteral("INSERT INTO Probe (%1) VALUES (:pV)").arg(column));
        insert->bind(QStringLiteral("pV"), value);
        // The key read back is used by both SELECTs; a key of 0 or less would mean no row was
        // written.
        const qint64 key = db::insertAndReadBackKey(*insert);
        QVERIFY(key > 0);

        const QString select = QStringLiteral("SELECT %1 FROM Probe WHERE ID = :pID").arg(column);
        const auto direct = firstValue(*f.local, select, key);
        const auto viaProxy = firstValue(*proxy, select, key);
        QCOMPARE(int(direct.first), kind);
        QCOMPARE(direct.second, stored);
        QCOMPARE(int(viaProxy.first), kind);
        QCOMPARE(viaProxy.second, stored);
        // Equality of QVariants can hold across different types, so the type IDs are compared
        // separately.
        QCOMPARE(viaProxy.second.typeId(), direct.second.typeId());

        // A dataset over the proxy types its field from the declared type as over the file.
        TQuery overFile(f.local.get()), overProxy(proxy.get());
        // Both datasets run the same statement, so any difference in field type, nullness or value
        // comes from the connection.
        for (TQuery* q : {&overFile, &overProxy}) {
            q->SetSQL(QStringLiteral("SELECT ID, %1 FROM Probe WHERE ID = :pID").arg(column));
            q->ParamByName(QStringLiteral("pID")).Value = key;
            q->Open();
            QCOMPARE(q->RecordCount(), 1);
        }
        const TField& fileField = overFile.FieldByName(column);
        const TField& proxyField = overProxy.FieldByName(column);
        QCOMPARE(proxyField.DataType(), fileField.DataType());
        QCOMPARE(proxyField.IsNull(), fileField.IsNull());
        QCOMPARE(proxyField.Value(), fileField.Value());
        // Null and empty text are left out because they convert to an empty string. For the date
        // row the condition holds, so the field must give back the bound QDateTime itself, not the
        // stored text.
        if (value.isValid() && !value.toString().isEmpty())
            QCOMPARE(proxyField.Value(), value);
    }

    void datasetsWriteThroughTheProxy()
    {
        ProxyFixture f;
        const std::unique_ptr<db::Connection> proxy = f.connectProxy();
        TTable table(proxy.get(), QStringLiteral("Cmptb"));
        table.Open();
        // Kept to check the count after a refresh that sees two new rows.
        const int before = table.RecordCount();

        // A new row gets its AutoNumber key read back through the proxy.
        table.Append();
        table.FieldByName(QStringLiteral("CmptbNm")).SetValue(QStringLiteral("Разъём USB-C"));
        table.Post();
        // After Post the key field holds the key the proxy returned, and the direct read of that
        // key proves the row reached the file.
        const QVariant key = table.FieldByName(QStringLiteral("CmptbID")).Value();
        QVERIFY(key.toLongLong() > 0);
        QCOMPARE(
            db::scalar(f.file(), QStringLiteral("SELECT CmptbNm FROM Cmptb WHERE CmptbID = :p"), {{QStringLiteral("p"), key}}),
            QVariant(QStringLiteral("Разъём USB-C")));

        table.Edit();
        table.FieldByName(QStringLiteral("CmptbNm")).SetValue(QStringLiteral("Разъём Lightning"));
        table.Post();
        QCOMPARE(
            db::scalar(f.file(), QStringLiteral("SELECT CmptbNm FROM Cmptb WHERE CmptbID = :p"), {{QStringLiteral("p"), key}}),
            QVariant(QStringLiteral("Разъём Lightning")));

        // A parameterised query finds it, letter case ignored by the file's collation.
        TQuery query(proxy.get());
        query.SetSQL(QStringLiteral("SELECT * FROM Cmptb WHERE CmptbNm = :pNm"));
        // The search text differs from the stored name only in letter case.
        query.ParamByName(QStringLiteral("pNm")).Value = QStringLiteral("разъём LIGHTNING");
        query.Open();
        QCOMPARE(query.RecordCount(), 1);
        QCOMPARE(query.FieldByName(QStringLiteral("CmptbID")).Value().toLongLong(), key.toLongLong());

        // A refresh over the proxy reads again: another connection's row appears.
        f.local->exec(QStringLiteral("INSERT INTO Cmptb (CmptbNm) VALUES ('Другой')"));
        // The row inserted directly did not exist when the table opened; before + 2 counts it and
        // the appended row.
        table.Refresh();
        QCOMPARE(table.RecordCount(), before + 2);

        QVERIFY(table.Locate(QStringLiteral("CmptbID"), key));
        // The delete goes through the proxy and is checked on the file.
        table.Delete();
        QCOMPARE(
            db::scalar(f.file(), QStringLiteral("SELECT count(*) FROM Cmptb WHERE CmptbID = :p"), {{QStringLiteral("p"), key}})
                .toInt(),
            0);
    }

    void updatesGiveTheirCountAndInsertsTheirKey()
    {
        ProxyFixture f;
        const std::unique_ptr<db::Connection> proxy = f.connectProxy();
        proxy->exec(QString::fromLatin1(ProbeTable));
        // Inserted directly, so three rows have S = 'a' and one 'b'.
        f.local->exec(QStringLiteral("INSERT INTO Probe (N, S) VALUES (1, 'a'), (2, 'a'), (3, 'b'), (4, 'a')"));

        const std::unique_ptr<db::Cursor> update = proxy->newCursor(QStringLiteral("UPDATE Probe SET N = N * 10 WHERE S = :pS"));
        // The upper-case A still matches the three 'a' rows through the column's collation, so
        // changes() must be 3.
        update->bind(QStringLiteral("pS"), QStringLiteral("A"));
        update->execute();
        QCOMPARE(proxy->changes(), 3);
        // Rebinding the same cursor with a value matching no row must reset the count to 0, not
        // keep 3.
        update->bind(QStringLiteral("pS"), QStringLiteral("none"));
        update->execute();
        QCOMPARE(proxy->changes(), 0);
        // After the update N is 10, 20, 3 and 40, which sum to 73.
        QCOMPARE(db::scalar(f.file(), QStringLiteral("SELECT sum(N) FROM Probe")).toInt(), 73);

        // In key mode the insert's new key comes back; without it the last key stays.
        const std::unique_ptr<db::Cursor> insert = proxy->newCursor(QStringLiteral("INSERT INTO Probe (N) VALUES (:pN)"));
        insert->bind(QStringLiteral("pN"), 5);
        const qint64 key = insert->executeAndReadBackKey();
        // The returned key is compared with the file's largest ID, which is the new row since IDs
        // only grow.
        QCOMPARE(key, db::scalar(f.file(), QStringLiteral("SELECT max(ID) FROM Probe")).toLongLong());
        QCOMPARE(proxy->lastInsertId(), key);
        QCOMPARE(proxy->changes(), 1);
        insert->bind(QStringLiteral("pN"), 6);
        // A plain execute inserts key + 1 but, as the test expects, leaves lastInsertId at the
        // last key read back.
        insert->execute();
        QCOMPARE(proxy->lastInsertId(), key);
        // With key and key + 1 already used, the next insert gets key + 2.
        QCOMPARE(insert->executeAndReadBackKey(), key + 2);
    }

    void engineErrorsComeBackAsTheirText_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<bool>("query");
        QTest::newRow("missing table") << "SELECT * FROM NoSuchTable" << true;
        QTest::newRow("syntax") << "SELEKT 1" << true;
        // Rows marked false are run with execute, the others with step, matching how a caller runs
        // queries and changes.
        QTest::newRow("not null") << "INSERT INTO DvcSts (StsID) VALUES (999)" << false;
        QTest::newRow("unique key") << "INSERT INTO DvcSts (StsID, StsNm, NtfEnbl) VALUES (1, 'x', 0)" << false;
    }
    void engineErrorsComeBackAsTheirText()
    {
        QFETCH(QString, sql);
        QFETCH(bool, query);
        ProxyFixture f;
        const std::unique_ptr<db::Connection> proxy = f.connectProxy();
        const auto run = [&](db::Connection& c) {
            return errorOf([&] {
                const std::unique_ptr<db::Cursor> st = c.newCursor(sql);
                // Queries fail on their first step and changes on execute, so each row uses the
                // call that reaches the engine.
                query ? void(st->step()) : st->execute();
            });
        };
        const QString direct = run(*f.local);
        // A non-empty direct error proves the row fails at all, so the proxy's equal text is not
        // two empty strings.
        QVERIFY(!direct.isEmpty());
        QCOMPARE(run(*proxy), direct);
    }

    void damagedRepliesAreErrors_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("queryError");  // a pattern
        QTest::addColumn<QString>("updateError");
        QTest::newRow("unknown kind") << "unknown-kind"
                                      << "^Packet type error$"
                                      << "^Packet type error$";
        QTest::newRow("cut short") << "cut-short"
                                   << "^The proxy's reply is cut short: \\d+ of the \\d+ bytes of its body arrived$"
                                   << "^The proxy's reply is cut short: \\d+ of the \\d+ bytes of its body arrived$";
        // The query error is matched only at its start; the empty update pattern means the update
        // must succeed in this mode.
        QTest::newRow("row count beyond the rows") << "overcount"
                                                   << "^The proxy's reply is damaged: "
                                                   << "";
    }
    void damagedRepliesAreErrors()
    {
        QFETCH(QString, mode);
        QFETCH(QString, queryError);
        QFETCH(QString, updateError);
        // The mode makes the proxy send the damaged reply under test.
        ProxyFixture f(mode);
        const std::unique_ptr<db::Connection> proxy = f.connectProxy();
        const std::unique_ptr<db::Cursor> select =
            proxy->newCursor(QStringLiteral("SELECT StsID, StsNm FROM DvcSts ORDER BY StsID"));
        // Twice: the failed exchange leaves the statement and the connection usable.
        for (int attempt = 0; attempt < 2; ++attempt) {
            // The same cursor is stepped twice, and both attempts must give the same kind of
            // error.
            const QString error = errorOf([&] { select->step(); });
            QVERIFY2(QRegularExpression(queryError).match(error).hasMatch(), qPrintable(error));
        }
        // Run after the failed queries on the same connection, so it also checks the connection
        // can still be used.
        const QString update = errorOf([&] { proxy->exec(QStringLiteral("UPDATE DvcSts SET OrdN = OrdN")); });
        if (updateError.isEmpty())
            QCOMPARE(update, QString());
        else
            QVERIFY2(QRegularExpression(updateError).match(update).hasMatch(), qPrintable(update));
    }

    void nothingListeningIsAConnectError()
    {
        TestProgramFolder folder;
        // Listening on port 0 makes the system pick a free port; closing it right away leaves a
        // port with nothing listening.
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
        const quint16 port = probe.serverPort();
        probe.close();
        setPortSetting(QString::number(port));
        RegisterProxySqlDriver(AppDir);
        // Connect is outside errorOf, so it must not fail here; the refusal is expected only when
        // the first statement runs.
        const std::unique_ptr<db::Connection> proxy = db::Connect(params(QStringLiteral("ZProxySQL")));
        const QString error = errorOf([&] { proxy->exec(QStringLiteral("SELECT 1")); });
        // The error text must carry the numeric socket error code for a refused connection
        // followed by a description.
        QVERIFY2(QRegularExpression(QStringLiteral("^Connect error: %1: .+").arg(int(QAbstractSocket::ConnectionRefusedError)))
                     .match(error)
                     .hasMatch(),
                 qPrintable(error));
    }

    void portSettingIsCheckedBeforeConnecting_data()
    {
        QTest::addColumn<bool>("present");
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("missing") << false << "" << false;
        QTest::newRow("empty") << true << "" << false;
        // 633525 does not fit in 16 bits, so it must be refused rather than cut down.
        QTest::newRow("633525") << true << "633525" << false;
        QTest::newRow("0") << true << "0" << false;
        QTest::newRow("65536") << true << "65536" << false;
        QTest::newRow("negative") << true << "-80" << false;
        QTest::newRow("not a number") << true << "port" << false;
        // 1 and 65535 are the ends of the accepted range; 0 and 65536 just outside it are refused.
        QTest::newRow("1") << true << "1" << true;
        QTest::newRow("65535") << true << "65535" << true;
    }
    void portSettingIsCheckedBeforeConnecting()
    {
        QFETCH(bool, present);
        QFETCH(QString, value);
        QFETCH(bool, accepted);
        TestProgramFolder folder;
        setPortSetting(value, present);
        RegisterProxySqlDriver(AppDir);
        std::unique_ptr<db::Connection> proxy;
        // The protocol is written in lower case here, so accepted rows also show that the driver
        // name is matched regardless of case.
        const QString error = errorOf([&] { proxy = db::Connect(params(QStringLiteral("zproxysql"))); });
        if (accepted) {
            QCOMPARE(error, QString());
            // The driver must keep the configured port as written, 1 or 65535.
            QCOMPARE(static_cast<db::TZProxySQL_Connection&>(*proxy).port(), value.toUShort());
        } else {
            QVERIFY2(error.contains(PortKey), qPrintable(error));
            // A rejected setting must leave no connection object behind.
            QVERIFY(!proxy);
        }
    }

    // The driver numbers parameters as the engine does, or the proxy's check refuses them.
    void parametersAreNumberedAsTheEngineDoes_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::newRow("named, repeated") << "SELECT :a, :b, :a, :b";
        QTest::newRow("numbered") << "SELECT ?, ?3, ?, :x, ?2";
        QTest::newRow("signs differ") << "SELECT @x, :x, $x, :x";
        QTest::newRow("quoted and commented") << "SELECT ':no' AS \"@no\", 1 AS [$no], 2 AS `:no`, :yes -- :no\n, /* ?9 */ :also";
        QTest::newRow("doubled quotes") << "SELECT 'it''s :no', :yes AS \"a\"\":no\"";
        QTest::newRow("cyrillic name, blob literal") << "SELECT x'00ff', :pКлюч, X'01'";
        QTest::newRow("jet names") << "SELECT [Dvc].[DvcID] FROM Dvc WHERE Dvc.DvcID = :pDvcID AND Dvc.Dt > :pDt";
    }
    void parametersAreNumberedAsTheEngineDoes()
    {
        QFETCH(QString, sql);
        TestProgramFolder folder;
        db::Database database;
        // Statements are prepared against the program's real database so that table names such as
        // Dvc in the rows exist.
        OpenProgramDatabase(database, AppDir);
        const db::Statement engine(database, sql);
        // The driver's own list of names must match the engine's for each row, including repeated,
        // numbered and quoted cases.
        QCOMPARE(db::sqlParameterNames(sql), engine.parameterNames());
    }
};

// The tests run without a GUI application object; QProcess and QTcpServer need only the core event
// loop.
QTEST_GUILESS_MAIN(TestProxySql)
#include "tst_proxysql.moc"
