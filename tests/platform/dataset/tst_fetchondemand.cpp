// Rows read on demand: a list read in small packets gives every operation the same result as
// the list read at once; a half-read list keeps no other connection from writing, and reads on a
// reader connection of its own, so that its own connection writes without waiting for it (on the
// rollback journal and inside a transaction the connection lets it read its rest first); the
// model shows the rows read and asks for more; idle time reads the rest.
#include "platform/dataset/datasetmodel.h"
#include "platform/dataset/datasource.h"
#include "platform/dataset/query.h"
#include "platform/dataset/table.h"
#include "testdb.h"

#include <sqlcipher/sqlite3.h>

#include <QElapsedTimer>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QtTest>

#include <functional>
#include <map>

namespace {

constexpr int Rows = 10000;
constexpr int SmallPacket = 7;

// TestDb with 10,000 repairs more (keys 4 to 10,003), numbered "R00001" on.
void addRepairs(TestDb& t)
{
    // A hundred rows a statement: one trip to a server for each hundred.
    constexpr int Batch = 100;
    static_assert(Rows % Batch == 0);
    QStringList rows;
    for (int k = 0; k < Batch; ++k)
        rows << QStringLiteral("(:pDt%1, :pN%1, :pClnt%1, :pNm%1, :pSts%1, :pPrc%1)").arg(k);
    db::Transaction tx(t.db);
    db::Statement ins(t.db, QStringLiteral("INSERT INTO Dvc (Dt, N, Clnt, DvcNm, LSts, Prc) VALUES ") + rows.join(u','));
    for (int first = 1; first <= Rows; first += Batch) {
        for (int k = 0; k < Batch; ++k) {
            const int i = first + k;
            const QString n = QString::number(k);
            ins.bind(QStringLiteral("pDt") + n, QDateTime(QDate(2024, 1, 1).addDays(i % 400), QTime(9, i % 60)));
            ins.bind(QStringLiteral("pN") + n, QStringLiteral("R%1").arg(i, 5, 10, QLatin1Char('0')));
            ins.bind(QStringLiteral("pClnt") + n, i % 4 == 0 ? QVariant() : QVariant(1 + i % 3));
            ins.bind(QStringLiteral("pNm") + n, QStringLiteral("Модель %1").arg(i % 90));
            ins.bind(QStringLiteral("pSts") + n, i % 3 == 0 ? 5 : 1);
            ins.bind(QStringLiteral("pPrc") + n, i * 1.25);
        }
        ins.execute();
    }
    tx.commit();
}

const char* ListSql = "SELECT Dvc.*, DvcSts.StsNm, Clnt.ClntNm FROM (Dvc LEFT JOIN DvcSts ON DvcSts.StsID = Dvc.LSts)"
                      " LEFT JOIN Clnt ON Clnt.ClntID = Dvc.Clnt ORDER BY Dvc.DvcID";

const char* ListFrom = "FROM (Dvc LEFT JOIN DvcSts ON DvcSts.StsID = Dvc.LSts) LEFT JOIN Clnt ON Clnt.ClntID = Dvc.Clnt";

// The list query over the repairs, read in packets of the given size (every row when -1).
std::unique_ptr<TQuery> openList(TestDb& t, int packet, bool inIdle = false)
{
    auto list = std::make_unique<TQuery>(&t.db, QStringLiteral("qrDvc"));
    list->SetSQL(QString::fromLatin1(ListSql));
    list->PacketRecords = packet;
    list->FetchInIdle = inIdle;
    list->Open();
    return list;
}

// The same list as a window of rows of that many bytes: its statement reads the keys and the rows
// are read by key, or (keysOnly false) its statement reads the rows whole and those dropped are
// read again by key.
std::unique_ptr<TQuery> openWindow(TestDb& t, int packet, size_t bytes, bool keysOnly = true)
{
    auto list = std::make_unique<TQuery>(&t.db, QStringLiteral("qrDvc"));
    list->SetSQL(QStringLiteral("SELECT Dvc.*, DvcSts.StsNm, Clnt.ClntNm\n%1\nORDER BY Dvc.DvcID").arg(QLatin1String(ListFrom)));
    list->SetRowWindow(bytes, QStringLiteral("DvcID"));
    if (keysOnly)
        list->KeysSelect = QStringLiteral("SELECT Dvc.DvcID");
    list->KeyedSelect =
        QStringLiteral("SELECT Dvc.*, DvcSts.StsNm, Clnt.ClntNm %1 WHERE Dvc.DvcID IN (%2)").arg(QLatin1String(ListFrom));
    list->PacketRecords = packet;
    list->FetchInIdle = false;
    list->Open();
    return list;
}

QString rowText(TDataSet& ds)
{
    if (ds.IsEmpty())
        return QStringLiteral("(empty)");
    return QStringLiteral("#%1 %2 %3 %4 %5")
        .arg(ds.RecNo())
        .arg(ds.FieldByName(QStringLiteral("N")).AsString(), ds.FieldByName(QStringLiteral("DvcNm")).AsString(),
             ds.FieldByName(QStringLiteral("StsNm")).AsString(), ds.FieldByName(QStringLiteral("ClntNm")).AsString());
}

// One operation on an open list; its outcome as text.
using Operation = std::function<QString(TQuery& list, TestDb& t)>;

const std::map<QString, Operation>& operations()
{
    static const std::map<QString, Operation> all{
        {"walk forward",
         [](TQuery& q, TestDb&) {
             qint64 sum = 0;
             int count = 0;
             for (q.First(); !q.Eof(); q.Next()) {
                 sum += q.FieldByName(QStringLiteral("DvcID")).AsLargeInt();
                 ++count;
             }
             return QStringLiteral("%1 rows, keys %2, ends at %3").arg(count).arg(sum).arg(rowText(q));
         }},
        {"Last",
         [](TQuery& q, TestDb&) {
             q.Last();
             return rowText(q) + (q.Eof() ? QStringLiteral(" eof") : QString());
         }},
        {"walk back from the end",
         [](TQuery& q, TestDb&) {
             int count = 0;
             for (q.Last(); !q.Bof(); q.Prior())
                 ++count;
             return QStringLiteral("%1 steps to %2").arg(count).arg(rowText(q));
         }},
        {"RecordCount", [](TQuery& q, TestDb&) { return QString::number(q.RecordCount()); }},
        {"RecNo beyond the rows read",
         [](TQuery& q, TestDb&) {
             q.SetRecNo(6543);
             return rowText(q);
         }},
        {"Locate of the last row",
         [](TQuery& q, TestDb&) {
             const bool found = q.Locate(QStringLiteral("N"), QStringLiteral("R10000"), {});
             return QStringLiteral("%1 %2").arg(found).arg(rowText(q));
         }},
        {"Locate of a missing row",
         [](TQuery& q, TestDb&) {
             const bool found = q.Locate(QStringLiteral("N"), QStringLiteral("R99999"), {});
             return QStringLiteral("%1 %2 %3").arg(found).arg(rowText(q)).arg(q.RecordCount());
         }},
        {"Lookup",
         [](TQuery& q, TestDb&) {
             return q.Lookup(QStringLiteral("N"), QStringLiteral("R09999"), QStringLiteral("DvcID")).toString() +
                    QLatin1Char(' ') + rowText(q);
         }},
        {"Lookup by key beyond the rows read",
         [](TQuery& q, TestDb&) {
             const QVariantList found = q.Lookup(QStringLiteral("DvcID"), 9876, QStringLiteral("N;ClntNm;Prc")).toList();
             QStringList texts;
             for (const QVariant& v : found)
                 texts << v.toString();
             return texts.join(QLatin1Char('|')) + QLatin1Char(' ') + rowText(q);
         }},
        {"Lookup by key of a missing row",
         [](TQuery& q, TestDb&) {
             const QVariant found = q.Lookup(QStringLiteral("DvcID"), 99999, QStringLiteral("N"));
             return QStringLiteral("%1 %2 %3").arg(found.isNull()).arg(found.toString(), rowText(q));
         }},
        {"filter",
         [](TQuery& q, TestDb&) {
             q.SetFilter(QStringLiteral("LSts = 5"));
             q.SetFiltered(true);
             const QString first = rowText(q);
             q.Last();
             return QStringLiteral("%1 rows from %2 to %3").arg(q.RecordCount()).arg(first, rowText(q));
         }},
        {"filter keeping only the last row",
         [](TQuery& q, TestDb&) {
             q.SetFilter(QStringLiteral("N = 'R10000'"));
             q.SetFiltered(true);
             const QString first = rowText(q);
             q.SetFiltered(false);
             return QStringLiteral("%1, then %2 rows").arg(first).arg(q.RecordCount());
         }},
        {"bookmark of a row not yet read",
         [](TQuery& q, TestDb&) {
             q.SetRecNo(9000);
             const TBookmark mark = q.GetBookmark();
             q.Close();
             q.Open();
             q.GotoBookmark(mark);
             return rowText(q);
         }},
        {"sort on the client",
         [](TQuery& q, TestDb&) {
             q.SetIndexFieldNames(QStringLiteral("DvcNm DESC;DvcID DESC"));
             const QString first = rowText(q);
             q.Last();
             return first + QStringLiteral(" .. ") + rowText(q);
         }},
        {"edit and post of the first row",
         [](TQuery& q, TestDb& t) {
             q.First();
             q.Edit();
             q.FieldByName(QStringLiteral("DvcNm")).AsString() = QStringLiteral("Исправлено");
             q.Post();
             return rowText(q) + QLatin1Char(' ') +
                    db::scalar(t.db, QStringLiteral("SELECT DvcNm FROM Dvc WHERE DvcID = 1")).toString() + QLatin1Char(' ') +
                    QString::number(q.RecordCount());
         }},
        {"append",
         [](TQuery& q, TestDb&) {
             q.Append();
             q.FieldByName(QStringLiteral("N")).AsString() = QStringLiteral("new");
             q.Post();
             return rowText(q) + QLatin1Char(' ') + QString::number(q.RecordCount());
         }},
        {"delete of the last row read",
         [](TQuery& q, TestDb& t) {
             q.SetRecNo(SmallPacket);
             q.Delete();
             return rowText(q) + QLatin1Char(' ') + db::scalar(t.db, QStringLiteral("SELECT count(*) FROM Dvc")).toString();
         }},
        {"refresh",
         [](TQuery& q, TestDb& t) {
             q.SetRecNo(5000);
             const QString before = rowText(q);
             t.second()->exec(QStringLiteral("UPDATE Dvc SET DvcNm = 'Чужая правка' WHERE DvcID = 5000"));
             q.Refresh();
             return before + QStringLiteral(" -> ") + rowText(q);
         }},
    };
    return all;
}

}  // namespace

