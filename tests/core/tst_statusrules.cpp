// The status history rules: rights 13, 14, 15 and 44, the last status, the warranty start on
// the first issue, the refusal of deleting the last row, the status reference table and the
// status icons.
#include "repairfixture.h"

#include "core/dm/bridges.h"
#include "core/valuehelpers.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QPixmap>

namespace {

// The constructor only sets the test clock and nothing undoes it on scope exit; cleanup() clears
// the clock after each test.
struct Clock {
    explicit Clock(const QDateTime& at) { SetCurrentDateTimeForTests(at); }
};

// Builds a moment in April 2024 on the given day, on the hour. For example, at(5, 16) is
// 2024-04-05 16:00:00.
QDateTime at(int day, int hour = 10) { return QDateTime(QDate(2024, 4, day), QTime(hour, 0)); }

// The repair card with its notification list open, and the sender and the report module.
class LoadedCard : public IRepairCardBridge {
public:
    // The card always reports itself as loaded, so the status rules take the loaded-card path.
    bool RepairCardLoaded() const override { return true; }
    bool CardShowsOtherDataPage() const override { return otherDataPage; }
    // Counts how many times the rules asked the card to save its edits; the tests expect 1 when a
    // notification is made.
    void StoreCardEdits() override { ++stored; }
    bool otherDataPage = false;
    int stored = 0;
};
class Reports : public IReportBridge {
public:
    // Records the key of every act printed, so a test can check that it was printed once, for the
    // right repair.
    void PrintRpt2(const QVariant& key) override { printed << key.toInt(); }
    QList<int> printed;
};
struct Bridges {
    // The bridges are installed for one scope only. In issueOnALoadedCard this object is declared
    // after the card and the reports, so it is destroyed first and clears the bridges before the
    // objects they point to go away.
    Bridges(IRepairCardBridge* m, IReportBridge* r)
    {
        SetRepairCardBridge(m);
        SetReportBridge(r);
    }
    ~Bridges()
    {
        SetRepairCardBridge(nullptr);
        SetReportBridge(nullptr);
    }
};

}  // namespace

class TestStatusRules : public QObject {
    Q_OBJECT

    // Adds a status row to the current repair at the given moment.
    static void addStatus(RepairFixture& f, int status, const QDateTime& when)
    {
        // The clock is set before Post, so the new row's Dt and the repair's audit stamp take this
        // moment; the clock stays at `when` afterwards.
        SetCurrentDateTimeForTests(when);
        TDataSet& history = f.dm->qrDvcStsHst;
        history.Append();
        history.FieldByName(QStringLiteral("Sts")).SetValue(status);
        history.Post();
    }
    // Reads LSts from the Dvc table itself, not from the open dataset, so the tests can tell what
    // was stored apart from what is shown.
    static int storedLast(RepairFixture& f, int key) { return f.count("SELECT LSts FROM Dvc WHERE DvcID = :pKey", key); }
    static int historyRows(RepairFixture& f, int key) { return f.count("SELECT Count(*) FROM DvcStsHst WHERE Dvc = :pKey", key); }

private slots:
    // Clears the test clock after every test, because Clock sets it and never restores it.
    void cleanup() { SetCurrentDateTimeForTests(QDateTime()); }

    void lastStatusFollowsTheNewestRow()
    {
        RepairFixture f;
        Clock clock(at(1));
        // newRepair runs on day 1, and its history starts with one row of status 1, the row the
        // later steps find at the end.
        const int key = f.newRepair();
        CurrentUserRights->SetPrm(13, true);
        CurrentUserRights->SetPrm(14, true);
        CurrentUserRights->SetPrm(15, true);
        f.dm->qrDvcStsHst.Open();

        addStatus(f, 4, at(2));
        QCOMPARE(storedLast(f, key), 4);
        // The stored LSts and the shown LSts both follow the new row, and qrDvc is back in browse
        // state.
        QCOMPARE(f.dm->qrDvc.FieldByName(QStringLiteral("LSts")).AsInteger(), 4);
        QCOMPARE(f.dm->qrDvc.State(), dsBrowse);
        QCOMPARE(f.dm->qrDvcStsHst.FieldByName(QStringLiteral("Sts")).AsInteger(), 4);

        // Edit: the newest row becomes Ready.
        TDataSet& history = f.dm->qrDvcStsHst;
        history.First();  // newest first
        QCOMPARE(history.FieldByName(QStringLiteral("Sts")).AsInteger(), 4);
        history.Edit();
        history.FieldByName(QStringLiteral("Sts")).SetValue(5);
        history.Post();
        QCOMPARE(storedLast(f, key), 5);

        // Edit: an older row moved after the newest one takes over.
        history.Last();
        QCOMPARE(history.FieldByName(QStringLiteral("Sts")).AsInteger(), 1);
        history.Edit();
        history.FieldByName(QStringLiteral("Dt")).SetValue(at(3));
        history.Post();
        QCOMPARE(storedLast(f, key), 1);

        // Delete the newest: the other one counts again.
        history.First();
        QCOMPARE(history.FieldByName(QStringLiteral("Sts")).AsInteger(), 1);
        f.answer = mrYes;
        f.prompts.clear();
        // The row being deleted is the status-1 row, now on day 3. The day-2 row left behind has
        // status 5, so LSts becomes 5 again, and the confirmation names the deleted status.
        history.Delete();
        QCOMPARE(f.prompts.size(), 1);
        QVERIFY(f.prompts.first().text.startsWith(QStringLiteral("Удалить статус <Принят> от ")));
        QCOMPARE(storedLast(f, key), 5);
        QCOMPARE(f.dm->qrDvc.FieldByName(QStringLiteral("LSts")).AsInteger(), 5);
        QCOMPARE(historyRows(f, key), 1);
        // The delete and the LSts update must not leave a transaction open after they finish.
        QVERIFY(!f.dm->DB.inTransaction());
    }

