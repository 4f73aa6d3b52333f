// The database maintenance of the settings window, driven through its pages on a real database:
// the optimisation (its statements, the file alone, a failure part-way), the compaction of the
// file, the clean-up of a period with the repairs' files, the merging of reference records, the
// revaluation of stock prices and the fiscal register's connection test. A second session is a
// second process (this executable run with --child).
#include "documents/fiscalfixture.h"
#include "platform/dataset/dbbusy.h"

#include "controls/wudlodateedit.h"
#include "controls/wudlodbgrid.h"
#include "controls/wudlodblookupedit.h"
#include "core/dm/maintenance.h"
#include "core/usrprm.h"
#include "coreui/frm_wait.h"
#include "documents/documentsmodule.h"
#include "platform/db/sessionlock.h"
#include "refbooks/cfg/frm_cfg.h"
#include "refbooks/frm_hdbk.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QToolButton>

#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The child: a second session on the program folder, held until its input closes; with an
// account given, run by that account.
int holdSession(const QString& folder, const QString& account)
{
    // With an account number given, the child drops its supplementary groups, then sets the group
    // and then the user to that number. The order matters because once the user is no longer root,
    // the group can't be changed. Any refusal ends the child with code 3 before it touches the
    // database.
    if (!account.isEmpty()) {
        const auto id = static_cast<uid_t>(account.toUInt());
        if (::setgroups(0, nullptr) != 0 || ::setgid(id) != 0 || ::setuid(id) != 0)
            return 3;
    }
    // The session lasts as long as this object, which lives until the function returns. The
    // database therefore stays open during the whole wait on standard input below.
    db::Database database;
    try {
        // The folder is given a trailing slash when it lacks one, the same form as AppDir, which
        // the fixture also passes to OpenProgramDatabase. If opening fails, the child returns 2
        // without printing, so the parent's wait for "ready" fails.
        OpenProgramDatabase(database, folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/'));
    } catch (const EAppError&) {
        return 2;
    }
    // The "ready" line is the handshake that startSecondCopy waits for. It is printed only after
    // the database is open, so the parent counts sessions only once this one is connected. The
    // flush is needed because standard output to a pipe is buffered.
    std::printf("ready\n");
    std::fflush(stdout);
    char line[16];
    // Input is read and thrown away until end of file. The parent's closeWriteChannel in the
    // fixture's destructor ends this loop, and the child then exits with 0.
    while (std::fgets(line, sizeof line, stdin)) {}
    return 0;
}

// Builds on FiscalFixture with administrator rights, the maintenance services, a wait window and
// the settings window. It also owns the optional second process that holds another session on the
// same file.
class MaintenanceFixture : public FiscalFixture {
public:
    MaintenanceFixture()
    {
        // The rights and the services are set before the two windows are created. The wait window
        // is not kept in a member here; the destructor deletes it through frmWait.
        SetAdminRights(*CurrentUserRights);
        ProvideMaintenanceServices();
        new TfrmWait(nullptr);
        frmCfg = new TfrmCfg;
    }
    ~MaintenanceFixture()
    {
        // The windows go first. The two test hooks are then cleared, so a lambda that captured a
        // finished test's locals is never called by a later test. The hooks are cleared only while
        // DMMaintenance exists.
        delete frmCfg.data();
        delete frmWait.data();
        if (DMMaintenance) {
            DMMaintenance->CompactionInterrupted = nullptr;
            DM->FileRemovable = nullptr;
        }
        // Closing the child's input ends its read loop. Waiting for it to finish lets its session
        // close before the next test's fixture opens the file.
        if (m_other) {
            m_other->closeWriteChannel();
            m_other->waitForFinished();
        }
    }

    TfrmCfg& cfg() { return *frmCfg; }

    // A second copy of the program connected to the file.
    bool connectSecondSession() { return startSecondCopy({}) && dm->ConnectedSessionCount() == 2; }
    // A second copy connected that the session list does not show: run by another account
    // that can only read the list (mode 0644) or can't open it at all (0600), both lists
    // root's, or one that joined a list deleted since. This copy then connects again, as a copy
    // started later would.
    enum class Missing { ReadOnlyList, UnreadableList, DeletedList };
    // For DeletedList, a child joins normally and the list file is then removed under it. For the
    // other two cases, the database, its -wal and -shm files and the folder are opened to every
    // account. The list is handed to root with mode 0644 or 0600, and the child is started as
    // account 65534. The result is true only when this session, after reconnecting, counts itself
    // alone, which means the other copy is absent from the list.
    bool connectCopyMissingFromTheList(Missing how)
    {
        const QString list = db::SessionLock::lockFilePath(DatabasePath);
        if (how == Missing::DeletedList) {
            if (!startSecondCopy({}) || !QFile::remove(list))
                return false;
        } else {
            // The results of these two chmod calls are not checked, unlike the calls in the
            // condition below.
            for (const char* engineFile : {"-wal", "-shm"})
                ::chmod(QFile::encodeName(DatabasePath + QLatin1String(engineFile)).constData(), 0666);
            // The Qt flag value 0x7777 sets every read, write and execute flag for owner, user,
            // group and other. This lets the other account reach the folder.
            if (!QFile::setPermissions(dir.path(), QFileDevice::Permissions(0x7777)) ||
                ::chmod(QFile::encodeName(DatabasePath).constData(), 0666) != 0 ||
                ::chown(QFile::encodeName(list).constData(), 0, 0) != 0 ||
                ::chmod(QFile::encodeName(list).constData(), how == Missing::ReadOnlyList ? 0644 : 0600) != 0 ||
                !startSecondCopy(QStringLiteral("65534")))
                return false;
        }
        // This session leaves and then connects again, so its session count comes from the list as
        // it stands now, as it would for a copy started later.
        dm->DisconnectDB();
        dm->ConnectDB({}, true, false);
        return dm->ConnectedSessionCount() == 1;
    }
    // Starts this executable with --child, the temporary folder and the account. An empty account
    // still arrives as an empty fourth argument, so holdSession skips the identity change. Any
    // earlier child held in m_other is replaced.
    bool startSecondCopy(const QString& account)
    {
        m_other = std::make_unique<QProcess>();
        m_other->setProgram(QCoreApplication::applicationFilePath());
        m_other->setArguments({QStringLiteral("--child"), dir.path(), account});
        m_other->start();
        // The method returns false when the process does not start, or when nothing is printed
        // within 20 seconds. That happens, for example, when the child exits with 2 or 3 without
        // writing anything.
        if (!m_other->waitForStarted() || !m_other->waitForReadyRead(20000))
            return false;
        // The first line of output, without its newline, must be exactly "ready".
        return m_other->readLine().trimmed() == "ready";
    }

    // The settings shown on a page; the steps run while they are shown, then OK closes them.
    bool onPage(int page, std::function<void(TfrmCfg& c)> steps)
    {
        // ran tells whether the step ever ran. If the settings window never reaches the "frmCfg"
        // step, the test sees false instead of passing silently.
        bool ran = false;
        ModalSteps modal;
        // The step is queued before ShowSettings is called, because the window is handled while
        // ShowSettings runs.
        modal.then(QStringLiteral("frmCfg"), [&](QWidget*) {
            ran = true;
            cfg().SelectPage(page);
            steps(cfg());
            // A step may already have closed the window. OK is clicked only while the window is
            // still shown.
            if (cfg().isVisible())
                QTest::mouseClick(cfg().btOk, Qt::LeftButton);
        });
        cfg().ShowSettings();
        return ran;
    }

    // The steps that pick a row of the book that opens next: it stands on the key, then OK.
    static void pickInBook(ModalSteps& modal, const QString& keyField, const QVariant& key)
    {
        // Steps are keyed by object name, so the window arrives as a QWidget and is cast to the
        // book window. Locate moves the book's dataset to the row whose keyField equals key, and
        // OK then returns that row to the caller.
        modal.then(QStringLiteral("frmHdBk"), [keyField, key](QWidget* window) {
            auto* book = static_cast<TfrmHdBk*>(window);
            QVERIFY(book->DataSet()->Locate(keyField, key));
            QTest::mouseClick(book->btOk, Qt::LeftButton);
        });
    }

    // A click on a button whose handler opens books (run once they are picked).
    static void clickWithBooks(QAbstractButton* button, const QString& keyField, const QVariantList& keys)
    {
        // Each click opens the book once, so each key gets its own ModalSteps. A remaining count
        // of 0 proves that the book opened and its step ran. For example, three keys mean three
        // clicks.
        for (const QVariant& key : keys) {
            ModalSteps modal;
            pickInBook(modal, keyField, key);
            QTest::mouseClick(button, Qt::LeftButton);
            QCOMPARE(modal.remaining(), 0);
        }
    }

    // A check box clicked on its box.
    static void clickBox(QAbstractButton* button)
    {
        // The press lands 6 pixels from the left edge, halfway down, where the indicator sits. A
        // click elsewhere could hit only the label.
        QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(6, button->height() / 2));
    }

    // Returns an empty string when no prompt has been recorded yet.
    QString lastPrompt() const { return prompts.isEmpty() ? QString() : prompts.last().text; }
    // This is the state every maintenance operation must leave behind, even one that failed or was
    // refused: the file open in shared mode with the configuration table active.
    bool connectedShared() const { return dm->DB.isOpen() && dm->DB.mode() == db::OpenMode::Shared && dm->tbCfg.Active(); }
    // Returns the first column of the first row, with the parameters bound by name.
    QVariant value(const QString& sql, const QVariantMap& params = {}) { return db::scalar(dm->DB, sql, params); }

    // Typed date of a date editor (digits only; the mask brings the dots).
    static void typeDate(TwudloDateEdit* edit, const QDate& date)
    {
        // Focus, select-all and Delete clear the old text. The cursor is put back at 0 so the
        // eight digits fill the mask from its start. Tab leaves the editor so the typed date is
        // taken. For example, 10 March 2023 is typed as 10032023.
        edit->setFocus();
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Delete);
        edit->setCursorPosition(0);
        QTest::keyClicks(edit, date.toString(QStringLiteral("ddMMyyyy")));
        QTest::keyClick(edit, Qt::Key_Tab);
    }