class TestFetchOnDemand : public QObject {
    Q_OBJECT

private slots:
    void operationsGiveTheSameResultsAsTheListReadAtOnce_data()
    {
        QTest::addColumn<QString>("operation");
        for (const auto& [name, op] : operations())
            QTest::newRow(qPrintable(name)) << name;
    }

    void operationsGiveTheSameResultsAsTheListReadAtOnce()
    {
        QFETCH(QString, operation);
        QString outcome[3];
        for (int packet : {SmallPacket, -1}) {
            TestDb t;
            addRepairs(t);
            std::unique_ptr<TQuery> owned = openList(t, packet);
            TQuery& list = *owned;
            if (packet > 0) {
                QCOMPARE(list.RowsLoaded(), SmallPacket);  // the operation starts from a half-read list
                QVERIFY(!list.AllRowsLoaded());
            }
            outcome[packet > 0 ? 0 : 1] = operations().at(operation)(list, t);
        }
        QCOMPARE(outcome[0], outcome[1]);
        // A window of a few groups of rows: most rows are read again by key as they are needed.
        for (bool keysOnly : {true, false}) {
            TestDb t;
            addRepairs(t);
            std::unique_ptr<TQuery> window = openWindow(t, SmallPacket, 48 * 1024, keysOnly);
            QCOMPARE(window->RowsLoaded(), SmallPacket);
            outcome[2] = operations().at(operation)(*window, t);
            QCOMPARE(outcome[2], outcome[1]);
            // The window, and at most the current row's group and the group read last beyond it
            // (and the group being read, whose rows are not counted until it is whole).
            QVERIFY2(window->RowWindowBytes() <= 48 * 1024 + 2 * 64 * 1024,
                     qPrintable(QString::number(window->RowWindowBytes())));
        }
    }

