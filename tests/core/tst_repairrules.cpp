// The repair record rules: required type and maker, insert defaults, numbering, the first
// status, the warranty end, the audit text, the conflict check, deletion with everything that
// belongs to the repair, and the colour rules of the list.
#include "repairfixture.h"

#include "core/barcodenumbers.h"
#include "core/dm/bridges.h"
#include "core/frm_dm_rs.h"
#include "core/gunit.h"
#include "core/valuehelpers.h"
#include "platform/dataset/dbbusy.h"

#include <QDir>
#include <QFile>

namespace {

// Numbering on, format [YY]-[N], counter padded to 4 characters. On 10 March 2025 with the counter
// at 37, the repair gets "25-0037" and the counter moves to 38.
const QString numbering = QStringLiteral("[AutoNum]\r\nEnable=1\r\nFmt=[YY]-[N]\r\nNumCharCnt=4\r\n");

// A main window with the repair card on screen whose conflict check answers as told; what the
// data module tells the card is counted.
class CardBridge : public IRepairCardBridge {
public:
    // Always answers that the card is on screen, so each check of the data module that asks this
    // treats the card as shown.
    bool RepairCardShown() const override { return true; }
    // Counted so tests can see whether the data module asked the card to store its editors into
    // the row.
    void StoreCardEdits() override { ++stored; }
    // Remembers the model of the row the data module passes in, the one read back from the
    // database, and answers with collisionResult. In collisionKeepsOrReplacesTheUsersValues, 2
    // keeps the stored values and 1 writes the user's.
    int CheckCollision(TDataSet& storedRow) override
    {
        storedModel = storedRow.FieldByName(QStringLiteral("DvcNm")).Value();
        return collisionResult;
    }
    int collisionResult = 1;
    // stored is counted by StoreCardEdits. The other three are counted by the signal connections
    // BridgeScope makes.
    int stored = 0, reloaded = 0, snapshots = 0, cardShown = 0;
    QVariant storedModel;
};

// Installs the bridge for one test and connects the data module's repair signals to its counters.
// context owns the connections, so they end with the scope, and the destructor takes the bridge
// back out.
struct BridgeScope {
    explicit BridgeScope(CardBridge* bridge)
    {
        SetRepairCardBridge(bridge);
        QObject::connect(&DM->Events, &TDMEvents::RepairReloaded, &context, [bridge] { ++bridge->reloaded; });
        QObject::connect(&DM->Events, &TDMEvents::RepairSaved, &context, [bridge] { ++bridge->snapshots; });
        QObject::connect(&DM->Events, &TDMEvents::RepairNeedsCard, &context, [bridge] { ++bridge->cardShown; });
    }
    ~BridgeScope() { SetRepairCardBridge(nullptr); }
    QObject context;
};

}  // namespace

class TestRepairRules : public QObject {
    Q_OBJECT

private slots:
    // The list's row must show the number straight after the Post, and the stored row must agree
    // with it.
    void autoNumberedRepairGetsNumberAndFirstStatus()
    {
        SetCurrentDateTimeForTests(QDateTime(QDate(2025, 3, 10), QTime(9, 30)));
        RepairFixture f(numbering, 37);
        const int key = f.newRepair();
        QCOMPARE(f.dm->qrDvc.FieldByName(QStringLiteral("N")).AsString(), QStringLiteral("25-0037"));
        QCOMPARE(f.scalar("SELECT N FROM Dvc").toString(), QStringLiteral("25-0037"));
        // f.count returns the single value of its query, so here it also reads Sts and LSts: one
        // status row, with status 1, and LSts 1.
        QCOMPARE(f.count("SELECT Count(*) FROM DvcStsHst WHERE Dvc = :pKey", key), 1);
        QCOMPARE(f.count("SELECT Sts FROM DvcStsHst WHERE Dvc = :pKey", key), 1);
        QCOMPARE(f.count("SELECT LSts FROM Dvc WHERE DvcID = :pKey", key), 1);
        QCOMPARE(f.dm->qrDvc.FieldByName(QStringLiteral("LSts")).AsInteger(), 1);
        // The audit user comes from the fixture's user, and the status date from the test clock.
        QCOMPARE(f.scalar("SELECT _Usr FROM Dvc").toString(), QStringLiteral("Петров"));
        QCOMPARE(f.scalar("SELECT _Usr FROM DvcStsHst").toString(), QStringLiteral("Петров"));
        QCOMPARE(f.scalar("SELECT Dt FROM DvcStsHst").toString(), QStringLiteral("2025-03-10 09:30:00"));
        QCOMPARE(f.scalar("SELECT DocCntr FROM Cfg").toInt(), 38);
        QCOMPARE(f.dm->qrDvc.State(), dsBrowse);
        QVERIFY(!f.dm->qrDvcStsHst.Active());  // opened for the first status only
        // Numbering, the repair and its first status leave no transaction open and no prompt
        // behind.
        QVERIFY(!f.dm->DB.inTransaction());
        QVERIFY(f.prompts.isEmpty());
    }

    // A repair the database does not store gives its number back: the next repair gets it, and
    // no number is ever skipped (a workstation that dies before its commit leaves no gap either).
    void unstoredRepairGivesItsNumberBack()
    {
        SetCurrentDateTimeForTests(QDateTime(QDate(2025, 3, 10), QTime(9, 30)));
        RepairFixture f(numbering, 37);
        // A trigger refuses every Dvc insert, so Post fails after the number was drawn. The EAbort
        // is swallowed so PostFailed can be checked.
        f.exec("CREATE TRIGGER tstRefuse BEFORE INSERT ON Dvc BEGIN SELECT RAISE(ABORT, 'Dvc refused'); END");
        TDataSet& ds = f.dm->qrDvc;
        ds.Append();
        ds.FieldByName(QStringLiteral("DvcTp")).SetValue(f.typeKey);
        ds.FieldByName(QStringLiteral("Brnd")).SetValue(f.makerKey);
        try {
            ds.Post();
        } catch (const EAbort&) {}
        QVERIFY(ds.PostFailed());
        QCOMPARE(f.scalar("SELECT Count(*) FROM Dvc").toInt(), 0);
        // The counter is still 37, so the number drawn for the refused row was not kept.
        QCOMPARE(f.scalar("SELECT DocCntr FROM Cfg").toInt(), 37);
        QVERIFY(!f.dm->DB.inTransaction());

        f.exec("DROP TRIGGER tstRefuse");
        f.prompts.clear();
        // With the trigger gone, the next repair draws the same number 25-0037, and only now does
        // the counter reach 38.
        f.newRepair();
        QCOMPARE(f.scalar("SELECT N FROM Dvc").toString(), QStringLiteral("25-0037"));
        QCOMPARE(f.scalar("SELECT DocCntr FROM Cfg").toInt(), 38);
    }