    // Times are kept to the second: statuses added within one second follow each other in the
    // order they were added, for the repair, its history and the maintenance alike.
    void aStatusAddedInTheSameSecondIsLast()
    {
        RepairFixture f;
        Clock clock(at(1));
        // All three rows carry 2024-04-01 10:00:00, so their order comes from the order in which
        // they were added, not from the time.
        const int key = f.newRepair();  // "accepted" at 10:00:00
        CurrentUserRights->SetPrm(13, true);
        CurrentUserRights->SetPrm(15, true);
        f.dm->qrDvcStsHst.Open();

        addStatus(f, 4, at(1));
        QCOMPARE(storedLast(f, key), 4);
        QCOMPARE(f.dm->qrDvc.FieldByName(QStringLiteral("LSts")).AsInteger(), 4);
        addStatus(f, 5, at(1));
        QCOMPARE(storedLast(f, key), 5);
        QCOMPARE(f.dm->qrDvc.FieldByName(QStringLiteral("LSts")).AsInteger(), 5);
        // The card's history shows the newest first.
        TDataSet& history = f.dm->qrDvcStsHst;
        history.First();
        QCOMPARE(history.FieldByName(QStringLiteral("Sts")).AsInteger(), 5);
        history.Next();
        QCOMPARE(history.FieldByName(QStringLiteral("Sts")).AsInteger(), 4);

        // The maintenance knows the same last status.
        f.exec("UPDATE Dvc SET LSts = 1");
        f.dm->OptimiseTables(false, false);
        QCOMPARE(storedLast(f, key), 5);

        // Deleting the newest: the one added before it in that second is last again.
        history.First();
        history.Delete();
        QCOMPARE(storedLast(f, key), 4);
    }

    void rightsRefuseSilently()
    {
        RepairFixture f;
        Clock clock(at(1));
        const int key = f.newRepair();
        f.dm->qrDvcStsHst.Open();
        CurrentUserRights->SetPrm(13, true);
        addStatus(f, 4, at(2));
        TDataSet& history = f.dm->qrDvcStsHst;
        // Without right 14 an edit is cancelled at once.
        history.Edit();
        // Without right 14, Edit returns without an exception and simply leaves the dataset in
        // browse state.
        QCOMPARE(history.State(), dsBrowse);
        // Without right 15 nothing is deleted, and nothing is asked.
        f.prompts.clear();
        // Without right 15, the delete aborts before any confirmation is asked, and both rows (the
        // first one and the day-2 row) stay.
        QVERIFY_THROWS_EXCEPTION(EAbort, history.Delete());
        QVERIFY(f.prompts.isEmpty());
        QCOMPARE(historyRows(f, key), 2);
    }

    void theOnlyRowCannotBeDeleted()
    {
        RepairFixture f;
        const int key = f.newRepair();
        CurrentUserRights->SetPrm(15, true);
        f.dm->qrDvcStsHst.Open();
        f.prompts.clear();
        // Even with right 15, the last remaining row can't be deleted, and a warning prompt says
        // so.
        QVERIFY_THROWS_EXCEPTION(EAbort, f.dm->qrDvcStsHst.Delete());
        QCOMPARE(f.promptTexts(), QStringList{QStringLiteral("Должно быть не менее одной записи о статусе.")});
        QCOMPARE(f.prompts.first().type, mtWarning);
        QCOMPARE(historyRows(f, key), 1);
    }

