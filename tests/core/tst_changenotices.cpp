// Windows hear what this copy committed: (table, key, kind) of every row written, once per
// committed write, after the commit, in the order written; nothing for a rollback; a nested
// scope only at the outer commit; another connection's writes not at all.
#include "insertrow.h"
#include "repairfixture.h"

#include "core/changenotices.h"
#include "core/writescope.h"

#include <QTest>

namespace {
using Kind = TChangeKind;

// Every notice the hub sends, one list per committed write.
struct NoticeLog {
    // Holds one entry per Committed signal, in the order the signals arrive.
    QList<TChangeNotices> writes;
    QMetaObject::Connection connection;
    NoticeLog()
    {
        // The lambda captures this, so the destructor disconnects it; otherwise a later commit
        // would append to a log that no longer exists.
        connection = QObject::connect(&TChangeHub::Instance(), &TChangeHub::Committed,
                                      [this](const TChangeNotices& notices) { writes << notices; });
    }
    ~NoticeLog() { QObject::disconnect(connection); }
};

int insertRepair(RepairFixture& f)
{
    // Each helper returns the result of InsertRow, which the tests compare with the keys carried
    // in the notices.
    return fixture::InsertRow(f.dm->DB,
                              QStringLiteral("INSERT INTO Dvc (DvcTp, Brnd, LSts, WrntRpr) VALUES (:pTp, :pBrnd, 1, 0)"),
                              {{QStringLiteral("pTp"), f.typeKey}, {QStringLiteral("pBrnd"), f.makerKey}});
}
int insertStatus(RepairFixture& f, int repair)
{
    return fixture::InsertRow(f.dm->DB,
                              QStringLiteral("INSERT INTO DvcStsHst (Dvc, Dt, Sts) VALUES (:pDvc, '2026-12-13 10:00:00', 1)"),
                              {{QStringLiteral("pDvc"), repair}});
}
int insertMoney(RepairFixture& f, int repair)
{
    return fixture::InsertRow(f.dm->DB,
                              QStringLiteral("INSERT INTO Csh (Dt, Amt, Dvc) VALUES ('2026-12-13 10:00:00', 100, :pDvc)"),
                              {{QStringLiteral("pDvc"), repair}});
}
}  // namespace

class TestChangeNotices : public QObject {
    Q_OBJECT
private slots:
    void scopeSendsItsRowsOnceAfterCommit()
    {
        RepairFixture f;
        NoticeLog log;
        // Opens a transaction on the fixture's connection; the inserts below are told only once it
        // commits.
        TWriteScope write(f.dm->DB);
        const int repair = insertRepair(f);
        const int status = insertStatus(f, repair);
        const int money = insertMoney(f, repair);
        QVERIFY(log.writes.isEmpty());  // nothing while the transaction is open
        write.commit();
        QCOMPARE(log.writes.size(), 1);
        // The list follows insert order: repair, status, money.
        const TChangeNotices expected{{QStringLiteral("Dvc"), repair, Kind::Added},
                                      {QStringLiteral("DvcStsHst"), status, Kind::Added},
                                      {QStringLiteral("Csh"), money, Kind::Added}};
        QCOMPARE(log.writes.first(), expected);
    }

    void rollbackSendsNothing()
    {
        RepairFixture f;
        NoticeLog log;
        {
            TWriteScope write(f.dm->DB);
            const int repair = insertRepair(f);
            insertStatus(f, repair);
            insertMoney(f, repair);
        }  // rolled back
        {
            TWriteScope write(f.dm->DB);
            insertRepair(f);
            // An explicit rollback before the scope ends gives the same silence as dropping the
            // scope.
            write.rollback();
        }
        QVERIFY(log.writes.isEmpty());
        // The next write is told alone, not with the rolled-back rows.
        const int repair = insertRepair(f);
        // Outside any scope the insert commits on its own, so its notice has arrived by the time
        // insertRepair returns.
        QCOMPARE(log.writes.size(), 1);
        QCOMPARE(log.writes.first(), (TChangeNotices{{QStringLiteral("Dvc"), repair, Kind::Added}}));
    }

    void nestedScopeSendsAtTheOuterCommit()
    {
        RepairFixture f;
        NoticeLog log;
        TWriteScope outer(f.dm->DB);
        const int repair = insertRepair(f);
        int status = 0;
        {
            TWriteScope inner(f.dm->DB);
            status = insertStatus(f, repair);
            // The inner commit only folds the row into the outer transaction; nothing is told yet.
            inner.commit();
        }
        {
            TWriteScope dropped(f.dm->DB);
            insertMoney(f, repair);
        }  // the savepoint's row is not written
        QVERIFY(log.writes.isEmpty());
        outer.commit();
        QCOMPARE(log.writes.size(), 1);
        // The money row from the dropped scope is absent from the list.
        QCOMPARE(log.writes.first(), (TChangeNotices{{QStringLiteral("Dvc"), repair, Kind::Added},
                                                     {QStringLiteral("DvcStsHst"), status, Kind::Added}}));
    }

    void writeOutsideScopeIsToldAtOnce()
    {
        RepairFixture f;
        const int repair = insertRepair(f);
        // The log is created after the insert, so it hears only the writes below.
        NoticeLog log;
        // The update touches the one repair, which is reported as Changed under its key.
        f.exec("UPDATE Dvc SET SN = 'X1' WHERE DvcID > 0");
        QCOMPARE(log.writes.size(), 1);
        QCOMPARE(log.writes.first(), (TChangeNotices{{QStringLiteral("Dvc"), repair, Kind::Changed}}));
        db::Statement remove(f.dm->DB, QStringLiteral("DELETE FROM Dvc WHERE DvcID = :pKey"));
        remove.bind(QStringLiteral("pKey"), repair);
        remove.execute();
        // The DELETE is a committed write of its own, so it arrives as a second list.
        QCOMPARE(log.writes.size(), 2);
        QCOMPARE(log.writes.last(), (TChangeNotices{{QStringLiteral("Dvc"), repair, Kind::Removed}}));
    }