    // A window keeps the cells of its recent groups only: walking the whole list reads each group
    // once, and going back reads the first groups again, by key, as they are now; a row another
    // copy deleted meanwhile stays with its key alone.
    void windowReadsGroupsAgainByKey()
    {
        TestDb t;
        addRepairs(t);
        std::unique_ptr<TQuery> owned = openWindow(t, 100, 1);
        TQuery& list = *owned;
        QCOMPARE(list.RowGroupsReread(), 0);  // nothing read but the keys yet
        QCOMPARE(list.FieldByName(QStringLiteral("N")).AsString(), QStringLiteral("1"));
        QCOMPARE(list.RowGroupsReread(), 1);
        int rows = 0;
        for (list.First(); !list.Eof(); list.Next())
            ++rows;
        QCOMPARE(rows, Rows + 3);
        const int groups = (Rows + 3 + TDataSet::WindowGroupRows - 1) / TDataSet::WindowGroupRows;
        QCOMPARE(list.RowGroupsReread(), 1);  // walking reads no cell
        QCOMPARE(list.FieldByName(QStringLiteral("DvcID")).AsInteger(), Rows + 3);
        QCOMPARE(list.RowGroupsReread(), 1);  // the key is known without its row
        QCOMPARE(list.FieldByName(QStringLiteral("N")).AsString(), QStringLiteral("R10000"));
        QCOMPARE(list.RowGroupsReread(), 2);
        // Every row read: each group once, the window never more than one group beyond its size.
        size_t most = 0;
        for (list.First(); !list.Eof(); list.Next()) {
            QCOMPARE(list.FieldByName(QStringLiteral("DvcID")).AsInteger(), list.RecNo());
            list.FieldByName(QStringLiteral("DvcNm")).AsString();
            most = std::max(most, list.RowWindowBytes());
        }
        QCOMPARE(list.RowGroupsReread(), 2 + groups);
        QVERIFY2(most <= 192 * 1024, qPrintable(QString::number(most)));

        t.second()->exec(QStringLiteral("UPDATE Dvc SET DvcNm = 'Чужая правка' WHERE DvcID = 5"));
        t.second()->exec(QStringLiteral("DELETE FROM Dvc WHERE DvcID = 6"));
        list.SetRecNo(5);
        QCOMPARE(list.FieldByName(QStringLiteral("DvcNm")).AsString(), QStringLiteral("Чужая правка"));
        list.Next();
        QCOMPARE(list.FieldByName(QStringLiteral("DvcID")).AsInteger(), 6);
        QVERIFY(list.FieldByName(QStringLiteral("N")).IsNull());
        list.Next();
        QCOMPARE(list.FieldByName(QStringLiteral("N")).AsString(), QStringLiteral("R00004"));
    }

    void aLookupByKeyReadsTheOneRow()
    {
        // A client's name for a row of a long list: the row of that key is read, not the list.
        TestDb t;
        addRepairs(t);
        std::unique_ptr<TQuery> list = openList(t, SmallPacket);
        QCOMPARE(list->Lookup(QStringLiteral("DvcID"), 9876, QStringLiteral("N")).toString(), QStringLiteral("R09873"));
        QCOMPARE(list->Lookup(QStringLiteral("DvcID"), 5, QStringLiteral("N")).toString(), QStringLiteral("R00002"));
        QVERIFY(list->Lookup(QStringLiteral("DvcID"), 99999, QStringLiteral("N")).isNull());
        QCOMPARE(list->RowsLoaded(), SmallPacket);
        QVERIFY(!list->AllRowsLoaded());
        QCOMPARE(list->RecNo(), 1);  // the cursor stays
        // A filtered list finds only the rows its filter lets through, as it always did.
        list->SetFilter(QStringLiteral("LSts = 5"));
        list->SetFiltered(true);
        QVERIFY(list->Lookup(QStringLiteral("DvcID"), 9877, QStringLiteral("N")).isNull());  // R09874: status 1
        QCOMPARE(list->Lookup(QStringLiteral("DvcID"), 9876, QStringLiteral("N")).toString(), QStringLiteral("R09873"));
    }

    void aLookupInALongListReadWholeReadsTheOneRow()
    {
        // A client's name for the card: the long book is read whole and read again since, so
        // the row of the key is read rather than every row indexed again; what it finds is what
        // the rows read would give.
        TestDb t;
        addRepairs(t);
        std::unique_ptr<TQuery> list = openList(t, -1);
        QVERIFY(list->AllRowsLoaded());
        QCOMPARE(list->Lookup(QStringLiteral("DvcID"), 9876, QStringLiteral("N")).toString(), QStringLiteral("R09873"));
        QCOMPARE(list->Lookup(QStringLiteral("DvcID"), 5, QStringLiteral("N;ClntNm")).toList().first().toString(),
                 QStringLiteral("R00002"));
        QVERIFY(list->Lookup(QStringLiteral("DvcID"), 99999, QStringLiteral("N")).isNull());
        // A row another copy deleted since the list read it is still among the rows read.
        t.second()->exec(QStringLiteral("DELETE FROM Dvc WHERE DvcID = 6"));
        QCOMPARE(list->Lookup(QStringLiteral("DvcID"), 6, QStringLiteral("N")).toString(), QStringLiteral("R00003"));
        // The row being edited is looked up as it stands.
        QVERIFY(list->Locate(QStringLiteral("DvcID"), 7));
        list->Edit();
        list->FieldByName(QStringLiteral("N")).SetValue(QStringLiteral("R-edited"));
        QCOMPARE(list->Lookup(QStringLiteral("DvcID"), 7, QStringLiteral("N")).toString(), QStringLiteral("R-edited"));
        list->Cancel();
        QCOMPARE(list->Lookup(QStringLiteral("DvcID"), 7, QStringLiteral("N")).toString(), QStringLiteral("R00004"));
        QCOMPARE(list->RecNo(), 7);  // the cursor stays
    }