    // The first issue starts the warranty, stored with the status; a repair being edited gets
    // it in its row too, and its editor saves it with the rest.
    void firstIssueStartsTheWarranty_data()
    {
        QTest::addColumn<bool>("editing");
        QTest::newRow("repair at rest") << false;
        QTest::newRow("repair being edited") << true;
    }
    void firstIssueStartsTheWarranty()
    {
        QFETCH(bool, editing);
        RepairFixture f;
        Clock clock(at(1));
        const int key = f.newRepair();
        CurrentUserRights->SetPrm(13, true);
        f.dm->qrDvcStsHst.Open();
        TDataSet& repair = f.dm->qrDvc;
        if (editing) {
            repair.Edit();
            repair.FieldByName(QStringLiteral("SN")).SetValue(QStringLiteral("typed"));
        }
        // The issue is added at 2024-04-05 16:00, but the warranty starts at midnight of that day;
        // 5 April plus 14 days gives 19 April.
        addStatus(f, 6, at(5, 16));
        QCOMPARE(repair.State(), editing ? dsEdit : dsBrowse);
        QCOMPARE(repair.FieldByName(QStringLiteral("WrntBgn")).AsDateTime(), QDateTime(QDate(2024, 4, 5), QTime(0, 0)));
        QCOMPARE(repair.FieldByName(QStringLiteral("WrntEnd")).AsDateTime().date(), QDate(2024, 4, 19));  // 14 days
        // The warranty fields are already in the table while the card is still in edit state, so
        // the rule writes them directly and also sets them in the row being edited.
        QCOMPARE(f.scalar("SELECT WrntBgn FROM Dvc").toString(), QStringLiteral("2024-04-05 00:00:00"));
        QCOMPARE(f.scalar("SELECT WrntEnd FROM Dvc").toString(), QStringLiteral("2024-04-19 00:00:00"));
        QCOMPARE(storedLast(f, key), 6);
        QVERIFY(!f.dm->DB.inTransaction());
        if (editing) {
            // Posting the edited repair saves the typed SN and keeps the WrntBgn that the rule
            // wrote.
            repair.Post();
            QCOMPARE(f.scalar("SELECT SN FROM Dvc").toString(), QStringLiteral("typed"));
            QCOMPARE(f.scalar("SELECT WrntBgn FROM Dvc").toString(), QStringLiteral("2024-04-05 00:00:00"));
        }

        // A later second issue on day 9 leaves the warranty start at day 5; only the first issue
        // sets it.
        addStatus(f, 4, at(6));
        addStatus(f, 6, at(9));
        QCOMPARE(repair.State(), dsBrowse);
        QCOMPARE(f.scalar("SELECT WrntBgn FROM Dvc").toString(), QStringLiteral("2024-04-05 00:00:00"));
    }

    // A status added here writes only what the rule changes (the last status, the audit stamp,
    // the warranty start on the first issue): the model and serial another copy stored meanwhile
    // stay, and the row shown is read again as stored.
    void aStatusKeepsAnotherCopysEdit_data()
    {
        QTest::addColumn<int>("status");
        QTest::newRow("in repair") << 4;
        QTest::newRow("first issue") << 6;
    }
    void aStatusKeepsAnotherCopysEdit()
    {
        QFETCH(int, status);
        RepairFixture f;
        Clock clock(at(1));
        const int key = f.newRepair();
        CurrentUserRights->SetPrm(13, true);
        f.dm->qrDvcStsHst.Open();
        {
            db::Database other;
            OpenProgramDatabase(other, AppDir);
            db::Statement change(other, QStringLiteral("UPDATE Dvc SET DvcNm = 'Their model', SN = 'B-1', Wrnt = 2, "
                                                       "WrntUnt = 2 WHERE DvcID = :pKey"));
            change.bind(QStringLiteral("pKey"), key);
            change.execute();
        }
        // The rule writes only LSts, the audit stamp and, for an issue, the warranty fields. The
        // other connection's model and serial stay, and qrDvc is read again to show them.
        addStatus(f, status, at(2));
        QCOMPARE(f.scalar("SELECT DvcNm FROM Dvc").toString(), QStringLiteral("Their model"));
        QCOMPARE(f.scalar("SELECT SN FROM Dvc").toString(), QStringLiteral("B-1"));
        QCOMPARE(storedLast(f, key), status);
        QCOMPARE(f.scalar("SELECT _Usr FROM Dvc").toString(), QStringLiteral("Петров"));
        // The audit stamp is the moment the status was added: at(2), that is 2024-04-02 10:00:00.
        // The user is the one the fixture logs in.
        QCOMPARE(f.scalar("SELECT _Dt FROM Dvc").toString(), QStringLiteral("2024-04-02 10:00:00"));
        TDataSet& repair = f.dm->qrDvc;
        QCOMPARE(repair.State(), dsBrowse);
        QCOMPARE(repair.FieldByName(QStringLiteral("DvcNm")).AsString(), QStringLiteral("Their model"));
        QCOMPARE(repair.FieldByName(QStringLiteral("LSts")).AsInteger(), status);
        if (status == 6) {
            // The warranty end follows the stored period: two months.
            QCOMPARE(f.scalar("SELECT WrntEnd FROM Dvc").toString(), QStringLiteral("2024-06-02 00:00:00"));
            QCOMPARE(repair.FieldByName(QStringLiteral("WrntEnd")).AsDateTime().date(), QDate(2024, 6, 2));
        }
    }

