// Analogue groups as the data module writes them: a new group takes a free group row or a new
// one, the last analogue leaving dissolves the group and frees its row for the next, a member of
// a larger group leaves alone, goods already in a group of two or more are not taken, and two
// copies adding at once never share one free group.
#include "warehousefixture.h"

#include "core/databasefile.h"

#include <QThread>
#include <atomic>

namespace {

QVariant groupOf(WarehouseFixture& f, int goods)
{
    return f.scalar("SELECT Cmptb FROM TMC WHERE TMCID = :pKey", {{QStringLiteral("pKey"), goods}});
}

int groupRows(WarehouseFixture& f) { return f.scalar("SELECT Count(*) FROM Cmptb").toInt(); }

}  // namespace

class TestAnalogueGroups : public QObject {
    Q_OBJECT

private slots:
    void addingTakesAFreeGroupElseANewOne_data()
    {
        QTest::addColumn<bool>("freeRow");
        QTest::newRow("a free row is reused") << true;
        QTest::newRow("no free row: a new one") << false;
    }

    void addingTakesAFreeGroupElseANewOne()
    {
        QFETCH(bool, freeRow);
        WarehouseFixture f;
        const int a = f.addGoods(QStringLiteral("A")), b = f.addGoods(QStringLiteral("B"));
        const int used = f.addGoods(QStringLiteral("U")), used2 = f.addGoods(QStringLiteral("U2"));
        // A group in use is never taken.
        f.exec("INSERT INTO Cmptb (CmptbNm) VALUES ('')");
        const int busy = f.scalar("SELECT Max(CmptbID) FROM Cmptb").toInt();
        f.dm->DB.exec(QStringLiteral("UPDATE TMC SET Cmptb = %1 WHERE TMCID IN (%2, %3)").arg(busy).arg(used).arg(used2));
        int free = 0;
        if (freeRow) {
            f.exec("INSERT INTO Cmptb (CmptbNm) VALUES ('')");
            free = f.scalar("SELECT Max(CmptbID) FROM Cmptb").toInt();
        }
        const int before = groupRows(f);

        QVERIFY(f.dm->AddAnalogue(a, b));

        const QVariant group = groupOf(f, a);
        QVERIFY(!IsNullValue(group));
        QCOMPARE(groupOf(f, b), group);
        QVERIFY(group.toInt() != busy);
        if (freeRow) {
            QCOMPARE(group.toInt(), free);
            QCOMPARE(groupRows(f), before);
        } else {
            QCOMPARE(groupRows(f), before + 1);
            QCOMPARE(f.scalar("SELECT CmptbNm FROM Cmptb WHERE CmptbID = :pKey", {{QStringLiteral("pKey"), group}}).toString(),
                     QString());
        }
        // The lists of the window: B is A's analogue.
        f.dm->qrCmptb_Lst.ParamByName(QStringLiteral("pTMCID")).Value = a;
        f.dm->qrCmptb_Lst.Open();
        QCOMPARE(f.dm->qrCmptb_Lst.RecordCount(), 1);
        QCOMPARE(f.dm->qrCmptb_Lst.FieldByName(QStringLiteral("TMCNm")).AsString(), QStringLiteral("B"));
    }

    void removingTheOnlyAnalogueDissolvesTheGroup()
    {
        WarehouseFixture f;
        const int a = f.addGoods(QStringLiteral("A")), b = f.addGoods(QStringLiteral("B"));
        const int c = f.addGoods(QStringLiteral("C")), d = f.addGoods(QStringLiteral("D"));
        QVERIFY(f.dm->AddAnalogue(a, b));
        const QVariant group = groupOf(f, a);

        f.dm->DeleteAnalogue(b);

        QVERIFY(IsNullValue(groupOf(f, a)));
        QVERIFY(IsNullValue(groupOf(f, b)));
        // The emptied row stays and is the next group.
        QCOMPARE(groupRows(f), 1);
        QVERIFY(f.dm->AddAnalogue(c, d));
        QCOMPARE(groupOf(f, c), group);
        QCOMPARE(groupRows(f), 1);
    }

