// Another copy holds the database's write lock longer than a write here waits for it (a long
// maintenance step, a stuck process): each write says so clearly through the failure report,
// in the same words whatever was written, and leaves nothing half-written; no repair number is
// handed out twice, and the start-up's write test names the file as busy, not as read-only.
#include "warehousefixture.h"

#include "core/frm_dm_rs.h"
#include "core/ops/addgoods.h"
#include "core/valuehelpers.h"
#include "platform/dataset/dbbusy.h"

#include <sqlcipher/sqlite3.h>

namespace {
const QString Numbering = QStringLiteral("[AutoNum]\r\nEnable=1\r\nFmt=[N]\r\nNumCharCnt=0\r\n");
}

class TestBusyDatabase : public QObject {
    Q_OBJECT

    static void appendRepair(RepairFixture& f)
    {
        TDataSet& repair = f.dm->qrDvc;
        repair.Append();
        repair.FieldByName(QStringLiteral("DvcTp")).SetValue(f.typeKey);
        repair.FieldByName(QStringLiteral("Brnd")).SetValue(f.makerKey);
    }
    static void appendStatus(RepairFixture& f, int status)
    {
        TDataSet& history = f.dm->qrDvcStsHst;
        history.Append();
        history.FieldByName(QStringLiteral("Sts")).SetValue(status);
    }
    // The one prompt shown: the failure report, saying in the user's words that the database is
    // busy; neither the dataset written nor the engine's own words appear in it.
    static bool reportedBusy(const RepairFixture& f, const QString& dataSet)
    {
        if (f.prompts.size() != 1)
            return false;
        const QString text = f.prompts.first().text;
        return text == frm_dm::rs046.text() + QLatin1Char('\r') + frm_dm::rs901.text() && !text.contains(dataSet) &&
               f.prompts.first().type == mtWarning;
    }

private slots:
    void cleanup() { SetCurrentDateTimeForTests(QDateTime()); }