    void issueNeedsReadyUnderRight44_data()
    {
        QTest::addColumn<bool>("right44");
        QTest::addColumn<int>("before");  // a status added ahead of the issue, 0 none
        // A row's issue goes through under right 44 only if a status 5 or 7 was added before it.
        // Without right 44 it always goes through.
        QTest::addColumn<bool>("issued");
        QTest::newRow("only accepted") << true << 0 << false;
        QTest::newRow("in repair") << true << 4 << false;
        QTest::newRow("ready") << true << 5 << true;
        QTest::newRow("without repair") << true << 7 << true;
        QTest::newRow("no right 44") << false << 0 << true;
    }
    void issueNeedsReadyUnderRight44()
    {
        QFETCH(bool, right44);
        QFETCH(int, before);
        QFETCH(bool, issued);
        RepairFixture f;
        Clock clock(at(1));
        const int key = f.newRepair();
        CurrentUserRights->SetPrm(13, true);
        CurrentUserRights->SetPrm(44, right44);
        f.dm->qrDvcStsHst.Open();
        if (before)
            addStatus(f, before, at(2));
        const int lastBefore = storedLast(f, key);
        const int rowsBefore = historyRows(f, key);
        f.prompts.clear();
        // A refused issue raises no exception. The new row is discarded, and the history dataset
        // returns to browse state with its Tag back at 0.
        addStatus(f, 6, at(3));  // refused without an exception
        QCOMPARE(historyRows(f, key), rowsBefore + (issued ? 1 : 0));
        QCOMPARE(storedLast(f, key), issued ? 6 : lastBefore);
        QCOMPARE(f.dm->qrDvcStsHst.RecordCount(), rowsBefore + (issued ? 1 : 0));
        QCOMPARE(f.dm->qrDvcStsHst.State(), dsBrowse);
        QCOMPARE(f.dm->qrDvcStsHst.Tag, 0);
        if (issued) {
            QVERIFY(f.prompts.isEmpty());
        } else {
            // Only a refusal shows this information prompt; an accepted issue shows nothing.
            QCOMPARE(f.promptTexts(), QStringList{QStringLiteral(
                                          "Для статуса <Выданные> необходимо наличие статусов <Готово> или <Без ремонта>")});
            QCOMPARE(f.prompts.first().type, mtInformation);
        }
        QVERIFY(!f.dm->DB.inTransaction());
    }

    void changingTheOnlyReadyOfAnIssuedRepair_data()
    {
        QTest::addColumn<bool>("secondReady");
        QTest::newRow("only ready") << false;
        QTest::newRow("second ready") << true;
    }
    void changingTheOnlyReadyOfAnIssuedRepair()
    {
        QFETCH(bool, secondReady);
        RepairFixture f;
        Clock clock(at(1));
        const int key = f.newRepair();
        for (int right : {13, 14, 15, 44})
            CurrentUserRights->SetPrm(right, true);
        f.dm->qrDvcStsHst.Open();
        // The rights 13, 14, 15 and 44 are all held, and the repair gets a Ready status on day 2
        // (and on day 3 when secondReady is set) before it is issued on day 4.
        addStatus(f, 5, at(2));
        if (secondReady)
            addStatus(f, 5, at(3));
        addStatus(f, 6, at(4));
        f.dm->qrDvc.Post();  // the warranty start

        TDataSet& history = f.dm->qrDvcStsHst;
        QVERIFY(history.Locate(QStringLiteral("Dt"), at(2)));
        f.prompts.clear();
        // Changing the day-2 Ready to 4 would leave the issued repair without a Ready status
        // unless a second one exists. The refused edit shows one prompt, and both the table and
        // the dataset keep 5.
        history.Edit();
        history.FieldByName(QStringLiteral("Sts")).SetValue(4);
        history.Post();
        QCOMPARE(f.count("SELECT Sts FROM DvcStsHst WHERE Dt = '2024-04-02 10:00:00' AND Dvc = :pKey", key), secondReady ? 4 : 5);
        QCOMPARE(history.FieldByName(QStringLiteral("Sts")).AsInteger(), secondReady ? 4 : 5);
        QCOMPARE(f.prompts.size(), secondReady ? 0 : 1);

        // Deleting the only Ready row of an issued repair is refused the same way.
        if (!secondReady) {
            f.prompts.clear();
            QVERIFY_THROWS_EXCEPTION(EAbort, history.Delete());
            QCOMPARE(f.promptTexts(), QStringList{QStringLiteral(
                                          "Для статуса <Выданные> необходимо наличие статусов <Готово> или <Без ремонта>")});
        }
    }