private:
    // Null until a second copy is started. Reset in the destructor's wait only through closing its
    // input.
    std::unique_ptr<QProcess> m_other;
};

// Returns the status table as "id:order" strings sorted by id. Comparing two such lists shows
// whether the statuses were renumbered. For example, the list reads "1:3", "2:1", "3:2" after
// optimisation of makeUntidy's data.
QStringList statusOrder(MaintenanceFixture& f)
{
    QStringList order;
    db::Statement st(f.dm->DB, QStringLiteral("SELECT StsID, OrdN FROM DvcSts ORDER BY StsID"));
    while (st.step())
        order << QStringLiteral("%1:%2").arg(st.int64(0)).arg(st.int64(1));
    return order;
}

}  // namespace

// init gives each test a fresh fixture, and cleanup destroys it. The answer mrYes accepts every
// question unless a test changes it.
class TestDBMaintenance : public QObject {
    Q_OBJECT
    std::unique_ptr<MaintenanceFixture> f;

    // Statuses 1, 2, 3 numbered 8, 3, 7; a repair whose last status is wrong; an empty shop
    // document and one with a document; an empty warehouse document; a used and an unused
    // client; an incoming movement with a discount.
    struct Untidy {
        // The key of the repair whose last status is set to 3 while its newest history row says 1.
        int repair = 0;
        // Shop documents: one with nothing pointing to it and one that a warehouse document refers
        // to.
        int emptyShopDoc = 0, usedShopDoc = 0;
        int emptyDoc = 0;
        // Clients: one set on the repairs and one referred to by nothing.
        int usedClient = 0, unusedClient = 0;
        // The key of the receipt's row that carries a discount of 5.
        int discounted = 0;
    };
    // Creates one case of each thing optimisation tidies. The keys go into Untidy so the tests can
    // check each case on its own.
    Untidy makeUntidy()
    {
        Untidy u;
        // Only statuses 1, 2 and 3 are kept, with orders 8, 3 and 7. Sorted by order they run 2,
        // 3, 1, so renumbering gives 2→1, 3→2 and 1→3.
        f->exec("DELETE FROM DvcSts WHERE StsID NOT IN (1, 2, 3)");
        f->exec("UPDATE DvcSts SET OrdN = CASE StsID WHEN 1 THEN 8 WHEN 2 THEN 3 ELSE 7 END");
        u.repair = f->newRepair();
        // Its newest history row says 1, the repair says 3.
        f->insert(QStringLiteral("INSERT INTO DvcStsHst (Dvc, Dt, Sts) VALUES (:pD, '2099-01-01 00:00:00', 1)"),
                  {{QStringLiteral("pD"), u.repair}});
        // This sets every repair's last status, so it disagrees with the history row dated 2099
        // just inserted.
        f->exec("UPDATE Dvc SET LSts = 3");
        u.usedClient = f->insert(QStringLiteral("INSERT INTO Clnt (Nm, BLst) VALUES ('Иванов', 0)"));
        u.unusedClient = f->insert(QStringLiteral("INSERT INTO Clnt (Nm, BLst) VALUES ('Никто', 0)"));
        // Every repair is given the first client, which makes it the used one.
        f->dm->DB.exec(QStringLiteral("UPDATE Dvc SET Clnt = %1").arg(u.usedClient));
        u.emptyShopDoc = f->insert(QStringLiteral("INSERT INTO ShopDoc (Dt, N) VALUES ('2025-05-20 00:00:00', 'T-1')"));
        u.usedShopDoc = f->insert(QStringLiteral("INSERT INTO ShopDoc (Dt, N) VALUES ('2025-05-20 00:00:00', 'T-2')"));
        // With no source and the main warehouse as its second argument, this document is the
        // outgoing one. It is tied to the second shop document, which makes that document used.
        const int sale = f->addDocument(QVariant(), f->mainSth);
        f->dm->DB.exec(QStringLiteral("UPDATE TMCDoc SET ShopDoc = %1 WHERE TMCDocID = %2").arg(u.usedShopDoc).arg(sale));
        u.emptyDoc = f->addDocument(f->mainSth, QVariant());
        const int receipt = f->addDocument(f->mainSth, QVariant());
        // The fifth argument is the discount. This row on the incoming document must have 0 after
        // optimisation.
        u.discounted = f->addRow(receipt, f->addGoods(QStringLiteral("Винт")), 1, 10, 5);
        // The outgoing row also gets a discount of 5. It is the only row expected to keep that
        // value.
        f->addRow(sale, f->addGoods(QStringLiteral("Гайка")), 1, 10, 5);
        return u;
    }

private slots:
    void init()
    {
        f = std::make_unique<MaintenanceFixture>();
        f->answer = mrYes;
    }
    void cleanup() { f.reset(); }