    void writesWhileAnotherCopyHoldsTheLock()
    {
        RepairFixture f(Numbering, 7);
        SetCurrentDateTimeForTests(QDateTime(QDate(2025, 3, 1), QTime(9, 0)));
        const int key = f.newRepair();
        QCOMPARE(f.dm->qrDvc.FieldByName(QStringLiteral("N")).AsString(), QStringLiteral("7"));
        CurrentUserRights->SetPrm(13, true);
        f.dm->qrDvcStsHst.Open();
        // Writes here give up after a moment instead of the program's quarter of a minute.
        f.dm->DB.setLockTimeout(100);

        db::Database other;
        OpenProgramDatabase(other, AppDir);
        other.exec(QStringLiteral("BEGIN IMMEDIATE"));

        // A new repair can't draw its number: no number, the intake waits to be saved again.
        appendRepair(f);
        f.prompts.clear();
        QVERIFY_THROWS_EXCEPTION(EAbort, f.dm->qrDvc.Post());
        QVERIFY(reportedBusy(f, QStringLiteral("tbCfg")));
        QCOMPARE(f.dm->qrDvc.State(), dsInsert);
        QVERIFY(f.dm->qrDvc.FieldByName(QStringLiteral("N")).IsNull());
        f.dm->qrDvc.Cancel();
        QVERIFY(f.dm->qrDvc.Locate(QStringLiteral("DvcID"), key));

        // A status can't be written: reported, the new row kept as chosen for another try, the
        // repair as it was.
        f.prompts.clear();
        SetCurrentDateTimeForTests(QDateTime(QDate(2025, 3, 1), QTime(9, 30)));
        appendStatus(f, 4);
        QVERIFY_THROWS_EXCEPTION(EAbort, f.dm->qrDvcStsHst.Post());
        QVERIFY(reportedBusy(f, QStringLiteral("qrDvcStsHst")));
        QVERIFY(f.dm->qrDvcStsHst.PostFailed());
        QCOMPARE(f.dm->qrDvcStsHst.State(), dsInsert);
        QCOMPARE(f.dm->qrDvcStsHst.FieldByName(QStringLiteral("Sts")).AsInteger(), 4);
        QCOMPARE(f.dm->qrDvc.FieldByName(QStringLiteral("LSts")).AsInteger(), 1);
        QVERIFY(!f.dm->DB.inTransaction());

        // The start-up's write test: busy, try again; not a question of permissions.
        f.prompts.clear();
        try {
            f.dm->CheckDBWritable();
            QFAIL("the write test passed while the file was held");
        } catch (const EHalt& halt) {
            QCOMPARE(halt.message(), frm_dm::rs901.text());
        }

        other.exec(QStringLiteral("COMMIT"));
        // Nothing was half-written: the counter, the repairs and the statuses as they were.
        QCOMPARE(f.scalar("SELECT DocCntr FROM Cfg").toInt(), 8);
        QCOMPARE(f.scalar("SELECT Count(*) FROM Dvc").toInt(), 1);
        QCOMPARE(f.scalar("SELECT Count(*) FROM DvcStsHst").toInt(), 1);
        QCOMPARE(f.scalar("SELECT LSts FROM Dvc").toInt(), 1);

        // Once the file is free, the same steps go through and the numbers go on: the status kept
        // is stored as it was chosen.
        f.prompts.clear();
        SetCurrentDateTimeForTests(QDateTime(QDate(2025, 3, 1), QTime(10, 0)));
        f.dm->qrDvcStsHst.Post();
        QCOMPARE(f.dm->qrDvcStsHst.State(), dsBrowse);
        QCOMPARE(f.scalar("SELECT Count(*) FROM DvcStsHst").toInt(), 2);
        QCOMPARE(f.scalar("SELECT LSts FROM Dvc").toInt(), 4);
        appendRepair(f);
        f.dm->qrDvc.Post();
        QCOMPARE(f.dm->qrDvc.FieldByName(QStringLiteral("N")).AsString(), QStringLiteral("8"));
        QCOMPARE(f.scalar("SELECT Count(DISTINCT N) FROM Dvc").toInt(), 2);
        QCOMPARE(f.scalar("SELECT DocCntr FROM Cfg").toInt(), 9);
        f.dm->CheckDBWritable();
        QVERIFY(f.prompts.isEmpty());
    }