    void quieterRulesOfTheHistory()
    {
        RepairFixture f;
        Clock clock(at(1));
        const int key = f.newRepair();
        for (int right : {13, 14, 15, 44})
            CurrentUserRights->SetPrm(right, true);
        f.dm->qrDvcStsHst.Open();
        TDataSet& history = f.dm->qrDvcStsHst;

        // A row without a status disappears without a word.
        f.prompts.clear();
        SetCurrentDateTimeForTests(at(2));
        // A posted row that has no status is dropped without a prompt, and the history keeps only
        // the repair's first row.
        history.Append();
        history.Post();
        QVERIFY(f.prompts.isEmpty());
        QCOMPARE(history.State(), dsBrowse);
        QCOMPARE(historyRows(f, key), 1);

        // Two rows of the same moment: the one added later counts.
        f.dm->DB.exec(QStringLiteral("INSERT INTO DvcStsHst (Dvc, Dt, Sts) VALUES (%1, '2024-04-05 10:00:00', 3)").arg(key));
        addStatus(f, 4, at(5));
        QCOMPARE(storedLast(f, key), 4);
        QCOMPARE(f.dm->qrDvc.FieldByName(QStringLiteral("LSts")).AsInteger(), 4);

        // A deletion answered No keeps the row.
        history.First();
        // Answering No to the confirmation aborts the delete, and all three rows stay: the first
        // row, the inserted one and the status 4.
        f.answer = mrNo;
        QVERIFY_THROWS_EXCEPTION(EAbort, history.Delete());
        QCOMPARE(historyRows(f, key), 3);
        f.answer = mrYes;

        // A repair being edited only gets the field; its save is left to its editor.
        f.dm->qrDvc.Edit();
        f.dm->qrDvc.FieldByName(QStringLiteral("DvcNm")).SetValue(QStringLiteral("Z"));
        addStatus(f, 2, at(7));
        // The repair being edited gets only the new LSts in its row and stays in edit state. The
        // table gets LSts 2, but the unsaved DvcNm "Z" is written only by the Post that follows.
        QCOMPARE(f.dm->qrDvc.State(), dsEdit);
        QCOMPARE(f.dm->qrDvc.FieldByName(QStringLiteral("LSts")).AsInteger(), 2);
        QCOMPARE(storedLast(f, key), 2);
        QVERIFY(f.scalar("SELECT DvcNm FROM Dvc").isNull());
        f.dm->qrDvc.Post();

        // An Issued row without any Ready row can't be edited while right 44 is held.
        f.dm->DB.exec(QStringLiteral("INSERT INTO DvcStsHst (Dvc, Dt, Sts) VALUES (%1, '2024-04-08 10:00:00', 6)").arg(key));
        history.Refresh();
        QVERIFY(history.Locate(QStringLiteral("Sts"), 6));
        f.prompts.clear();
        history.Edit();
        history.FieldByName(QStringLiteral("Dt")).SetValue(at(9));
        history.Post();
        QCOMPARE(f.prompts.size(), 1);
        QCOMPARE(f.scalar("SELECT Dt FROM DvcStsHst WHERE Sts = 6").toString(), QStringLiteral("2024-04-08 10:00:00"));
    }

    void aStatusNeedsASavedRepair()
    {
        RepairFixture f;
        CurrentUserRights->SetPrm(13, true);
        TDataSet& history = f.dm->qrDvcStsHst;
        history.Open();
        // No repair at all.
        QVERIFY_THROWS_EXCEPTION(EAbort, history.Append());
        QCOMPARE(f.promptTexts(), QStringList{QStringLiteral("Сначала добавьте ремонт.")});
        QCOMPARE(f.prompts.first().type, mtInformation);

        // A new repair not saved yet: the user is asked first; No keeps both unsaved.
        f.prompts.clear();
        f.dm->qrDvc.Append();
        f.dm->qrDvc.FieldByName(QStringLiteral("DvcTp")).SetValue(f.typeKey);
        f.dm->qrDvc.FieldByName(QStringLiteral("Brnd")).SetValue(f.makerKey);
        f.answer = mrNo;
        // The repair being inserted is not saved yet. Answering No aborts both: the repair stays
        // in insert state, and neither table gains a row.
        QVERIFY_THROWS_EXCEPTION(EAbort, history.Append());
        QCOMPARE(f.promptTexts(), QStringList{QStringLiteral(
                                      "Прежде чем добавлять статусы необходимо сохранить данные.\n\r Выполнить сохранение?")});
        QCOMPARE(f.prompts.first().type, mtConfirmation);
        QCOMPARE(f.dm->qrDvc.State(), dsInsert);
        QCOMPARE(f.scalar("SELECT Count(*) FROM Dvc").toInt(), 0);
        QCOMPARE(f.scalar("SELECT Count(*) FROM DvcStsHst").toInt(), 0);

        // Yes saves the repair (with its first status) and the new row follows.
        f.answer = mrYes;
        // Answering Yes saves the repair together with its first status, then opens the new status
        // row. Cancel discards only that row.
        history.Append();
        QCOMPARE(history.State(), dsInsert);
        QCOMPARE(f.scalar("SELECT Count(*) FROM Dvc").toInt(), 1);
        QCOMPARE(f.scalar("SELECT Count(*) FROM DvcStsHst").toInt(), 1);
        history.Cancel();
    }