    // Locating a row by its integer key (the card finds its client so) finds the first row of
    // that key among the rows read and, beyond them, reads on; the key may come as text, as the
    // lookup editors hold it. After rows are added, removed, filtered or sorted it finds them
    // where they are now.
    void locateByKeyFindsTheRowWhereItIsNow_data()
    {
        QTest::addColumn<int>("kind");  // 0 half-read list, 1 list read whole, 2 window of rows
        QTest::newRow("half read") << 0;
        QTest::newRow("read whole") << 1;
        QTest::newRow("window") << 2;
    }
    void locateByKeyFindsTheRowWhereItIsNow()
    {
        QFETCH(int, kind);
        TestDb t;
        addRepairs(t);
        std::unique_ptr<TQuery> owned =
            kind == 2 ? openWindow(t, SmallPacket, 48 * 1024) : openList(t, kind == 0 ? SmallPacket : -1);
        TQuery& list = *owned;
        const auto at = [&list](const QVariant& key) {
            return list.Locate(QStringLiteral("DvcID"), key)
                       ? list.FieldByName(QStringLiteral("N")).AsString() + QLatin1Char('@') + QString::number(list.RecNo())
                       : QStringLiteral("none");
        };
        QCOMPARE(at(5), QStringLiteral("R00002@5"));  // three repairs come before the added ones
        QCOMPARE(at(9876), QStringLiteral("R09873@9876"));
        QCOMPARE(at(QStringLiteral("9876")), QStringLiteral("R09873@9876"));
        QCOMPARE(at(QStringLiteral("R1")), QStringLiteral("none"));
        QCOMPARE(at(99999), QStringLiteral("none"));
        QCOMPARE(list.RecNo(), 9876);  // a key not found leaves the cursor
        // A row removed: the rows after it move up.
        QVERIFY(list.Locate(QStringLiteral("DvcID"), 100));
        list.Delete();
        QCOMPARE(at(100), QStringLiteral("none"));
        QCOMPARE(at(101), QStringLiteral("R00098@100"));
        // A row added.
        list.Append();
        list.FieldByName(QStringLiteral("N")).AsString() = QStringLiteral("new");
        list.Post();
        const QVariant added = list.FieldByName(QStringLiteral("DvcID")).Value();
        list.First();
        QCOMPARE(at(added), QStringLiteral("new@") + QString::number(list.RecordCount()));
        // Sorted the other way round, then filtered.
        list.SetIndexFieldNames(QStringLiteral("DvcID DESC"));
        QCOMPARE(at(9876), QStringLiteral("R09873@129"));  // keys 9876 to 10003 and the one added
        list.SetIndexFieldNames(QString());
        list.SetFilter(QStringLiteral("LSts = 5"));
        list.SetFiltered(true);
        QCOMPARE(at(7), QStringLiteral("none"));  // R00004: not in the filter
        QVERIFY(at(9).startsWith(QStringLiteral("R00006@")));
        list.SetFiltered(false);
        QCOMPARE(at(7), QStringLiteral("R00004@7"));
    }

    void aHalfReadListBlocksNoOtherWriter()
    {
        TestDb t;
        addRepairs(t);
        if (!testserver::Active())
            QCOMPARE(t.db.journalMode(), QStringLiteral("wal"));
        std::unique_ptr<TQuery> owned = openList(t, 50);
        TQuery& list = *owned;
        QVERIFY(list.Locate(QStringLiteral("DvcID"), 2));
        QCOMPARE(list.FieldByName(QStringLiteral("StsNm")).AsString(), QStringLiteral("Готово"));
        QVERIFY(!list.AllRowsLoaded());

        // Another copy of the program posts a status and commits at once: it does not wait
        // for the half-read list (no busy wait allowed, so a lock would fail here).
        auto other = t.second();
        other->setLockTimeout(1);
        {
            db::Transaction tx(*other);
            other->exec(QStringLiteral("INSERT INTO DvcStsHst (Dvc, Dt, Sts) VALUES (2, '2025-04-01 10:00:00', 6)"));
            other->exec(QStringLiteral("UPDATE Dvc SET LSts = 6 WHERE DvcID = 2"));
            tx.commit();
        }
        QVERIFY(!list.AllRowsLoaded());
        QCOMPARE(db::scalar(*other, QStringLiteral("SELECT LSts FROM Dvc WHERE DvcID = 2")).toInt(), 6);

        // A refresh of the list shows it, on the same row.
        list.Refresh();
        QCOMPARE(list.FieldByName(QStringLiteral("DvcID")).AsInteger(), 2);
        QCOMPARE(list.FieldByName(QStringLiteral("StsNm")).AsString(), QStringLiteral("Выданные"));
    }

    // A half-read list reads on a reader connection of its own: this connection writes at
    // once, without reading the rest of the list first, and the rows still to come are those of
    // the moment the list opened. Inside a transaction a list reads on the connection itself (it
    // must see the rows written there) and is read to its end before the connection writes.
    void ownConnectionWritesWithoutReadingTheRest()
    {
        TestDb t;
        addRepairs(t);
        std::unique_ptr<TQuery> owned = openList(t, SmallPacket);
        TQuery& list = *owned;
        QVERIFY(!list.AllRowsLoaded());
        QCOMPARE(t.db.readerCount(), 1);
        t.db.exec(QStringLiteral("UPDATE Dvc SET DvcNm = 'later' WHERE DvcID > 100"));
        QCOMPARE(list.RowsLoaded(), SmallPacket);
        QVERIFY(!list.AllRowsLoaded());
        QCOMPARE(list.RecordCount(), Rows + 3);
        list.Last();
        QCOMPARE(list.FieldByName(QStringLiteral("DvcNm")).AsString(), QStringLiteral("Модель 10"));
        // Read to its end, the list gave its reader back; the next list takes the same one.
        std::unique_ptr<TQuery> next = openList(t, SmallPacket);
        QCOMPARE(t.db.readerCount(), 1);
        next->Last();
        QCOMPARE(next->FieldByName(QStringLiteral("DvcNm")).AsString(), QStringLiteral("later"));
        {
            db::Transaction tx(t.db);  // a transaction is a write to come, too
            std::unique_ptr<TQuery> secondList = openList(t, SmallPacket);
            TQuery& second = *secondList;
            QVERIFY(!second.AllRowsLoaded());
            db::Statement update(t.db, QStringLiteral("UPDATE Dvc SET DvcNm = 'last' WHERE DvcID = 10003"));
            update.execute();
            QVERIFY(second.AllRowsLoaded());
            second.Last();
            QCOMPARE(second.FieldByName(QStringLiteral("DvcNm")).AsString(), QStringLiteral("later"));
            tx.commit();
        }
    }