    void numberingOffKeepsTheNumberEmpty()
    {
        // Numbering off with the counter at 5: a new repair has a Null number and the counter is
        // left alone.
        RepairFixture f(QStringLiteral("[AutoNum]\r\nEnable=0\r\n"), 5);
        f.newRepair();
        QVERIFY(f.scalar("SELECT N FROM Dvc").isNull());
        QCOMPARE(f.scalar("SELECT DocCntr FROM Cfg").toInt(), 5);
        // An edit without a number takes the repair's key as its number.
        f.dm->qrDvc.Edit();
        f.dm->qrDvc.FieldByName(QStringLiteral("DvcNm")).SetValue(QStringLiteral("X1"));
        f.dm->qrDvc.Post();
        QCOMPARE(f.scalar("SELECT N FROM Dvc").toString(), f.scalar("SELECT DvcID FROM Dvc").toString());
    }

    // Type is checked before maker. The first Post names only the type and the second only the
    // maker. Each time the row stays in insert with nothing stored, first status included.
    void typeThenMakerAreRequired()
    {
        RepairFixture f;
        TDataSet& ds = f.dm->qrDvc;
        ds.Append();
        QVERIFY(ds.FieldByName(QStringLiteral("Brnd")).IsNull());  // no default maker set
        QVERIFY_THROWS_EXCEPTION(EAbort, ds.Post());
        QCOMPARE(f.promptTexts(), QStringList{QStringLiteral("Заполните поле <Тип устройства>.")});
        QCOMPARE(f.prompts.first().type, mtWarning);
        QCOMPARE(ds.State(), dsInsert);
        QCOMPARE(f.scalar("SELECT Count(*) FROM Dvc").toInt(), 0);

        f.prompts.clear();
        ds.FieldByName(QStringLiteral("DvcTp")).SetValue(f.typeKey);
        QVERIFY_THROWS_EXCEPTION(EAbort, ds.Post());
        QCOMPARE(f.promptTexts(), QStringList{QStringLiteral("Заполните поле <Изготовитель>.")});
        QCOMPARE(f.scalar("SELECT Count(*) FROM Dvc").toInt(), 0);
        QCOMPARE(f.scalar("SELECT Count(*) FROM DvcStsHst").toInt(), 0);

        f.prompts.clear();
        ds.FieldByName(QStringLiteral("Brnd")).SetValue(f.makerKey);
        ds.Post();
        QVERIFY(f.prompts.isEmpty());
        QCOMPARE(f.scalar("SELECT Count(*) FROM Dvc").toInt(), 1);
    }

    // A missing type asks for the card exactly once through RepairNeedsCard.
    void missingTypeBringsTheCardForward()
    {
        RepairFixture f;
        CardBridge card;
        BridgeScope scope(&card);
        f.dm->qrDvc.Append();
        QVERIFY_THROWS_EXCEPTION(EAbort, f.dm->qrDvc.Post());
        QCOMPARE(card.cardShown, 1);
        QCOMPARE(card.stored, 0);  // refused before the card's editors are read
    }

    void newRowTakesTheDefaultsOfTheSettings()
    {
        // The settings give a check date 10 days on, a warranty of 3 in unit 2, and maker 1. On 20
        // May 2024 at 15:45 the row gets Dt 20 May at midnight and ChkDt 30 May.
        SetCurrentDateTimeForTests(QDateTime(QDate(2024, 5, 20), QTime(15, 45)));
        RepairFixture f(QStringLiteral("[ChkDt]\r\nVal=10\r\n[DfltWrnt]\r\nVal=3\r\nUnt=2\r\n[DfltBrnd]\r\nVal=%1\r\n").arg(1));
        TDataSet& ds = f.dm->qrDvc;
        ds.Append();
        QCOMPARE(ds.FieldByName(QStringLiteral("Dt")).AsDateTime(), QDateTime(QDate(2024, 5, 20), QTime(0, 0)));
        QCOMPARE(ds.FieldByName(QStringLiteral("ChkDt")).AsDateTime(), QDateTime(QDate(2024, 5, 30), QTime(0, 0)));
        QCOMPARE(ds.FieldByName(QStringLiteral("Wrnt")).AsInteger(), 3);
        QCOMPARE(ds.FieldByName(QStringLiteral("WrntUnt")).AsInteger(), 2);
        QCOMPARE(ds.FieldByName(QStringLiteral("Brnd")).AsInteger(), 1);
        // The repairer is the current user. SubDiv is 1, there is no warranty repair, LSts is 0
        // until the first status, and both discounts are 0.
        QCOMPARE(ds.FieldByName(QStringLiteral("Mstr")).AsInteger(), f.userKey);
        QCOMPARE(ds.FieldByName(QStringLiteral("SubDiv")).AsInteger(), 1);
        QCOMPARE(ds.FieldByName(QStringLiteral("WrntRpr")).AsBoolean(), false);
        QCOMPARE(ds.FieldByName(QStringLiteral("LSts")).AsInteger(), 0);
        QCOMPARE(ds.FieldByName(QStringLiteral("TDsc")).AsInteger(), 0);
        QCOMPARE(ds.FieldByName(QStringLiteral("WDsc")).AsInteger(), 0);
        // WrntEnd stays Null because no warranty start is set. clcDIDStr shows "X" for a repair
        // with no code.
        QVERIFY(ds.FieldByName(QStringLiteral("WrntEnd")).IsNull());
        QCOMPARE(ds.FieldByName(QStringLiteral("clcDIDStr")).AsString(), QStringLiteral("X"));
        // Cancel leaves nothing stored.
        ds.Cancel();
    }

