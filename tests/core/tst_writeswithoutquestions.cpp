// Nothing waits for the user while the data module holds a write transaction: for each write a
// user sets off (a status added or deleted, a repair taken in or saved, a save the rules
// refuse, a save that fails) every call into a window, every signal and every question or
// message comes while no transaction is open, and another copy of the program can write while
// this one waits at a question.
#include "repairfixture.h"

#include "core/dm/bridges.h"
#include "core/dm/events.h"

#include <QMetaMethod>

namespace {

QDateTime at(int day) { return QDateTime(QDate(2024, 4, day), QTime(10, 0)); }

// Every call that reaches the windows, noted with whether a write transaction was open.
class Recorder : public QObject {
    Q_OBJECT
public:
    QStringList calls;
    QStringList callsInWrite;
    int otherCopyWrites = 0;
    int otherCopyRefused = 0;

    void note(const QString& call)
    {
        calls << call;
        if (DM->DB.inTransaction())
            callsInWrite << call;
    }

    // Another copy of the program writes to the database meanwhile.
    void writeFromAnotherCopy()
    {
        db::Database other;
        OpenProgramDatabase(other, AppDir);
        other.exec(QStringLiteral("PRAGMA busy_timeout = 200"));
        try {
            other.exec(QStringLiteral("INSERT INTO DvcTp (DvcTpNm) VALUES ('written meanwhile')"));
            ++otherCopyWrites;
        } catch (const EAppError&) {
            ++otherCopyRefused;
        }
    }

public slots:
    void signalSent()
    {
        const QMetaMethod signal = sender()->metaObject()->method(senderSignalIndex());
        note(QStringLiteral("signal ") + QString::fromLatin1(signal.name()));
    }
};

class Card : public IRepairCardBridge {
public:
    explicit Card(Recorder& r) : m_r(r) {}
    bool RepairCardShown() const override { return m_r.note(QStringLiteral("RepairCardShown")), true; }
    bool RepairCardLoaded() const override { return m_r.note(QStringLiteral("RepairCardLoaded")), true; }
    bool CardShowsOtherDataPage() const override { return m_r.note(QStringLiteral("CardShowsOtherDataPage")), false; }
    // A card that can't store its edits (a client that can't be added) says why and refuses; a
    // card with a model typed puts it into the repair row.
    void StoreCardEdits() override
    {
        m_r.note(QStringLiteral("StoreCardEdits"));
        m_r.writeFromAnotherCopy();
        if (refuse) {
            MessageDlg(QStringLiteral("The client can't be stored."), mtWarning, mbOK);
            Abort();
        }
        if (typedModel && DM->qrDvc.State() == dsBrowse) {
            DM->qrDvc.Edit();
            DM->qrDvc.FieldByName(QStringLiteral("DvcNm")).SetValue(QStringLiteral("typed on the card"));
        }
    }
    bool refuse = false;
    bool typedModel = false;
    int CheckCollision(TDataSet&) override
    {
        m_r.note(QStringLiteral("CheckCollision"));
        m_r.writeFromAnotherCopy();
        return 1;
    }

private:
    Recorder& m_r;
};

// The notification preview, asked before a notification goes; the user cancels.
class Preview : public INotificationPreview {
public:
    explicit Preview(Recorder& r) : m_r(r) {}
    int ShowNotification(TDataSet& ds, int) override
    {
        m_r.note(QStringLiteral("ShowNotification"));
        ds.Cancel();
        return 0;
    }
    bool PreviewShown() const override { return false; }

private:
    Recorder& m_r;
};

class Reports : public IReportBridge {
public:
    explicit Reports(Recorder& r) : m_r(r) {}
    void PrintRpt2(const QVariant&) override { m_r.note(QStringLiteral("PrintRpt2")); }

private:
    Recorder& m_r;
};

enum class Write { AddStatus, IssueStatus, DeleteStatus, TakeIn, SaveRepair, RefusedSave, RefusedStatusSave, FailedSave };

}  // namespace

class TestWritesWithoutQuestions : public QObject {
    Q_OBJECT

    static void addStatus(RepairFixture& f, int status, int day)
    {
        SetCurrentDateTimeForTests(at(day));
        TDataSet& history = f.dm->qrDvcStsHst;
        history.Append();
        history.FieldByName(QStringLiteral("Sts")).SetValue(status);
        history.Post();
    }

private slots:
    void cleanup() { SetCurrentDateTimeForTests(QDateTime()); }