    void failedRepairSaveUndoesTheStatus_data()
    {
        QTest::addColumn<QString>("column");
        QTest::addColumn<bool>("raised");
        QTest::newRow("repair's save reported") << QStringLiteral("_Dt") << false;
        QTest::newRow("last status update raises") << QStringLiteral("LSts") << true;
    }
    void failedRepairSaveUndoesTheStatus()
    {
        QFETCH(QString, column);
        QFETCH(bool, raised);
        RepairFixture f;
        Clock clock(at(1));
        const int key = f.newRepair();
        CurrentUserRights->SetPrm(13, true);
        f.dm->qrDvcStsHst.Open();
        // The repair can't be written: its last status must not change, nor the history.
        f.dm->DB.exec(
            QStringLiteral("CREATE TRIGGER trNoDvcUpdate BEFORE UPDATE OF %1 ON Dvc BEGIN SELECT RAISE(ABORT, 'locked'); END")
                .arg(column));
        f.prompts.clear();
        if (raised) {
            QVERIFY_THROWS_EXCEPTION(EDatabaseError, addStatus(f, 4, at(2)));
            QVERIFY(f.prompts.isEmpty());
        } else {
            addStatus(f, 4, at(2));
            QCOMPARE(f.prompts.size(), 1);
            QVERIFY(f.prompts.first().text.startsWith(QStringLiteral("Не удалось сохранить изменения.")));
        }
        // In both cases the new history row is undone: the history has one row, LSts is 1, the
        // dataset shows one record, and no transaction is left open.
        QCOMPARE(historyRows(f, key), 1);
        QCOMPARE(storedLast(f, key), 1);
        QCOMPARE(f.dm->qrDvcStsHst.RecordCount(), 1);
        QVERIFY(!f.dm->DB.inTransaction());
    }

    // What a new status sets off: the act, and the notification sent now (a row) or held on the
    // page of other data (no row yet).
    void issueOnALoadedCard_data()
    {
        QTest::addColumn<bool>("right39");
        QTest::addColumn<bool>("notify");
        QTest::addColumn<bool>("otherDataPage");
        QTest::newRow("act and sent now") << true << true << false;
        QTest::newRow("held on the page of other data") << false << true << true;
        QTest::newRow("notifications off") << true << false << false;
    }
    void issueOnALoadedCard()
    {
        QFETCH(bool, right39);
        QFETCH(bool, notify);
        QFETCH(bool, otherDataPage);
        // Notifications are turned on or off by the [Ntf] section of the settings text the fixture
        // is given; Query=0 is passed along with them.
        RepairFixture f(QStringLiteral("[Ntf]\r\nEnable=%1\r\nQuery=0\r\nFromEml=shop@example.org\r\n").arg(notify ? 1 : 0));
        Clock clock(at(1));
        const int key = f.newRepair();
        // Only status 6 gets notification templates here, so adding status 4 below must create no
        // Ntf row.
        f.exec("UPDATE DvcSts SET NtfEnbl = 1, NtfToEmlTmpl = 'client@x.test', NtfSbjTmpl = 'Ready', NtfTmpl = 'Come [N]' "
               "WHERE StsID = 6");
        f.dm->tbDvcSts.Refresh();
        CurrentUserRights->SetPrm(13, true);
        CurrentUserRights->SetPrm(39, right39);
        for (TDataSet* ds : {static_cast<TDataSet*>(&f.dm->qrDvcStsHst), static_cast<TDataSet*>(&f.dm->qrDvcWrk),
                             static_cast<TDataSet*>(&f.dm->qrDvc_Ttl), static_cast<TDataSet*>(&f.dm->qrNtf)})
            ds->Open();
        LoadedCard card;
        card.otherDataPage = otherDataPage;
        Reports reports;
        Bridges bridges(&card, &reports);
        auto rows = [&] { return f.count("SELECT Count(*) FROM Ntf WHERE Dvc = :pKey", key); };
        addStatus(f, 4, at(2));  // no notification for this status
        QCOMPARE(rows(), 0);
        addStatus(f, 6, at(3));
        // The act is printed, with the repair's key, only under right 39. The card is asked to
        // save its edits once whenever a notification is made.
        QCOMPARE(reports.printed, right39 ? QList<int>{key} : QList<int>{});
        QCOMPARE(card.stored, notify ? 1 : 0);
        // On the page of other data, the notification is held in PendingStsNtf rather than
        // written. It becomes an Ntf row only when FlushStsNtf runs.
        QCOMPARE(f.dm->PendingStsNtf.pending, notify && otherDataPage);
        QCOMPARE(rows(), notify && !otherDataPage ? 1 : 0);
        if (notify && otherDataPage) {
            const TStatusChangeNotifyInfo& held = f.dm->PendingStsNtf;
            QCOMPARE(held.repairKey, key);
            // The sender name does not come from the [Ntf] text passed here; the address, subject,
            // message and recipient do come from it and from the DvcSts templates.
            QCOMPARE(held.senderName, QStringLiteral("Мастерская"));
            QCOMPARE(held.senderAddress, QStringLiteral("shop@example.org"));
            QCOMPARE(held.subjectTemplate, QStringLiteral("Ready"));
            QCOMPARE(held.messageTemplate, QStringLiteral("Come [N]"));
            QCOMPARE(held.recipientTemplate, QStringLiteral("client@x.test"));
            f.dm->FlushStsNtf();  // the user leaves the page
            QCOMPARE(rows(), 1);
        }
        if (notify) {
            QCOMPARE(f.scalar("SELECT SndrNm || '|' || Sndr || '|' || Sbj || '|' || Msg FROM Ntf").toString(),
                     QStringLiteral("Мастерская|shop@example.org|Ready|Come [N]"));
            // No SMTP server is set: the worker gives up at once, without a connection.
            QTRY_COMPARE(f.scalar("SELECT Sts FROM Ntf").toInt(), 17);
        }
    }

