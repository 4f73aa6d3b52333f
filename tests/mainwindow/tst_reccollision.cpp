// Concurrent edits of one repair: the snapshot and its comparison by field type, the conflict
// dialog driven as a user drives it, the repair card saving and leaving after another copy's
// store, a store that comes between the check and the write, and two processes saving the
// same repair in a loop.
#include "mainwindowfixture.h"
#include "othercopy.h"

#include "controls/dbfieldwidgets.h"
#include "controls/wudlodbgrid.h"
#include "core/databasefile.h"
#include "core/dm/bridges.h"
#include "core/dm/events.h"
#include "core/gunit.h"
#include "core/valuehelpers.h"
#include "mainwindow/card/notespage.h"
#include "mainwindow/card/otherpage.h"
#include "mainwindow/card/repaircard.h"
#include "mainwindow/card/workspage.h"
#include "mainwindow/dialogs/frm_reccollision.h"
#include "platform/dataset/memdataset.h"
#include "platform/dataset/query.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QRandomGenerator>
#include <QTabBar>
#include <QThread>

#include <cstdio>

#include <sqlcipher/sqlite3.h>

namespace {

const QStringList Excluded{QStringLiteral("LSts"), QStringLiteral("_Dt"), QStringLiteral("_Usr")};

QRadioButton* item(TfrmRecCollision& w, int index)
{
    return w.rg->findChild<QRadioButton*>(QStringLiteral("rgItem%1").arg(index));
}

// What the user saw in one showing of the dialog.
struct Shown {
    bool okEnabled = true;
    bool cancelEnabled = false;
    bool closeButton = false;
    bool stillShownAfterClose = false;
    bool chosenBold = false;
    bool otherNormal = false;
    bool okAfterChoice = false;
};

// A user at the conflict dialog: each showing is answered with the next answer (0 and 1 choose
// that item and press OK, 3 presses Cancel), after trying to close the window and pressing Esc.
class DialogUser : public QObject {
public:
    explicit DialogUser(QList<int> answers) : m_answers(std::move(answers)) { qApp->installEventFilter(this); }
    ~DialogUser() override { qApp->removeEventFilter(this); }

    QList<Shown> shown;
    // Runs while the dialog waits, before the answer.
    std::function<void()> whileWaiting;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show)
            if (auto* w = qobject_cast<TfrmRecCollision*>(watched))
                QTimer::singleShot(0, this, [this, w] { answer(*w); });
        return false;
    }

private:
    void answer(TfrmRecCollision& w)
    {
        Shown seen;
        seen.okEnabled = w.btOK->isEnabled();
        seen.cancelEnabled = w.btCancel->isEnabled();
        seen.closeButton = w.windowFlags().testFlag(Qt::WindowCloseButtonHint);
        const int answer = m_answers.isEmpty() ? 0 : m_answers.takeFirst();
        if (whileWaiting)
            whileWaiting();
        if (!seen.cancelEnabled) {
            // Neither the window's close nor Esc lets the user out without a choice.
            w.close();
            QTest::keyClick(&w, Qt::Key_Escape);
            QApplication::processEvents();
            seen.stillShownAfterClose = w.isVisible();
        }
        if (answer == CollisionCancel) {
            shown << seen;
            QTest::mouseClick(w.btCancel, Qt::LeftButton);
            return;
        }
        QTest::mouseClick(item(w, answer), Qt::LeftButton);
        seen.chosenBold = item(w, answer)->font().bold();
        seen.otherNormal = !item(w, 1 - answer)->font().bold();
        seen.okAfterChoice = w.btOK->isEnabled();
        shown << seen;
        QTest::mouseClick(w.btOK, Qt::LeftButton);
    }

    QList<int> m_answers;
};

// ---------------------------------------------------------------- the second process

// A copy of the program that opens the repair, changes its serial number and saves it, count
// times; its conflict dialog is answered keep mine and keep theirs in turn. Prints per save:
// "S <copy> <i> <serial when opened> <serials seen in dialogs, ',' separated>".
class LoopCard : public IRepairCardBridge {
public:
    explicit LoopCard(TfrmRecCollision& dialog) : m_dialog(dialog) {}
    bool RepairCardShown() const override { return true; }
    bool RepairCardLoaded() const override { return true; }
    int CheckCollision(TDataSet& stored) override
    {
        if (m_dialog.SnapshotDiffers(stored))
            seen << stored.FieldByName(QStringLiteral("SN")).AsString();
        bool changed = false;
        int flags = 0;
        const int result = m_dialog.CheckCollision(stored, false, &changed, &flags);
        if (result == CollisionKeepMine || result == CollisionKeepTheirs)
            m_dialog.TakeSnapshot(&stored, Excluded);
        return result;
    }
    bool StoredRepairChanged(TDataSet& stored) override { return m_dialog.SnapshotDiffers(stored); }
    QStringList seen;

private:
    TfrmRecCollision& m_dialog;
};