    void firstStatusNeedsNoRightAndGrantsNone()
    {
        RepairFixture f;
        // Right 13 is not held, yet newRepair stores the first status. Afterwards right 13 is
        // still not held, so the insert does not lend it to the user.
        QVERIFY(!CurrentUserRights->GetPrm(13));
        const int key = f.newRepair();
        QCOMPARE(f.count("SELECT Count(*) FROM DvcStsHst WHERE Dvc = :pKey", key), 1);
        QVERIFY(!CurrentUserRights->GetPrm(13));
        // Adding a status by hand is refused silently.
        f.dm->qrDvcStsHst.Open();
        // A later Append on the status history throws EAbort without a prompt and leaves the
        // dataset browsing with its single row.
        QVERIFY_THROWS_EXCEPTION(EAbort, f.dm->qrDvcStsHst.Append());
        QCOMPARE(f.dm->qrDvcStsHst.State(), dsBrowse);
        QCOMPARE(f.dm->qrDvcStsHst.RecordCount(), 1);
        QCOMPARE(f.count("SELECT Count(*) FROM DvcStsHst WHERE Dvc = :pKey", key), 1);
        QVERIFY(f.prompts.isEmpty());
    }

    void warrantyEnd_data()
    {
        QTest::addColumn<QVariant>("start");
        QTest::addColumn<QVariant>("count");
        QTest::addColumn<QVariant>("unit");
        QTest::addColumn<QVariant>("end");
        // Start is 31 January 2024. Unit 2 adds months and clamps to the month's end, so one month
        // gives 29 February in this leap year. Unit 1 adds days, so 30 days gives 1 March. Unit 3,
        // or any one of the three values missing, gives a Null end.
        const QVariant jan31 = QDateTime(QDate(2024, 1, 31), QTime(0, 0));
        QTest::newRow("month into leap February") << jan31 << QVariant(1) << QVariant(2) << QVariant(QDate(2024, 2, 29));
        QTest::newRow("days") << jan31 << QVariant(30) << QVariant(1) << QVariant(QDate(2024, 3, 1));
        QTest::newRow("unit 3") << jan31 << QVariant(1) << QVariant(3) << QVariant();
        QTest::newRow("no start") << QVariant() << QVariant(1) << QVariant(2) << QVariant();
        QTest::newRow("no period") << jan31 << QVariant() << QVariant(2) << QVariant();
        QTest::newRow("no unit") << jan31 << QVariant(1) << QVariant() << QVariant();
    }
    void warrantyEnd()
    {
        QFETCH(QVariant, start);
        QFETCH(QVariant, count);
        QFETCH(QVariant, unit);
        QFETCH(QVariant, end);
        RepairFixture f;
        TDataSet& ds = f.dm->qrDvc;
        ds.Append();
        // Unit, count and start are set in that order on an unposted row. WrntEnd must follow
        // without a Post, and only its date is compared.
        ds.FieldByName(QStringLiteral("WrntUnt")).SetValue(unit);
        ds.FieldByName(QStringLiteral("Wrnt")).SetValue(count);
        ds.FieldByName(QStringLiteral("WrntBgn")).SetValue(start);
        const TField& result = ds.FieldByName(QStringLiteral("WrntEnd"));
        if (end.isValid())
            QCOMPARE(result.AsDateTime().date(), end.toDate());
        else
            QVERIFY(result.IsNull());
        ds.Cancel();
    }

    void auditText_data()
    {
        QTest::addColumn<QVariant>("stamp");
        QTest::addColumn<QVariant>("user");
        QTest::addColumn<QString>("text");
        // With a date and a user, the text is the date, " - " and the user. Midnight still prints
        // the date. A user without a date keeps the leading " - ". Nothing at all gives an empty
        // string.
        const QDateTime noon(QDate(2024, 2, 3), QTime(12, 5, 7));
        const QDateTime midnight(QDate(2024, 2, 3), QTime(0, 0));
        QTest::newRow("date and user") << QVariant(noon) << QVariant(QStringLiteral("Петров"))
                                       << DateTimeToStr(noon) + QStringLiteral(" - Петров");
        QTest::newRow("midnight without user") << QVariant(midnight) << QVariant() << DateTimeToStr(midnight);
        QTest::newRow("user without date") << QVariant() << QVariant(QStringLiteral("Петров")) << QStringLiteral(" - Петров");
        QTest::newRow("nothing") << QVariant() << QVariant() << QString();
    }
    void auditText()
    {
        QFETCH(QVariant, stamp);
        QFETCH(QVariant, user);
        QFETCH(QString, text);
        RepairFixture f;
        TDataSet& ds = f.dm->qrDvc;
        ds.Append();
        ds.FieldByName(QStringLiteral("_Dt")).SetValue(stamp);
        ds.FieldByName(QStringLiteral("_Usr")).SetValue(user);
        // AuditText reads the _Dt and _Usr of the row it is given, here an unposted insert.
        QCOMPARE(f.dm->AuditText(ds), text);
        ds.Cancel();
    }