    void newStatusCodes_data()
    {
        QTest::addColumn<QList<int>>("existing");
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("order");
        QTest::newRow("none from 101") << QList<int>{} << 101 << 10;
        // These rows show that the new code takes the first free code after the lowest existing
        // user code: 101, 102 and 104 give 103, and 105 and 106 give 107. The order is one more
        // than the highest OrdN inserted here, or 10 when there is none.
        QTest::newRow("gap after 102") << QList<int>{101, 102, 104} << 103 << 13;
        QTest::newRow("run from 105") << QList<int>{105, 106} << 107 << 12;
    }
    void newStatusCodes()
    {
        QFETCH(QList<int>, existing);
        QFETCH(int, code);
        QFETCH(int, order);
        RepairFixture f;
        int ordN = 10;
        for (int c : existing)
            f.dm->DB.exec(
                QStringLiteral("INSERT INTO DvcSts (StsID, StsNm, OrdN, NtfEnbl) VALUES (%1, 'S%1', %2, 0)").arg(c).arg(ordN++));
        f.dm->tbDvcSts.Refresh();
        TDataSet& statuses = f.dm->tbDvcSts;
        statuses.Append();
        // Append stores the row at once and leaves it open for editing, with StsID read-only and a
        // default name that ends in the code.
        QCOMPARE(statuses.State(), dsEdit);  // stored, then open for the user
        QCOMPARE(statuses.FieldByName(QStringLiteral("StsID")).AsInteger(), code);
        QVERIFY(statuses.FieldByName(QStringLiteral("StsID")).ReadOnly);
        QCOMPARE(statuses.FieldByName(QStringLiteral("StsNm")).AsString(), QStringLiteral("Наименование статуса %1").arg(code));
        QCOMPARE(statuses.FieldByName(QStringLiteral("OrdN")).AsInteger(), order);
        statuses.Post();
        QCOMPARE(f.count("SELECT OrdN FROM DvcSts WHERE StsID = :pKey", code), order);
        // It starts with the program's picture for a new status, stored padded.
        QPixmap icon;
        // The stored Img is in padded form, so it goes through BlobFieldToStream before it is
        // loaded. ReloadStsIcons must then give the new code an index.
        QVERIFY(icon.loadFromData(BlobFieldToStream(statuses.FieldByName(QStringLiteral("Img")).AsBytes())));
        QCOMPARE(icon.size(), QSize(16, 16));
        f.dm->ReloadStsIcons();
        QVERIFY(f.dm->StsImgIdx(code) >= 0);
    }

    void systemStatusesKeepTheirNames()
    {
        RepairFixture f;
        TDataSet& statuses = f.dm->tbDvcSts;
        QVERIFY(statuses.Locate(QStringLiteral("StsID"), 5));
        statuses.Edit();
        // Code 5 is below 101. Its new name is rejected in place: the field keeps "Готово", the
        // row stays in edit, and a prompt explains why.
        statuses.FieldByName(QStringLiteral("StsNm")).SetValue(QStringLiteral("Сделан"));
        QCOMPARE(statuses.FieldByName(QStringLiteral("StsNm")).AsString(), QStringLiteral("Готово"));
        QCOMPARE(statuses.State(), dsEdit);
        QCOMPARE(f.promptTexts(), QStringList{QStringLiteral("Наименования статусов с кодом меньше 101 изменить нельзя.")});
        statuses.Cancel();
        f.prompts.clear();
        // System statuses can't be deleted either, but this is refused silently; the fixture's
        // database holds 9 statuses.
        QVERIFY_THROWS_EXCEPTION(EAbort, statuses.Delete());
        QVERIFY(f.prompts.isEmpty());
        QCOMPARE(f.scalar("SELECT Count(*) FROM DvcSts").toInt(), 9);

        // A user status may be renamed and deleted.
        statuses.Append();
        statuses.FieldByName(QStringLiteral("StsNm")).SetValue(QStringLiteral("Отдан в сервис"));
        statuses.Post();
        QVERIFY(f.prompts.isEmpty());
        QCOMPARE(f.scalar("SELECT StsNm FROM DvcSts WHERE StsID = 101").toString(), QStringLiteral("Отдан в сервис"));
        statuses.Delete();
        QCOMPARE(f.scalar("SELECT Count(*) FROM DvcSts").toInt(), 9);
    }