    // A half-read list asked for all its rows while nothing was written reads the rest on its
    // own connection: the rows and their values are those of the moment it opened, its
    // parameters as they were bound then (not as changed since), and its reader is given back.
    void restReadOnTheConnectionIsTheListAsItOpened()
    {
        TestDb t;
        addRepairs(t);
        TQuery list(&t.db, QStringLiteral("qrDvc"));
        list.SetSQL(QStringLiteral("SELECT DvcID, DvcNm, LSts FROM Dvc WHERE LSts = :pSts ORDER BY DvcID"));
        list.PacketRecords = SmallPacket;
        list.FetchInIdle = false;
        list.ParamByName("pSts").Value = 5;
        list.Open();
        QCOMPARE(list.RowsLoaded(), SmallPacket);
        QCOMPARE(t.db.readerCount(), 1);
        list.ParamByName("pSts").Value = 1;  // for the next open only
        list.FetchAll();
        QCOMPARE(list.RecordCount(), db::scalar(t.db, QStringLiteral("SELECT count(*) FROM Dvc WHERE LSts = 5")).toInt());
        qint64 previous = 0;
        for (int row = 0; row < list.RecordCount(); ++row) {
            QCOMPARE(list.RowValue(row, list.FieldByName(QStringLiteral("LSts"))).toLongLong(), 5);
            const qint64 key = list.RowValue(row, list.FieldByName(QStringLiteral("DvcID"))).toLongLong();
            QVERIFY2(key > previous, "each row once, in order");
            previous = key;
        }
        list.Last();
        QCOMPARE(list.FieldByName(QStringLiteral("DvcNm")).AsString(),
                 db::scalar(t.db, QStringLiteral("SELECT DvcNm FROM Dvc WHERE LSts = 5 ORDER BY DvcID DESC")).toString());
        // The reader is free again: the next list takes it.
        TQuery next(&t.db, QStringLiteral("qrNext"));
        next.SetSQL(QString::fromLatin1(ListSql));
        next.PacketRecords = SmallPacket;
        next.FetchInIdle = false;
        next.Open();
        QCOMPARE(t.db.readerCount(), 1);
    }

    // A window whose rest of keys a quicker statement gives (the same rows in the same order)
    // reads them there once its first packet is read; not when anything was written since it
    // opened, nor when that statement's first keys are not those read, nor in a list that reads
    // its rows whole. The rest statement here gives other rows after the first packet, so that
    // the rows show where the rest came from.
    void restIsReadThroughTheQuickerStatement_data()
    {
        QTest::addColumn<bool>("window");
        QTest::addColumn<QString>("restCondition");
        QTest::addColumn<bool>("writtenMeanwhile");
        QTest::addColumn<bool>("taken");
        const QString sameFirstRows = QStringLiteral("Dvc.DvcID < 100 OR Dvc.DvcID % 2 = 0");
        QTest::newRow("taken") << true << sameFirstRows << false << true;
        QTest::newRow("another copy wrote meanwhile") << true << sameFirstRows << true << false;
        QTest::newRow("other first keys") << true << "Dvc.DvcID % 2 = 0" << false << false;
        QTest::newRow("rows read whole") << false << sameFirstRows << false << false;
    }
    void restIsReadThroughTheQuickerStatement()
    {
        QFETCH(bool, window);
        QFETCH(QString, restCondition);
        QFETCH(bool, writtenMeanwhile);
        QFETCH(bool, taken);
        TestDb t;
        addRepairs(t);
        const QString select = QStringLiteral("SELECT Dvc.DvcID, Dvc.DvcNm, Dvc.LSts");
        const QString order = QStringLiteral("ORDER BY Dvc.DvcID");
        TQuery list(&t.db, QStringLiteral("qrDvc"));
        list.SQL = QStringList{select, QStringLiteral("FROM Dvc WHERE Dvc.LSts = :pSts"), order};
        list.RestSQL = QStringList{select, QStringLiteral("FROM Dvc WHERE Dvc.LSts = :pSts AND (%1)").arg(restCondition), order};
        if (window) {
            list.SetRowWindow(48 * 1024, QStringLiteral("DvcID"));
            list.KeysSelect = QStringLiteral("SELECT Dvc.DvcID");
            list.KeyedSelect = select + QStringLiteral(" FROM Dvc WHERE Dvc.DvcID IN (%1)");
        }
        list.PacketRecords = SmallPacket;
        list.FetchInIdle = false;
        list.ParamByName(QStringLiteral("pSts")).Value = 5;
        list.Open();
        QCOMPARE(list.RowsLoaded(), SmallPacket);
        if (writtenMeanwhile)
            t.second()->exec(QStringLiteral("UPDATE Clnt SET Nts = 'meanwhile' WHERE ClntID = 1"));
        list.FetchAll();
        QList<qint64> wanted;
        db::Statement st(t.db, (taken ? list.RestSQL : list.SQL).join(QLatin1Char(' ')));
        st.bind(QStringLiteral("pSts"), 5);
        while (st.step())
            wanted << st.int64(0);
        QList<qint64> shown;
        for (int row = 0; row < list.RecordCount(); ++row)
            shown << list.RowValue(row, list.FieldByName(QStringLiteral("DvcID"))).toLongLong();
        QCOMPARE(shown, wanted);
        QCOMPARE(shown.mid(0, SmallPacket), wanted.mid(0, SmallPacket));
    }

