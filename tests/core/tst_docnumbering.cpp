// Repair numbers drawn from the shared counter.
#include "core/docnumbering.h"
#include "core/schema.h"
#include "platform/clock.h"
#include "platform/db/database.h"
#include "testserver.h"

#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Key of the SQLCipher file made in initTestCase. drawNumbers uses it as well, so the second
// process can open the same file.
const QByteArray testKey = "numbering key";

// Sets Data and DocCntr on every Cfg row, since there is no WHERE. A null QVariant stores a Null
// counter.
void setCfg(db::Database& database, const QString& data, const QVariant& counter)
{
    db::Statement st(database, QStringLiteral("UPDATE Cfg SET Data = :pData, DocCntr = :pDocCntr"));
    st.bind(QStringLiteral("pData"), data);
    st.bind(QStringLiteral("pDocCntr"), counter);
    st.execute();
}

QVariant counter(db::Database& database) { return db::scalar(database, QStringLiteral("SELECT DocCntr FROM Cfg")); }

// A connection that may read but not write.
void makeReadOnly(db::Database& database)
{
    database.exec(database.handle() ? QStringLiteral("PRAGMA query_only = 1")
                                    : QStringLiteral("SET default_transaction_read_only = on"));
}

// Second process: draws numbers from the database and prints one per line.
int drawNumbers(const QString& protocol, const QString& name, int count)
{
    // The connection is rebuilt from the command-line arguments: only protocol, database name and
    // key, which is all this process gets from the parent.
    db::ConnectParams params;
    params.protocol = protocol;
    params.database = name;
    params.key = testKey;
    db::Database database;
    database.connect(params);
    // An empty IniFile is enough, since GetNewDocN loads the settings from the database itself
    // (draw checks this).
    IniFile settings;
    QTextStream out(stdout);
    for (int i = 0; i < count; ++i)
        out << GetNewDocN(database, settings) << '\n';
    return 0;
}

}  // namespace

class TestDocNumbering : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    std::unique_ptr<testserver::Database> m_server;  // on the test server: the database there
    db::ConnectParams m_params;  // how every connection of the test reaches the database
    db::Database m_db;

