// THZQuery and THZTable report a failed write themselves: the message once, in the user's
// words, the change undone, no After event, nothing raised; callers learn it through PostFailed
// and the helpers.
#include "platform/dataset/datasethelpers.h"
#include "platform/dataset/dbbusy.h"
#include "platform/dataset/hzdataset.h"
#include "platform/dataset/prompter.h"
#include "testdb.h"

#include <QtTest>

class TestWriteFailure : public QObject {
    Q_OBJECT

private slots:
    void failedPostIsReportedCancelledAndRefreshed()
    {
        TestDb t;
        THZTable tb(&t.db, "Clnt", "tbClnt");
        tb.Open();
        int hidden = 0, afterPost = 0;
        DataSetHooks::SetHideBusyWindow([&] { ++hidden; });
        tb.AfterPost = [&](TDataSet&) { ++afterPost; };
        ScopedPromptAnswerer answers(mrOk);

        // Another session changes a row meanwhile; the refresh after the failure shows it.
        t.second()->exec("UPDATE Clnt SET Bal = 55 WHERE ClntID = 1");
        tb.FieldByName("ClntNm").Required = false;  // let the engine's NOT NULL refuse the row
        tb.Edit();
        tb.FieldByName("ClntNm").Clear();  // NOT NULL
        tb.Post();  // nothing raised
        QVERIFY(tb.PostFailed());
        QCOMPARE(tb.State(), dsBrowse);
        QCOMPARE(tb.FieldByName("ClntNm").AsString(), QStringLiteral("Иванов Пётр"));
        QCOMPARE(tb.FieldByName("Bal").AsCurrency(), Currency::fromInt(55));
        QCOMPARE(afterPost, 0);
        QCOMPARE(hidden, 1);
        QCOMPARE(answers.prompts().size(), 1);
        const TPrompt p = answers.prompts().first();
        QCOMPARE(p.type, mtWarning);
        QCOMPARE(p.buttons, mbOK);
        // Why, in the user's words: neither the dataset's name nor the engine's message.
        QCOMPARE(p.text, QStringLiteral("Не удалось сохранить изменения.\r") + dberror::rs006.text());
        QCOMPARE(tb.LastWriteError(), dberror::rs006.text());
        QCOMPARE(tb.LastWriteErrorKind(), TDbErrorKind::Refused);

        // A failed insert leaves no row and no half-filled key.
        tb.Append();
        tb.Post();
        QVERIFY(tb.PostFailed());
        QCOMPARE(tb.RecordCount(), 3);
        QCOMPARE(db::scalar(t.db, "SELECT count(*) FROM Clnt").toInt(), 3);
        DataSetHooks::SetHideBusyWindow(nullptr);
    }

    void failedDeleteIsReportedAndTheDataSetReopened()
    {
        TestDb t;
        THZQuery qr(&t.db, "qrDvc");
        qr.SetSQL("SELECT * FROM Dvc ORDER BY DvcID");
        qr.Open();
        int afterDelete = 0, opens = 0;
        qr.AfterDelete = [&](TDataSet&) { ++afterDelete; };
        qr.AfterOpen = [&](TDataSet&) { ++opens; };
        ScopedPromptAnswerer answers(mrOk);
        qr.Delete();  // status rows refer to the repair: the foreign key refuses
        QVERIFY(qr.DeleteFailed());
        QCOMPARE(afterDelete, 0);
        QCOMPARE(opens, 1);
        QCOMPARE(qr.RecordCount(), 3);
        QCOMPARE(answers.prompts().size(), 1);
        QCOMPARE(answers.prompts().first().text, QStringLiteral("Не удалось сохранить изменения.\r") + dberror::rs006.text());
        // A delete that works still runs its After event.
        qr.Last();
        qr.Delete();
        QVERIFY(!qr.DeleteFailed());
        QCOMPARE(afterDelete, 1);
        QCOMPARE(qr.RecordCount(), 2);
    }