    // ---- optimisation

    void optimisation_data()
    {
        // A single column tells whether the two optional check boxes, for empty warehouse
        // documents and for unused clients, are ticked.
        QTest::addColumn<bool>("boxes");
        QTest::newRow("both boxes clear") << false;
        QTest::newRow("both boxes ticked") << true;
    }
    void optimisation()
    {
        // The expected result: statuses renumbered, the repair's last status taken from its newest
        // history row, the empty shop document always removed, and the empty warehouse document
        // and the unused client removed only with the boxes ticked.
        QFETCH(bool, boxes);
        const Untidy u = makeUntidy();
        QVERIFY(f->onPage(TfrmCfg::pgMaintenance, [&](TfrmCfg& c) {
            if (boxes) {
                MaintenanceFixture::clickBox(c.cbDelEmptySthDoc);
                MaintenanceFixture::clickBox(c.cbDelNotUsedClnt);
            }
            QTest::mouseClick(c.btOptimize, Qt::LeftButton);
        }));
        // Exactly two prompts are expected: the question, then the completion message.
        QCOMPARE(f->promptTexts(), QStringList({QStringLiteral("Выполнить оптимизацию базы данных?"),
                                                QStringLiteral("Оптимизация базы данных завершена.")}));
        QCOMPARE(statusOrder(*f), QStringList({QStringLiteral("1:3"), QStringLiteral("2:1"), QStringLiteral("3:2")}));
        // 3 becomes 1, the status of the repair's newest history row.
        QCOMPARE(f->count("SELECT LSts FROM Dvc WHERE DvcID = :pKey", u.repair), 1);
        QCOMPARE(f->count("SELECT Count(*) FROM ShopDoc WHERE ShopDocID = :pKey", u.emptyShopDoc), 0);
        QCOMPARE(f->count("SELECT Count(*) FROM ShopDoc WHERE ShopDocID = :pKey", u.usedShopDoc), 1);
        QCOMPARE(f->count("SELECT Count(*) FROM TMCDoc WHERE TMCDocID = :pKey", u.emptyDoc), boxes ? 0 : 1);
        QCOMPARE(f->count("SELECT Count(*) FROM Clnt WHERE ClntID = :pKey", u.unusedClient), boxes ? 0 : 1);
        QCOMPARE(f->count("SELECT Count(*) FROM Clnt WHERE ClntID = :pKey", u.usedClient), 1);
        QCOMPARE(f->count("SELECT Dsc FROM TMCMv WHERE TMCMvID = :pKey", u.discounted), 0);
        // An outgoing movement keeps its discount.
        QCOMPARE(f->value(QStringLiteral("SELECT Count(*) FROM TMCMv WHERE Dsc = 5")).toInt(), 1);
        // After the work, the session is back in shared mode and the lookup tables are open again.
        QVERIFY(f->connectedShared());
        QVERIFY(f->dm->tbDvcSts.Active() && f->dm->tbClnt.Active());
    }

    void optimisationNeedsTheFileAlone()
    {
        makeUntidy();
        const QStringList before = statusOrder(*f);
        // True only when this session now counts two connected sessions.
        QVERIFY(f->connectSecondSession());
        QVERIFY(f->onPage(TfrmCfg::pgMaintenance, [](TfrmCfg& c) { QTest::mouseClick(c.btOptimize, Qt::LeftButton); }));
        QCOMPARE(f->promptTexts(), QStringList({QStringLiteral(
                                       "Необходим монопольный доступ к БД. Закройте все другие запущенные копии программы и "
                                       "повторите попытку.")}));
        // A refusal changes nothing. Both shop documents, even the empty one, are still there.
        QCOMPARE(statusOrder(*f), before);
        QCOMPARE(f->value(QStringLiteral("SELECT Count(*) FROM ShopDoc")).toInt(), 2);
    }