int saveLoop(const QString& folder, int copy, int count, int key)
{
    InitGunit(folder, QDir(folder).filePath(QStringLiteral("config%1").arg(copy)));
    Prompter::setAnswerer([](const TPrompt& prompt) {
        std::fprintf(stderr, "prompt: %s\n", qPrintable(prompt.text));
        return mrOk;
    });
    CurrentUserName = QStringLiteral("Copy%1").arg(copy);
    auto dm = std::make_unique<TDM>();
    DM = dm.get();
    dm->ConnectDB({}, false, false);
    TDataSet& repair = dm->qrDvc;
    repair.Open();
    if (!repair.Locate(QStringLiteral("DvcID"), key))
        return 3;
    TfrmRecCollision dialog;
    LoopCard card(dialog);
    SetRepairCardBridge(&card);
    int i = 0;
    struct Answers : QObject {
        int* i;
        bool eventFilter(QObject* o, QEvent* e) override
        {
            if (e->type() == QEvent::Show)
                if (auto* w = qobject_cast<TfrmRecCollision*>(o))
                    QTimer::singleShot(0, w, [w, n = *i] {
                        QTest::mouseClick(item(*w, n % 2), Qt::LeftButton);
                        QTest::mouseClick(w->btOK, Qt::LeftButton);
                    });
            return false;
        }
    } answers;
    answers.i = &i;
    qApp->installEventFilter(&answers);

    // A user takes a moment to type, and a write may wait a moment after its check.
    dm->BeforeCheckedRepairWrite = [] { QThread::msleep(QRandomGenerator::global()->bounded(3)); };

    // Both copies start together.
    QFile(QDir(folder).filePath(QStringLiteral("ready%1").arg(copy))).open(QIODevice::WriteOnly);
    for (int wait = 0; wait < 3000 && !QFile::exists(QDir(folder).filePath(QStringLiteral("ready%1").arg(3 - copy))); ++wait)
        QThread::msleep(10);

    for (; i < count; ++i) {
        // The card opens the repair: the row as stored now is the reference.
        dm->usDvc.refreshRow(dm->qrDvc);
        repair.Resync();
        dialog.TakeSnapshot(&repair, Excluded);
        const QString base = repair.FieldByName(QStringLiteral("SN")).AsString();
        card.seen.clear();
        QThread::msleep(QRandomGenerator::global()->bounded(3));
        repair.Edit();
        repair.FieldByName(QStringLiteral("SN")).SetValue(QStringLiteral("P%1-%2").arg(copy).arg(i));
        repair.Post();
        if (repair.PostFailed())
            return 4;
        std::printf("S %d %d %s %s\n", copy, i, qPrintable(base), qPrintable(card.seen.join(QLatin1Char(','))));
    }
    std::fflush(stdout);
    SetRepairCardBridge(nullptr);
    return 0;
}

}  // namespace

class TestRecCollision : public QObject {
    Q_OBJECT
    std::unique_ptr<MainWindowFixture> f;
    std::unique_ptr<TfrmRecCollision> dialog;

    TfrmMain& w() { return *f->window; }
    TRepairCard& card() { return f->card(); }
    TRepairListPage& list() { return f->list(); }

    // The session of Admin with the conflict dialog doing the card's checks.
    bool start()
    {
        f = std::make_unique<MainWindowFixture>();
        dialog = std::make_unique<TfrmRecCollision>(f->window);
        ProvideRecCollisionChecks(*dialog);
        return f->startSession(QStringLiteral("Admin"), fixture::AdminPwd);
    }
    // Another copy of the program: its own connection to the same database.
    static void otherCopy(const QString& sql, const QVariantMap& params = {})
    {
        db::Database other;
        OpenProgramDatabase(other, AppDir);
        // A lock held by this copy fails it at once (on the server: after a moment).
        if (other.handle())
            sqlite3_busy_timeout(other.handle(), 0);
        else
            other.exec(QStringLiteral("SET lock_timeout = '2s'"));
        db::Statement st(other, sql);
        for (auto it = params.begin(); it != params.end(); ++it)
            st.bind(it.key(), it.value());
        st.execute();
    }
    QString stored(const QString& column, int key)
    {
        return db::scalar(DM->DB, QStringLiteral("SELECT %1 FROM Dvc WHERE DvcID = :p").arg(column), {{QStringLiteral("p"), key}})
            .toString();
    }
    void typeModel(const QString& text)
    {
        QLineEdit* edit = card().lcbMdl->Edit();
        edit->setFocus();
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Backspace);
        fixture::typeText(edit, text);
    }
    int openCard(const QString& number)
    {
        const int key = f->repairKey(number);
        // A repair of the program has its status history (the fixture's rows have none).
        otherCopy(QStringLiteral("INSERT INTO DvcStsHst (Dvc, Dt, Sts) SELECT DvcID, Dt, LSts FROM Dvc WHERE DvcID = :p "
                                 "AND NOT EXISTS (SELECT 1 FROM DvcStsHst WHERE Dvc = :p)"),
                  {{QStringLiteral("p"), key}});
        if (!DM->qrDvc.Locate(QStringLiteral("DvcID"), key))
            return 0;
        QTest::keyClick(list().dbgDvc, Qt::Key_2, Qt::ControlModifier);
        return w().pcMain->currentWidget() == w().Page(QStringLiteral("tsDvc")) ? key : 0;
    }
    // A status added on the card's status grid as a user adds one: the add button, the status's
    // name typed into the cell, then another page of the card, which stores the row.
    void addStatus(const QString& name)
    {
        TCardOtherPage& page = *card().tsOther;
        QTest::mouseClick(page.btAddSts, Qt::LeftButton);
        auto* combo = qobject_cast<QComboBox*>(page.dbgSts->Editor());
        QVERIFY(combo);
        combo->lineEdit()->selectAll();
        fixture::typeText(combo->lineEdit(), name);
        QTest::keyClick(combo, Qt::Key_Tab);
        QTabBar* tabs = card().pcDvc->tabBar();
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(card().pcDvc->indexOf(card().tsNts)).center());
        QCOMPARE(card().pcDvc->currentWidget(), card().tsNts);
        QCOMPARE(DM->qrDvcStsHst.State(), dsBrowse);
    }
    void clickListTab()
    {
        QTabBar* tabs = w().pcMain->tabBar();
        QTest::mouseClick(tabs, Qt::LeftButton, Qt::NoModifier, tabs->tabRect(0).center());
        QApplication::processEvents();
    }

