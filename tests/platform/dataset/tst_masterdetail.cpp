// A detail query follows its master's current row, reopens when the master posts a new key,
// fills its link field in new rows and keeps its rows sorted.
#include "platform/dataset/datasethelpers.h"
#include "platform/dataset/datasource.h"
#include "platform/dataset/prompter.h"
#include "platform/dataset/query.h"
#include "platform/dataset/table.h"
#include "testdb.h"

#include <QtTest>

class TestMasterDetail : public QObject {
    Q_OBJECT

private slots:
    void detailFollowsMasterAndFillsLinkField()
    {
        TestDb t;
        TQuery qrDvc(&t.db, "qrDvc");
        qrDvc.SetSQL("SELECT * FROM Dvc ORDER BY DvcID");
        TDataSource dsDvc(&qrDvc);
        TQuery hst(&t.db, "qrDvcStsHst");
        hst.SetSQL("select * from DvcStsHst where Dvc=:DvcID");
        // MasterFields names the master column whose value fills the detail's :DvcID parameter.
        // LinkedFields names the detail column that the later checks expect new detail rows to
        // take from the master.
        hst.SetMasterSource(&dsDvc);
        hst.MasterFields = "DvcID";
        hst.LinkedFields = "Dvc";
        // The detail rows are sorted newest Dt first. The check after the second Next expects Sts
        // 5 at the top and relies on this order.
        hst.SetIndexFieldNames("Dt DESC");
        int opens = 0;
        // Counts every open of the detail, so the test can tell whether a master move or edit
        // reopened it.
        hst.AfterOpen = [&](TDataSet&) { ++opens; };
        qrDvc.Open();
        // The master is opened first, so the detail's parameter can take the first device's DvcID
        // when the detail opens.
        hst.Open();
        QCOMPARE(hst.RecordCount(), 1);
        // Moving the master to its next row reopens the detail with that row's key, 2, as the
        // ParamByName check below confirms.
        qrDvc.Next();
        QCOMPARE(hst.RecordCount(), 2);
        QCOMPARE(hst.FieldByName("Sts").AsInteger(), 5);  // newest first
        QCOMPARE(hst.ParamByName("DvcID").Value.toInt(), 2);
        qrDvc.Next();
        QVERIFY(hst.IsEmpty());
        // Three opens in all: the explicit Open, then one for each of the two Next calls.
        QCOMPARE(opens, 3);

        // A new row of the detail takes the master's key and goes to its sorted place.
        qrDvc.SetRecNo(2);
        // SetRecNo(2) made device 2 current, so Append fills the link field Dvc with 2 before
        // anything is typed.
        hst.Append();
        QCOMPARE(hst.FieldByName("Dvc").AsInteger(), 2);
        hst.FieldByName("Dt").AsDateTime() = QDateTime(QDate(2025, 3, 4), QTime(0, 0));
        hst.FieldByName("Sts").AsInteger() = 6;
        hst.Post();
        // Sorted by Dt DESC, the new row dated 2025-03-04 falls between the other two rows. It
        // lands at position 2, and the walk below reads Sts 5, 6, 1.
        QCOMPARE(hst.RecNo(), 2);
        QList<int> order;
        for (hst.First(); !hst.Eof(); hst.Next())
            order << hst.FieldByName("Sts").AsInteger();
        QCOMPARE(order, (QList<int>{5, 6, 1}));

        // An edit of the master that leaves its key alone does not reopen the detail.
        const int before = opens;
        // Only DvcNm changes here, so the open count taken just before must not move.
        qrDvc.Edit();
        qrDvc.FieldByName("DvcNm").AsString() = "Ноутбук Asus";
        qrDvc.Post();
        QCOMPARE(opens, before);
    }