    void aMemberOfALargerGroupLeavesAlone()
    {
        WarehouseFixture f;
        const int a = f.addGoods(QStringLiteral("A")), b = f.addGoods(QStringLiteral("B"));
        const int c = f.addGoods(QStringLiteral("C"));
        QVERIFY(f.dm->AddAnalogue(a, b));
        QVERIFY(f.dm->AddAnalogue(a, c));
        const QVariant group = groupOf(f, a);

        f.dm->DeleteAnalogue(c);

        QVERIFY(IsNullValue(groupOf(f, c)));
        QCOMPARE(groupOf(f, a), group);
        QCOMPARE(groupOf(f, b), group);
    }

    void onlyCandidatesJoin()
    {
        WarehouseFixture f;
        const int a = f.addGoods(QStringLiteral("A")), b = f.addGoods(QStringLiteral("B"));
        const int c = f.addGoods(QStringLiteral("C")), d = f.addGoods(QStringLiteral("D"));
        QVERIFY(f.dm->AddAnalogue(c, d));
        const QVariant theirs = groupOf(f, c);

        // D is in a group of two: not taken, nothing written.
        QVERIFY(!f.dm->AddAnalogue(a, d));
        QCOMPARE(groupOf(f, d), theirs);
        QVERIFY(IsNullValue(groupOf(f, a)));
        // Not the item itself, nor goods that are gone.
        QVERIFY(!f.dm->AddAnalogue(a, a));
        QVERIFY(!f.dm->AddAnalogue(a, 99999));
        QVERIFY(IsNullValue(groupOf(f, a)));
        // The candidates the goods book offers: neither C nor D, nor A itself.
        TQuery& candidates = f.dm->qrCmptb_AddPrt;
        candidates.ParamByName(QStringLiteral("pTMCID")).Value = a;
        candidates.Open();
        QStringList names;
        for (int row = 0; row < candidates.RecordCount(); ++row)
            names << candidates.RowValue(row, candidates.FieldByName(QStringLiteral("TMCNm"))).toString();
        names.sort();
        QCOMPARE(names, QStringList{QStringLiteral("B")});
        QVERIFY(f.dm->AddAnalogue(a, b));
    }

    // Another copy takes the one free group while this one adds: each pair ends in a group of
    // its own.
    void twoCopiesAddingAtOnceTakeTwoGroups()
    {
        WarehouseFixture f;
        const int a = f.addGoods(QStringLiteral("A")), b = f.addGoods(QStringLiteral("B"));
        const int c = f.addGoods(QStringLiteral("C")), d = f.addGoods(QStringLiteral("D"));
        f.exec("INSERT INTO Cmptb (CmptbNm) VALUES ('')");
        std::atomic<bool> holding{false};
        std::atomic<bool> failed{false};
        const QString appDir = AppDir;
        QThread* other = QThread::create([&] {
            try {
                db::Database database;
                OpenProgramDatabase(database, appDir);
                database.exec(QStringLiteral("BEGIN IMMEDIATE"));
                const QVariant free = db::scalar(
                    database, QStringLiteral("SELECT Cmptb.CmptbID FROM Cmptb LEFT JOIN TMC ON Cmptb.CmptbID = TMC.Cmptb "
                                             "GROUP BY Cmptb.CmptbID HAVING Count(TMC.TMCID) <= 0 LIMIT 1"));
                holding = true;
                // This copy's add starts meanwhile and must wait for the commit.
                QThread::msleep(300);
                database.exec(
                    QStringLiteral("UPDATE TMC SET Cmptb = %1 WHERE TMCID IN (%2, %3)").arg(free.toInt()).arg(c).arg(d));
                database.exec(QStringLiteral("COMMIT"));
            } catch (const std::exception&) {
                failed = true;
                holding = true;
            }
        });
        other->start();
        while (!holding)
            QThread::yieldCurrentThread();

        QVERIFY(f.dm->AddAnalogue(a, b));

        other->wait();
        delete other;
        QVERIFY(!failed);
        const QVariant mine = groupOf(f, a), theirs = groupOf(f, c);
        QVERIFY(!IsNullValue(mine));
        QVERIFY(!IsNullValue(theirs));
        QVERIFY(mine != theirs);
        QCOMPARE(groupOf(f, b), mine);
        QCOMPARE(groupOf(f, d), theirs);
        QCOMPARE(groupRows(f), 2);
    }
};

QTEST_MAIN(TestAnalogueGroups)
#include "tst_analoguegroups.moc"