    // A user status set on a repair stays while the repair's history holds it: the repair would
    // point to no status.
    void aUsedUserStatusStays()
    {
        RepairFixture f;
        Clock clock(at(1));
        TDataSet& statuses = f.dm->tbDvcSts;
        statuses.Append();
        statuses.FieldByName(QStringLiteral("StsNm")).SetValue(QStringLiteral("Отдан в сервис"));
        statuses.Post();
        const int code = statuses.FieldByName(QStringLiteral("StsID")).AsInteger();
        const int key = f.newRepair();
        CurrentUserRights->SetPrm(13, true);
        CurrentUserRights->SetPrm(15, true);
        f.dm->qrDvcStsHst.Open();
        addStatus(f, code, at(2));
        QCOMPARE(storedLast(f, key), code);

        f.prompts.clear();
        QVERIFY(statuses.Locate(QStringLiteral("StsID"), code));
        // A user status that is still a repair's last status can't be deleted, and the prompt
        // names the status.
        QVERIFY_THROWS_EXCEPTION(EAbort, statuses.Delete());
        QCOMPARE(f.promptTexts(),
                 QStringList{QStringLiteral("Статус <Отдан в сервис> установлен ремонтам, удалить его нельзя.")});
        QCOMPARE(f.count("SELECT Count(*) FROM DvcSts WHERE StsID = :pKey", code), 1);

        // Taken off the repair, it may go.
        TDataSet& history = f.dm->qrDvcStsHst;
        history.First();
        QCOMPARE(history.FieldByName(QStringLiteral("Sts")).AsInteger(), code);
        // Deleting the history row (right 15 is held) makes status 1 last again; after that, the
        // user status is no longer in use and its deletion goes through.
        history.Delete();
        QCOMPARE(storedLast(f, key), 1);
        f.prompts.clear();
        QVERIFY(statuses.Locate(QStringLiteral("StsID"), code));
        statuses.Delete();
        QCOMPARE(f.count("SELECT Count(*) FROM DvcSts WHERE StsID = :pKey", code), 0);
    }

    void statusIcons()
    {
        RepairFixture f;
        QImage image(16, 16, QImage::Format_ARGB32);
        image.fill(Qt::red);
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        db::Statement set(f.dm->DB, QStringLiteral("UPDATE DvcSts SET Img = :pImg WHERE StsID = :pID"));
        set.bind(QStringLiteral("pImg"), StreamToBlobField(png));
        set.bind(QStringLiteral("pID"), 4);
        set.execute();
        // Status 2 is given bytes that are not an image, so they can't be decoded; only the valid
        // PNG of status 4 enters the list.
        db::Statement broken(f.dm->DB, QStringLiteral("UPDATE DvcSts SET Img = :pImg WHERE StsID = 2"));
        broken.bind(QStringLiteral("pImg"), StreamToBlobField(QByteArray("not an image")));
        broken.execute();
        f.dm->tbDvcSts.Refresh();
        f.dm->tbDvcSts.Last();
        f.dm->RefreshStsViews(false);
        // One image in the list means index 0 for status 4 and -1 for any status without a usable
        // picture, whether broken (2) or empty (1).
        QCOMPARE(f.dm->StsImgLst.size(), 1);
        QCOMPARE(f.dm->StsImgIdx(4), 0);
        QCOMPARE(f.dm->StsImgIdx(2), -1);
        QCOMPARE(f.dm->StsImgIdx(1), -1);
        // The cursor was placed on the last row, but after the refresh it is on the first one.
        QCOMPARE(f.dm->tbDvcSts.RecNo(), 1);
        QImage canvas(20, 20, QImage::Format_ARGB32);
        canvas.fill(Qt::white);
        {
            QPainter painter(&canvas);
            // The 16×16 red icon is drawn with its top-left corner at (2,3). Status 1 has no icon,
            // so nothing is drawn, and (1,1) stays white outside the red square.
            f.dm->DrawStsIcon(4, painter, 2, 3);
            f.dm->DrawStsIcon(1, painter, 0, 0);
        }
        QCOMPARE(canvas.pixelColor(2, 3), QColor(Qt::red));
        QCOMPARE(canvas.pixelColor(1, 1), QColor(Qt::white));
    }
};

QTEST_MAIN(TestStatusRules)
#include "tst_statusrules.moc"