    // A copy missing from the session list is not counted there: another account's copy that
    // can only read the list or can't open it at all, or one that joined a list deleted since.
    // The operations that need the file alone are refused all the same, and the list is left as
    // it is under that copy.
    void aCopyMissingFromTheSessionListStopsTheWorkAlone_data()
    {
        // The case is carried as an int and cast back to Missing in the test.
        QTest::addColumn<int>("missing");
        QTest::addColumn<QString>("button");
        const std::pair<MaintenanceFixture::Missing, const char*> lists[] = {
            {MaintenanceFixture::Missing::ReadOnlyList, "another account's copy, the list read-only to it"},
            {MaintenanceFixture::Missing::UnreadableList, "another account's copy, the list root's alone"},
            {MaintenanceFixture::Missing::DeletedList, "a copy on a list deleted since"}};
        // Three kinds of missing copy times three buttons gives nine rows. Each button names a
        // QPushButton found by object name.
        for (const auto& [missing, name] : lists) {
            QTest::addRow("%s: optimisation", name) << int(missing) << "btOptimize";
            QTest::addRow("%s: clean-up of a period", name) << int(missing) << "btDBClean";
            QTest::addRow("%s: merging", name) << int(missing) << "btMergeDelRec";
        }
    }
    void aCopyMissingFromTheSessionListStopsTheWorkAlone()
    {
        QFETCH(int, missing);
        QFETCH(QString, button);
        const auto how = MaintenanceFixture::Missing(missing);
        // Only the two cases with another account need root. They also need every folder above the
        // database to let other accounts pass through. The temporary folder itself is exempt,
        // since connectCopyMissingFromTheList opens it to everyone.
        if (how != MaintenanceFixture::Missing::DeletedList) {
            if (::geteuid() != 0)
                QSKIP("only root can run a copy as another account");
            for (QDir up = QFileInfo(DatabasePath).dir(); !up.isRoot(); up.cdUp())
                if (!(QFileInfo(up.path()).permissions() & QFileDevice::ExeOther) && up.path() != f->dir.path())
                    QSKIP("the temporary folder is out of other accounts' reach");
        }
        // Each operation gets something it would change: a repair dated 10 March 2023 for the
        // clean-up, a second device type to merge into typeKey, and the statuses for optimisation.
        // All of them are checked unchanged afterwards.
        const int repair = f->newRepair();
        f->exec("UPDATE Dvc SET Dt = '2023-03-10 10:00:00'");
        const int twin = f->insert(QStringLiteral("INSERT INTO DvcTp (DvcTpNm) VALUES ('Телефон ')"));
        // Refresh makes the new type visible to the book that the merge page opens, so Locate can
        // find it.
        f->dm->tbDvcTp.Refresh();
        const QStringList before = statusOrder(*f);
        QVERIFY(f->connectCopyMissingFromTheList(how));

        const bool merging = button == QLatin1String("btMergeDelRec");
        QVERIFY(f->onPage(merging ? TfrmCfg::pgMerge : TfrmCfg::pgMaintenance, [&](TfrmCfg& c) {
            if (merging) {
                c.cbMergeSpr->setFocus();
                // Two Down presses from the first entry reach the device types entry.
                QTest::keyClick(c.cbMergeSpr, Qt::Key_Down);
                QTest::keyClick(c.cbMergeSpr, Qt::Key_Down);
                QCOMPARE(c.cbMergeSpr->currentIndex(), int(TDMMaintenance::mbDeviceTypes));
                MaintenanceFixture::clickWithBooks(c.btMergeRec, QStringLiteral("DvcTpID"), {f->typeKey});
                MaintenanceFixture::clickWithBooks(c.btMergeDelRecAdd, QStringLiteral("DvcTpID"), {twin});
            } else {
                MaintenanceFixture::typeDate(c.deDBClrean_FDt, QDate(2023, 3, 10));
                MaintenanceFixture::typeDate(c.deDBClrean_LDt, QDate(2023, 3, 10));
            }
            // The button is looked up by the object name given in the data row.
            QTest::mouseClick(c.findChild<QPushButton*>(button), Qt::LeftButton);
        }));
        // Merging has its own refusal message; the other two buttons share one.
        QCOMPARE(f->promptTexts(),
                 QStringList({merging ? QStringLiteral("Для слияния записей необходим монопольный доступ. Закройте все другие "
                                                       "запущенные копии программы и повторите попытку.")
                                      : QStringLiteral("Необходим монопольный доступ к БД. Закройте все другие запущенные "
                                                       "копии программы и повторите попытку.")}));
        QCOMPARE(statusOrder(*f), before);
        QCOMPARE(f->count("SELECT Count(*) FROM Dvc WHERE DvcID = :pKey", repair), 1);
        QCOMPARE(f->count("SELECT Count(*) FROM DvcTp WHERE DvcTpID = :pKey", twin), 1);
        QVERIFY(f->connectedShared());
        // For the cases with another account, the list's mode and owner must still be what was set
        // before the child started.
        if (how != MaintenanceFixture::Missing::DeletedList) {
            // The list is root's as it was: this session did not change it under the other copy.
            struct stat list {};
            // A stat call that fails would not give a mode to compare, so its success is checked
            // first.
            QCOMPARE(::stat(QFile::encodeName(db::SessionLock::lockFilePath(DatabasePath)).constData(), &list), 0);
            QCOMPARE(int(list.st_mode & 07777), how == MaintenanceFixture::Missing::ReadOnlyList ? 0644 : 0600);
            QCOMPARE(list.st_uid, uid_t(0));
        }
    }

    // The trigger aborts every update of a movement's discount, so optimisation fails at the step
    // that clears discounts. The checks then show that the changes made before it are undone too:
    // the order, the last status and the removed shop document.
    void failureInTheFifthStatementLeavesTheDatabase()
    {
        const Untidy u = makeUntidy();
        const QStringList before = statusOrder(*f);
        // The engine refuses the discount's change.
        f->exec("CREATE TRIGGER trNoDsc BEFORE UPDATE OF Dsc ON TMCMv BEGIN SELECT RAISE(ABORT, 'injected failure'); END;");
        QVERIFY(f->onPage(TfrmCfg::pgMaintenance, [](TfrmCfg& c) { QTest::mouseClick(c.btOptimize, Qt::LeftButton); }));
        // The shown prompt must contain the rs006 text. The full prompt is printed if it does not.
        QVERIFY2(f->lastPrompt().contains(dberror::rs006.text()), qPrintable(f->lastPrompt()));
        QCOMPARE(statusOrder(*f), before);
        QCOMPARE(f->count("SELECT LSts FROM Dvc WHERE DvcID = :pKey", u.repair), 3);
        QCOMPARE(f->count("SELECT Count(*) FROM ShopDoc WHERE ShopDocID = :pKey", u.emptyShopDoc), 1);
        QCOMPARE(f->count("SELECT Dsc FROM TMCMv WHERE TMCMvID = :pKey", u.discounted), 5);
        QVERIFY(f->connectedShared());
    }

    // ---- compaction