    void detailReopensWhenTheMasterPostsANewKey()
    {
        TestDb t;
        TQuery qrDvc(&t.db, "qrDvc");
        qrDvc.SetSQL("SELECT * FROM Dvc");
        TDataSource dsDvc(&qrDvc);
        TQuery hst(&t.db, "qrDvcStsHst");
        hst.SetSQL("select * from DvcStsHst where Dvc=:DvcID");
        hst.SetMasterSource(&dsDvc);
        hst.MasterFields = "DvcID";
        hst.LinkedFields = "Dvc";
        qrDvc.Open();
        hst.Open();
        // The rule of the status list: the master must be saved before a status is added.
        hst.BeforeInsert = [&](TDataSet&) { CheckMasterSaved(qrDvc, "Save now?", true, "First, add the device."); };
        // Answers every prompt in this scope with mrYes and records each prompt, so the test can
        // count them and check their type.
        ScopedPromptAnswerer answers(mrYes);
        qrDvc.Append();
        qrDvc.FieldByName("DvcNm").AsString() = "Новый";
        // While the master is being inserted and has no key yet, the detail shows no rows.
        QVERIFY(hst.IsEmpty());
        hst.Append();
        QCOMPARE(answers.prompts().size(), 1);
        QCOMPARE(answers.prompts().first().type, mtConfirmation);
        // The Yes answer posted the master, so it is back in browse with a DvcID assigned. The
        // detail has been reopened with that key, and its new row takes it in Dvc.
        QCOMPARE(qrDvc.State(), dsBrowse);
        const int key = qrDvc.FieldByName("DvcID").AsInteger();
        QVERIFY(key > 3);
        QCOMPARE(hst.ParamByName("DvcID").Value.toInt(), key);
        QCOMPARE(hst.FieldByName("Dvc").AsInteger(), key);
        hst.FieldByName("Sts").AsInteger() = 1;
        hst.Post();
        QCOMPARE(db::scalar(t.db, QStringLiteral("SELECT count(*) FROM DvcStsHst WHERE Dvc = %1").arg(key)).toInt(), 1);
    }

    void checkMasterSaved()
    {
        TestDb t;
        TTable dvc(&t.db, "Dvc");
        dvc.Open();
        {
            ScopedPromptAnswerer answers(mrNo);
            dvc.Append();
            // With the answer No and the raise flag false, the check returns false and leaves the
            // master in insert.
            QVERIFY(!CheckMasterSaved(dvc, "Save?", false, "Add first"));
            QCOMPARE(dvc.State(), dsInsert);
            // The same answer with the raise flag true throws EAbort instead of returning false.
            QVERIFY_THROWS_EXCEPTION(EAbort, CheckMasterSaved(dvc, "Save?", true, "Add first"));
            dvc.Cancel();
        }
        // A master in browse has nothing to save, so the check passes without a prompt.
        QVERIFY(CheckMasterSaved(dvc, "Save?", false, "Add first"));  // browse: nothing to do
        TQuery empty(&t.db, "qrEmpty");
        empty.SetSQL("SELECT * FROM Dvc WHERE DvcID < 0");
        empty.Open();
        ScopedPromptAnswerer answers(mrOk);
        // An open master with no rows gets an information message carrying the given text, not a
        // confirmation, and the check returns false.
        QVERIFY(!CheckMasterSaved(empty, "Save?", false, "First, add the device."));
        QCOMPARE(answers.prompts().size(), 1);
        QCOMPARE(answers.prompts().first().text, QStringLiteral("First, add the device."));
        QCOMPARE(answers.prompts().first().type, mtInformation);
    }

    void tableDetailByMasterFields()
    {
        TestDb t;
        TTable clnt(&t.db, "Clnt", "tbClnt");
        TDataSource src(&clnt);
        TTable dvc(&t.db, "Dvc", "tbDvc");
        dvc.SetMasterSource(&src);
        dvc.MasterFields = "ClntID";
        dvc.LinkedFields = "Clnt";
        clnt.Open();
        dvc.Open();
        // The first client has two devices and the second has one. Append on the detail then
        // copies the second client's ClntID, 2, into Clnt.
        QCOMPARE(dvc.RecordCount(), 2);
        clnt.Next();
        QCOMPARE(dvc.RecordCount(), 1);
        dvc.Append();
        QCOMPARE(dvc.FieldByName("Clnt").AsInteger(), 2);
    }
};

QTEST_GUILESS_MAIN(TestMasterDetail)
#include "tst_masterdetail.moc"