    void collisionKeepsOrReplacesTheUsersValues()
    {
        SetCurrentDateTimeForTests(QDateTime(QDate(2025, 1, 2), QTime(10, 0)));
        RepairFixture f(numbering);
        const int key = f.newRepair();
        // Another workplace changes the model meanwhile.
        f.exec("UPDATE Dvc SET DvcNm = 'Theirs', _Usr = 'Сидоров', _Dt = '2025-01-02 10:05:00'");
        CardBridge card;
        BridgeScope scope(&card);
        // The clock moves on so the user's own write can be told apart from the other workplace's
        // stamp of 10:05.
        SetCurrentDateTimeForTests(QDateTime(QDate(2025, 1, 2), QTime(10, 10)));

        // Answer 2: the bridge sees the database's model "Theirs". The card stores its edits, and
        // the repair is reloaded and saved once each. The stored row keeps Theirs with the other
        // user.
        card.collisionResult = 2;
        f.dm->qrDvc.Edit();
        f.dm->qrDvc.FieldByName(QStringLiteral("DvcNm")).SetValue(QStringLiteral("Mine"));
        f.dm->qrDvc.Post();
        QCOMPARE(card.storedModel.toString(), QStringLiteral("Theirs"));
        QCOMPARE(card.stored, 1);
        QCOMPARE(card.reloaded, 1);
        QCOMPARE(card.snapshots, 1);
        QCOMPARE(f.count("SELECT Count(*) FROM Dvc WHERE DvcNm = 'Theirs' AND _Usr = 'Сидоров' AND DvcID = :pKey", key), 1);

        // Answer 1: the user's "Mine" is written with the user's own name and the clock time
        // 10:10.
        card.collisionResult = 1;
        f.dm->qrDvc.Edit();
        f.dm->qrDvc.FieldByName(QStringLiteral("DvcNm")).SetValue(QStringLiteral("Mine"));
        f.dm->qrDvc.Post();
        QCOMPARE(f.scalar("SELECT DvcNm FROM Dvc").toString(), QStringLiteral("Mine"));
        QCOMPARE(f.scalar("SELECT _Usr FROM Dvc").toString(), QStringLiteral("Петров"));
        QCOMPARE(f.scalar("SELECT _Dt FROM Dvc").toString(), QStringLiteral("2025-01-02 10:10:00"));
    }