    void compactionShrinksTheFileAndKeepsItsKeyAndCounters()
    {
        {
            // Ten thousand clients with an 80-character address each are written in one
            // transaction through one prepared statement. reset runs before the new values are
            // bound on each pass. This grows the file enough to measure a shrink.
            db::Transaction write(f->dm->DB);
            db::Statement add(f->dm->DB, QStringLiteral("INSERT INTO Clnt (Nm, Adr, BLst) VALUES (:pNm, :pAdr, 0)"));
            for (int i = 0; i < 10000; ++i) {
                add.reset();
                add.bind(QStringLiteral("pNm"), QStringLiteral("Клиент %1").arg(i));
                add.bind(QStringLiteral("pAdr"), QString(80, QLatin1Char('x')));
                add.execute();
            }
            write.commit();
        }
        // Recorded so the client added at the end must get a larger key. That proves compaction
        // did not bring the key counter back below keys already used.
        const qint64 lastKey = f->value(QStringLiteral("SELECT Max(ClntID) FROM Clnt")).toLongLong();
        f->exec("DELETE FROM Clnt");
        // The checkpoint moves the log's content into the main file before its size is taken, so
        // "before" counts the deleted rows' pages.
        QVERIFY(f->dm->DB.checkpoint());
        const qint64 before = QFileInfo(DatabasePath).size();
        // A temporary file left behind by an earlier program does not stop it.
        QFile leftover(AppDir + QStringLiteral("tmp_db.db"));
        QVERIFY(leftover.open(QIODevice::WriteOnly));
        leftover.write("left over");
        leftover.close();

        QVERIFY(f->onPage(TfrmCfg::pgMaintenance, [](TfrmCfg& c) { QTest::mouseClick(c.btOptimize, Qt::LeftButton); }));
        QCOMPARE(f->lastPrompt(), QStringLiteral("Оптимизация базы данных завершена."));
        QVERIFY(f->connectedShared());
        // A checkpoint again, so the size compared is the main file's alone.
        QVERIFY(f->dm->DB.checkpoint());
        // The file must end under half its earlier size. The message shows both sizes on failure.
        QVERIFY2(QFileInfo(DatabasePath).size() < before / 2,
                 qPrintable(QStringLiteral("%1 -> %2").arg(before).arg(QFileInfo(DatabasePath).size())));
        QCOMPARE(f->value(QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));
        // Opening without the key is refused, so the compacted file still needs its key.
        QCOMPARE(db::probeWithoutKey(DatabasePath).outcome, db::KeylessProbe::Refused);
        {
            // A fresh connection through OpenProgramDatabase reads the fixture's 9 statuses, so
            // the new file opens from scratch.
            db::Database again;
            OpenProgramDatabase(again, AppDir);
            QCOMPARE(db::scalar(again, QStringLiteral("SELECT Count(*) FROM DvcSts")).toInt(), 9);
        }
        const qint64 next = f->insert(QStringLiteral("INSERT INTO Clnt (Nm, BLst) VALUES ('Новый', 0)"));
        QVERIFY(next > lastKey);
    }

    void compactionFailureLeavesTheFileWhole()
    {
        // Fifty repairs, then every even key deleted, leaves free pages, so compaction has work to
        // do before it is interrupted.
        for (int i = 0; i < 50; ++i)
            f->newRepair();
        f->exec("DELETE FROM Dvc WHERE DvcID % 2 = 0");
        const int repairs = f->value(QStringLiteral("SELECT Count(*) FROM Dvc")).toInt();
        int asked = 0;
        // The hook is asked repeatedly during compaction. It answers false for the first three
        // calls and true from the fourth, so compaction stops part way. asked > 3 proves it got
        // that far.
        DMMaintenance->CompactionInterrupted = [&asked] { return ++asked > 3; };
        QVERIFY(f->onPage(TfrmCfg::pgMaintenance, [](TfrmCfg& c) { QTest::mouseClick(c.btOptimize, Qt::LeftButton); }));
        QVERIFY(asked > 3);
        const QStringList prompts = f->promptTexts();
        // The question, the failure, and no word of a completed optimisation after it.
        QVERIFY2(prompts.size() == 2 && prompts.at(1).startsWith(QStringLiteral("Error: ")), qPrintable(prompts.join(" | ")));
        QVERIFY(f->connectedShared());
        // Every repair that existed before is still there, and the integrity check passes.
        QCOMPARE(f->value(QStringLiteral("SELECT Count(*) FROM Dvc")).toInt(), repairs);
        QCOMPARE(f->value(QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));
    }

    // ---- clean-up

    void defaultPeriod_data()
    {
        // The suggested period runs from the first repair's date to two years before the last
        // one's, but never earlier than the first.
        QTest::addColumn<QDate>("first");
        QTest::addColumn<QDate>("last");
        QTest::addColumn<QDate>("shownFirst");
        QTest::addColumn<QDate>("shownLast");
        // Two years before 29 Feb 2024 is shown as 28 Feb 2022.
        QTest::newRow("two years before the last")
            << QDate(2019, 3, 1) << QDate(2024, 2, 29) << QDate(2019, 3, 1) << QDate(2022, 2, 28);
        // Two years before 1 June 2024 would be 1 June 2022, which is earlier than 2 May 2023, so
        // both ends show the first date.
        QTest::newRow("not before the first") << QDate(2023, 5, 2) << QDate(2024, 6, 1) << QDate(2023, 5, 2) << QDate(2023, 5, 2);
    }
    void defaultPeriod()
    {
        QFETCH(QDate, first);
        QFETCH(QDate, last);
        QFETCH(QDate, shownFirst);
        QFETCH(QDate, shownLast);
        // One repair per date, each at 10:30, so only the date part decides the period.
        for (const QDate& date : {first, last}) {
            const int repair = f->newRepair();
            f->dm->DB.exec(
                QStringLiteral("UPDATE Dvc SET Dt = '%1 10:30:00' WHERE DvcID = %2").arg(date.toString(Qt::ISODate)).arg(repair));
        }
        QVERIFY(f->onPage(TfrmCfg::pgMaintenance, [&](TfrmCfg& c) {
            QCOMPARE(c.deDBClrean_FDt->Date(), shownFirst);
            QCOMPARE(c.deDBClrean_LDt->Date(), shownLast);
            // The error group stays hidden when the page is first shown.
            QVERIFY(!c.gbDBErr->isVisible());
        }));
    }

