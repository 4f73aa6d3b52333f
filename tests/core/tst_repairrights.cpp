// The rights a repair keeps where its data is written, whatever window or command writes it:
// right 40 (a repair stored as issued stays as it is, with all its rows and the rows of its
// warehouse documents), rights 9, 23 and 35 (its number and date, private notes and repairer
// change only with them) and right 41 (its branch stays).
#include "warehousefixture.h"

#include "core/frm_dm_rs.h"
#include "core/ops/addgoods.h"
#include "core/pascalformat.h"
#include "core/rightstexts.h"
#include "core/statuscodes.h"

#include <functional>

namespace {

// The one clock time every data row runs at. init sets it before each row and cleanup clears it
// with a null QDateTime, so the dates prepareRepair stores (1 June, 10:00 and 11:00) always lie
// before it.
const QDateTime Now(QDate(2025, 6, 2), QTime(9, 0));

// A write as a command makes it, on the repair the list stands on.
struct WritePath {
    // Key by which pathNamed finds the write from the data row's "path" column. The first entry
    // with a matching name wins, so names must differ.
    const char* name;
    // Performs the write on the datasets of f.dm at their current rows. Every lambda below ignores
    // its int argument and relies on prepareRepair having put qrDvc on the repair. A refused write
    // is expected to surface as EAbort, which the test catches.
    std::function<void(WarehouseFixture& f, int repair)> write;
    // 1 when the write is stored (:pKey is the repair).
    const char* storedSql;
};

// Switches to edit only when the dataset is not already editing or inserting, so a row just
// appended stays an insert and Post stores it as a new row. An EAbort from Edit or Post reaches
// the caller unchanged.
void setField(TDataSet& ds, const char* field, const QVariant& value)
{
    if (ds.State() != dsEdit && ds.State() != dsInsert)
        ds.Edit();
    ds.FieldByName(QLatin1String(field)).SetValue(value);
    ds.Post();
}

// Works on the current row of qrDvc, which prepareRepair located on the repair.
void editRepair(WarehouseFixture& f, const char* field, const QVariant& value) { setField(f.dm->qrDvc, field, value); }

// On a failed Locate, QVERIFY marks the test failed and returns from this helper only. The calling
// lambda then goes on with whatever row is current.
void locateFirst(TDataSet& ds, const char* field, const QVariant& value)
{
    ds.Open();
    QVERIFY(ds.Locate(QLatin1String(field), value));
}

// Built once and shared by all data rows. Each storedSql runs with :pKey bound to the repair and
// counts as stored when it yields exactly 1. The removal checks use "Count(*) = 0", which yields 1
// once the row is gone. "work added" uses "Count(*) = 2" because prepareRepair already stored one
// work row.
const QList<WritePath>& writePaths()
{
    static const QList<WritePath> paths{
        {"repair: number", [](WarehouseFixture& f, int) { editRepair(f, "N", QStringLiteral("N-new")); },
         "SELECT Count(*) FROM Dvc WHERE DvcID = :pKey AND N = 'N-new'"},
        {"repair: date", [](WarehouseFixture& f, int) { editRepair(f, "Dt", QDateTime(QDate(2025, 1, 2), QTime(0, 0))); },
         "SELECT Count(*) FROM Dvc WHERE DvcID = :pKey AND Dt = '2025-01-02 00:00:00'"},
        {"repair: private notes", [](WarehouseFixture& f, int) { editRepair(f, "PNts", QStringLiteral("private")); },
         "SELECT Count(*) FROM Dvc WHERE DvcID = :pKey AND PNts = 'private'"},
        {"repair: repairer",
         [](WarehouseFixture& f, int) { editRepair(f, "Mstr", f.scalar("SELECT UsrID FROM Usr WHERE UsrNm = 'Admin'")); },
         "SELECT Count(*) FROM Dvc WHERE DvcID = :pKey AND Mstr = (SELECT UsrID FROM Usr WHERE UsrNm = 'Admin')"},
        {"repair: branch",
         [](WarehouseFixture& f, int) { editRepair(f, "SubDiv", f.scalar("SELECT Max(SubDivID) FROM SubDiv")); },
         "SELECT Count(*) FROM Dvc WHERE DvcID = :pKey AND SubDiv = (SELECT Max(SubDivID) FROM SubDiv)"},
        {"repair: model", [](WarehouseFixture& f, int) { editRepair(f, "DvcNm", QStringLiteral("X-new")); },
         "SELECT Count(*) FROM Dvc WHERE DvcID = :pKey AND DvcNm = 'X-new'"},
        {"repair removed", [](WarehouseFixture& f, int) { f.dm->qrDvc.Delete(); },
         "SELECT Count(*) = 0 FROM Dvc WHERE DvcID = :pKey"},
        {"status added",
         [](WarehouseFixture& f, int) {
             // Opens, appends and posts a status row with Sts 4 for the repair.
             f.dm->qrDvcStsHst.Open();
             f.dm->qrDvcStsHst.Append();
             setField(f.dm->qrDvcStsHst, "Sts", 4);
         },
         "SELECT Count(*) FROM DvcStsHst WHERE Dvc = :pKey AND Sts = 4"},
        {"status changed",
         [](WarehouseFixture& f, int) {
             // Moves to the status row with StatusAccepted before rewriting it, so the change hits
             // a row the repair already had.
             locateFirst(f.dm->qrDvcStsHst, "Sts", StatusAccepted);
             setField(f.dm->qrDvcStsHst, "Sts", 2);
         },
         "SELECT Count(*) FROM DvcStsHst WHERE Dvc = :pKey AND Sts = 2"},
        {"status removed",
         [](WarehouseFixture& f, int) {
             locateFirst(f.dm->qrDvcStsHst, "Sts", StatusAccepted);
             f.dm->qrDvcStsHst.Delete();
         },
         "SELECT Count(*) = 0 FROM DvcStsHst WHERE Dvc = :pKey AND Sts = 1"},
        {"work added",
         [](WarehouseFixture& f, int) {
             f.dm->qrDvcWrk.Open();
             f.dm->qrDvcWrk.Append();
             // Takes the lowest work key, which may be the same work as the stored row. That is
             // why the check counts rows instead of matching the work.
             setField(f.dm->qrDvcWrk, "Wrk", f.scalar("SELECT Min(WrkID) FROM Wrk"));
         },
         "SELECT Count(*) = 2 FROM DvcWrk WHERE Dvc = :pKey"},
        {"work changed",
         [](WarehouseFixture& f, int) {
             // Rewrites the price of the current work row, the one prepareRepair stored at 10.
             f.dm->qrDvcWrk.Open();
             setField(f.dm->qrDvcWrk, "Prc", 99);
         },
         "SELECT Count(*) FROM DvcWrk WHERE Dvc = :pKey AND Prc = 99"},
        {"work removed",
         [](WarehouseFixture& f, int) {
             // Deletes the current work row, the repair's only one, so zero rows remain when the
             // delete is stored.
             f.dm->qrDvcWrk.Open();
             f.dm->qrDvcWrk.Delete();
         },
         "SELECT Count(*) = 0 FROM DvcWrk WHERE Dvc = :pKey"},
        {"label added",
         [](WarehouseFixture& f, int) {
             // Label 3 exists from prepareRepair but is not yet on the repair, which carries only
             // label 5. The removal case below checks for 5 being gone.
             f.dm->qrDvcLbl.Open();
             f.dm->qrDvcLbl.Append();
             setField(f.dm->qrDvcLbl, "Lbl", 3);
         },
         "SELECT Count(*) FROM DvcLbl WHERE Dvc = :pKey AND Lbl = 3"},
        {"label removed",
         [](WarehouseFixture& f, int) {
             f.dm->qrDvcLbl.Open();
             f.dm->qrDvcLbl.Delete();
         },
         "SELECT Count(*) = 0 FROM DvcLbl WHERE Dvc = :pKey AND Lbl = 5"},
        {"other data added",
         [](WarehouseFixture& f, int) {
             // Vle is set without a Post. setField then sets ADt and posts, so both values go in
             // one insert.
             f.dm->qrDvcADt.Open();
             f.dm->qrDvcADt.Append();
             f.dm->qrDvcADt.FieldByName(QStringLiteral("Vle")).SetValue(QStringLiteral("new"));
             setField(f.dm->qrDvcADt, "ADt", f.scalar("SELECT Min(ADtID) FROM ADt"));
         },
         "SELECT Count(*) FROM DvcADt WHERE Dvc = :pKey AND Vle = 'new'"},
        {"other data removed",
         [](WarehouseFixture& f, int) {
             // Removes the repair's only additional-data row, the one stored with 'old'.
             f.dm->qrDvcADt.Open();
             f.dm->qrDvcADt.Delete();
         },
         "SELECT Count(*) = 0 FROM DvcADt WHERE Dvc = :pKey AND Vle = 'old'"},
        {"money added",
         [](WarehouseFixture& f, int) {
             // 100 differs from the 50 that addMoney stored, so the prepared row can't satisfy the
             // check.
             f.dm->qrDvcCsh.Open();
             f.dm->qrDvcCsh.Append();
             setField(f.dm->qrDvcCsh, "Amt", 100);
         },
         "SELECT Count(*) FROM Csh WHERE Dvc = :pKey AND Amt = 100"},
        {"money removed",
         [](WarehouseFixture& f, int) {
             // Deletes the current money row, the 50 that prepareRepair stored.
             f.dm->qrDvcCsh.Open();
             f.dm->qrDvcCsh.Delete();
         },
         "SELECT Count(*) = 0 FROM Csh WHERE Dvc = :pKey AND Amt = 50"},
        {"material added",
         [](WarehouseFixture& f, int) {
             // Both the repair's document and movement datasets are opened before AddPickedGoods
             // adds one unit of the lowest goods key at price 7 from f.mainSth. The check joins
             // movements to the repair's documents to find that price.
             f.dm->qrDvc_TMCDoc.Open();
             f.dm->qrDvc_TMCMv.Open();
             AddPickedGoods(RepairMaterialsTarget(f.dm->qrDvc, f.dm->qrDvc_TMCDoc, f.dm->qrDvc_TMCMv), f.mainSth,
                            f.scalar("SELECT Min(TMCID) FROM TMC").toInt(), Currency::fromDouble(7), 1);
         },
         "SELECT Count(*) FROM TMCMv AS m INNER JOIN TMCDoc AS d ON d.TMCDocID = m.TMCDoc WHERE d.Dvc = :pKey AND m.PrcOut = 7"},
        {"row of the repair's warehouse document",
         [](WarehouseFixture& f, int) {
             // Writes into the repair's document "R-doc" through the general document list rather
             // than the repair window. Price 8 lets the check tell this row from the material
             // case.
             locateFirst(f.dm->qrTMCDocLst, "N", QStringLiteral("R-doc"));
             f.dm->qrTMCDoc_Tbl.Open();
             AddPickedGoods(DocumentRowsTarget(f.dm->qrTMCDocLst, f.dm->qrTMCDoc_Tbl, f.mainSth), f.mainSth,
                            f.scalar("SELECT Min(TMCID) FROM TMC").toInt(), Currency::fromDouble(8), 1);
         },
         "SELECT Count(*) FROM TMCMv AS m INNER JOIN TMCDoc AS d ON d.TMCDocID = m.TMCDoc WHERE d.Dvc = :pKey AND m.PrcOut = 8"},
        {"the repair's warehouse document",
         [](WarehouseFixture& f, int) {
             // Changes only the notes of the document header, which is tied to the repair through
             // its Dvc column.
             locateFirst(f.dm->qrTMCDocLst, "N", QStringLiteral("R-doc"));
             setField(f.dm->qrTMCDocLst, "Nts", QStringLiteral("changed"));
         },
         "SELECT Count(*) FROM TMCDoc WHERE Dvc = :pKey AND Nts = 'changed'"},
    };
    return paths;
}

// Linear search by name. An unknown name yields a static empty path with a null write, so the
// test's QVERIFY on write.write fails instead of calling a null function.
const WritePath& pathNamed(const QString& name)
{
    for (const WritePath& path : writePaths())
        if (name == QLatin1String(path.name))
            return path;
    static const WritePath none{"", nullptr, ""};
    return none;
}

}  // namespace