    // Money, works, documents, their rows and a repair's materials: one report, the busy words,
    // nothing written, nothing raised but the quiet end of the operation; the row typed stays
    // for another try.
    void everyWriteReportsBusyTheSameWay_data()
    {
        QTest::addColumn<QString>("write");
        QTest::addColumn<QString>("dataSet");  // the one the report names
        QTest::addColumn<QString>("table");  // where nothing may appear
        QTest::addColumn<bool>("kept");  // the row stays as typed for another try
        QTest::newRow("money row") << "money"
                                   << "qrDvcCsh"
                                   << "Csh" << true;
        QTest::newRow("work") << "work"
                              << "qrDvcWrk"
                              << "DvcWrk" << true;
        QTest::newRow("document") << "document"
                                  << "qrTMCDocLst"
                                  << "TMCDoc" << true;
        QTest::newRow("document row") << "row"
                                      << "qrTMCDoc_Tbl"
                                      << "TMCMv" << true;
        // The material's document and row are written together: both go.
        QTest::newRow("material with its document") << "material"
                                                    << "qrDvc_TMCMv"
                                                    << "TMCMv" << false;
    }
    void everyWriteReportsBusyTheSameWay()
    {
        QFETCH(QString, write);
        QFETCH(QString, dataSet);
        QFETCH(QString, table);
        QFETCH(bool, kept);
        WarehouseFixture f;
        SetCurrentDateTimeForTests(QDateTime(QDate(2025, 3, 1), QTime(9, 0)));
        for (int right = 0; right < UserRightCount; ++right)
            CurrentUserRights->SetPrm(right, right != 40 && right != 24);
        f.newRepair();
        const int goods = f.addGoods(QStringLiteral("Кабель"));
        const int work = f.addWork(QStringLiteral("Пайка"));
        const int document = f.addDocument(f.mainSth, QVariant(), QVariant(), QStringLiteral("IN"));
        // Goods in stock: taking one for the repair asks nothing before its write.
        f.addRow(document, goods, 5, 0, QVariant(), 1, 5);
        const QString counted = QStringLiteral("SELECT Count(*) FROM %1").arg(table);
        const int before = db::scalar(f.dm->DB, counted).toInt();
        f.dm->qrDvcCsh.Open();
        f.dm->qrDvcWrk.Open();
        f.dm->qrDvc_TMCDoc.Open();
        f.dm->qrDvc_TMCMv.Open();
        f.dm->qrTMCDocLst.Open();
        QVERIFY(f.dm->qrTMCDocLst.Locate(QStringLiteral("TMCDocID"), document));
        f.dm->qrTMCDoc_Tbl.Open();
        f.dm->DB.setLockTimeout(100);

        db::Database other;
        OpenProgramDatabase(other, AppDir);
        other.exec(QStringLiteral("BEGIN IMMEDIATE"));
        f.prompts.clear();
        bool raised = false;
        try {
            if (write == QLatin1String("money")) {
                TDataSet& money = f.dm->qrDvcCsh;
                money.Append();
                money.FieldByName(QStringLiteral("Amt")).SetValue(QVariant::fromValue(Currency::fromInt(100)));
                money.Post();
            } else if (write == QLatin1String("work")) {
                TDataSet& works = f.dm->qrDvcWrk;
                works.Append();
                works.FieldByName(QStringLiteral("Wrk")).SetValue(work);
                works.FieldByName(QStringLiteral("Qnt")).SetValue(1);
                works.Post();
            } else if (write == QLatin1String("document")) {
                f.dm->qrTMCDocLst.Append();
                f.dm->qrTMCDocLst.Post();
            } else if (write == QLatin1String("row")) {
                AddPickedGoods(DocumentRowsTarget(f.dm->qrTMCDocLst, f.dm->qrTMCDoc_Tbl, f.mainSth), f.mainSth, goods,
                               Currency::fromInt(10), 1);
            } else {
                AddPickedGoods(RepairMaterialsTarget(f.dm->qrDvc, f.dm->qrDvc_TMCDoc, f.dm->qrDvc_TMCMv), f.mainSth, goods,
                               Currency::fromInt(10), 1);
            }
        } catch (const EAbort&) {
            // the operation ends quietly after its report
        } catch (const std::exception& e) {
            raised = true;
            qWarning() << "raised:" << e.what();
        }
        other.exec(QStringLiteral("COMMIT"));
        QVERIFY(!raised);
        QVERIFY2(reportedBusy(f, dataSet), qPrintable(f.promptTexts().join(QStringLiteral(" | "))));
        QCOMPARE(db::scalar(f.dm->DB, counted).toInt(), before);
        QCOMPARE(f.scalar("SELECT Count(*) FROM TMCDoc").toInt(), 1);  // no repair document alone
        QVERIFY(!f.dm->DB.inTransaction());
        for (TDataSet* ds : std::initializer_list<TDataSet*>{&f.dm->qrDvcCsh, &f.dm->qrDvcWrk, &f.dm->qrTMCDocLst,
                                                             &f.dm->qrTMCDoc_Tbl, &f.dm->qrDvc_TMCMv, &f.dm->qrDvc_TMCDoc})
            QCOMPARE(ds->State(), kept && ds->Name == dataSet ? dsInsert : dsBrowse);
    }
};

QTEST_MAIN(TestBusyDatabase)
#include "tst_busydatabase.moc"