    void deletion_data()
    {
        // Right 1 and the answer to the question decide together. Only right plus yes deletes.
        QTest::addColumn<bool>("right");
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("deleted");
        QTest::newRow("right and yes") << true << int(mrYes) << true;
        QTest::newRow("right and no") << true << int(mrNo) << false;
        QTest::newRow("no right") << false << int(mrYes) << false;
    }
    void deletion()
    {
        QFETCH(bool, right);
        QFETCH(int, answer);
        QFETCH(bool, deleted);
        RepairFixture f;
        // Two repairs with the same dependents show that deleting one touches none of the other's
        // rows. newRepair leaves the list on the last repair, so Delete hits key.
        const int other = f.newRepair();
        const int key = f.newRepair();
        // Model "X100" appears in the question together with the fixture's type and maker.
        f.dm->qrDvc.Edit();
        f.dm->qrDvc.FieldByName(QStringLiteral("DvcNm")).SetValue(QStringLiteral("X100"));
        f.dm->qrDvc.Post();
        fillDependents(f, key);
        fillDependents(f, other);
        // A folder under RprDir named by the key, with a file in it, must go with a deleted repair
        // and stay otherwise.
        const QString folder = RprDir + QString::number(key);
        QVERIFY(QDir().mkpath(folder));
        QFile file(folder + QStringLiteral("/photo.jpg"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();

        // Right 1 is the one whose absence gives "Нет разрешения на удаление.".
        CurrentUserRights->SetPrm(1, right);
        f.answer = TModalResult(answer);
        f.prompts.clear();
        if (deleted)
            f.dm->qrDvc.Delete();
        else
            QVERIFY_THROWS_EXCEPTION(EAbort, f.dm->qrDvc.Delete());

        // There is one prompt in every case: the yes/no warning when the right is held, otherwise
        // the refusal.
        QCOMPARE(f.prompts.size(), 1);
        if (right) {
            QCOMPARE(f.prompts.first().type, mtWarning);
            QCOMPARE(f.prompts.first().buttons, mbYesNo);
            QCOMPARE(f.prompts.first().text,
                     QStringLiteral("Удалить устройство <Телефон Acme X100> и все данные о нем ?\n\r(также будут удалены все "
                                    "связанные с ремонтом движения ТМЦ по складу, уведомления и кассовые операции)"));
        } else {
            QCOMPARE(f.prompts.first().text, QStringLiteral("Нет разрешения на удаление."));
        }
        // Each repair has 12 dependent rows (see dependentRows). Money and movement totals, 2 per
        // repair, drop from 4 to 2, and the list drops from 2 rows to 1.
        QCOMPARE(dependentRows(f, key), deleted ? 0 : 12);
        QCOMPARE(dependentRows(f, other), 12);
        QCOMPARE(f.scalar("SELECT Count(*) FROM Csh").toInt(), deleted ? 2 : 4);
        QCOMPARE(f.scalar("SELECT Count(*) FROM TMCMv").toInt(), deleted ? 2 : 4);
        QCOMPARE(f.count("SELECT Count(*) FROM Dvc WHERE DvcID = :pKey", key), deleted ? 0 : 1);
        QCOMPARE(QDir(folder).exists(), !deleted);
        QCOMPARE(f.dm->qrDvc.RecordCount(), deleted ? 1 : 2);
        QVERIFY(!f.dm->DB.inTransaction());
    }

    void deletingARepairOfAnUnknownTypeNamesTheRest()
    {
        RepairFixture f;
        f.newRepair();
        // With the type set to 999, the type part of the name is empty and the question starts "<
        // Acme>". Answering no keeps the repair.
        f.exec("UPDATE Dvc SET DvcTp = 999");
        f.dm->qrDvc.Refresh();
        CurrentUserRights->SetPrm(1, true);
        f.answer = mrNo;
        f.prompts.clear();
        QVERIFY_THROWS_EXCEPTION(EAbort, f.dm->qrDvc.Delete());
        QCOMPARE(f.prompts.size(), 1);
        QVERIFY(f.prompts.first().text.startsWith(QStringLiteral("Удалить устройство < Acme> ")));
        QCOMPARE(f.scalar("SELECT Count(*) FROM Dvc").toInt(), 1);
    }

    void failedDeletionKeepsRowsAndFiles()
    {
        RepairFixture f;
        const int key = f.newRepair();
        fillDependents(f, key);
        const QString folder = RprDir + QString::number(key);
        QVERIFY(QDir().mkpath(folder));
        QFile file(folder + QStringLiteral("/scan.pdf"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        // The money rows refuse to go: nothing may go with them.
        f.exec("CREATE TRIGGER trKeepCsh BEFORE DELETE ON Csh BEGIN SELECT RAISE(ABORT, 'kept'); END");
        CurrentUserRights->SetPrm(1, true);
        // Here Delete does not throw. DeleteFailed reports the failure, and every row stays. The
        // folder is kept too, so a failed database delete loses no files.
        f.dm->qrDvc.Delete();
        QVERIFY(f.dm->qrDvc.DeleteFailed());
        QCOMPARE(f.prompts.size(), 2);  // the question, then the failure report
        QVERIFY(f.prompts.last().text.startsWith(QStringLiteral("Не удалось сохранить изменения.")));
        QCOMPARE(dependentRows(f, key), 12);
        QCOMPARE(f.count("SELECT Count(*) FROM Dvc WHERE DvcID = :pKey", key), 1);
        QVERIFY(QFile::exists(folder + QStringLiteral("/scan.pdf")));
        QVERIFY(!f.dm->DB.inTransaction());
    }

    // A repair another workplace deleted meanwhile: an edit or a delete of it changes no row,
    // and that is a failed write with the list's name in the report, never a silent success.
    void repairDeletedMeanwhile_data()
    {
        QTest::addColumn<bool>("deleting");
        QTest::newRow("edit") << false;
        QTest::newRow("delete") << true;
    }
    void repairDeletedMeanwhile()
    {
        QFETCH(bool, deleting);
        RepairFixture f;
        const int other = f.newRepair();
        const int key = f.newRepair();
        QCOMPARE(f.dm->qrDvc.FieldByName(QStringLiteral("DvcID")).AsInteger(), key);
        {
            // A second connection to the same program database deletes the repair and its status
            // rows behind the list. The block closes that connection before the write.
            db::Database elsewhere;
            OpenProgramDatabase(elsewhere, AppDir);
            elsewhere.exec(QStringLiteral("DELETE FROM DvcStsHst WHERE Dvc = %1; DELETE FROM Dvc WHERE DvcID = %1").arg(key));
        }
        CurrentUserRights->SetPrm(1, true);
        f.prompts.clear();
        if (deleting) {
            f.dm->qrDvc.Delete();
            QVERIFY(f.dm->qrDvc.DeleteFailed());
        } else {
            f.dm->qrDvc.Edit();
            f.dm->qrDvc.FieldByName(QStringLiteral("DvcNm")).SetValue(QStringLiteral("X100"));
            f.dm->qrDvc.Post();
            QVERIFY(f.dm->qrDvc.PostFailed());
        }
        const QString report = f.prompts.last().text;
        // Both the edit and the delete end with the failure text, a carriage return and the text
        // of RowNotFound.
        QCOMPARE(report, QStringLiteral("Не удалось сохранить изменения.\r") + RowNotFound.text());
        // Only the other repair and its status remain, and no row got the model X100. The list
        // drops the vanished row and returns to browsing.
        QCOMPARE(f.scalar("SELECT Count(*) FROM Dvc").toInt(), 1);
        QCOMPARE(f.count("SELECT Count(*) FROM DvcStsHst WHERE Dvc = :pKey", other), 1);
        QCOMPARE(f.scalar("SELECT Count(*) FROM Dvc WHERE DvcNm = 'X100'").toInt(), 0);
        QCOMPARE(f.dm->qrDvc.State(), dsBrowse);
        QCOMPARE(f.dm->qrDvc.RecordCount(), 1);
        QVERIFY(!f.dm->DB.inTransaction());
    }

    // A new repair, its first status and the client made for it are one write: when the status
    // can't be stored, neither the repair nor the client is, and the list shows no such repair
    // as stored: the repair is being added again, as typed, for another try.
    void failedFirstStatusLeavesNoRepairAndNoClient()
    {
        RepairFixture f;
        const int before = f.newRepair();
        // A trigger makes every status insert fail, so Post fails at the first status.
        f.exec("CREATE TRIGGER trNoStatus BEFORE INSERT ON DvcStsHst BEGIN SELECT RAISE(ABORT, 'no status'); END");
        TDataSet& ds = f.dm->qrDvc;
        ds.Append();
        ds.FieldByName(QStringLiteral("DvcTp")).SetValue(f.typeKey);
        ds.FieldByName(QStringLiteral("Brnd")).SetValue(f.makerKey);
        ds.FieldByName(QStringLiteral("DvcNm")).SetValue(QStringLiteral("Lost"));
        // The pending client is to be created together with the repair, within the same write.
        f.dm->SetPendingClient({QStringLiteral("Новиков"), QString(), QStringLiteral("8-900"), QString(), 0, 0});
        f.prompts.clear();
        QVERIFY_THROWS_EXCEPTION(EAbort, ds.Post());

        QVERIFY(ds.PostFailed());
        // There is a single prompt: the failure text, a carriage return and rs006.
        QCOMPARE(f.promptTexts(), QStringList{QStringLiteral("Не удалось сохранить изменения.\r") + dberror::rs006.text()});
        // Only the earlier repair and its one status remain, and no client named Новиков exists.
        QCOMPARE(f.scalar("SELECT Count(*) FROM Dvc").toInt(), 1);
        QCOMPARE(f.scalar("SELECT Count(*) FROM Clnt WHERE Nm = 'Новиков'").toInt(), 0);
        QCOMPARE(f.scalar("SELECT Count(*) FROM DvcStsHst").toInt(), 1);
        QVERIFY(!f.dm->DB.inTransaction());
        // The list keeps the new row in insert with its typed model, 2 rows shown, with no key and
        // no client. The pending client is no longer set.
        QCOMPARE(ds.State(), dsInsert);
        QCOMPARE(ds.RecordCount(), 2);
        QCOMPARE(ds.FieldByName(QStringLiteral("DvcNm")).AsString(), QStringLiteral("Lost"));
        QVERIFY(ds.FieldByName(QStringLiteral("DvcID")).IsNull());
        QVERIFY(ds.FieldByName(QStringLiteral("Clnt")).IsNull());
        QVERIFY(!f.dm->tbClnt.Locate(QStringLiteral("Nm"), QStringLiteral("Новиков")));
        QVERIFY(!f.dm->HasPendingClient());
        // Cancel drops the unsaved row and puts the list back on the earlier repair.
        ds.Cancel();
        QCOMPARE(ds.RecordCount(), 1);
        QCOMPARE(ds.FieldByName(QStringLiteral("DvcID")).AsInteger(), before);

        // Once the status can be stored, all three are, together.
        f.exec("DROP TRIGGER trNoStatus");
        ds.Append();
        ds.FieldByName(QStringLiteral("DvcTp")).SetValue(f.typeKey);
        ds.FieldByName(QStringLiteral("Brnd")).SetValue(f.makerKey);
        // The pending client is given again, because the failed Post cleared it.
        f.dm->SetPendingClient({QStringLiteral("Новиков"), QString(), QStringLiteral("8-900"), QString(), 0, 0});
        ds.Post();
        const int key = ds.FieldByName(QStringLiteral("DvcID")).AsInteger();
        const int client = f.scalar("SELECT ClntID FROM Clnt WHERE Nm = 'Новиков'").toInt();
        QVERIFY(client > 0);
        // The repair points at the new client and has status 1 as its last status.
        QCOMPARE(f.count("SELECT Clnt FROM Dvc WHERE DvcID = :pKey", key), client);
        QCOMPARE(f.count("SELECT LSts FROM Dvc WHERE DvcID = :pKey", key), 1);
        QCOMPARE(f.count("SELECT Count(*) FROM DvcStsHst WHERE Dvc = :pKey", key), 1);
        QVERIFY(!f.dm->DB.inTransaction());
    }

    // A client that can't be stored keeps the repair unsaved, as typed, and stores nothing.
    void failedNewClientKeepsTheRepairUnsaved()
    {
        RepairFixture f;
        // Client inserts are refused, so a new repair with a pending client can't be stored.
        f.exec("CREATE TRIGGER trNoClient BEFORE INSERT ON Clnt BEGIN SELECT RAISE(ABORT, 'no client'); END");
        TDataSet& ds = f.dm->qrDvc;
        ds.Append();
        ds.FieldByName(QStringLiteral("DvcTp")).SetValue(f.typeKey);
        ds.FieldByName(QStringLiteral("Brnd")).SetValue(f.makerKey);
        ds.FieldByName(QStringLiteral("DvcNm")).SetValue(QStringLiteral("Kept"));
        f.dm->SetPendingClient({QStringLiteral("Новиков"), QString(), QString(), QString(), 0, 0});
        QVERIFY_THROWS_EXCEPTION(EAbort, ds.Post());
        // There is a single failure prompt. The row stays in insert with its typed model, and
        // neither a repair nor a client is stored.
        QCOMPARE(f.prompts.size(), 1);
        QCOMPARE(f.prompts.first().text, QStringLiteral("Не удалось сохранить изменения.\r") + dberror::rs006.text());
        QCOMPARE(ds.State(), dsInsert);
        QCOMPARE(ds.FieldByName(QStringLiteral("DvcNm")).AsString(), QStringLiteral("Kept"));
        QCOMPARE(f.scalar("SELECT Count(*) FROM Dvc").toInt(), 0);
        QCOMPARE(f.scalar("SELECT Count(*) FROM Clnt").toInt(), 0);
        QVERIFY(!f.dm->DB.inTransaction());
        ds.Cancel();
    }

    void repairThatAssignsACodeStays()
    {
        RepairFixture f;
        const int key = f.newRepair();
        f.dm->qrDvc.Edit();
        // A DID equal to the repair's own key makes it the repair that assigns the code. The list
        // then shows "! (" with the Code 39 code of the key.
        f.dm->qrDvc.FieldByName(QStringLiteral("DID")).SetValue(key);
        f.dm->qrDvc.Post();
        QCOMPARE(f.dm->qrDvc.FieldByName(QStringLiteral("clcDIDStr")).AsString(),
                 QStringLiteral("! (%1)").arg(MakeBCode(key, BCodeFormatCode39, BCodePrefixDevice)));
        CurrentUserRights->SetPrm(1, true);
        f.prompts.clear();
        // Even with right 1, the delete is refused with its own message and the row stays.
        QVERIFY_THROWS_EXCEPTION(EAbort, f.dm->qrDvc.Delete());
        QCOMPARE(f.promptTexts(), QStringList{QStringLiteral("Ремонт задающий код удалить нельзя.")});
        QCOMPARE(f.scalar("SELECT Count(*) FROM Dvc").toInt(), 1);
    }

    // The code field of a repair shows its mode and the code as printed, in the configured format.
    void deviceCodeText_data()
    {
        QTest::addColumn<int>("format");
        QTest::addColumn<QString>("did");  // "own", "57" or "" for Null
        QTest::addColumn<QString>("expected");
        // For each format: no code gives "X", the repair's own key gives "! (code)", and another
        // key gives "> (code)". The own code is filled in by the test once the key is known.
        for (const int format : {BCodeFormatCode39, BCodeFormatEAN13}) {
            const QByteArray name = format == BCodeFormatEAN13 ? "EAN-13" : "Code 39";
            QTest::newRow(name + ", no code") << format << QString() << QStringLiteral("X");
            QTest::newRow(name + ", assigns") << format << QStringLiteral("own") << QStringLiteral("! (%1)");
            QTest::newRow(name + ", linked to 57")
                << format << QStringLiteral("57") << QStringLiteral("> (%1)").arg(MakeBCode(57, format, BCodePrefixDevice));
        }
    }
    void deviceCodeText()
    {
        QFETCH(int, format);
        QFETCH(QString, did);
        QFETCH(QString, expected);
        RepairFixture f;
        // The barcode format is a global setting and is put back to Code 39 at the end.
        Cfg().rgBarCode = format;
        const int key = f.newRepair();
        // The key must differ from 57 so the linked case is not also the own case.
        QVERIFY(key != 57);
        f.dm->qrDvc.Edit();
        // An empty string stands for Null, "own" for the repair's key, and any other text for that
        // number.
        f.dm->qrDvc.FieldByName(QStringLiteral("DID"))
            .SetValue(did.isEmpty()                 ? QVariant()
                      : did == QLatin1String("own") ? QVariant(key)
                                                    : QVariant(did.toInt()));
        f.dm->qrDvc.Post();
        if (did == QLatin1String("own"))
            expected = expected.arg(MakeBCode(key, format, BCodePrefixDevice));
        QCOMPARE(f.dm->qrDvc.FieldByName(QStringLiteral("clcDIDStr")).AsString(), expected);
        Cfg().rgBarCode = BCodeFormatCode39;
    }

    void settingsWorkingCopy()
    {
        // An empty IniFile gives the defaults: numbering on, check date and warranty 14, unit 1,
        // no default maker, notifications and list colours off, and Code 39.
        IniFile settings;
        TCfgSettings cfg;
        cfg.Load(settings);
        QCOMPARE(cfg.cbAutoNum, true);
        QCOMPARE(cfg.edChkDt, 14);
        QCOMPARE(cfg.edDfltWrnt, 14);
        QCOMPARE(cfg.lcbDfltWrntUnt, 1);
        QVERIFY(!cfg.lcbDfltBrnd.isValid());
        QCOMPARE(cfg.cbNtfEnable, false);
        QCOMPARE(cfg.cbEnLstClr, false);
        QCOMPARE(cfg.rgBarCode, BCodeFormatCode39);
        cfg.cbAutoNum = false;
        cfg.rgBarCode = BCodeFormatEAN13;
        cfg.edChkDt = 7;
        cfg.lcbDfltBrnd = 3;
        cfg.edFromEml = QStringLiteral("a@b.c");
        // Store writes numbering off as "0", along with the maker and the barcode format. A second
        // Load reads the same values back.
        cfg.Store(settings);
        QCOMPARE(settings.readString(QStringLiteral("AutoNum"), QStringLiteral("Enable")), QStringLiteral("0"));
        QCOMPARE(settings.readInteger(QStringLiteral("DfltBrnd"), QStringLiteral("Val"), -1), 3);
        QCOMPARE(settings.readInteger(QStringLiteral("BarCode"), QStringLiteral("Format"), -1), BCodeFormatEAN13);
        TCfgSettings again;
        again.Load(settings);
        QCOMPARE(again.cbAutoNum, false);
        QCOMPARE(again.edChkDt, 7);
        QCOMPARE(again.lcbDfltBrnd.toInt(), 3);
        QCOMPARE(again.edFromEml, QStringLiteral("a@b.c"));
        QCOMPARE(again.rgBarCode, BCodeFormatEAN13);
        // A Null default maker is stored as 0.
        again.lcbDfltBrnd = QVariant();
        again.Store(settings);
        QCOMPARE(settings.readInteger(QStringLiteral("DfltBrnd"), QStringLiteral("Val"), -1), 0);
    }

    void colourRules()
    {
        // List colours are on. The repair is the list's row 0, with status 1 and no warranty
        // repair.
        RepairFixture f(QStringLiteral("[ListColors]\r\nEnable=1\r\n"));
        f.newRepair();  // status 1
        TMemDataSet& rules = f.dm->tbLstClrCfg;
        // Rules are tried in Ord order, and the first that compiles and holds gives the colour.
        // The first rule fails to compile and is passed over.
        rules.CreateDataSet();
        rules.Append();
        rules.FieldByName(QStringLiteral("Cnd")).SetValue(QStringLiteral("ActualStatus = ("));  // does not compile
        rules.FieldByName(QStringLiteral("Clr")).SetValue(111);
        rules.Post();
        rules.Append();
        rules.FieldByName(QStringLiteral("Cnd")).SetValue(QStringLiteral("(ActualStatus = 1) and not WarrantyRepair"));
        rules.FieldByName(QStringLiteral("Clr")).SetValue(222);
        rules.Post();
        rules.Append();
        rules.FieldByName(QStringLiteral("Cnd")).SetValue(QStringLiteral("ActualStatus = 1"));
        rules.FieldByName(QStringLiteral("Clr")).SetValue(333);
        rules.Post();
        // Ord numbers the rules 1, 2, 3 in the order they were added.
        QCOMPARE(rules.RowValue(0, rules.FieldByName(QStringLiteral("Ord"))).toInt(), 1);
        QCOMPARE(rules.RowValue(2, rules.FieldByName(QStringLiteral("Ord"))).toInt(), 3);
        // Status 1 without warranty: rule 1 is skipped and rule 2 holds, giving 222.
        QCOMPARE(f.dm->LstClrOfRow(0).toInt(), 222);

        f.dm->qrDvc.Edit();
        f.dm->qrDvc.FieldByName(QStringLiteral("WrntRpr")).SetValue(true);
        f.dm->qrDvc.Post();
        // With a warranty repair, rule 2 no longer holds and rule 3 gives 333.
        QCOMPARE(f.dm->LstClrOfRow(0).toInt(), 333);

        // With colours off, a row gets no colour at all, an invalid QVariant.
        Cfg().cbEnLstClr = false;
        QVERIFY(!f.dm->LstClrOfRow(0).isValid());

        // Deleting a rule asks first.
        f.answer = mrNo;
        // Answering no makes the delete throw EAbort and keeps all 3 rules.
        QVERIFY_THROWS_EXCEPTION(EAbort, rules.Delete());
        QCOMPARE(rules.RecordCount(), 3);
        QCOMPARE(f.prompts.last().text, QStringLiteral("Удалить строку?"));
        f.answer = mrYes;
        rules.Delete();
        QCOMPARE(rules.RecordCount(), 2);
    }

    // The rules kept in the program settings come back where the settings load; a value that
    // is empty, of another kind or damaged gives an empty open table.
    void colourRulesLoadWithTheSettings_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::addColumn<int>("rules");
        // "stored" brings both rules back. Every kind of damage leaves the table open but empty.
        QTest::newRow("stored") << QString() << 2;
        QTest::newRow("empty") << "empty" << 0;
        QTest::newRow("not hex") << "not hex" << 0;
        QTest::newRow("another kind") << "another kind" << 0;
        QTest::newRow("cut short") << "cut short" << 0;
    }
    void colourRulesLoadWithTheSettings()
    {
        QFETCH(QString, damage);
        QFETCH(int, rules);
        RepairFixture f(QStringLiteral("[ListColors]\r\nEnable=1\r\n"));
        TMemDataSet& table = f.dm->tbLstClrCfg;
        // The table is open and empty from the start.
        QVERIFY(table.Active());
        QVERIFY(table.IsEmpty());
        for (const char* condition : {"ActualStatus = 6", "ActualStatus = 1"}) {
            table.Append();
            table.FieldByName(QStringLiteral("Cnd")).SetValue(QLatin1String(condition));
            table.FieldByName(QStringLiteral("Clr")).SetValue(255);
            table.Post();
        }
        // Rules are written into the shared settings under ListColors/Setting, as a non-empty
        // string.
        f.dm->StoreListColorRules();
        IniFile& settings = SharedSettings();
        const QString stored = settings.readString(QStringLiteral("ListColors"), QStringLiteral("Setting"));
        QVERIFY(!stored.isEmpty());
        // Damage is one of: an empty value, "ZZ" in front of the text, another dataset's bytes, or
        // the last 10 characters cut off.
        if (damage == QLatin1String("empty"))
            settings.writeString(QStringLiteral("ListColors"), QStringLiteral("Setting"), QString());
        else if (damage == QLatin1String("not hex"))
            settings.writeString(QStringLiteral("ListColors"), QStringLiteral("Setting"), QStringLiteral("ZZ") + stored);
        else if (damage == QLatin1String("another kind"))
            settings.writeBinary(QStringLiteral("ListColors"), QStringLiteral("Setting"), f.dm->bdsExtFltrCfg.SaveToBytes());
        else if (damage == QLatin1String("cut short"))
            settings.writeString(QStringLiteral("ListColors"), QStringLiteral("Setting"), stored.left(stored.size() - 10));
        // Settings go to the database and the table is emptied, so only a load can bring the rules
        // back.
        f.dm->SaveCfgToDB();
        table.EmptyDataSet();
        // While the settings window edits the rules, a load leaves them alone.
        f.dm->ListColorRulesEditing = true;
        // With ListColorRulesEditing set, the load keeps the table as it is, still empty.
        f.dm->LoadCfgFromDB(true);
        QCOMPARE(table.RecordCount(), 0);
        f.dm->ListColorRulesEditing = false;
        // Without the flag, the load refills the table: both rules in their stored order, or none
        // for damaged data.
        f.dm->LoadCfgFromDB(true);
        QVERIFY(table.Active());
        QCOMPARE(table.RecordCount(), rules);
        if (rules > 0)
            QCOMPARE(table.RowValue(0, table.FieldByName(QStringLiteral("Cnd"))).toString(), QStringLiteral("ActualStatus = 6"));
    }

private:
    // Two rows in each of status history, works, labels, additional data, orders,
    // notifications, money (one on the repair, one on its document), movements; plus the document.
    static void fillDependents(RepairFixture& f, int key)
    {
        const QString k = QString::number(key);
        // Each statement gets the key through %1 and runs straight on DB, not through the
        // datasets. The second movement and the second money row hang on the repair's document
        // rather than the repair itself.
        const QStringList sql{
            QStringLiteral("INSERT INTO DvcWrk (Dvc, Wrk) VALUES (%1, 1)"),
            QStringLiteral("INSERT INTO DvcLbl (Dvc, Lbl) VALUES (%1, 1)"),
            QStringLiteral("INSERT INTO DvcADt (Dvc, ADt, Vle) VALUES (%1, 1, 'v')"),
            QStringLiteral("INSERT INTO DvcOrd (Dvc, Ord) VALUES (%1, 1)"),
            QStringLiteral("INSERT INTO Ntf (Dvc, Sts) VALUES (%1, 0)"),
            QStringLiteral("INSERT INTO TMCDoc (Dvc, SthO) VALUES (%1, 1)"),
            QStringLiteral(
                "INSERT INTO TMCMv (TMCDoc, TMC, Qnt) VALUES ((SELECT Max(TMCDocID) FROM TMCDoc WHERE Dvc = %1), 1, 1)"),
            QStringLiteral(
                "INSERT INTO TMCMv (TMCDoc, TMC, Qnt) VALUES ((SELECT Max(TMCDocID) FROM TMCDoc WHERE Dvc = %1), 2, 1)"),
            QStringLiteral("INSERT INTO Csh (Dvc, Amt) VALUES (%1, 100)"),
            QStringLiteral("INSERT INTO Csh (TMCDoc, Amt) VALUES ((SELECT Max(TMCDocID) FROM TMCDoc WHERE Dvc = %1), 50)"),
            QStringLiteral("INSERT INTO DvcStsHst (Dvc, Dt, Sts) VALUES (%1, '2020-01-01 00:00:00', 4)"),
        };
        for (const QString& s : sql)
            f.dm->DB.exec(s.arg(k));
    }
    // Rows that belong to the repair: 2 status rows, 1 each of works, labels, data, orders,
    // notifications, documents, 2 movements, 2 money rows = 12.
    static int dependentRows(RepairFixture& f, int key)
    {
        // Both money rows are counted, the one on the repair and the one on its document. f.count
        // binds the key to every :pKey in the query.
        return f.count(
            "SELECT (SELECT Count(*) FROM DvcStsHst WHERE Dvc = :pKey) + (SELECT Count(*) FROM DvcWrk WHERE Dvc = :pKey)"
            " + (SELECT Count(*) FROM DvcLbl WHERE Dvc = :pKey) + (SELECT Count(*) FROM DvcADt WHERE Dvc = :pKey)"
            " + (SELECT Count(*) FROM DvcOrd WHERE Dvc = :pKey) + (SELECT Count(*) FROM Ntf WHERE Dvc = :pKey)"
            " + (SELECT Count(*) FROM TMCDoc WHERE Dvc = :pKey)"
            " + (SELECT Count(*) FROM TMCMv WHERE TMCDoc IN (SELECT TMCDocID FROM TMCDoc WHERE Dvc = :pKey))"
            " + (SELECT Count(*) FROM Csh WHERE Dvc = :pKey OR TMCDoc IN (SELECT TMCDocID FROM TMCDoc WHERE Dvc = :pKey))",
            key);
    }
};

QTEST_MAIN(TestRepairRules)
#include "tst_repairrules.moc"