class TestRepairRights : public QObject {
    Q_OBJECT

    // A repair with a row of every kind, stored as issued or as ready; the list stands on it.
    int prepareRepair(WarehouseFixture& f, bool issued)
    {
        // Key of the new repair, bound below as :pKey in each insert.
        const int repair = f.newRepair();
        const QVariantMap key{{QStringLiteral("pKey"), repair}};
        // Status 5 is always stored, and status 6 an hour later only when issued. LSts is then set
        // to match through a direct statement rather than through qrDvc.
        f.insert(QStringLiteral("INSERT INTO DvcStsHst (Dvc, Dt, Sts) VALUES (:pKey, '2025-06-01 10:00:00', 5)"), key);
        if (issued)
            f.insert(QStringLiteral("INSERT INTO DvcStsHst (Dvc, Dt, Sts) VALUES (:pKey, '2025-06-01 11:00:00', 6)"), key);
        db::Statement last(f.dm->DB, QStringLiteral("UPDATE Dvc SET LSts = :pSts WHERE DvcID = :pKey"));
        last.bind(QStringLiteral("pSts"), issued ? StatusIssued : StatusReady);
        last.bind(QStringLiteral("pKey"), repair);
        last.execute();
        // One work row at price 10, quantity 1, which the work cases add to, change and remove.
        const int work = f.addWork(QStringLiteral("Пайка"));
        f.insert(QStringLiteral("INSERT INTO DvcWrk (Dvc, Wrk, Prc, Qnt, Dt) VALUES (:pKey, %1, 10, 1, '2025-06-01 00:00:00')")
                     .arg(work),
                 key);
        // Both labels are created and tbLbl is refreshed so its lookup knows them. Only label 5 is
        // put on the repair.
        f.exec("INSERT INTO Lbl (LblID, Nm) VALUES (3, 'Три')");
        f.exec("INSERT INTO Lbl (LblID, Nm) VALUES (5, 'Пять')");
        f.dm->tbLbl.Refresh();
        f.insert(QStringLiteral("INSERT INTO DvcLbl (Dvc, Lbl) VALUES (:pKey, 5)"), key);
        f.exec("INSERT INTO ADt (ADtNm) VALUES ('Пароль')");
        f.dm->tbADt.Refresh();
        f.insert(QStringLiteral("INSERT INTO DvcADt (Dvc, ADt, Vle) VALUES (:pKey, (SELECT Min(ADtID) FROM ADt), 'old')"), key);
        // Money row of 50 on the repair. Then come goods for the material cases, the repair's
        // document "R-doc" at f.mainSth, and a second branch so Max(SubDivID) names a branch to
        // move to.
        f.addMoney(50, repair);
        f.addGoods(QStringLiteral("Экран"));
        f.addDocument(QVariant(), f.mainSth, repair, QStringLiteral("R-doc"));
        f.exec("INSERT INTO SubDiv (Nm) VALUES ('Второй филиал')");
        // Refreshed so qrDvc sees the rows written directly. The lambda wraps QVERIFY because
        // QVERIFY returns without a value and this method returns int.
        f.dm->qrDvc.Refresh();
        [&] { QVERIFY(f.dm->qrDvc.Locate(QStringLiteral("DvcID"), repair)); }();
        return repair;
    }

private slots:
    void init() { SetCurrentDateTimeForTests(Now); }
    void cleanup() { SetCurrentDateTimeForTests(QDateTime()); }