    // A list half read while another copy and this copy add, change and remove rows: it reads
    // the rest as they were when it opened (no row lost or doubled), and a refresh shows every
    // row as it is now, each once.
    void writesAroundAHalfReadListLoseOrDoubleNoRow()
    {
        TestDb t;
        addRepairs(t);
        const auto keys = [](TDataSet& ds) {
            QList<qint64> list;
            const TField& key = ds.FieldByName(QStringLiteral("DvcID"));
            for (int row = 0; row < ds.RecordCount(); ++row)
                list << ds.RowValue(row, key).toLongLong();
            return list;
        };
        const auto stored = [&t] {
            QList<qint64> list;
            db::Statement st(t.db, QStringLiteral("SELECT DvcID FROM Dvc ORDER BY DvcID"));
            while (st.step())
                list << st.int64(0);
            return list;
        };
        const QList<qint64> before = stored();
        std::unique_ptr<TQuery> owned = openList(t, 50);
        TQuery& list = *owned;
        QVERIFY(!list.AllRowsLoaded());
        auto other = t.second();
        other->exec(
            QStringLiteral("INSERT INTO Dvc (Dt, N, DvcNm, LSts) VALUES ('2025-06-01 10:00:00', 'X1', 'theirs', 1); "
                           "DELETE FROM Dvc WHERE DvcID IN (20, 5000); UPDATE Dvc SET DvcNm = 'theirs' WHERE DvcID = 6000"));
        {
            db::Transaction tx(t.db);
            t.db.exec(
                QStringLiteral("INSERT INTO Dvc (Dt, N, DvcNm, LSts) VALUES ('2025-06-02 10:00:00', 'X2', 'mine', 1); "
                               "DELETE FROM Dvc WHERE DvcID IN (30, 7000); UPDATE Dvc SET DvcNm = 'mine' WHERE DvcID = 8000"));
            tx.commit();
        }
        QCOMPARE(keys(list), before);
        QVERIFY(list.Locate(QStringLiteral("DvcID"), 8000));
        QCOMPARE(list.FieldByName(QStringLiteral("DvcNm")).AsString(), QStringLiteral("Модель 77"));
        list.Refresh();
        QCOMPARE(keys(list), stored());
        QVERIFY(list.Locate(QStringLiteral("DvcID"), 8000));
        QCOMPARE(list.FieldByName(QStringLiteral("DvcNm")).AsString(), QStringLiteral("mine"));
        QVERIFY(list.Locate(QStringLiteral("DvcID"), 6000));
        QCOMPARE(list.FieldByName(QStringLiteral("DvcNm")).AsString(), QStringLiteral("theirs"));
    }

    // A file on a network share keeps the rollback journal: a list reads on the connection
    // itself, which reads it to its end before it writes, and the write goes through.
    void rollbackJournalReadsTheRestBeforeItWrites()
    {
        if (testserver::Active())
            QSKIP("the journal of a file on a network share: a server's database is no file");
        db::setNetworkFileSystemProbe([](const QString&) { return true; });
        auto restore = qScopeGuard([] { db::setNetworkFileSystemProbe({}); });
        TestDb t;
        addRepairs(t);
        QCOMPARE(t.db.journalMode(), QStringLiteral("delete"));
        std::unique_ptr<TQuery> owned = openList(t, SmallPacket);
        TQuery& list = *owned;
        QVERIFY(!list.AllRowsLoaded());
        QCOMPARE(t.db.readerCount(), 0);
        t.db.exec(QStringLiteral("UPDATE Dvc SET DvcNm = 'saved' WHERE DvcID = 10003"));
        QVERIFY(list.AllRowsLoaded());
        list.Last();
        QCOMPARE(list.FieldByName(QStringLiteral("DvcNm")).AsString(), QStringLiteral("Модель 10"));
        QCOMPARE(db::scalar(t.db, QStringLiteral("SELECT DvcNm FROM Dvc WHERE DvcID = 10003")).toString(),
                 QStringLiteral("saved"));
    }

    // Rows that come in the database's order keep it: the list is not read to its end to be
    // sorted, and a row posted moves to where the order puts it (text compared as the database
    // compares it).
    void postedRowTakesItsPlaceInTheServerOrder()
    {
        TestDb t;
        addRepairs(t);
        TQuery list(&t.db, QStringLiteral("qrDvc"));
        list.SetSQL(QStringLiteral("SELECT Dvc.* FROM Dvc ORDER BY Dvc.N DESC, Dvc.DvcID DESC"));
        list.PacketRecords = SmallPacket;
        list.SetSortedFields(QStringLiteral("N DESC;DvcID DESC;"));
        list.Open();
        QVERIFY(!list.AllRowsLoaded());
        QCOMPARE(list.FieldByName(QStringLiteral("N")).AsString(), QStringLiteral("R10000"));
        // Lower case sorts with upper case: "r09998x" stands between "R09999" and "R09998".
        list.Edit();
        list.FieldByName(QStringLiteral("N")).SetValue(QStringLiteral("r09998x"));
        list.Post();
        const TField& n = list.FieldByName(QStringLiteral("N"));
        QCOMPARE(list.CurrentRow(), 1);
        QCOMPARE(n.AsString(), QStringLiteral("r09998x"));
        QCOMPARE(list.RowValue(0, n).toString(), QStringLiteral("R09999"));
        QCOMPARE(list.RowValue(2, n).toString(), QStringLiteral("R09998"));
        // A row that belongs after every row stands last.
        list.First();
        list.Edit();
        list.FieldByName(QStringLiteral("N")).SetValue(QStringLiteral("0"));
        list.Post();
        QVERIFY(list.AllRowsLoaded());
        QCOMPARE(list.RecNo(), list.RecordCount());
    }