private slots:
    void initTestCase()
    {
        // On the test server the schema and first rows are created in the server's database;
        // otherwise a new SQLCipher file is made in the temporary folder.
        if (testserver::Active()) {
            m_server = std::make_unique<testserver::Database>();
            m_params = m_server->Params();
            m_db.connect(m_params);
            CreateSchemaAndFirstRows(m_db);
        } else {
            m_params.protocol = QString::fromLatin1(db::SqlCipherProtocol);
            m_params.database = m_dir.filePath(QStringLiteral("vlbrk.mdb"));
            m_params.key = testKey;
            CreateDatabase(m_params.database, testKey);
            m_db.connect(m_params);
        }
        // A fixed clock of 15 June 2025, so [YY] becomes "25" in every number drawn.
        SetCurrentDateTimeForTests(QDateTime(QDate(2025, 6, 15), QTime(12, 0)));
    }

    void cleanupTestCase()
    {
        // Resets the clock fixed in initTestCase before the connection closes.
        SetCurrentDateTimeForTests(QDateTime());
        m_db.close();
    }

    void format_data()
    {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<int>("width");
        QTest::addColumn<qint64>("counter");
        QTest::addColumn<QString>("expected");
        // Placeholders match in any letter case, and each [N] is replaced. [N] is padded with
        // zeros to the width (37 at width 4 gives "0037"); width 0 or less means no padding, and a
        // longer number is kept whole.
        QTest::newRow("default") << "[YY]-[N]" << 4 << qint64(37) << "25-0037";
        QTest::newRow("lower case") << "[yy]/[n]" << 4 << qint64(37) << "25/0037";
        QTest::newRow("mixed case") << "[Yy]-[n]-[N]" << 3 << qint64(5) << "25-005-005";
        QTest::newRow("width 0") << "[YY]-[N]" << 0 << qint64(37) << "25-37";
        QTest::newRow("negative width") << "[N]" << -3 << qint64(37) << "37";
        QTest::newRow("longer than width") << "[N]" << 2 << qint64(12345) << "12345";
        QTest::newRow("no [N]") << "Ремонт [YY]" << 4 << qint64(37) << "Ремонт 25";
        QTest::newRow("no placeholders") << "R" << 4 << qint64(37) << "R";
        QTest::newRow("empty pattern") << "" << 4 << qint64(37) << "";
    }

    void format()
    {
        QFETCH(QString, pattern);
        QFETCH(int, width);
        QFETCH(qint64, counter);
        QFETCH(QString, expected);
        // The date is passed in, so these rows do not depend on the clock.
        QCOMPARE(FormatDocNumber(pattern, width, counter, QDate(2025, 6, 15)), expected);
    }

    void draw_data()
    {
        QTest::addColumn<QString>("settings");
        QTest::addColumn<QVariant>("counterBefore");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<qint64>("counterAfter");
        // The counter goes one past the number drawn. A Null counter is drawn as 1 and then stored
        // as 2.
        QTest::newRow("defaults") << "" << QVariant(37) << "25-0037" << qint64(38);
        QTest::newRow("stored pattern and width") << "[AutoNum]\nFmt=[yy]-[n]\nNumCharCnt=4\n"
                                                  << QVariant(37) << "25-0037" << qint64(38);
        QTest::newRow("width 0") << "[AutoNum]\nNumCharCnt=0\n" << QVariant(37) << "25-37" << qint64(38);
        QTest::newRow("Null counter counts as 1") << "" << QVariant() << "25-0001" << qint64(2);
        QTest::newRow("pattern without [N]") << "[AutoNum]\nFmt=Z-[YY]\n" << QVariant(9) << "Z-25" << qint64(10);
    }

    void draw()
    {
        QFETCH(QString, settings);
        QFETCH(QVariant, counterBefore);
        QFETCH(QString, expected);
        QFETCH(qint64, counterAfter);
        setCfg(m_db, settings, counterBefore);
        IniFile shared;
        // A section written first, which must be gone afterwards, shows that GetNewDocN replaces
        // the IniFile's content with Cfg.Data.
        shared.writeString(QStringLiteral("Stale"), QStringLiteral("Key"), QStringLiteral("1"));
        QCOMPARE(GetNewDocN(m_db, shared), expected);
        QCOMPARE(counter(m_db).toLongLong(), counterAfter);
        // the settings were reloaded from the database
        QVERIFY(!shared.sectionExists(QStringLiteral("Stale")));
        QCOMPARE(shared.text(), settings);
    }

    void patternWithoutNStillAdvances()
    {
        // The counter advances from 1 to 3 although the text never changes.
        setCfg(m_db, QStringLiteral("[AutoNum]\nFmt=SAME\n"), 1);
        IniFile shared;
        QCOMPARE(GetNewDocN(m_db, shared), QStringLiteral("SAME"));
        QCOMPARE(GetNewDocN(m_db, shared), QStringLiteral("SAME"));
        QCOMPARE(counter(m_db).toLongLong(), qint64(3));
    }

    void insideACallersTransaction()
    {
        setCfg(m_db, QString(), 50);
        IniFile shared;
        {
            // The draw joins the caller's transaction. Rolled back, the counter stays at 50;
            // committed, it moves to 51, and both times the number is 25-0050.
            db::Transaction outer(m_db);
            QCOMPARE(GetNewDocN(m_db, shared), QStringLiteral("25-0050"));
            // rolled back with the caller's work
        }
        QCOMPARE(counter(m_db).toLongLong(), qint64(50));
        {
            db::Transaction outer(m_db);
            QCOMPARE(GetNewDocN(m_db, shared), QStringLiteral("25-0050"));
            outer.commit();
        }
        QCOMPARE(counter(m_db).toLongLong(), qint64(51));
    }

    // A counter that can't be stored gives no number: a number handed out without the counter
    // moving past it would be handed out again.
    void failureToStoreGivesNoNumber_data()
    {
        QTest::addColumn<bool>("busy");
        QTest::newRow("read-only connection") << false;
        QTest::newRow("write lock held by another copy") << true;
    }
    void failureToStoreGivesNoNumber()
    {
        QFETCH(bool, busy);
        setCfg(m_db, QString(), 70);
        {
            db::Database other;
            other.connect(m_params);
            if (busy) {
                // BEGIN IMMEDIATE takes the write lock on m_db, and the 50 ms lock timeout makes
                // the other connection give up soon instead of waiting.
                m_db.exec(QStringLiteral("BEGIN IMMEDIATE"));
                other.setLockTimeout(50);
            } else {
                makeReadOnly(other);
            }
            IniFile shared;
            try {
                const QString n = GetNewDocN(other, shared);
                QFAIL(qPrintable(QStringLiteral("a number was handed out: ") + n));
            } catch (const EDatabaseError& e) {
                // The error kind must match the cause: Busy for the held lock, ReadOnly for the
                // read-only connection.
                QVERIFY2(e.kind() == (busy ? TDbErrorKind::Busy : TDbErrorKind::ReadOnly), qPrintable(e.message()));
            }
            // A failed draw must leave no transaction open on the connection.
            QVERIFY(!other.inTransaction());
            if (busy)
                m_db.exec(QStringLiteral("COMMIT"));
            // Once the file is free the draw goes on from where the counter stands.
            if (busy)
                QCOMPARE(GetNewDocN(other, shared), QStringLiteral("25-0070"));
        }
        // 71 after the busy case, because its second draw took 70. The read-only case never moved
        // the counter.
        QCOMPARE(counter(m_db).toLongLong(), qint64(busy ? 71 : 70));
    }

    void twoProcessesNeverDrawTheSameNumber()
    {
        // Format [N] with width 0, so every number is a plain integer that can be checked against
        // 1 to 400.
        setCfg(m_db, QStringLiteral("[AutoNum]\nFmt=[N]\nNumCharCnt=0\n"), 1);
        const int perProcess = 200;
        QProcess other;
        // Starts this same test binary with --draw, so it draws from the same database while this
        // process draws its own 200 numbers.
        other.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--draw"), m_params.protocol, m_params.database, QString::number(perProcess)});
        QVERIFY(other.waitForStarted());
        QStringList mine;
        IniFile shared;
        for (int i = 0; i < perProcess; ++i)
            mine << GetNewDocN(m_db, shared);
        // Waits up to two minutes for the child's 200 draws.
        QVERIFY(other.waitForFinished(120000));
        QCOMPARE(other.exitCode(), 0);
        const QStringList theirs = QString::fromUtf8(other.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QCOMPARE(theirs.size(), perProcess);
        QSet<QString> all;
        for (const QString& n : mine + theirs)
            all.insert(n);
        // 400 distinct numbers, exactly 1 to 400, and the counter left at 401: no number was drawn
        // twice and none was skipped.
        QCOMPARE(all.size(), 2 * perProcess);
        QCOMPARE(counter(m_db).toLongLong(), qint64(2 * perProcess + 1));
        for (int n = 1; n <= 2 * perProcess; ++n)
            QVERIFY(all.contains(QString::number(n)));
    }
};

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    // With exactly --draw and three more arguments the binary acts as the drawing child and never
    // reaches QTest.
    if (argc == 5 && QByteArray(argv[1]) == "--draw")
        return drawNumbers(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]), QByteArray(argv[4]).toInt());
    TestDocNumbering test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_docnumbering.moc"