private slots:
    void cleanup()
    {
        if (DM)
            DM->BeforeCheckedRepairWrite = nullptr;
        dialog.reset();
        f.reset();
    }

    // ------------------------------------------------------------ the snapshot

    void snapshotNeedsAnOpenDataSet()
    {
        TfrmRecCollision w;
        try {
            w.TakeSnapshot(nullptr, {});
            QFAIL("no exception without a dataset");
        } catch (const EAppError& e) {
            QCOMPARE(e.message(), QStringLiteral("frmRecCollision: DataSet not set"));
        }
        TMemDataSet closed;
        closed.AddField(QStringLiteral("ID"), ftInteger);
        try {
            w.TakeSnapshot(&closed, {});
            QFAIL("no exception for a closed dataset");
        } catch (const EAppError& e) {
            QCOMPARE(e.message(), QStringLiteral("frmRecCollision: DataSet not active"));
        }
        QVERIFY(!w.HasSnapshot());
    }

    void checkCollision_data()
    {
        QTest::addColumn<QString>("change");  // what differs between the snapshot and the fresh row
        QTest::addColumn<bool>("dialogShown");
        QTest::addColumn<int>("flags");
        QTest::newRow("no snapshot (a new repair)") << QStringLiteral("no snapshot") << false << CollisionNoSnapshot;
        QTest::newRow("nothing") << QString() << false << 0;
        QTest::newRow("serial number") << QStringLiteral("SN") << true << 0;
        QTest::newRow("field missing in the fresh row") << QStringLiteral("missing") << false << CollisionFieldMissing;
        QTest::newRow("Null against Null") << QStringLiteral("Nts Null") << false << 0;
        QTest::newRow("Null against a text") << QStringLiteral("Nts x") << true << 0;
        QTest::newRow("text in another letter case") << QStringLiteral("SN case") << true << 0;
        QTest::newRow("money by a ten-thousandth") << QStringLiteral("Prc") << true << 0;
        QTest::newRow("date-time by a second") << QStringLiteral("Dt") << true << 0;
        QTest::newRow("last status") << QStringLiteral("LSts") << false << 0;
        QTest::newRow("audit date") << QStringLiteral("_Dt") << false << 0;
        QTest::newRow("audit user") << QStringLiteral("_Usr") << false << 0;
        QTest::newRow("calculated field") << QStringLiteral("calculated") << false << 0;
        QTest::newRow("lookup field") << QStringLiteral("lookup") << false << 0;
    }
    void checkCollision()
    {
        QFETCH(QString, change);
        QFETCH(bool, dialogShown);
        QFETCH(int, flags);
        TMemDataSet names;
        names.AddField(QStringLiteral("ID"), ftInteger);
        names.AddField(QStringLiteral("Nm"), ftString, 50);
        names.CreateDataSet();
        names.AppendRecord({1, QStringLiteral("Acme")});
        QString calculated = QStringLiteral("calc");
        const auto makeRow = [&](TMemDataSet& ds, bool withNotes) {
            ds.AddField(QStringLiteral("DvcID"), ftInteger);
            ds.AddField(QStringLiteral("SN"), ftString, 50);
            if (withNotes)
                ds.AddField(QStringLiteral("Nts"), ftString, 50);
            ds.AddField(QStringLiteral("Prc"), ftCurrency);
            ds.AddField(QStringLiteral("Dt"), ftDateTime);
            ds.AddField(QStringLiteral("LSts"), ftInteger);
            ds.AddField(QStringLiteral("_Dt"), ftDateTime);
            ds.AddField(QStringLiteral("_Usr"), ftString, 50);
            ds.AddField(QStringLiteral("Brnd"), ftInteger);
            ds.AddCalcField(QStringLiteral("clcText"), ftString, 50);
            ds.AddLookupField(QStringLiteral("luBrndNm"), ftString, names, QStringLiteral("Brnd"), QStringLiteral("ID"),
                              QStringLiteral("Nm"));
            ds.OnCalcFields = [&calculated](TDataSet& d) { d.FieldByName(QStringLiteral("clcText")).SetValue(calculated); };
            ds.CreateDataSet();
            ds.Append();
            ds.FieldByName(QStringLiteral("DvcID")).SetValue(7);
            ds.FieldByName(QStringLiteral("SN")).SetValue(QStringLiteral("abc"));
            ds.FieldByName(QStringLiteral("Prc")).SetValue(QVariant::fromValue(Currency::fromRaw(12345678)));
            ds.FieldByName(QStringLiteral("Dt")).SetValue(QDateTime(QDate(2024, 5, 1), QTime(10, 20, 30)));
            ds.FieldByName(QStringLiteral("LSts")).SetValue(1);
            ds.FieldByName(QStringLiteral("_Dt")).SetValue(QDateTime(QDate(2024, 5, 1), QTime(10, 20, 30)));
            ds.FieldByName(QStringLiteral("_Usr")).SetValue(QStringLiteral("Admin"));
            ds.FieldByName(QStringLiteral("Brnd")).SetValue(1);
            ds.Post();
        };
        TMemDataSet row;
        makeRow(row, true);
        TMemDataSet withoutNotes;
        makeRow(withoutNotes, false);

        TfrmRecCollision w;
        if (change != QLatin1String("no snapshot"))
            w.TakeSnapshot(&row, Excluded);
        TDataSet* fresh = &row;
        row.Edit();
        const auto set = [&](const char* name, const QVariant& value) { row.FieldByName(QLatin1String(name)).SetValue(value); };
        if (change == QLatin1String("SN"))
            set("SN", QStringLiteral("abd"));
        else if (change == QLatin1String("missing"))
            fresh = &withoutNotes;
        else if (change == QLatin1String("Nts x"))
            set("Nts", QStringLiteral("x"));
        else if (change == QLatin1String("SN case"))
            set("SN", QStringLiteral("ABC"));
        else if (change == QLatin1String("Prc"))
            set("Prc", QVariant::fromValue(Currency::fromRaw(12345679)));
        else if (change == QLatin1String("Dt"))
            set("Dt", QDateTime(QDate(2024, 5, 1), QTime(10, 20, 31)));
        else if (change == QLatin1String("LSts"))
            set("LSts", 6);
        else if (change == QLatin1String("_Dt"))
            set("_Dt", QDateTime(QDate(2024, 6, 1), QTime(9, 0)));
        else if (change == QLatin1String("_Usr"))
            set("_Usr", QStringLiteral("Петров"));
        else if (change == QLatin1String("calculated"))
            calculated = QStringLiteral("other");
        row.Post();
        if (change == QLatin1String("lookup")) {
            names.Edit();
            names.FieldByName(QStringLiteral("Nm")).SetValue(QStringLiteral("Renamed"));
            names.Post();
        }
        if (change == QLatin1String("calculated") || change == QLatin1String("lookup")) {
            row.Resync();
            QCOMPARE(row.FieldByName(change == QLatin1String("lookup") ? QStringLiteral("luBrndNm") : QStringLiteral("clcText"))
                         .AsString(),
                     change == QLatin1String("lookup") ? QStringLiteral("Renamed") : QStringLiteral("other"));
        }

        DialogUser user({1});
        bool changed = !dialogShown;
        int gotFlags = -1;
        const int result = w.CheckCollision(*fresh, false, &changed, &gotFlags);
        QCOMPARE(user.shown.size(), dialogShown ? 1 : 0);
        QCOMPARE(changed, dialogShown);
        QCOMPARE(gotFlags, flags);
        QCOMPARE(result, dialogShown ? CollisionKeepTheirs : CollisionKeepMine);
        QVERIFY(!w.HasSnapshot());  // cleared on 1 and 2
    }

    // ------------------------------------------------------------ the dialog

    void dialogMakesTheUserChoose_data()
    {
        QTest::addColumn<bool>("allowCancel");
        QTest::addColumn<int>("answer");
        QTest::newRow("keep mine, no cancel") << false << CollisionKeepMine;
        QTest::newRow("keep theirs, no cancel") << false << CollisionKeepTheirs;
        QTest::newRow("cancel offered") << true << CollisionCancel;
        QTest::newRow("cancel offered, keep mine") << true << CollisionKeepMine;
    }
    void dialogMakesTheUserChoose()
    {
        QFETCH(bool, allowCancel);
        QFETCH(int, answer);
        TMemDataSet row;
        row.AddField(QStringLiteral("SN"), ftString, 50);
        row.CreateDataSet();
        row.AppendRecord({QStringLiteral("mine")});
        TfrmRecCollision w;
        w.TakeSnapshot(&row, {});
        row.Edit();
        row.FieldByName(QStringLiteral("SN")).SetValue(QStringLiteral("theirs"));
        row.Post();
        // The answer of the showing before does not carry over.
        w.SetItemIndex(1);

        DialogUser user({answer == CollisionCancel ? CollisionCancel : answer - 1});
        const int result = w.CheckCollision(row, allowCancel);
        QCOMPARE(result, answer);
        QCOMPARE(user.shown.size(), 1);
        const Shown& seen = user.shown.first();
        QVERIFY(!seen.okEnabled);  // nothing chosen yet
        QCOMPARE(seen.cancelEnabled, allowCancel);
        QCOMPARE(seen.closeButton, allowCancel);
        if (!allowCancel)
            QVERIFY(seen.stillShownAfterClose);
        if (answer != CollisionCancel) {
            QVERIFY(seen.chosenBold);
            QVERIFY(seen.otherNormal);
            QVERIFY(seen.okAfterChoice);
        }
        QCOMPARE(w.HasSnapshot(), answer == CollisionCancel);  // Cancel keeps it for the next try
        QCOMPARE(w.windowTitle(), QStringLiteral("Конфликт данных"));
        QCOMPARE(item(w, 0)->text(), QStringLiteral("Сохранить мои изменения и удалить чужие"));
        QCOMPARE(item(w, 1)->text(), QStringLiteral("Отменить мои изменения и сохранить чужие"));
        QCOMPARE(w.lb->text(), QStringLiteral("Данные были изменены другим пользователем"));
        QVERIFY(w.lb->font().bold());
    }

    // Closing the window where Cancel is offered is Cancel.
    void closingIsCancelWhereOffered()
    {
        TMemDataSet row;
        row.AddField(QStringLiteral("SN"), ftString, 50);
        row.CreateDataSet();
        row.AppendRecord({QStringLiteral("mine")});
        TfrmRecCollision w;
        w.TakeSnapshot(&row, {});
        row.Edit();
        row.FieldByName(QStringLiteral("SN")).SetValue(QStringLiteral("theirs"));
        row.Post();
        QTimer::singleShot(0, &w, [&w] { w.close(); });
        QCOMPARE(w.CheckCollision(row, true), CollisionCancel);
        QVERIFY(!w.isVisible());
    }

    // ------------------------------------------------------------ stored and read back

    // Money, a date-time, Cyrillic text over several lines and Nulls, stored through the program
    // and read back: no difference. A ten-thousandth more is one.
    void storedAndReadBackIsNoChange()
    {
        QVERIFY(start());
        const int key = f->repairKey(QStringLiteral("R1"));
        QVERIFY(DM->qrDvc.Locate(QStringLiteral("DvcID"), key));
        TDataSet& repair = DM->qrDvc;
        repair.Edit();
        repair.FieldByName(QStringLiteral("DvcNm")).SetValue(QStringLiteral("Смартфон «Ёлка»"));
        repair.FieldByName(QStringLiteral("Cmpl")).SetValue(QStringLiteral("Зарядка\r\nЧехол"));
        repair.FieldByName(QStringLiteral("ChkDt")).SetValue(QDateTime(QDate(2024, 7, 2), QTime(17, 45, 59)));
        repair.FieldByName(QStringLiteral("SN")).Clear();
        repair.FieldByName(QStringLiteral("Nts")).Clear();
        repair.Post();
        QVERIFY(!repair.PostFailed());
        TfrmRecCollision w;
        w.TakeSnapshot(&repair, Excluded);
        TReadOnlyQuery& fresh = DM->OpenStoredRepair(key);
        QVERIFY(!w.SnapshotDiffers(fresh));
        fresh.Close();

        DM->DB.exec(QStringLiteral("INSERT INTO Wrk (UpID, IsFld, WrkNm) VALUES (0, 0, 'Пайка')"));
        TQuery works(&DM->DB, QStringLiteral("works"));
        works.SetSQL(QStringLiteral("SELECT * FROM DvcWrk WHERE Dvc = :pDvc"));
        works.ParamByName(QStringLiteral("pDvc")).Value = key;
        works.Open();
        works.Append();
        works.FieldByName(QStringLiteral("Dvc")).SetValue(key);
        works.FieldByName(QStringLiteral("Wrk")).SetValue(DM->DB.lastInsertId());
        works.FieldByName(QStringLiteral("Prc")).SetValue(QVariant::fromValue(Currency::fromRaw(12345678)));  // 1234.5678
        works.FieldByName(QStringLiteral("Qnt")).SetValue(1.5);
        works.FieldByName(QStringLiteral("Dt")).SetValue(QDateTime(QDate(2024, 7, 1), QTime(9, 5, 7)));
        works.Post();
        w.TakeSnapshot(&works, Excluded);
        TReadOnlyQuery again(&DM->DB, QStringLiteral("again"));
        again.SetSQL(QStringLiteral("SELECT * FROM DvcWrk WHERE Dvc = :pDvc"));
        again.ParamByName(QStringLiteral("pDvc")).Value = key;
        again.Open();
        QCOMPARE(again.FieldByName(QStringLiteral("Prc")).DataType(), ftCurrency);
        QVERIFY(!w.SnapshotDiffers(again));
        // The same money, a ten-thousandth more, is a change.
        otherCopy(QStringLiteral("UPDATE DvcWrk SET Prc = 1234.5679"));
        again.Close();
        again.Open();
        QVERIFY(w.SnapshotDiffers(again));
    }

    // ------------------------------------------------------------ the repair card

    // Another copy adds a status (only the last status and the audit stamp change): saving the
    // card asks nothing, and the other copy's status stays.
    void anotherCopysStatusIsNoConflict()
    {
        QVERIFY(start());
        const int key = openCard(QStringLiteral("R1"));
        QVERIFY(key);
        otherCopy(QStringLiteral("INSERT INTO DvcStsHst (Dvc, Dt, Sts, _Dt, _Usr) VALUES (:p, '2024-07-01 11:00:00', 4, "
                                 "'2024-07-01 11:00:00', 'B')"),
                  {{QStringLiteral("p"), key}});
        otherCopy(QStringLiteral("UPDATE Dvc SET LSts = 4, _Dt = '2024-07-01 11:00:00', _Usr = 'B' WHERE DvcID = :p"),
                  {{QStringLiteral("p"), key}});
        DialogUser user({CollisionKeepMine});
        typeModel(QStringLiteral("Mine"));
        QTest::mouseClick(card().btOk, Qt::LeftButton);
        QApplication::processEvents();
        QCOMPARE(user.shown.size(), 0);
        QCOMPARE(w().pcMain->currentWidget(), w().Page(QStringLiteral("tsDvcLst")));
        QCOMPARE(stored(QStringLiteral("DvcNm"), key), QStringLiteral("Mine"));
        QCOMPARE(stored(QStringLiteral("LSts"), key), QStringLiteral("4"));
    }

    // Another copy changes the serial number; this copy's save (before a log-out) shows the
    // dialog without Cancel, and the choice decides what is stored and shown.
    void saveAfterAnotherCopysChange_data()
    {
        QTest::addColumn<int>("item");
        QTest::newRow("save my changes") << 0;
        QTest::newRow("keep the other user's") << 1;
    }
    void saveAfterAnotherCopysChange()
    {
        QFETCH(int, item);
        QVERIFY(start());
        const int key = openCard(QStringLiteral("R2"));
        QVERIFY(key);
        typeModel(QStringLiteral("Mine"));
        card().edSN->setFocus();
        card().edSN->selectAll();
        fixture::typeText(card().edSN, QStringLiteral("SN-A"));
        otherCopy(QStringLiteral("UPDATE Dvc SET SN = 'SN-B', _Usr = 'B' WHERE DvcID = :p"), {{QStringLiteral("p"), key}});

        DialogUser user({item});
        bool otherCopyWrote = false;
        user.whileWaiting = [&] {
            // Nothing holds the file while the user thinks: the other copy writes at once.
            QVERIFY(!DM->DB.inTransaction());
            otherCopy(QStringLiteral("UPDATE Dvc SET SN = SN WHERE DvcID = :p"), {{QStringLiteral("p"), key}});
            otherCopyWrote = true;
        };
        Startup::LoginDlg = [this] { return f->loginAs(QStringLiteral("Admin"), fixture::AdminPwd); };
        QTest::mouseClick(w().btLogOut, Qt::LeftButton);
        QApplication::processEvents();
        QCOMPARE(user.shown.size(), 1);
        QVERIFY(otherCopyWrote);
        const Shown& seen = user.shown.first();
        QVERIFY(!seen.okEnabled);
        QVERIFY(!seen.cancelEnabled);
        QVERIFY(!seen.closeButton);
        QVERIFY(seen.stillShownAfterClose);
        QVERIFY(seen.okAfterChoice);
        QCOMPARE(w().pcMain->currentWidget(), w().Page(QStringLiteral("tsDvc")));
        if (item == 0) {
            QCOMPARE(stored(QStringLiteral("SN"), key), QStringLiteral("SN-A"));
            QCOMPARE(stored(QStringLiteral("DvcNm"), key), QStringLiteral("Mine"));
            QCOMPARE(stored(QStringLiteral("_Usr"), key), QStringLiteral("Admin"));
        } else {
            QCOMPARE(stored(QStringLiteral("SN"), key), QStringLiteral("SN-B"));
            QCOMPARE(stored(QStringLiteral("DvcNm"), key), QStringLiteral("Model 2"));
            QCOMPARE(stored(QStringLiteral("_Usr"), key), QStringLiteral("B"));  // no stamp of this copy
            // The card shows the other user's values, its own editors too.
            QCOMPARE(card().edSN->text(), QStringLiteral("SN-B"));
            QCOMPARE(card().ModelText(), QStringLiteral("Model 2"));
        }
        // The save is the reference now: leaving asks nothing more.
        QTest::mouseClick(card().btOk, Qt::LeftButton);
        QApplication::processEvents();
        QCOMPARE(user.shown.size(), 1);
        QCOMPARE(w().pcMain->currentWidget(), w().Page(QStringLiteral("tsDvcLst")));
    }

    // The user types a serial number and issues the repair: the issue stores the warranty's
    // start itself, which is no other user's change; another copy's store after it still is.
    void ownIssueIsNoConflict_data()
    {
        QTest::addColumn<bool>("otherStore");
        QTest::newRow("the issue alone") << false;
        QTest::newRow("another copy stores the repair after it") << true;
    }
    void ownIssueIsNoConflict()
    {
        QFETCH(bool, otherStore);
        QVERIFY(start());
        const int key = openCard(QStringLiteral("R3"));  // ready
        QVERIFY(key);
        card().edSN->setFocus();
        card().edSN->selectAll();
        fixture::typeText(card().edSN, QStringLiteral("SN-A"));
        QCOMPARE(DM->qrDvc.State(), dsEdit);
        addStatus(QStringLiteral("Выданные"));
        QCOMPARE(stored(QStringLiteral("LSts"), key), QStringLiteral("6"));
        QCOMPARE(stored(QStringLiteral("WrntBgn"), key), QStringLiteral("2024-07-01 00:00:00"));
        if (otherStore)
            QVERIFY(
                othercopy::Write(AppDir, QStringLiteral("UPDATE Dvc SET Nts = 'theirs', _Usr = 'B' WHERE DvcID = %1").arg(key)));
        DialogUser user({0});  // save my changes
        QTest::mouseClick(card().btOk, Qt::LeftButton);
        QApplication::processEvents();
        QCOMPARE(user.shown.size(), otherStore ? 1 : 0);
        QCOMPARE(w().pcMain->currentWidget(), w().Page(QStringLiteral("tsDvcLst")));
        QCOMPARE(stored(QStringLiteral("SN"), key), QStringLiteral("SN-A"));
        QCOMPARE(stored(QStringLiteral("LSts"), key), QStringLiteral("6"));
        QCOMPARE(stored(QStringLiteral("WrntBgn"), key), QStringLiteral("2024-07-01 00:00:00"));
    }

    // Another copy changes the serial number of the repair the card shows; this copy adds a
    // status with nothing of its own to keep: no dialog, and the card shows the row as stored.
    void statusWithNothingPendingTakesTheStoredRow()
    {
        QVERIFY(start());
        const int key = openCard(QStringLiteral("R1"));
        QVERIFY(key);
        QCOMPARE(DM->qrDvc.State(), dsBrowse);
        QVERIFY(othercopy::Write(AppDir, QStringLiteral("UPDATE Dvc SET SN = 'SN-B', _Usr = 'B' WHERE DvcID = %1").arg(key)));
        DialogUser user({0});
        addStatus(QStringLiteral("В ремонте"));
        QCOMPARE(user.shown.size(), 0);
        QCOMPARE(stored(QStringLiteral("SN"), key), QStringLiteral("SN-B"));
        QCOMPARE(stored(QStringLiteral("LSts"), key), QStringLiteral("4"));
        QCOMPARE(card().edSN->text(), QStringLiteral("SN-B"));
        // The row as stored is the reference now: leaving asks nothing either.
        clickListTab();
        QCOMPARE(user.shown.size(), 0);
        QCOMPARE(w().pcMain->currentWidget(), w().Page(QStringLiteral("tsDvcLst")));
        QCOMPARE(stored(QStringLiteral("SN"), key), QStringLiteral("SN-B"));
    }

    // Leaving the card by its tab after another copy's change offers Cancel, which keeps the
    // card open; keeping the other user's values leaves the card and shows them.
    void leavingAfterAnotherCopysChange()
    {
        QVERIFY(start());
        const int key = openCard(QStringLiteral("R3"));
        QVERIFY(key);
        typeModel(QStringLiteral("Mine"));
        otherCopy(QStringLiteral("UPDATE Dvc SET SN = 'SN-B' WHERE DvcID = :p"), {{QStringLiteral("p"), key}});
        DialogUser user({CollisionCancel, 1});
        clickListTab();
        QCOMPARE(user.shown.size(), 1);
        QVERIFY(user.shown.first().cancelEnabled);
        QVERIFY(user.shown.first().closeButton);
        QCOMPARE(w().pcMain->currentWidget(), w().Page(QStringLiteral("tsDvc")));
        QCOMPARE(card().ModelText(), QStringLiteral("Mine"));
        clickListTab();
        QCOMPARE(user.shown.size(), 2);
        QCOMPARE(w().pcMain->currentWidget(), w().Page(QStringLiteral("tsDvcLst")));
        QVERIFY(DM->qrDvc.Locate(QStringLiteral("DvcID"), key));
        QCOMPARE(DM->qrDvc.FieldByName(QStringLiteral("SN")).AsString(), QStringLiteral("SN-B"));
        QCOMPARE(DM->qrDvc.FieldByName(QStringLiteral("DvcNm")).AsString(), QStringLiteral("Model 3"));
        QCOMPARE(stored(QStringLiteral("DvcNm"), key), QStringLiteral("Model 3"));

        // This copy's own save, then leaving again: no dialog.
        QCOMPARE(openCard(QStringLiteral("R3")), key);
        QCOMPARE(card().edSN->text(), QStringLiteral("SN-B"));
        typeModel(QStringLiteral("Mine again"));
        QTest::mouseClick(card().btOk, Qt::LeftButton);
        QApplication::processEvents();
        QCOMPARE(openCard(QStringLiteral("R3")), key);
        typeModel(QStringLiteral("Mine once more"));
        clickListTab();
        QCOMPARE(user.shown.size(), 2);
        QCOMPARE(stored(QStringLiteral("DvcNm"), key), QStringLiteral("Mine once more"));
    }

    // The repair's fields: another copy changes the serial number, this user the model. The
    // dialog names the field that differs; keeping mine writes the model and leaves the other
    // copy's serial number, a field this user never touched.
    void keepMineLeavesAnotherCopysUntouchedField_data()
    {
        QTest::addColumn<int>("item");
        QTest::addColumn<QString>("serial");
        QTest::addColumn<QString>("model");
        QTest::newRow("save my changes") << 0 << "SN-B"
                                         << "Mine";
        QTest::newRow("keep the other user's") << 1 << "SN-B"
                                               << "Model 2";
    }
    void keepMineLeavesAnotherCopysUntouchedField()
    {
        QFETCH(int, item);
        QFETCH(QString, serial);
        QFETCH(QString, model);
        QVERIFY(start());
        const int key = openCard(QStringLiteral("R2"));
        QVERIFY(key);
        const QString serialBefore = stored(QStringLiteral("SN"), key);
        typeModel(QStringLiteral("Mine"));
        QVERIFY(othercopy::Write(AppDir, QStringLiteral("UPDATE Dvc SET SN = 'SN-B', _Usr = 'B' WHERE DvcID = %1").arg(key)));
        DialogUser user({item});
        QStringList shown;
        user.whileWaiting = [&] { shown = dialog->ShownDifferences(); };
        QTest::mouseClick(card().btOk, Qt::LeftButton);
        QApplication::processEvents();
        QCOMPARE(user.shown.size(), 1);
        const QString empty = serialBefore.isEmpty() ? QStringLiteral("(пусто)") : serialBefore;
        QCOMPARE(shown, QStringList{QStringLiteral("Ремонт № R2: Сер. №: SN-B / %1 (вы не меняли)").arg(empty)});
        QCOMPARE(stored(QStringLiteral("SN"), key), serial);
        QCOMPARE(stored(QStringLiteral("DvcNm"), key), model);
    }

    // A row of the repair's works that another copy stored while this copy's card showed it:
    // storing this copy's edit of it asks, showing the row and the fields that differ; keeping
    // mine writes only what this user changed (another copy's price stays where this user typed
    // the quantity), keeping theirs shows the row as stored.
    void anotherCopysWorkRow_data()
    {
        QTest::addColumn<int>("column");  // the grid's column this user types into
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("item");  // 0 keep mine, 1 keep theirs
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("stored");  // price x quantity afterwards
        const QString price = QStringLiteral("Работа <Замена экрана>: Цена: 1 200,00 / 1 300,00");
        const QString untouched = QStringLiteral("Работа <Замена экрана>: Цена: 1 200,00 / 1 100,00 (вы не меняли)");
        QTest::newRow("the price, keep mine") << 3 << "1300" << 0 << price << "1300x1";
        QTest::newRow("the price, keep theirs") << 3 << "1300" << 1 << price << "1200x1";
        QTest::newRow("the quantity, keep mine") << 4 << "2" << 0 << untouched << "1200x2";
        QTest::newRow("the quantity, keep theirs") << 4 << "2" << 1 << untouched << "1200x1";
    }
    void anotherCopysWorkRow()
    {
        QFETCH(int, column);
        QFETCH(QString, typed);
        QFETCH(int, item);
        QFETCH(QString, shown);
        QFETCH(QString, stored);
        QVERIFY(start());
        const int repair = f->repairKey(QStringLiteral("R3"));
        otherCopy(QStringLiteral("INSERT INTO Wrk (UpID, IsFld, WrkNm) VALUES (0, 0, 'Замена экрана')"));
        otherCopy(QStringLiteral("INSERT INTO DvcWrk (Dvc, Wrk, Prc, Qnt, Dsc, Flgs) "
                                 "SELECT :p, Max(WrkID), 1100, 1, 0, 1 FROM Wrk"),
                  {{QStringLiteral("p"), repair}});
        const int row = db::scalar(DM->DB, QStringLiteral("SELECT Max(DvcWrkID) FROM DvcWrk")).toInt();
        DM->tbWrk.Refresh();
        QCOMPARE(openCard(QStringLiteral("R3")), repair);
        QTabBar* tabs = card().pcDvc->tabBar();
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(card().pcDvc->indexOf(card().tsWrk)).center());
        TwudloDBGrid& grid = *card().tsWrk->dbgDvcWrk;
        QCOMPARE(DM->qrDvcWrk.RecordCount(), 1);
        // Another copy of the program stores its price meanwhile.
        QVERIFY(
            othercopy::Write(AppDir, QStringLiteral("UPDATE DvcWrk SET Prc = 1200, _Usr = 'B' WHERE DvcWrkID = %1").arg(row)));

        DialogUser user({item});
        QStringList seen;
        bool heldWhileAsked = true;
        user.whileWaiting = [&] {
            seen = dialog->ShownDifferences();
            heldWhileAsked = DM->DB.inTransaction();
        };
        grid.setCurrentIndex(grid.model()->index(0, grid.viewColumnOf(grid.Columns()[column])));
        fixture::typeIntoCurrentCell(grid, typed);
        QCOMPARE(user.shown.size(), 1);
        QVERIFY(user.shown.first().cancelEnabled);
        QCOMPARE(seen, QStringList{shown});
        QVERIFY(!heldWhileAsked);
        const QString written =
            db::scalar(DM->DB, QStringLiteral("SELECT Prc || 'x' || Qnt FROM DvcWrk WHERE DvcWrkID = %1").arg(row))
                .toString()
                .remove(QStringLiteral(".0"));
        QCOMPARE(written, stored);
        // The grid shows the row as stored.
        QCOMPARE(DM->qrDvcWrk.State(), dsBrowse);
        QCOMPARE(QStringLiteral("%1x%2")
                     .arg(NvlCurr(DM->qrDvcWrk.FieldByName(QStringLiteral("Prc")).Value()).toString())
                     .arg(NvlFloat(DM->qrDvcWrk.FieldByName(QStringLiteral("Qnt")).Value())),
                 stored);
    }

    // Another copy stores the repair after this copy's check and before its write: nothing of
    // this copy's is written, the user is asked again (with nothing held), and the answer counts.
    void storeBetweenCheckAndWrite_data()
    {
        QTest::addColumn<int>("item");
        QTest::newRow("save my changes") << 0;
        QTest::newRow("keep the other user's") << 1;
    }
    void storeBetweenCheckAndWrite()
    {
        QFETCH(int, item);
        QVERIFY(start());
        const int key = openCard(QStringLiteral("R4"));
        QVERIFY(key);
        typeModel(QStringLiteral("Mine"));
        int between = 0;
        DM->BeforeCheckedRepairWrite = [&] {
            if (between++ == 0)
                otherCopy(QStringLiteral("UPDATE Dvc SET SN = 'SN-race', _Usr = 'B' WHERE DvcID = :p"),
                          {{QStringLiteral("p"), key}});
        };
        DialogUser user({item});
        QString storedWhileAsked;
        bool heldWhileAsked = true;
        user.whileWaiting = [&] {
            storedWhileAsked = stored(QStringLiteral("DvcNm"), key) + QLatin1Char('/') + stored(QStringLiteral("SN"), key);
            heldWhileAsked = DM->DB.inTransaction();
        };
        QTest::mouseClick(card().btOk, Qt::LeftButton);
        QApplication::processEvents();
        QCOMPARE(between, 2);  // the write was tried again after the answer
        QCOMPARE(user.shown.size(), 1);
        QCOMPARE(storedWhileAsked, QStringLiteral("Model 4/SN-race"));  // nothing of this copy's
        QVERIFY(!heldWhileAsked);
        QCOMPARE(w().pcMain->currentWidget(), w().Page(QStringLiteral("tsDvcLst")));
        if (item == 0) {
            // Mine is the model, typed; the serial number this user never touched stays the other's.
            QCOMPARE(stored(QStringLiteral("DvcNm"), key), QStringLiteral("Mine"));
            QCOMPARE(stored(QStringLiteral("SN"), key), QStringLiteral("SN-race"));
        } else {
            QCOMPARE(stored(QStringLiteral("DvcNm"), key), QStringLiteral("Model 4"));
            QCOMPARE(stored(QStringLiteral("SN"), key), QStringLiteral("SN-race"));
            QCOMPARE(stored(QStringLiteral("_Usr"), key), QStringLiteral("B"));
        }
        QVERIFY(!DM->DB.inTransaction());
    }

    // ------------------------------------------------------------ two processes

    // Two copies save the same repair 200 times each. Every write that replaced a serial number
    // replaced the one its copy had read, or one its user was shown and chose over: none is lost
    // unseen.
    void twoProcessesSaveTheSameRepair()
    {
        TestProgramFolder folder;
        int key = 0;
        {
            db::Database database;
            OpenProgramDatabase(database, AppDir);
            database.exec(QStringLiteral("INSERT INTO DvcTp (DvcTpNm) VALUES ('Телефон')"));
            database.exec(QStringLiteral("INSERT INTO Brnd (BrndNm) VALUES ('Acme')"));
            database.exec(QStringLiteral(
                "INSERT INTO Dvc (N, DvcTp, Brnd, SN, LSts, WrntRpr, Mstr, SubDiv) VALUES ('1', 1, 1, 'S0', 1, 0, 1, 1)"));
            key = int(database.lastInsertId());
            database.exec(QStringLiteral("INSERT INTO DvcStsHst (Dvc, Dt, Sts) VALUES (%1, '2024-07-01 09:00:00', 1)").arg(key));
            // Every write of the repair, with the value it replaced, in the write's own transaction.
            database.exec(QStringLiteral("CREATE TABLE SNLog (ID INTEGER PRIMARY KEY AUTOINCREMENT, OldSN TEXT, NewSN TEXT)"));
            database.exec(QStringLiteral("CREATE TRIGGER trSNLog AFTER UPDATE ON Dvc BEGIN "
                                         "INSERT INTO SNLog (OldSN, NewSN) VALUES (old.SN, new.SN); END"));
        }
        const int count = 200;
        QList<QProcess*> copies;
        for (int copy = 1; copy <= 2; ++copy) {
            auto* process = new QProcess(this);
            process->start(QCoreApplication::applicationFilePath(), {QStringLiteral("--save-loop"), AppDir, QString::number(copy),
                                                                     QString::number(count), QString::number(key)});
            QVERIFY(process->waitForStarted());
            copies << process;
        }
        // What each save had read and what its user was shown, by the value it wrote.
        QHash<QString, QSet<QString>> known;
        int dialogs = 0;
        for (QProcess* process : copies) {
            QVERIFY(process->waitForFinished(300000));
            QVERIFY2(process->exitStatus() == QProcess::NormalExit && process->exitCode() == 0,
                     qPrintable(QStringLiteral("exit %1: %2")
                                    .arg(process->exitCode())
                                    .arg(QString::fromUtf8(process->readAllStandardError()))));
            const QStringList lines =
                QString::fromUtf8(process->readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
            QCOMPARE(lines.size(), count);
            for (const QString& line : lines) {
                const QStringList parts = line.split(QLatin1Char(' '));
                QCOMPARE(parts.value(0), QStringLiteral("S"));
                const QString wrote = QStringLiteral("P%1-%2").arg(parts.value(1), parts.value(2));
                QSet<QString>& seen = known[wrote];
                seen.insert(parts.value(3));
                const QStringList shown = parts.value(4).split(QLatin1Char(','), Qt::SkipEmptyParts);
                dialogs += shown.size();
                for (const QString& value : shown)
                    seen.insert(value);
            }
            delete process;
        }
        db::Database database;
        OpenProgramDatabase(database, AppDir);
        db::Statement log(database, QStringLiteral("SELECT OldSN, NewSN FROM SNLog ORDER BY ID"));
        int writes = 0;
        while (log.step()) {
            const QString before = log.text(0);
            const QString after = log.text(1);
            ++writes;
            if (before == after)
                continue;  // the other user's values kept: nothing replaced
            QVERIFY2(known.contains(after), qPrintable(QStringLiteral("a write of no save: ") + after));
            QVERIFY2(known.value(after).contains(before), qPrintable(QStringLiteral("%1 replaced %2 unseen").arg(after, before)));
        }
        QCOMPARE(writes, 2 * count);
        qInfo("%d writes, %d dialogs", writes, dialogs);
    }
};

int main(int argc, char* argv[])
{
    if (const int otherCopy = othercopy::RunIfAsked(argc, argv); otherCopy >= 0)
        return otherCopy;
    QApplication app(argc, argv);
    if (argc == 6 && QByteArray(argv[1]) == "--save-loop")
        return saveLoop(QString::fromLocal8Bit(argv[2]), QByteArray(argv[3]).toInt(), QByteArray(argv[4]).toInt(),
                        QByteArray(argv[5]).toInt());
    TestRecCollision test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_reccollision.moc"