    void cleanUpOfOneDay()
    {
        QList<int> day, other;
        // Four repairs straddle the day. The first and last seconds of 10 March are inside it.
        // Midnight on 11 March and the last second of 9 March must stay, so both ends of the
        // period cover whole days and nothing more.
        for (const QString& when : {QStringLiteral("2023-03-10 09:00:00"), QStringLiteral("2023-03-10 23:59:59"),
                                    QStringLiteral("2023-03-11 00:00:00"), QStringLiteral("2023-03-09 23:59:59")}) {
            const int repair = f->newRepair();
            f->dm->DB.exec(QStringLiteral("UPDATE Dvc SET Dt = '%1' WHERE DvcID = %2").arg(when).arg(repair));
            (when.startsWith(QLatin1String("2023-03-10")) ? day : other) << repair;
            // What belongs to a repair: works, money, a material document with its row,
            // notifications, labels, other data, an order, and its files.
            const int work = f->addWork(QStringLiteral("Работа %1").arg(repair));
            // Each repair gets one of everything tied to it. The money row of the material
            // document is tied only through that document, which the checks match by TMCDoc.
            f->insert(QStringLiteral("INSERT INTO DvcWrk (Dvc, Wrk, Prc, Qnt) VALUES (:pD, :pW, 100, 1)"),
                      {{QStringLiteral("pD"), repair}, {QStringLiteral("pW"), work}});
            f->addMoney(50, repair);
            const int doc = f->addDocument(QVariant(), f->mainSth, repair);
            f->addRow(doc, f->addGoods(QStringLiteral("Деталь %1").arg(repair)), 1, 10);
            f->addMoney(10, QVariant(), doc);
            for (const char* sql :
                 {"INSERT INTO Ntf (Dvc, Msg) VALUES (:pD, 'готово')", "INSERT INTO DvcLbl (Dvc, Lbl) VALUES (:pD, 1)",
                  "INSERT INTO DvcADt (Dvc, ADt, Vle) VALUES (:pD, 1, 'x')", "INSERT INTO DvcOrd (Ord, Dvc) VALUES (1, :pD)"})
                f->insert(QString::fromLatin1(sql), {{QStringLiteral("pD"), repair}});
            // Each repair's files are kept in a folder under RprDir named by its key. The clean-up
            // must remove that folder for each repair it deletes.
            QVERIFY(QDir().mkpath(RprDir + QString::number(repair)));
            QFile file(RprDir + QString::number(repair) + QStringLiteral("/photo.jpg"));
            // Opening for writing creates an empty file. It is closed when the loop's pass ends.
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        QVERIFY(f->onPage(TfrmCfg::pgMaintenance, [](TfrmCfg& c) {
            MaintenanceFixture::typeDate(c.deDBClrean_FDt, QDate(2023, 3, 10));
            MaintenanceFixture::typeDate(c.deDBClrean_LDt, QDate(2023, 3, 10));
            QCOMPARE(c.deDBClrean_FDt->Date(), QDate(2023, 3, 10));
            QCOMPARE(c.deDBClrean_LDt->Date(), QDate(2023, 3, 10));
            QTest::mouseClick(c.btDBClean, Qt::LeftButton);
            QVERIFY(!c.gbDBErr->isVisible());
        }));
        // Only the first 30 characters of the question are compared.
        QCOMPARE(f->promptTexts().value(0).left(30), QStringLiteral("Будут удалены все ремонты за у"));
        QVERIFY(f->connectedShared());
        // Each query counts rows that still belong to one removed repair. Every count must be 0.
        const char* const dependents[] = {
            "SELECT Count(*) FROM Dvc WHERE DvcID = :pKey",
            "SELECT Count(*) FROM DvcStsHst WHERE Dvc = :pKey",
            "SELECT Count(*) FROM DvcWrk WHERE Dvc = :pKey",
            "SELECT Count(*) FROM Csh WHERE Dvc = :pKey OR TMCDoc IN (SELECT TMCDocID FROM TMCDoc "
            "WHERE Dvc = :pKey)",
            "SELECT Count(*) FROM TMCMv WHERE TMCDoc IN (SELECT TMCDocID FROM TMCDoc WHERE Dvc = :pKey)",
            "SELECT Count(*) FROM TMCDoc WHERE Dvc = :pKey",
            "SELECT Count(*) FROM Ntf WHERE Dvc = :pKey",
            "SELECT Count(*) FROM DvcLbl WHERE Dvc = :pKey",
            "SELECT Count(*) FROM DvcADt WHERE Dvc = :pKey",
            "SELECT Count(*) FROM DvcOrd WHERE Dvc = :pKey"};
        for (const int repair : day) {
            for (const char* sql : dependents)
                QVERIFY2(f->count(sql, repair) == 0, sql);
            QVERIFY(!QFileInfo::exists(RprDir + QString::number(repair)));
        }
        // Repairs outside the day keep their row, their material row and their file.
        for (const int repair : other) {
            QCOMPARE(f->count("SELECT Count(*) FROM Dvc WHERE DvcID = :pKey", repair), 1);
            QCOMPARE(
                f->count("SELECT Count(*) FROM TMCMv WHERE TMCDoc IN (SELECT TMCDocID FROM TMCDoc WHERE Dvc = :pKey)", repair),
                1);
            QVERIFY(QFileInfo::exists(RprDir + QString::number(repair) + QStringLiteral("/photo.jpg")));
        }
    }

    // Clean-up of one day with three repairs. One file of the second repair can't be removed, so
    // that repair stays whole in the database and on disk, while the other two are removed.
    void repairWithFilesThatCanNotGoStays()
    {
        QList<int> repairs;
        for (int i = 0; i < 3; ++i) {
            const int repair = f->newRepair();
            repairs << repair;
            // The number 'R-<key>' gives the error message a repair number to name.
            f->dm->DB.exec(QStringLiteral("UPDATE Dvc SET Dt = '2023-03-10 12:00:00', N = 'R-%1' WHERE DvcID = %1").arg(repair));
            QVERIFY(QDir().mkpath(RprDir + QString::number(repair)));
            for (const char* name : {"a.jpg", "locked.pdf"}) {
                QFile file(RprDir + QString::number(repair) + QLatin1Char('/') + QLatin1String(name));
                QVERIFY(file.open(QIODevice::WriteOnly));
            }
        }
        // The second repair's document can't be removed (tests run as root: the seam says so).
        const QString locked = RprDir + QString::number(repairs.at(1)) + QStringLiteral("/locked.pdf");
        // FileRemovable says no only for the locked file. Clean-up then keeps that repair.
        f->dm->FileRemovable = [locked](const QString& path) { return path != locked; };
        QString shown;
        QVERIFY(f->onPage(TfrmCfg::pgMaintenance, [&](TfrmCfg& c) {
            MaintenanceFixture::typeDate(c.deDBClrean_FDt, QDate(2023, 3, 10));
            MaintenanceFixture::typeDate(c.deDBClrean_LDt, QDate(2023, 3, 10));
            QTest::mouseClick(c.btDBClean, Qt::LeftButton);
            // The error group and its text are read while the window is still open.
            QVERIFY(c.gbDBErr->isVisible());
            shown = c.mDBErr->toPlainText();
        }));
        // Two lines: a heading naming the repair by its number, then the path in the platform's
        // separators.
        QCOMPARE(shown.split(QLatin1Char('\n')),
                 QStringList({QStringLiteral("Не удалось удалить следующие файл(ы) ремонта № R-%1").arg(repairs.at(1)),
                              QDir::toNativeSeparators(locked)}));
        // The kept repair also keeps its status history, and both of its files stay.
        QCOMPARE(f->count("SELECT Count(*) FROM Dvc WHERE DvcID = :pKey", repairs.at(1)), 1);
        QVERIFY(f->count("SELECT Count(*) FROM DvcStsHst WHERE Dvc = :pKey", repairs.at(1)) > 0);
        QVERIFY(QFileInfo::exists(locked));
        QVERIFY(QFileInfo::exists(RprDir + QString::number(repairs.at(1)) + QStringLiteral("/a.jpg")));
        for (const int repair : {repairs.at(0), repairs.at(2)}) {
            QCOMPARE(f->count("SELECT Count(*) FROM Dvc WHERE DvcID = :pKey", repair), 0);
            QVERIFY(!QFileInfo::exists(RprDir + QString::number(repair)));
        }
    }

    // ---- merging records

    void mergingClients()
    {
        // Clients with fixed keys 2, 5 and 9 get a name, phone and address built from the key.
        for (const int key : {2, 5, 9})
            f->dm->DB.exec(QStringLiteral("INSERT INTO Clnt (ClntID, Nm, Tel, Adr, BLst) VALUES (%1, 'Клиент %1', '+7 900 %1', "
                                          "'ул. %1', 0)")
                               .arg(key));
        f->dm->tbClnt.Refresh();
        QMap<int, int> repairOf, documentOf, moneyOf;
        // For each client: a repair, a warehouse document and a money row point to it, so the
        // merge must move all three kinds of reference.
        for (const int key : {2, 5, 9}) {
            repairOf[key] = f->newRepair();
            f->dm->DB.exec(QStringLiteral("UPDATE Dvc SET Clnt = %1 WHERE DvcID = %2").arg(key).arg(repairOf[key]));
            documentOf[key] = f->addDocument(f->mainSth, QVariant());
            f->dm->DB.exec(QStringLiteral("UPDATE TMCDoc SET Clnt = %1 WHERE TMCDocID = %2").arg(key).arg(documentOf[key]));
            moneyOf[key] = f->insert(QStringLiteral("INSERT INTO Csh (Dt, Amt, Clnt) VALUES ('2025-05-20 10:00:00', 5, :pC)"),
                                     {{QStringLiteral("pC"), key}});
        }
        QString keptText;
        QVERIFY(f->onPage(TfrmCfg::pgMerge, [&](TfrmCfg& c) {
            QCOMPARE(c.cbMergeSpr->currentIndex(), 0);
            // Client 2 is kept. Keys 5, 9 and 2 are then added to the merge list, which then holds
            // three entries, yet client 2 survives below.
            MaintenanceFixture::clickWithBooks(c.btMergeRec, QStringLiteral("ClntID"), {2});
            keptText = c.edMergeRec->text();
            QCOMPARE(c.MergeRecKey(), 2);
            MaintenanceFixture::clickWithBooks(c.btMergeDelRecAdd, QStringLiteral("ClntID"), {5, 9, 2});
            QCOMPARE(DMMaintenance->tbMergeRec.RecordCount(), 3);
            QTest::mouseClick(c.btMergeDelRec, Qt::LeftButton);
            // The list is empty once the merge has run.
            QVERIFY(DMMaintenance->tbMergeRec.IsEmpty());
        }));
        // The kept record is shown as name, phone and address, followed by "[id:" and its key.
        QCOMPARE(keptText, QStringLiteral("Клиент 2, +7 900 2, ул. 2 [id:2]"));
        QCOMPARE(f->promptTexts(), QStringList({QStringLiteral("Отменить операцию будет невозможно. Выполнить слияние записей?"),
                                                QStringLiteral("Слияние записей завершено.")}));
        // Every reference now points to 2, and only client 2 remains.
        for (const int key : {2, 5, 9}) {
            QCOMPARE(f->count("SELECT Clnt FROM Dvc WHERE DvcID = :pKey", repairOf[key]), 2);
            QCOMPARE(f->count("SELECT Clnt FROM TMCDoc WHERE TMCDocID = :pKey", documentOf[key]), 2);
            QCOMPARE(f->count("SELECT Clnt FROM Csh WHERE CshID = :pKey", moneyOf[key]), 2);
            QCOMPARE(f->count("SELECT Count(*) FROM Clnt WHERE ClntID = :pKey", key), key == 2 ? 1 : 0);
        }
        // The client table is refreshed, so removed client 5 can no longer be found there.
        QVERIFY(!f->dm->tbClnt.Locate(QStringLiteral("ClntID"), 5));
        QVERIFY(f->connectedShared());
    }

    // The default maker is set to the twin. After the twin is merged into the fixture's maker, its
    // model, the default shown on the page and the stored setting all point to the kept maker.
    void mergingMakersMovesTheirModelsAndTheDefaultMaker()
    {
        const int acme = f->makerKey;
        const int twin = f->insert(QStringLiteral("INSERT INTO Brnd (BrndNm) VALUES ('ACME Inc.')"));
        const int model =
            f->insert(QStringLiteral("INSERT INTO MdlDoc (Brnd, MdlNm) VALUES (:pB, 'X1')"), {{QStringLiteral("pB"), twin}});
        // The whole stored configuration becomes an INI text with only a DfltBrnd section whose
        // Val is the twin's key. LoadCfgFromDB(true) rereads it so Cfg() shows the twin.
        f->dm->DB.exec(QStringLiteral("UPDATE Cfg SET Data = '[DfltBrnd]' || char(13) || char(10) || 'Val=%1'").arg(twin));
        f->dm->tbBrnd.Refresh();
        f->dm->LoadCfgFromDB(true);
        QCOMPARE(Cfg().lcbDfltBrnd.toInt(), twin);
        QVariant shownMaker;
        QVERIFY(f->onPage(TfrmCfg::pgMerge, [&](TfrmCfg& c) {
            c.cbMergeSpr->setFocus();
            // The End key selects the last entry of the list, index 3, for makers.
            QTest::keyClick(c.cbMergeSpr, Qt::Key_End);
            QCOMPARE(c.cbMergeSpr->currentIndex(), 3);
            MaintenanceFixture::clickWithBooks(c.btMergeRec, QStringLiteral("BrndID"), {acme});
            MaintenanceFixture::clickWithBooks(c.btMergeDelRecAdd, QStringLiteral("BrndID"), {twin});
            QTest::mouseClick(c.btMergeDelRec, Qt::LeftButton);

            // The page's default maker field is read while the window is still open.
            shownMaker = c.lcbDfltBrnd->KeyValue();
        }));
        QCOMPARE(shownMaker.toInt(), acme);
        QCOMPARE(f->count("SELECT Brnd FROM MdlDoc WHERE MdlDocID = :pKey", model), acme);
        QCOMPARE(f->count("SELECT Count(*) FROM Brnd WHERE BrndID = :pKey", twin), 0);
        // The stored text is parsed as INI. The value read is 0 if the key is missing.
        IniFile stored;
        stored.setText(f->value(QStringLiteral("SELECT Data FROM Cfg")).toString());
        QCOMPARE(stored.readInteger(QStringLiteral("DfltBrnd"), QStringLiteral("Val"), 0), acme);
    }

    void mergingNeedsTheFileAlone()
    {
        const int twin = f->insert(QStringLiteral("INSERT INTO DvcTp (DvcTpNm) VALUES ('Телефон ')"));
        f->dm->tbDvcTp.Refresh();
        // A second connected session makes the merge refused.
        QVERIFY(f->connectSecondSession());
        QVERIFY(f->onPage(TfrmCfg::pgMerge, [&](TfrmCfg& c) {
            c.cbMergeSpr->setFocus();
            QTest::keyClick(c.cbMergeSpr, Qt::Key_Down);
            QTest::keyClick(c.cbMergeSpr, Qt::Key_Down);
            QCOMPARE(c.cbMergeSpr->currentIndex(), 2);
            MaintenanceFixture::clickWithBooks(c.btMergeRec, QStringLiteral("DvcTpID"), {f->typeKey});
            MaintenanceFixture::clickWithBooks(c.btMergeDelRecAdd, QStringLiteral("DvcTpID"), {twin});
            QTest::mouseClick(c.btMergeDelRec, Qt::LeftButton);
            // The merge list keeps its one record, since nothing was merged.
            QCOMPARE(DMMaintenance->tbMergeRec.RecordCount(), 1);
        }));
        QCOMPARE(f->promptTexts(), QStringList({QStringLiteral("Для слияния записей необходим монопольный доступ. Закройте все "
                                                               "другие запущенные копии программы и повторите попытку.")}));
        QCOMPARE(f->count("SELECT Count(*) FROM DvcTp WHERE DvcTpID = :pKey", twin), 1);
    }

    // ---- revaluation

    void revaluationChangesTheLatestReceipts()
    {
        // Two receipts of the screw are dated 1 and 20 May 2025. Only the rows of each goods'
        // newest receipt are revalued. For −10%, 10.25 × 0.9 = 9.225 and 10.35 × 0.9 = 9.315.
        const int screw = f->addGoods(QStringLiteral("Винт")), nut = f->addGoods(QStringLiteral("Гайка"));
        const int older =
            f->addDocument(f->mainSth, QVariant(), QVariant(), QString(), QVariant(), QDateTime(QDate(2025, 5, 1), QTime()));
        const int newer =
            f->addDocument(f->mainSth, QVariant(), QVariant(), QString(), QVariant(), QDateTime(QDate(2025, 5, 20), QTime()));
        const int screwOld = f->addRow(older, screw, 5, 100);
        const int screwNew = f->addRow(newer, screw, 5, 10.25);
        const int nutNew = f->addRow(newer, nut, 5, 10.35);
        // A row on an outgoing document, which revaluation must leave at 50.
        const int writeOff = f->addRow(f->addDocument(QVariant(), f->mainSth), screw, 1, 50);
        QVERIFY(f->onPage(TfrmCfg::pgShop, [](TfrmCfg& c) {
            c.edReValue->setFocus();
            c.edReValue->selectAll();
            // Select-all followed by typing replaces the editor's value with −10. Tab leaves the
            // editor so the value is taken before the button is pressed.
            QTest::keyClicks(c.edReValue, QStringLiteral("-10"));
            QTest::keyClick(c.edReValue, Qt::Key_Tab);
            QTest::mouseClick(c.btReValue, Qt::LeftButton);
        }));
        QCOMPARE(
            f->promptTexts(),
            QStringList({QStringLiteral("Выполнить переоценку всех товаров (материалов, запчастей) на -10%? Отменить операцию "
                                        "будет невозможно."),
                         QStringLiteral("Переоценка завершена.")}));
        // Reads a movement row's outgoing price as a double.
        const auto priceOut = [&](int row) {
            return f->value(QStringLiteral("SELECT PrcOut FROM TMCMv WHERE TMCMvID = :pKey"), {{QStringLiteral("pKey"), row}})
                .toDouble();
        };
        QCOMPARE(priceOut(screwNew), 9.22);  // 9.225: the tie goes to the even cent
        QCOMPARE(priceOut(nutNew), 9.32);  // 9.315
        // The older receipt's row keeps its price because a newer receipt of the same goods
        // exists.
        QCOMPARE(priceOut(screwOld), 100.0);
        QCOMPARE(priceOut(writeOff), 50.0);
    }

    void revaluationAsksWithASignedPercentage()
    {
        // The question is declined, so nothing changes. The editor's value is left untouched, and
        // the question shows it as +15 with an explicit sign.
        f->answer = mrNo;
        const int goods = f->addGoods(QStringLiteral("Винт"));
        const int row = f->addRow(f->addDocument(f->mainSth, QVariant()), goods, 1, 20);
        QVERIFY(f->onPage(TfrmCfg::pgShop, [](TfrmCfg& c) { QTest::mouseClick(c.btReValue, Qt::LeftButton); }));
        QVERIFY(f->promptTexts().value(0).contains(QStringLiteral(" на +15%? ")));
        QCOMPARE(f->count("SELECT PrcOut FROM TMCMv WHERE TMCMvID = :pKey", row), 20);
    }

    // ---- the fiscal register

    void registerConnectionTest()
    {
        // Sets up the fiscal register so the connection test has a register to reach.
        f->configure();
        QStringList shown;
        QVERIFY(f->onPage(TfrmCfg::pgFiscal, [&](TfrmCfg& c) {
            // clickBox toggles the box, so it is clicked only when the box is clear.
            if (!c.cbUseFR->isChecked())
                MaintenanceFixture::clickBox(c.cbUseFR);
            QVERIFY(c.btFRChkCon->isEnabled());
            QTest::mouseClick(c.btFRChkCon, Qt::LeftButton);
            shown << c.lbFRChkCon->text();
            // The register does not open; then it opens but does not answer.
            f->setFault(QStringLiteral("open"), 2, QStringLiteral("Нет связи"));
            QTest::mouseClick(c.btFRChkCon, Qt::LeftButton);
            shown << c.lbFRChkCon->text();
            // Only the "open" fault is removed from the saved emulator settings. Any other fault
            // stays.
            FiscalEmulatorConfig config = FiscalEmulatorConfig::load(f->folder);
            config.faults.remove(QStringLiteral("open"));
            config.save(f->folder);
            // This time the register opens but fails to answer. The label then shows the fault's
            // own code 2 and its text.
            f->setFault(QStringLiteral("queryData"), 2, QStringLiteral("Нет связи"));
            QTest::mouseClick(c.btFRChkCon, Qt::LeftButton);
            shown << c.lbFRChkCon->text();
        }));
        QCOMPARE(shown, QStringList({QStringLiteral("OK"), QStringLiteral("ERROR(-1): Not enable FR."),
                                     QStringLiteral("ERROR(2): Нет связи")}));
    }
};

int main(int argc, char* argv[])
{
    // With --child and a folder, this executable only holds a session and uses a QCoreApplication
    // with no widgets. A third argument, if present, is the account.
    if (argc >= 3 && qstrcmp(argv[1], "--child") == 0) {
        QCoreApplication app(argc, argv);
        return holdSession(QString::fromLocal8Bit(argv[2]), argc >= 4 ? QString::fromLocal8Bit(argv[3]) : QString());
    }
    // Otherwise the tests run under a QApplication, since they drive real windows.
    QApplication app(argc, argv);
    TestDBMaintenance test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_dbmaintenance.moc"
