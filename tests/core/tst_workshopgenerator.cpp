// The benchmarks' generated workshop is as the program keeps a workshop: every repair counted,
// each with a status history whose last status is the repair's, taken in no later than the
// present moment, and paid what its works and materials cost. A busy year (more repairs than
// hours) puts the last hours' repairs at the present moment itself.
#include "common/workshopgenerator.h"
#include "core/databasefile.h"
#include "core/gunit.h"
#include "core/schema.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

class TestWorkshopGenerator : public QObject {
    Q_OBJECT

    static qint64 count(db::Database& database, const QString& sql) { return db::scalar(database, sql).toLongLong(); }

private slots:
    void initTestCase() { InitGunit(QDir::tempPath(), QDir::temp().filePath(QStringLiteral("vlbrk-test-config"))); }

    void workshopKeptAsTheProgramKeepsIt_data()
    {
        QTest::addColumn<int>("repairs");
        QTest::addColumn<int>("years");
        QTest::newRow("a small workshop over years") << 600 << 3;
        // About two repairs an hour: the hour of intake of the last ones reaches past the present.
        QTest::newRow("a busy year") << 20000 << 1;
    }

    void workshopKeptAsTheProgramKeepsIt()
    {
        QFETCH(int, repairs);
        QFETCH(int, years);
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        CreateDatabase(DatabaseFilePath(folder.path()), DatabaseKey(folder.path()));
        db::Database database;
        database.open(DatabaseFilePath(folder.path()), DatabaseKey(folder.path()));
        WorkshopSize size = WorkshopSize::ForRepairs(repairs);
        size.years = years;
        size.clients = 300;
        size.goods = 300;
        size.movements = 3000;
        size.orders = 20;
        size.notifications = 20;
        size.users = 3;
        const WorkshopInfo info = GenerateWorkshop(database, size);

        QCOMPARE(count(database, QStringLiteral("SELECT count(*) FROM Dvc")), qint64(repairs));
        QCOMPARE(count(database, QStringLiteral("SELECT count(*) FROM DvcStsHst")), info.statusRows);
        // Each repair's last status is the newest of its history, which it always has.
        QCOMPARE(count(database, QStringLiteral("SELECT count(*) FROM Dvc WHERE LSts IS NULL OR LSts <> (SELECT h.Sts FROM "
                                                "DvcStsHst h WHERE h.Dvc = Dvc.DvcID ORDER BY h.Dt DESC, h.DvcStsID DESC "
                                                "LIMIT 1)")),
                 0);
        // Nothing happened after the present moment of the workshop (today, 9 o'clock).
        const QString now = QDateTime(QDate::currentDate(), QTime(9, 0)).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        QCOMPARE(db::scalar(database, QStringLiteral("SELECT count(*) FROM Dvc WHERE Dt > :pNow OR _Dt > :pNow"),
                            {{QStringLiteral("pNow"), now}})
                     .toLongLong(),
                 0);
        QCOMPARE(db::scalar(database, QStringLiteral("SELECT count(*) FROM DvcStsHst WHERE Dt > :pNow"),
                            {{QStringLiteral("pNow"), now}})
                     .toLongLong(),
                 0);
        // A repair that was paid was paid its works and materials.
        QCOMPARE(count(database, QStringLiteral(
                                     "SELECT count(*) FROM (SELECT Dvc, sum(Amt) AS Paid FROM Csh WHERE Dvc IS NOT NULL GROUP BY "
                                     "Dvc) p WHERE p.Paid <> (SELECT Coalesce(sum(w.Prc * w.Qnt), 0) FROM DvcWrk w WHERE w.Dvc "
                                     "= p.Dvc) + (SELECT Coalesce(sum(m.PrcOut * m.Qnt), 0) FROM TMCMv m JOIN TMCDoc d ON "
                                     "d.TMCDocID = m.TMCDoc WHERE d.Dvc = p.Dvc)")),
                 0);
        QVERIFY(count(database, QStringLiteral("SELECT count(*) FROM Csh WHERE Dvc IS NOT NULL")) > 0);
    }
};

QTEST_GUILESS_MAIN(TestWorkshopGenerator)
#include "tst_workshopgenerator.moc"