    // Each write gets three rows on right 40. Held with the repair issued, the write is refused.
    // Held with the repair ready, it is stored. Not held with the repair issued, it is stored. The
    // field rows below all run on a ready repair.
    void rightsHoldWhereTheDataIsWritten_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("right");
        QTest::addColumn<bool>("held");
        QTest::addColumn<bool>("issued");
        QTest::addColumn<bool>("refused");
        // Right 40 against every write of a repair and its rows.
        for (const WritePath& path : writePaths()) {
            const QString name = QLatin1String(path.name);
            QTest::addRow("40, issued: %s", path.name) << name << int(Rights::NoEditOfIssuedRepair) << true << true << true;
            QTest::addRow("40, ready: %s", path.name) << name << int(Rights::NoEditOfIssuedRepair) << true << false << false;
            QTest::addRow("without 40, issued: %s", path.name)
                << name << int(Rights::NoEditOfIssuedRepair) << false << true << false;
        }
        // The fields that rights 9, 23, 35 open and right 41 closes.
        const std::tuple<const char*, int, bool> fields[] = {
            {"repair: number", Rights::RepairDateAndNumber, false}, {"repair: date", Rights::RepairDateAndNumber, false},
            {"repair: private notes", Rights::PrivateNotes, false}, {"repair: repairer", Rights::RepairMaster, false},
            {"repair: branch", Rights::OwnBranchOnly, true},
        };
        for (const auto& [path, right, closes] : fields) {
            // A right that opens a field refuses the write when not held (closes is false, so
            // !closes is true). OwnBranchOnly closes its field, so it refuses when held. Example:
            // "repair: number" with RepairDateAndNumber held gives refused false, and not held
            // gives refused true.
            QTest::addRow("%d held: %s", right, path) << QString::fromLatin1(path) << right << true << false << closes;
            QTest::addRow("%d not held: %s", right, path) << QString::fromLatin1(path) << right << false << false << !closes;
        }
    }
    void rightsHoldWhereTheDataIsWritten()
    {
        QFETCH(QString, path);
        QFETCH(int, right);
        QFETCH(bool, held);
        QFETCH(bool, issued);
        QFETCH(bool, refused);
        // Looked up by the name stored in the data row. A name not in writePaths gives the empty
        // path.
        const WritePath& write = pathNamed(path);
        QVERIFY(write.write);
        WarehouseFixture f;
        const int repair = prepareRepair(f, issued);
        // Every right a user may hold, but the restricting ones; then the one of the row.
        SetAdminRights(*CurrentUserRights);
        CurrentUserRights->SetPrm(right, held);
        // Prompts from prepareRepair are dropped and every question is answered yes, so a refusal
        // can't come from a declined confirmation.
        f.prompts.clear();
        f.answer = mrYes;
        bool aborted = false;
        // Only EAbort is caught. Any other exception fails the row.
        try {
            write.write(f, repair);
        } catch (const EAbort&) {
            aborted = true;
        }
        // A refused write must leave the data unchanged, and a permitted one must be stored.
        const bool stored = f.count(write.storedSql, repair) == 1;
        QCOMPARE(stored, !refused);
        // The refusal text is rs941 formatted with the right's own text. It must be among the
        // prompts exactly when the write is refused, and then come as a warning together with an
        // EAbort.
        const QString refusal = PascalFormat(frm_dm::rs941, {RightItemText(right)});
        QCOMPARE(f.promptTexts().contains(refusal), refused);
        if (refused) {
            QVERIFY(aborted);
            QCOMPARE(f.prompts.at(f.promptTexts().indexOf(refusal)).type, mtWarning);
        }
        // Neither a refusal nor a stored write may leave a transaction open. The loop below then
        // cancels every active dataset still editing or inserting, as a user backing out of a
        // refused change would, before f goes out of scope.
        QVERIFY(!f.dm->DB.inTransaction());
        // The user gives up a refused change.
        for (TDataSet* ds : std::initializer_list<TDataSet*>{&f.dm->qrDvcStsHst, &f.dm->qrDvcWrk, &f.dm->qrDvcLbl,
                                                             &f.dm->qrDvcADt, &f.dm->qrDvcCsh, &f.dm->qrDvc_TMCMv,
                                                             &f.dm->qrTMCDoc_Tbl, &f.dm->qrTMCDocLst, &f.dm->qrDvc})
            if (ds->Active() && ds->State() != dsBrowse)
                ds->Cancel();
    }
};

QTEST_MAIN(TestRepairRights)
#include "tst_repairrights.moc"