    void failedStatementInsideScopeLeavesNoNotice()
    {
        RepairFixture f;
        const int repair = insertRepair(f);
        // The log is created after the repair exists, so only writes made inside the scope are
        // heard.
        NoticeLog log;
        TWriteScope write(f.dm->DB);
        insertMoney(f, repair);
        // The second row breaks the key: the engine undoes the statement, the first row stays.
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, f.exec("UPDATE Dvc SET DvcTp = NULL WHERE DvcID > 0"));
        // The commit after the failed statement still sends a list, holding only the money row;
        // the undone update leaves no Dvc notice.
        write.commit();
        QCOMPARE(log.writes.size(), 1);
        QCOMPARE(log.writes.first().size(), 1);
        QCOMPARE(log.writes.first().first().table, QStringLiteral("Csh"));
    }

    void rowsOfOneWriteAreMerged_data()
    {
        QTest::addColumn<QList<int>>("kinds");  // db::RowChange::Kind of one row, in order
        QTest::addColumn<int>("expected");  // TChangeKind, -1: no notice
        const int added = int(db::RowChange::Kind::Added), changed = int(db::RowChange::Kind::Changed),
                  removed = int(db::RowChange::Kind::Removed);
        // Several changes to one row merge into one notice: a row added and then changed stays
        // Added, added and then removed leaves none, and removed and then added counts as Changed.
        // In the other rows the last kind stands.
        QTest::newRow("added, changed") << QList<int>{added, changed, changed} << int(Kind::Added);
        QTest::newRow("changed twice") << QList<int>{changed, changed} << int(Kind::Changed);
        QTest::newRow("changed, removed") << QList<int>{changed, removed} << int(Kind::Removed);
        QTest::newRow("added, removed") << QList<int>{added, removed} << -1;
        QTest::newRow("added, removed, added") << QList<int>{added, removed, added} << int(Kind::Added);
        QTest::newRow("removed, added") << QList<int>{removed, added} << int(Kind::Changed);
    }
    void rowsOfOneWriteAreMerged()
    {
        QFETCH(QList<int>, kinds);
        QFETCH(int, expected);
        // The Csh row with key 7 checks that merging one row leaves the other rows intact.
        db::RowChanges rows{{QStringLiteral("Csh"), 7, db::RowChange::Kind::Added}};  // another row first
        for (int kind : kinds)
            rows.push_back({QStringLiteral("Dvc"), 3, db::RowChange::Kind(kind)});
        rows.push_back({QStringLiteral("dvc"), 4, db::RowChange::Kind::Changed});  // case of the name ignored
        const TChangeNotices merged = MergeRowChanges(rows);
        // NoticedKeys gives the keys noticed for a table, matched without regard to case, and
        // optionally only those of the listed kinds.
        QCOMPARE(NoticedKeys(merged, QStringLiteral("Csh")), QList<qint64>{7});
        QCOMPARE(NoticedKeys(merged, QStringLiteral("DVC"), {Kind::Changed}).contains(4), true);
        // Only the Dvc row has key 3, so this picks out that row's merged notice.
        const TChangeNotices repair3 = [&] {
            TChangeNotices found;
            for (const TChangeNotice& notice : merged)
                if (notice.key == 3)
                    found << notice;
            return found;
        }();
        if (expected < 0) {
            QVERIFY(repair3.isEmpty());
        } else {
            QCOMPARE(repair3.size(), 1);
            QCOMPARE(int(repair3.first().kind), expected);
        }
    }

    void anotherConnectionIsNotNoticed()
    {
        RepairFixture f;
        NoticeLog log;
        db::Database other;
        OpenProgramDatabase(other, AppDir);
        // This write goes through a second connection to the same file, and the hub does not hear
        // it.
        other.exec(QStringLiteral("UPDATE Usr SET FltrOn = 1"));
        QVERIFY(log.writes.isEmpty());
    }

    void watcherHearsItsTablesInCommitOrder()
    {
        RepairFixture f;
        QObject owner;
        QList<TChangeNotices> heard;
        bool wroteOnce = false;
        // A window that writes while it is told: its own write is told after, not inside.
        WatchTables(&owner, {QStringLiteral("dvc"), QStringLiteral("Csh")}, [&](const TChangeNotices& notices) {
            heard << notices;
            if (!wroteOnce) {
                wroteOnce = true;
                // The money row goes to the repair named in the notice; it commits on its own,
                // after the scope's commit has already been told.
                insertMoney(f, int(notices.first().key));
                QCOMPARE(heard.size(), 1);
            }
        });
        TWriteScope write(f.dm->DB);
        const int repair = insertRepair(f);
        insertStatus(f, repair);  // not a table of the watcher
        write.commit();
        // Both lists have arrived by the time commit returns: first the Dvc insert, then the money
        // written from inside the callback. The status row is filtered out.
        QCOMPARE(heard.size(), 2);
        QCOMPARE(heard[0], (TChangeNotices{{QStringLiteral("Dvc"), repair, Kind::Added}}));
        QCOMPARE(heard[1].size(), 1);
        QCOMPARE(heard[1].first().table, QStringLiteral("Csh"));
    }
};

// Runs the slots under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(TestChangeNotices)
#include "tst_changenotices.moc"