    // An update object's modify or delete of a row another session deleted meanwhile changes
    // nothing: that is a failed write, reported like any other, never a silent success.
    void writeOfARowDeletedMeanwhileFails_data()
    {
        QTest::addColumn<bool>("deleting");
        QTest::newRow("modify") << false;
        QTest::newRow("delete") << true;
    }
    void writeOfARowDeletedMeanwhileFails()
    {
        QFETCH(bool, deleting);
        TestDb t;
        THZQuery qr(&t.db, "qrDvcUpd");
        qr.SetSQL("SELECT * FROM Dvc ORDER BY DvcID");
        TUpdateSQL update;
        update.ModifySQL = QStringList{"UPDATE Dvc SET DvcNm = :DvcNm WHERE DvcID = :OLD_DvcID"};
        update.DeleteSQL = QStringList{"DELETE FROM Dvc WHERE DvcID = :OLD_DvcID"};
        qr.UpdateObject = &update;
        qr.Open();
        qr.Last();
        int after = 0;
        qr.AfterPost = [&](TDataSet&) { ++after; };
        qr.AfterDelete = [&](TDataSet&) { ++after; };
        ScopedPromptAnswerer answers(mrOk);

        t.second()->exec("DELETE FROM Dvc WHERE DvcID = 3");
        if (deleting) {
            qr.Delete();
            QVERIFY(qr.DeleteFailed());
        } else {
            qr.Edit();
            qr.FieldByName("DvcNm").SetValue(QStringLiteral("Смартфон"));
            qr.Post();
            QVERIFY(qr.PostFailed());
        }
        QCOMPARE(after, 0);
        QCOMPARE(answers.prompts().size(), 1);
        const QString text = answers.prompts().first().text;
        QCOMPARE(text, QStringLiteral("Не удалось сохранить изменения.\r") + RowNotFound.text());
        // Nothing written, and the dataset shows what is stored.
        QCOMPARE(db::scalar(t.db, "SELECT count(*) FROM Dvc").toInt(), 2);
        QCOMPARE(db::scalar(t.db, "SELECT count(*) FROM Dvc WHERE DvcNm = 'Смартфон'").toInt(), 0);
        QCOMPARE(qr.State(), dsBrowse);
        QCOMPARE(qr.RecordCount(), 2);

        // A row that is there is written as before.
        qr.First();
        qr.Edit();
        qr.FieldByName("DvcNm").SetValue(QStringLiteral("Смартфон"));
        qr.Post();
        QVERIFY(!qr.PostFailed());
        QCOMPARE(db::scalar(t.db, "SELECT DvcNm FROM Dvc WHERE DvcID = 1").toString(), QStringLiteral("Смартфон"));
    }

    void silentAbortIsNotReported()
    {
        TestDb t;
        THZTable tb(&t.db, "Clnt", "tbClnt");
        tb.Open();
        tb.BeforePost = [](TDataSet&) { Abort(); };
        ScopedPromptAnswerer answers(mrOk);
        tb.Edit();
        tb.FieldByName("ClntNm").AsString() = "x";
        QVERIFY_THROWS_EXCEPTION(EAbort, tb.Post());
        QVERIFY(answers.prompts().isEmpty());
        QCOMPARE(tb.State(), dsEdit);
    }

    void helpersLearnTheReportedFailure()
    {
        TestDb t;
        THZTable dvc(&t.db, "Dvc", "tbDvc");
        dvc.Open();
        ScopedPromptAnswerer answers(mrYes);
        // A master whose save fails does not count as saved.
        dvc.Append();
        dvc.FieldByName("Clnt").AsInteger() = 999;  // no such client: the foreign key refuses
        QVERIFY(!CheckMasterSaved(dvc, "Save?", false, "Add first"));
        QCOMPARE(dvc.State(), dsBrowse);
        dvc.Append();
        dvc.FieldByName("Clnt").AsInteger() = 999;
        QVERIFY_THROWS_EXCEPTION(EAbort, CheckMasterSaved(dvc, "Save?", true, "Add first"));

        dvc.Append();
        dvc.FieldByName("Clnt").AsInteger() = 999;
        TPostResult result;
        QVERIFY(!PostIfEditingEx(dvc, &result));
        QCOMPARE(result.exceptionClass, QStringLiteral("EDatabaseError"));
        QCOMPARE(result.message, dberror::rs006.text());

        dvc.Append();
        dvc.FieldByName("Clnt").AsInteger() = 1;
        QVERIFY(PostIfEditingEx(dvc, &result));
        QVERIFY(result.exceptionClass.isEmpty());
        QVERIFY(PostIfEditingEx(dvc, &result));  // browse: nothing to post
        RefreshIfActive(dvc);
        TTable closed(&t.db, "Dvc");
        RefreshIfActive(closed);
        PostIfEditing(closed);
        QVERIFY(!closed.Active());
    }
};

QTEST_GUILESS_MAIN(TestWriteFailure)
#include "tst_writefailure.moc"