    void nothingWaitsForTheUserInsideAWrite_data()
    {
        QTest::addColumn<int>("write");
        QTest::addColumn<QString>("question");  // the call or message during which the other copy writes
        // A status saves the card's pending edits with it: they are checked against the stored
        // repair first; with nothing pending the repair is only read again.
        QTest::newRow("add a status") << int(Write::AddStatus) << QStringLiteral("CheckCollision");
        QTest::newRow("add a status, nothing pending") << int(Write::AddStatus) << QStringLiteral("StoreCardEdits");
        QTest::newRow("issue with act and notification") << int(Write::IssueStatus) << QStringLiteral("CheckCollision");
        QTest::newRow("delete a status") << int(Write::DeleteStatus) << QStringLiteral("Удалить статус");
        // A new repair has nothing to be checked against: its card's edits are read, then the
        // repair and its first status are written together.
        QTest::newRow("take in a repair") << int(Write::TakeIn) << QStringLiteral("StoreCardEdits");
        QTest::newRow("save a repair") << int(Write::SaveRepair) << QStringLiteral("CheckCollision");
        QTest::newRow("refused save") << int(Write::RefusedSave) << QStringLiteral("Заполните поле <Изготовитель>.");
        QTest::newRow("refused save with a status")
            << int(Write::RefusedStatusSave) << QStringLiteral("The client can't be stored.");
        QTest::newRow("failed save with a status") << int(Write::FailedSave) << QStringLiteral("Не удалось сохранить изменения.");
    }
    void nothingWaitsForTheUserInsideAWrite()
    {
        QFETCH(int, write);
        QFETCH(QString, question);
        RepairFixture f(QStringLiteral("[Ntf]\r\nEnable=1\r\n"));
        SetCurrentDateTimeForTests(at(1));
        for (int right : {13, 14, 15, 39})
            CurrentUserRights->SetPrm(right, true);
        f.exec("UPDATE DvcSts SET NtfEnbl = 1, NtfTmpl = 'Ready' WHERE StsID = 6");
        f.dm->tbDvcSts.Refresh();
        const int key = f.newRepair();
        f.dm->qrDvcStsHst.Open();
        if (write == int(Write::DeleteStatus))
            addStatus(f, 4, 2);
        if (write == int(Write::FailedSave))
            f.exec("CREATE TRIGGER trNoDvcUpdate BEFORE UPDATE OF _Dt ON Dvc BEGIN SELECT RAISE(ABORT, 'locked'); END");

        // From here on every call into the windows is noted.
        Recorder recorder;
        Card card(recorder);
        card.refuse = write == int(Write::RefusedStatusSave);
        card.typedModel = question == QLatin1String("CheckCollision");
        Preview preview(recorder);
        Reports reports(recorder);
        SetRepairCardBridge(&card);
        SetNotificationPreview(&preview);
        SetReportBridge(&reports);
        const QMetaObject* events = f.dm->Events.metaObject();
        const QMetaMethod noted = recorder.metaObject()->method(recorder.metaObject()->indexOfSlot("signalSent()"));
        for (int i = events->methodOffset(); i < events->methodCount(); ++i)
            if (events->method(i).methodType() == QMetaMethod::Signal)
                QObject::connect(&f.dm->Events, events->method(i), &recorder, noted);
        ScopedPromptAnswerer answers([&](const TPrompt& prompt) {
            recorder.note(prompt.text);
            if (prompt.text.startsWith(question))
                recorder.writeFromAnotherCopy();
            return mrYes;
        });

        TDataSet& repair = f.dm->qrDvc;
        TDataSet& history = f.dm->qrDvcStsHst;
        switch (Write(write)) {
        case Write::AddStatus:
            addStatus(f, 4, 3);
            QCOMPARE(f.count("SELECT LSts FROM Dvc WHERE DvcID = :pKey", key), 4);
            break;
        case Write::IssueStatus:
            addStatus(f, 5, 3);
            addStatus(f, 6, 4);
            QCOMPARE(f.count("SELECT LSts FROM Dvc WHERE DvcID = :pKey", key), 6);
            QVERIFY(recorder.calls.contains(QStringLiteral("PrintRpt2")));
            QVERIFY(recorder.calls.contains(QStringLiteral("ShowNotification")));
            QCOMPARE(f.scalar("SELECT Count(*) FROM Ntf").toInt(), 0);
            break;
        case Write::DeleteStatus:
            history.First();
            history.Delete();
            QCOMPARE(f.count("SELECT LSts FROM Dvc WHERE DvcID = :pKey", key), 1);
            break;
        case Write::TakeIn:
            f.newRepair();
            QCOMPARE(f.scalar("SELECT Count(*) FROM DvcStsHst").toInt(), 2);
            break;
        case Write::SaveRepair:
            repair.Edit();
            repair.FieldByName(QStringLiteral("DvcNm")).SetValue(QStringLiteral("X1"));
            repair.Post();
            QCOMPARE(f.scalar("SELECT DvcNm FROM Dvc").toString(), QStringLiteral("X1"));
            break;
        case Write::RefusedSave:
            repair.Edit();
            repair.FieldByName(QStringLiteral("Brnd")).Clear();
            QVERIFY_THROWS_EXCEPTION(EAbort, repair.Post());
            repair.Cancel();
            break;
        case Write::RefusedStatusSave:
            QVERIFY_THROWS_EXCEPTION(EAbort, addStatus(f, 4, 3));
            QCOMPARE(f.count("SELECT Count(*) FROM DvcStsHst WHERE Dvc = :pKey", key), 1);
            QCOMPARE(history.State(), dsBrowse);
            break;
        case Write::FailedSave:
            addStatus(f, 4, 3);
            QCOMPARE(f.count("SELECT Count(*) FROM DvcStsHst WHERE Dvc = :pKey", key), 1);
            QCOMPARE(f.count("SELECT LSts FROM Dvc WHERE DvcID = :pKey", key), 1);
            break;
        }
        SetRepairCardBridge(nullptr);
        SetNotificationPreview(nullptr);
        SetReportBridge(nullptr);

        QVERIFY2(recorder.callsInWrite.isEmpty(), qPrintable(recorder.callsInWrite.join(QStringLiteral(", "))));
        QVERIFY(!f.dm->DB.inTransaction());
        bool asked = false;
        for (const QString& call : recorder.calls)
            asked = asked || call.startsWith(question);
        QVERIFY2(asked, qPrintable(recorder.calls.join(QStringLiteral(", "))));
        QCOMPARE(recorder.otherCopyRefused, 0);
        QVERIFY(recorder.otherCopyWrites > 0);
        QVERIFY(f.scalar("SELECT Count(*) FROM DvcTp WHERE DvcTpNm = 'written meanwhile'").toInt() > 0);
    }
};

QTEST_MAIN(TestWritesWithoutQuestions)
#include "tst_writeswithoutquestions.moc"