    // A row of a window whose order values were not edited keeps its place without the rows the
    // window let go being read again to find it (one whose order value was edited moves:
    // postedRowTakesItsPlaceInTheServerOrder).
    void editedRowOfAWindowKeepsItsPlaceWithoutReadingOtherRows()
    {
        TestDb t;
        addRepairs(t);
        std::unique_ptr<TQuery> owned = openWindow(t, 100, 1);
        TQuery& list = *owned;
        list.SetSortedFields(QStringLiteral("N"));  // the order of the keys, read with the rows
        list.FetchAll();
        list.SetRecNo(5000);
        QCOMPARE(list.FieldByName(QStringLiteral("DvcID")).AsInteger(), 5000);
        QVERIFY(!list.FieldByName(QStringLiteral("DvcNm")).AsString().isEmpty());  // its group read
        const int reread = list.RowGroupsReread();
        list.Edit();
        list.FieldByName(QStringLiteral("DvcNm")).SetValue(QStringLiteral("Правка"));
        list.Post();
        QCOMPARE(list.RecNo(), 5000);
        QCOMPARE(list.FieldByName(QStringLiteral("DvcNm")).AsString(), QStringLiteral("Правка"));
        QCOMPARE(list.RowGroupsReread(), reread);
    }

    // A row's values made by an edit stand beside the row as read: a cancel gives the row as read
    // back, also after the groups around it were dropped and read again; a post keeps the values,
    // and a bookmark finds the row after the whole list was walked.
    void anEditedRowStandsBesideTheRowAsRead_data()
    {
        QTest::addColumn<bool>("windowed");
        QTest::newRow("read whole") << false;
        QTest::newRow("window of rows") << true;
    }

    void anEditedRowStandsBesideTheRowAsRead()
    {
        QFETCH(bool, windowed);
        TestDb t;
        addRepairs(t);
        std::unique_ptr<TQuery> owned = windowed ? openWindow(t, 100, 1) : openList(t, -1);
        TQuery& list = *owned;
        list.FetchAll();
        const auto name = [&list] { return list.FieldByName(QStringLiteral("DvcNm")).AsString(); };
        const auto walk = [&list] {
            for (list.First(); !list.Eof(); list.Next())
                list.FieldByName(QStringLiteral("N")).AsString();
        };
        list.SetRecNo(5000);
        const QString asRead = name();
        QVERIFY(!asRead.isEmpty());
        const TBookmark mark = list.GetBookmark();

        list.Edit();
        list.FieldByName(QStringLiteral("DvcNm")).SetValue(QStringLiteral("Правка"));
        QCOMPARE(list.Lookup(QStringLiteral("DvcID"), 9000, QStringLiteral("N")).toString(), QStringLiteral("R08997"));
        QCOMPARE(name(), QStringLiteral("Правка"));
        list.Cancel();
        QCOMPARE(list.RecNo(), 5000);
        QCOMPARE(name(), asRead);
        QCOMPARE(list.FieldByName(QStringLiteral("N")).AsString(), QStringLiteral("R04997"));

        walk();
        list.GotoBookmark(mark);
        QCOMPARE(list.RecNo(), 5000);
        QCOMPARE(name(), asRead);
        list.Edit();
        list.FieldByName(QStringLiteral("DvcNm")).SetValue(QStringLiteral("Правка"));
        list.Post();
        walk();
        list.GotoBookmark(mark);
        QCOMPARE(list.RecNo(), 5000);
        QCOMPARE(name(), QStringLiteral("Правка"));
        QCOMPARE(list.FieldByName(QStringLiteral("N")).AsString(), QStringLiteral("R04997"));
        QCOMPARE(list.FieldByName(QStringLiteral("DvcID")).AsInteger(), 5000);
    }

    void tableRefreshKeepsItsRowsWhileNothingWasWritten()
    {
        TestDb t;
        addRepairs(t);
        TTable table(&t.db, QStringLiteral("Dvc"), QStringLiteral("tbDvc"));
        table.PacketRecords = 50;
        table.FetchInIdle = false;
        table.Open();
        table.SetRecNo(40);
        table.Refresh();  // half read: read again
        QVERIFY(!table.AllRowsLoaded());
        QCOMPARE(table.RecNo(), 40);
        table.FetchAll();
        QVERIFY(table.AllRowsLoaded());  // the data's mark is read without writing anything

        // Nothing written: the rows read stay (a row read again would be a new row).
        const TBookmark before = table.GetBookmark();
        int refreshed = 0;
        table.AfterRefresh = [&](TDataSet&) { ++refreshed; };
        table.Refresh();
        QCOMPARE(refreshed, 1);
        QVERIFY(table.AllRowsLoaded());
        QCOMPARE(table.GetBookmark().rowId, before.rowId);

        // A write of this connection or a commit of another: the rows are read again.
        t.db.exec(QStringLiteral("UPDATE Dvc SET DvcNm = 'mine' WHERE DvcID = 40"));
        table.Refresh();
        QVERIFY(table.GetBookmark().rowId != before.rowId);
        QCOMPARE(table.FieldByName(QStringLiteral("DvcNm")).AsString(), QStringLiteral("mine"));
        table.FetchAll();
        t.second()->exec(QStringLiteral("UPDATE Dvc SET DvcNm = 'theirs' WHERE DvcID = 40"));
        table.Refresh();
        QCOMPARE(table.FieldByName(QStringLiteral("DvcNm")).AsString(), QStringLiteral("theirs"));
    }

    void closingTheConnectionReadsTheRestFirst()
    {
        TestDb t;
        addRepairs(t);
        std::unique_ptr<db::Database> connection = t.second();
        TQuery list(connection.get(), QStringLiteral("qrDvc"));
        list.SetSQL(QString::fromLatin1(ListSql));
        list.PacketRecords = SmallPacket;
        list.FetchInIdle = false;
        list.Open();
        QVERIFY(!list.AllRowsLoaded());
        connection.reset();  // the list outlives its connection, read to its end
        QVERIFY(list.AllRowsLoaded());
        QCOMPARE(list.RowsLoaded(), Rows + 3);
        list.Last();
        QCOMPARE(list.FieldByName(QStringLiteral("N")).AsString(), QStringLiteral("R10000"));
    }

