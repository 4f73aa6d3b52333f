// The repairs of an order: putting repairs into an order and taking them out, each pair at most
// once, also when two copies of the program add the same repairs to one order at the same time.
#include "programfolder.h"

#include "core/ops/orderrepairs.h"

#include <QProcess>
#include <QtTest>

namespace {
constexpr int ConcurrentRepairs = 50;

// The repairs 1..count.
QList<qint64> firstRepairs(int count)
{
    QList<qint64> keys;
    for (qint64 key = 1; key <= count; ++key)
        keys << key;
    return keys;
}

// Another copy of the program: "--add-to-order FOLDER ORDER" adds the repairs 1..50 to the order
// of the database in the program folder FOLDER; its exit code tells whether it did.
int runCopyIfAsked(int argc, char* argv[])
{
    if (argc != 4 || QByteArray(argv[1]) != "--add-to-order")
        return -1;
    try {
        db::Database database;
        OpenProgramDatabase(database, QString::fromLocal8Bit(argv[2]));
        AddRepairsToOrder(database, QByteArray(argv[3]).toLongLong(), firstRepairs(ConcurrentRepairs));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "copy: %s\n", e.what());
        return 1;
    }
    return 0;
}
}  // namespace

class TestOrderRepairs : public QObject {
    Q_OBJECT
    std::unique_ptr<TestProgramFolder> folder;
    db::Database database;

    int pairCount(qint64 order)
    {
        return db::scalar(database, QStringLiteral("SELECT Count(*) FROM DvcOrd WHERE Ord = :pOrd"), {{"pOrd", order}}).toInt();
    }
    void addPair(qint64 repair, qint64 order)
    {
        db::Statement insert(database, QStringLiteral("INSERT INTO DvcOrd (Dvc, Ord) VALUES (:pDvc, :pOrd)"));
        insert.bind(QStringLiteral("pDvc"), repair);
        insert.bind(QStringLiteral("pOrd"), order);
        insert.execute();
    }

private slots:
    void init()
    {
        folder = std::make_unique<TestProgramFolder>();
        OpenProgramDatabase(database, AppDir);
    }
    void cleanup()
    {
        database.close();
        folder.reset();
    }

    // A pair already stored is left as it is; each pair is written once.
    void addingLeavesStoredPairs_data()
    {
        QTest::addColumn<QList<qint64>>("stored");
        QTest::addColumn<QList<qint64>>("adding");
        QTest::addColumn<QList<qint64>>("added");
        QTest::addColumn<QList<qint64>>("after");
        QTest::newRow("none stored") << QList<qint64>{} << QList<qint64>{3, 1} << QList<qint64>{3, 1} << QList<qint64>{1, 3};
        QTest::newRow("the same again") << QList<qint64>{1, 3} << QList<qint64>{3, 1} << QList<qint64>{} << QList<qint64>{1, 3};
        QTest::newRow("one of them stored") << QList<qint64>{3} << QList<qint64>{3, 4} << QList<qint64>{4} << QList<qint64>{3, 4};
        QTest::newRow("one repair twice in the list")
            << QList<qint64>{} << QList<qint64>{5, 5} << QList<qint64>{5} << QList<qint64>{5};
    }
    void addingLeavesStoredPairs()
    {
        QFETCH(QList<qint64>, stored);
        QFETCH(QList<qint64>, adding);
        QFETCH(QList<qint64>, added);
        QFETCH(QList<qint64>, after);
        for (const qint64 repair : stored)
            addPair(repair, 7);
        addPair(3, 8);  // another order's pair
        QList<int> progress;
        QCOMPARE(AddRepairsToOrder(database, 7, adding, [&progress](int done) { progress << done; }), added);
        QCOMPARE(OrderRepairs(database, 7), after);
        QCOMPARE(OrderRepairs(database, 8), QList<qint64>{3});
        QCOMPARE(progress.size(), adding.size());
        if (!adding.isEmpty())
            QCOMPARE(progress.last(), int(adding.size()));
    }

    // Taking repairs out of one order leaves them in their other orders.
    void removingLeavesOtherOrders()
    {
        for (const qint64 repair : {1, 2})
            addPair(repair, 7);
        addPair(1, 8);
        QCOMPARE(RemoveRepairsFromOrder(database, 7, {1, 4}), QList<qint64>{1});
        QCOMPARE(OrderRepairs(database, 7), QList<qint64>{2});
        QCOMPARE(OrderRepairs(database, 8), QList<qint64>{1});
    }

    // A failed write leaves the order as it was: nothing of it is stored.
    void aFailedWriteStoresNothing()
    {
        addPair(1, 7);
        database.exec(QStringLiteral("CREATE TRIGGER refuse4 BEFORE INSERT ON DvcOrd WHEN NEW.Dvc = 4 "
                                     "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
        QVERIFY_THROWS_EXCEPTION(std::exception, AddRepairsToOrder(database, 7, {2, 3, 4, 5}));
        QCOMPARE(OrderRepairs(database, 7), QList<qint64>{1});
        database.exec(QStringLiteral("CREATE TRIGGER refuseDelete BEFORE DELETE ON DvcOrd WHEN OLD.Dvc = 1 "
                                     "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
        addPair(2, 7);
        QVERIFY_THROWS_EXCEPTION(std::exception, RemoveRepairsFromOrder(database, 7, {2, 1}));
        QCOMPARE(OrderRepairs(database, 7), (QList<qint64>{1, 2}));
    }

    // Two copies of the program add the same repairs to one order at the same time: every pair
    // is stored once.
    void twoCopiesAddingTheSameRepairsStoreEachPairOnce()
    {
        database.close();
        QList<QProcess*> copies;
        for (int i = 0; i < 2; ++i) {
            auto* copy = new QProcess(this);
            copies << copy;
            copy->start(QCoreApplication::applicationFilePath(), {QStringLiteral("--add-to-order"), AppDir, QStringLiteral("9")});
        }
        for (QProcess* copy : copies) {
            QVERIFY(copy->waitForFinished(60000));
            QCOMPARE(copy->exitStatus(), QProcess::NormalExit);
            QVERIFY2(copy->exitCode() == 0, copy->readAllStandardError().constData());
        }
        OpenProgramDatabase(database, AppDir);
        QCOMPARE(pairCount(9), ConcurrentRepairs);
        QCOMPARE(OrderRepairs(database, 9), firstRepairs(ConcurrentRepairs));
    }
};

QTEST_MAIN_WRAPPER(TestOrderRepairs, if (const int copy = runCopyIfAsked(argc, argv); copy >= 0) return copy; QTEST_MAIN_SETUP())

#include "tst_orderrepairs.moc"