    void modelShowsTheRowsReadAndAsksForMore()
    {
        TestDb t;
        addRepairs(t);
        std::unique_ptr<TQuery> owned = openList(t, 20);
        TQuery& list = *owned;
        TDataSetModel model(list);
        QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
        QCOMPARE(model.rowCount(), 20);
        QVERIFY(model.canFetchMore(QModelIndex()));
        model.fetchMore(QModelIndex());
        QCOMPARE(model.rowCount(), 40);
        QCOMPARE(inserted.count(), 1);
        QCOMPARE(inserted.first().at(1).toInt(), 20);
        QCOMPARE(inserted.first().at(2).toInt(), 39);
        QCOMPARE(model.data(model.index(39, model.columnOf(QStringLiteral("N")))).toString(), QStringLiteral("R00037"));
        // An operation that reads on tells the model as well.
        list.Last();
        QCOMPARE(model.rowCount(), Rows + 3);
        QVERIFY(!model.canFetchMore(QModelIndex()));
    }

    void theEndOfTheRowsIsToldEvenWithoutNewRows()
    {
        TestDb t;
        addRepairs(t);
        std::unique_ptr<TQuery> owned = openList(t, SmallPacket);  // 10,003 rows: 1,429 whole packets
        TQuery& list = *owned;
        TDataSource source(&list);
        TDataSetModel model(source);
        int told = 0;
        bool wholeWhenTold = false;
        QObject::connect(&source, &TDataSource::dataSetEventRaised, [&](TDataEvent event, int) {
            if (event == TDataEvent::RowsAppended) {
                ++told;
                wholeWhenTold = list.AllRowsLoaded();
            }
        });
        QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
        while (list.RowsLoaded() < Rows + 3)
            list.FetchMore();
        QVERIFY(!list.AllRowsLoaded());  // every row read, the end not yet found
        const int before = told;
        QCOMPARE(list.FetchMore(), 0);
        QVERIFY(list.AllRowsLoaded());
        QCOMPARE(told, before + 1);
        QVERIFY(wholeWhenTold);
        QCOMPARE(model.rowCount(), Rows + 3);
        QCOMPARE(resets.count(), 0);
    }

    void idleTimeReadsTheRest()
    {
        TestDb t;
        addRepairs(t);
        std::unique_ptr<TQuery> owned = openList(t, 100, true);
        TQuery& list = *owned;
        QVERIFY(!list.AllRowsLoaded());
        QTRY_VERIFY_WITH_TIMEOUT(list.AllRowsLoaded(), 20000);
        QCOMPARE(list.RowsLoaded(), Rows + 3);
        QCOMPARE(list.RecNo(), 1);  // the current row stays
    }

    void heldIdleReadingWaitsForTheLastRelease()
    {
        TestDb t;
        addRepairs(t);
        TDataSet::HoldIdleReading();
        TDataSet::HoldIdleReading();
        std::unique_ptr<TQuery> owned = openList(t, 100, true);
        TQuery& list = *owned;
        const int first = list.RowsLoaded();
        const auto idleFor = [](int ms) {
            QElapsedTimer timer;
            timer.start();
            while (timer.elapsed() < ms)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        };
        idleFor(150);
        QCOMPARE(list.RowsLoaded(), first);
        TDataSet::ReleaseIdleReading();
        idleFor(150);
        QCOMPARE(list.RowsLoaded(), first);  // one hold is still taken
        TDataSet::ReleaseIdleReading();
        QTRY_VERIFY_WITH_TIMEOUT(list.AllRowsLoaded(), 20000);
        QCOMPARE(list.RowsLoaded(), Rows + 3);
        // A release without a hold does not make the next hold void.
        TDataSet::ReleaseIdleReading();
        TDataSet::HoldIdleReading();
        std::unique_ptr<TQuery> again = openList(t, 100, true);
        idleFor(150);
        QCOMPARE(again->RowsLoaded(), first);
        TDataSet::ReleaseIdleReading();
        QTRY_VERIFY_WITH_TIMEOUT(again->AllRowsLoaded(), 20000);
    }

    void rowsKeepTheEngineValues()
    {
        // Numbers, texts (repeated or not), date-times, blobs and Nulls read back unchanged.
        TestDb t;
        t.db.exec(QStringLiteral("CREATE TABLE V (ID INTEGER PRIMARY KEY, I INTEGER, R REAL, S TEXT, D DATETIME, B BLOB)"));
        const QVariantList ints{qint64(0),  qint64(127),     qint64(128),
                                qint64(-1), qint64(1) << 40, std::numeric_limits<qint64>::min()};
        const QStringList texts{QString(),
                                QString(""),
                                QStringLiteral("Иванов"),
                                QStringLiteral("Иванов"),
                                QString(300, QChar(u'я')),
                                QStringLiteral("2025-13-40 25:61:61"),
                                QStringLiteral("2025-02-30 23:59:59")};
        db::Statement ins(t.db, QStringLiteral("INSERT INTO V VALUES (:pID, :pI, :pR, :pS, :pD, :pB)"));
        const int count = int(std::max(ints.size(), texts.size()));
        for (int i = 0; i < count; ++i) {
            ins.bind(QStringLiteral("pID"), i + 1);
            ins.bind(QStringLiteral("pI"), ints.value(i));
            ins.bind(QStringLiteral("pR"), i == 0 ? QVariant() : QVariant(i * -0.1));
            ins.bind(QStringLiteral("pS"), texts.value(i).isNull() ? QVariant() : QVariant(texts.value(i)));
            ins.bind(QStringLiteral("pD"), i % 2 ? QVariant(QStringLiteral("2025-03-0%1 0%1:05:59").arg(i)) : QVariant());
            ins.bind(QStringLiteral("pB"), i == 1 ? QVariant(QByteArray("\x00\xff", 2)) : QVariant());
            ins.execute();
        }
        TQuery q(&t.db, QStringLiteral("qrV"));
        q.SetSQL(QStringLiteral("SELECT * FROM V ORDER BY ID"));
        q.PacketRecords = 2;
        q.Open();
        db::Statement raw(t.db, QStringLiteral("SELECT * FROM V ORDER BY ID"));
        int rows = 0;
        for (q.First(); !q.Eof(); q.Next(), ++rows) {
            QVERIFY(raw.step());
            for (int c = 0; c < raw.columnCount(); ++c) {
                const TField& f = *q.Fields().at(c);
                QCOMPARE(q.storedValue(f), raw.value(c));
            }
        }
        QCOMPARE(rows, count);
    }
};

QTEST_GUILESS_MAIN(TestFetchOnDemand)
#include "tst_fetchondemand.moc"
