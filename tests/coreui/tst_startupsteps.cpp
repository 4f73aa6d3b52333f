// The start run in-process: the order of the creation slots, the login's outcomes, the
// connected state without a main window, the exit routines, the splash window and the handler
// of exceptions that reach the event loop.
#include "programfolder.h"

#include "core/databasefile.h"
#include "core/frm_dm.h"
#include "core/frm_dm_rs.h"
#include "core/gunit.h"
#include "core/halt.h"
#include "core/schema.h"
#include "core/usrprm.h"
#include "coreui/frm_splh.h"
#include "coreui/frm_wait.h"
#include "coreui/potranslator.h"
#include "coreui/startup.h"
#include "platform/dataset/query.h"
#include "platform/db/sessionlock.h"
#include "platform/i18n/resourcestring.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <sqlcipher/sqlite3.h>
#include <unistd.h>

namespace {
// Throws an EAppError from inside event handling when it receives a QEvent::User event, so the
// exception travels out of QCoreApplication::sendEvent. With abort set, it calls Abort() before
// the throw line is reached.
class Thrower : public QObject {
public:
    // Selects the "silent abort" row of exceptionsReachingTheEventLoop; when false, only the
    // EAppError is thrown.
    bool abort = false;

protected:
    bool event(QEvent* e) override
    {
        // Only the User event is intercepted; every other event goes to the base handler, so the
        // object behaves as a plain QObject otherwise.
        if (e->type() == QEvent::User) {
            if (abort)
                Abort();
            // This text is what the error row expects as the single prompt's text.
            throw EAppError(QStringLiteral("Something broke"));
        }
        return QObject::event(e);
    }
};

// Tells the first paint of the widget it watches.
class PaintWatch : public QObject {
public:
    // Set by the test and cleared after its single call, so a later Paint finds it null and calls
    // nothing.
    std::function<void()> onFirstPaint;

protected:
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Paint && onFirstPaint) {
            onFirstPaint();
            onFirstPaint = nullptr;
        }
        // The filter only observes: returning false lets the Paint reach the widget, so the window
        // is drawn as usual.
        return false;
    }
};
// The splash's progress line each time it is painted with another text.
class SplashLineWatch : public QObject {
public:
    // Distinct successive texts in paint order: a paint whose text equals the last entry is not
    // added, so paints of "A", "A", "B", "A" give A, B, A.
    QStringList painted;

protected:
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        // Installed on qApp, it sees paints of every object, also while no splash exists, so
        // frmSplh is checked before pnlTxt is read.
        if (e->type() == QEvent::Paint && frmSplh && watched == frmSplh->pnlTxt &&
            (painted.isEmpty() || painted.last() != frmSplh->pnlTxt->text()))
            painted << frmSplh->pnlTxt->text();
        return false;
    }
};

// Hands every event the application sees to a function.
class EventWatch : public QObject {
public:
    // The function is called for each event the filter receives; installed on qApp, that is every
    // event the application delivers.
    explicit EventWatch(std::function<void(QObject*, QEvent*)> seen) : m_seen(std::move(seen)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        m_seen(watched, e);
        // Never consumes the event, so watching changes nothing in how the program runs.
        return false;
    }

private:
    std::function<void(QObject*, QEvent*)> m_seen;
};

}  // namespace

// Runs the whole start in this process. Each test gets a fresh TestProgramFolder, whose prompts
// list the tests read as the messages shown. Startup's static hooks are reset between tests
// because they outlive a single run.
class TestStartupSteps : public QObject {
    Q_OBJECT
    std::unique_ptr<TestProgramFolder> m_folder;

    // qApp is the TApplication made in main, so this cast holds only while that object is the
    // application instance.
    TApplication& app() { return *static_cast<TApplication*>(qApp); }

    // Returns RunStartup's exit code: 0 for a session that ran to its end, while halts reach the
    // tests as EHalt exceptions.
    int runStartup() { return RunStartup(app()); }

private slots:
    // Creation slots, the login hook, the exit hook and the rights are all static, so each test
    // starts from them cleared; without this, one test's lambdas, which capture its locals by
    // reference, would run in the next test.
    void init()
    {
        m_folder = std::make_unique<TestProgramFolder>();
        Startup::ClearCreationSlots();
        Startup::LoginDlg = nullptr;
        Startup::ExitNotification = nullptr;
        CurrentUserRights->Clear();
    }
    // Tears down in a set order: the wait window and splash first, then the data module, then the
    // folder. DM is set back to null so the next test's `DM == nullptr` checks hold. Translations
    // are removed so a language setting in one test doesn't rename texts in the next.
    void cleanup()
    {
        delete frmWait.data();
        HideSplash();
        delete DM;
        DM = nullptr;
        app().OnException = nullptr;
        m_folder.reset();
        TPoTranslator::uninstall();
        ResourceStrings::setTranslations({});
    }

    // Puts a recording slot under every name CreationSlotNames lists, so the order they ran in can
    // be compared with that list. Each slot also samples the global state at its turn: splash,
    // wait window and exception handler.
    void slotsRunInStartOrderAndTheMainFormEndsTheSession()
    {
        QStringList ran;
        QPointer<QWidget> mainForm;
        bool splashDuringWindows = false, splashAtRights = true, busyAtRights = false, handlerAtUpdChk = false;
        for (const QString& name : Startup::CreationSlotNames()) {
            // name is captured by value so each lambda keeps its own copy after the loop moves on.
            Startup::SetCreationSlot(name, [&, name]() -> QWidget* {
                ran << name;
                if (name == QLatin1String("frmMain")) {
                    // Only frmMain returns a window; closing it must end the session, and it must
                    // be freed afterwards (checked through the QPointer below).
                    mainForm = new QWidget;
                    return mainForm;
                }
                if (name == QLatin1String("frmTMCSel"))
                    splashDuringWindows = frmSplh != nullptr;
                if (name == QLatin1String("ApplyUserRights")) {
                    splashAtRights = frmSplh != nullptr;
                    busyAtRights = frmWait != nullptr;
                }
                if (name == QLatin1String("StartUpdChk"))
                    handlerAtUpdChk = bool(app().OnException);
                if (name == QLatin1String("frmLnkWrkMat"))
                    QTimer::singleShot(0, mainForm, &QWidget::close);  // the user closes the main window
                return nullptr;
            });
        }
        // The expectations: the splash is up while windows are created but gone by
        // ApplyUserRights, when the wait window is shown instead; the exception handler is already
        // installed when StartUpdChk runs.
        QCOMPARE(runStartup(), 0);
        QCOMPARE(ran, Startup::CreationSlotNames());
        QVERIFY(splashDuringWindows);
        QVERIFY(!splashAtRights);
        QVERIFY(busyAtRights);
        QVERIFY(handlerAtUpdChk);
        // A QPointer nulls itself when its widget is deleted, so isNull proves the window was
        // freed, not only hidden.
        QVERIFY(mainForm.isNull());  // the windows are freed when the session ends
        QVERIFY(DM == nullptr);
        QVERIFY(frmWait.isNull());
        QVERIFY(m_folder->prompts.isEmpty());  // a main window: no connected-state message
        // init left the login hook unset, and the session ran under the user name Admin.
        QCOMPARE(CurrentUserName, QStringLiteral("Admin"));
    }

    void listsReadNothingInIdleTimeFromTheLoginToTheMainWindowsFirstScreen()
    {
        // A list opened with the windows reads its rest when idle, but not on the way from the
        // accepted login to the main window's first screen, which that reading would delay.
        QPointer<QWidget> mainForm;
        // Held by unique_ptr so it can be made inside the slot and freed at the end of the test,
        // before cleanup deletes DM, whose DB this query uses.
        std::unique_ptr<TQuery> list;
        // -1 marks "never sampled", so a hook that never ran fails the comparisons below.
        int rowsAtLogin = -1, rowsBeforeShow = -1, rowsAtFirstPaint = -1, rowsAtClose = -1;
        PaintWatch watch;
        Startup::SetCreationSlot(QStringLiteral("frmMain"), [&]() -> QWidget* {
            DM->DB.exec(QStringLiteral("CREATE TABLE Waiting (ID INTEGER PRIMARY KEY)"));
            // 20000 rows read in packets of 50 can't all arrive at Open; the remainder is left to
            // idle reading, which is what the test watches.
            DM->DB.exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 20000) "
                                       "INSERT INTO Waiting SELECT i FROM n"));
            list = std::make_unique<TQuery>(&DM->DB, QStringLiteral("qrWaiting"));
            list->SetSQL(QStringLiteral("SELECT ID FROM Waiting ORDER BY ID"));
            list->PacketRecords = 50;
            list->FetchInIdle = true;
            list->Open();
            mainForm = new QWidget;
            mainForm->resize(300, 200);
            watch.onFirstPaint = [&] { rowsAtFirstPaint = list->RowsLoaded(); };
            mainForm->installEventFilter(&watch);
            return mainForm;
        });
        // Reads list->RowsLoaded() at once, so frmMain's slot must already have made the list by
        // the time the login hook runs.
        Startup::LoginDlg = [&] {
            Startup::HoldIdleReadingUntilMainFormPainted();  // as the login window does when it accepts
            rowsAtLogin = list->RowsLoaded();
            QElapsedTimer idle;
            idle.start();
            // Runs events in 10 ms slices for 150 ms, so idle time really passes; if the hold did
            // not work, the list would read further and rowsBeforeShow would exceed rowsAtLogin.
            while (idle.elapsed() < 150)  // messages shown on the way let idle time pass
                QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            return QStringLiteral("Admin");
        };
        Startup::SetCreationSlot(QStringLiteral("frmLnkWrkMat"), [&]() -> QWidget* {
            rowsBeforeShow = list->RowsLoaded();
            // Parented to mainForm so the timer goes with the window. It polls every 20 ms and
            // closes the window only after all rows are read, which shows that reading resumes
            // after the first paint.
            QTimer* poll = new QTimer(mainForm);
            connect(poll, &QTimer::timeout, mainForm, [&] {
                if (list->AllRowsLoaded()) {
                    rowsAtClose = list->RowsLoaded();
                    mainForm->close();
                }
            });
            poll->start(20);
            return nullptr;
        });
        QCOMPARE(runStartup(), 0);
        // Between 0 and 20000, exclusive: the list is partly read at login, not empty and not
        // complete.
        QVERIFY(rowsAtLogin > 0);
        QVERIFY(rowsAtLogin < 20000);
        QCOMPARE(rowsBeforeShow, rowsAtLogin);
        // Equal counts at login, before the show and at the first paint mean not one packet was
        // read in idle time on that way.
        QCOMPARE(rowsAtFirstPaint, rowsAtLogin);
        QCOMPARE(rowsAtClose, 20000);  // read to its end once the screen was there
        list.reset();
    }

    void withoutMainWindowTheConnectedStateIsShown()
    {
        int notified = 0;
        Startup::ExitNotification = [&] { ++notified; };
        // The empty file makes the process's temporary folder non-empty, so its absence at the end
        // shows its files were deleted along with it.
        const QString tempFolder = QFileInfo(TempFilePrefix).absolutePath();
        QFile leftover(TempFilePrefix + QStringLiteral("photo.jpg"));
        QVERIFY(leftover.open(QIODevice::WriteOnly));
        leftover.close();

        QCOMPARE(runStartup(), 0);
        // No frmMain slot is set, so no main window exists; the only message is the
        // connected-state text, which names the database path.
        QCOMPARE(m_folder->prompts.size(), 1);
        QCOMPARE(m_folder->prompts.first().text, ConnectedStateText());
        QVERIFY(ConnectedStateText().contains(QDir::toNativeSeparators(DatabasePath)));
        QCOMPARE(notified, 1);
        QVERIFY(!QFileInfo::exists(tempFolder));  // the process's temporary files and folder go
    }

    void loginDecidesTheRights_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<bool>("adminPreset");
        QTest::newRow("Admin") << "Admin" << true;
        QTest::newRow("other user") << "Ivan" << false;
    }
    // The login hook loads its own rights and returns the user; ApplyUserRights then samples
    // rights 1, 3 and 17 after the start has adjusted them.
    void loginDecidesTheRights()
    {
        QFETCH(QString, user);
        QFETCH(bool, adminPreset);
        Startup::LoginDlg = [&] {
            CurrentUserRights->Clear();
            CurrentUserRights->SetPrm(3, true);  // what the login loaded
            return user;
        };
        // Each starts opposite to its expected value, so a slot that never ran fails its check.
        bool right1 = false, right3 = false, right17 = true;
        Startup::SetCreationSlot(QStringLiteral("ApplyUserRights"), [&]() -> QWidget* {
            right1 = CurrentUserRights->GetPrm(1);
            right3 = CurrentUserRights->GetPrm(3);
            right17 = CurrentUserRights->GetPrm(17);
            return nullptr;
        });
        QCOMPARE(runStartup(), 0);
        QCOMPARE(CurrentUserName, user);
        // Right 1 is on only in the Admin row, on top of the right 3 the login loaded; right 17
        // stays off in both rows.
        QCOMPARE(right1, adminPreset);
        QVERIFY(right3);
        QVERIFY(!right17);  // restricting rights are off in the Admin preset too
    }

    // A session the other copies can't count (its session list can't be written) is told so
    // once the user has logged in.
    void anUnlistedSessionIsToldAtLogin_data()
    {
        QTest::addColumn<bool>("unlisted");
        QTest::newRow("on the session list") << false;
        QTest::newRow("the session list can't be written") << true;
    }
    void anUnlistedSessionIsToldAtLogin()
    {
        QFETCH(bool, unlisted);
        if (unlisted) {
            // A folder in the list's place: no account can write it.
            const QString list = db::SessionLock::lockFilePath(DatabasePath);
            QFile::remove(list);
            QVERIFY(QDir().mkdir(list));
        }
        Startup::LoginDlg = [] { return QStringLiteral("Ivan"); };
        QCOMPARE(runStartup(), 0);
        // rs904's text is among the prompts exactly in the unlisted row; the other prompt is the
        // connected state.
        QCOMPARE(m_folder->promptTexts().contains(frm_dm::rs904.text()), unlisted);
        QCOMPARE(m_folder->prompts.size(), unlisted ? 2 : 1);  // and the connected state
    }

    // An empty name from the login means cancelled: the start halts with exit code 0, calls the
    // exit hook once, never reaches ApplyUserRights and shows nothing.
    void cancelledLoginNotifiesThePluginAndEnds()
    {
        int notified = 0;
        Startup::ExitNotification = [&] { ++notified; };
        Startup::LoginDlg = [] { return QString(); };
        bool rightsApplied = false;
        Startup::SetCreationSlot(QStringLiteral("ApplyUserRights"), [&]() -> QWidget* {
            rightsApplied = true;
            return nullptr;
        });
        try {
            runStartup();
            // Reached only if runStartup returned instead of throwing EHalt.
            QFAIL("the start went on after a cancelled login");
        } catch (const EHalt& halt) {
            QCOMPARE(halt.exitCode, 0);
        }
        QCOMPARE(notified, 1);
        QVERIFY(!rightsApplied);
        QVERIFY(m_folder->prompts.isEmpty());
    }

    // Without the database file the start halts with a non-zero code and a single warning
    // captioned with the program's title, before any data module exists.
    void missingDatabaseStopsBeforeTheDataModule()
    {
        QVERIFY(QFile::remove(DatabasePath));
        try {
            runStartup();
            QFAIL("started without a database");
        } catch (const EHalt& halt) {
            QCOMPARE(halt.message(), QStringLiteral("Database not found."));
            QVERIFY(halt.exitCode != 0);
        }
        QVERIFY(DM == nullptr);
        QCOMPARE(m_folder->prompts.size(), 1);
        QCOMPARE(m_folder->prompts.first().type, mtWarning);
        QCOMPARE(m_folder->prompts.first().caption, QStringLiteral("Velbrosket"));
    }

    void otherVersionStopsWhileConnecting()
    {
        {
            // The braces end this connection's lifetime before the start opens the same file.
            db::Database database;
            OpenProgramDatabase(database, AppDir);
            database.exec(QStringLiteral("UPDATE DBInfo SET DBVer = '20251114'"));
        }
        bool windowsCreated = false;
        Startup::SetCreationSlot(QStringLiteral("frmHdBk"), [&]() -> QWidget* {
            windowsCreated = true;
            return nullptr;
        });
        try {
            runStartup();
            QFAIL("started on a database of another version");
        } catch (const EHalt& halt) {
            QCOMPARE(halt.message(), QStringLiteral("Invalid database version."));
        }
        // After the halt the splash still shows the connecting text, and cleanup hides it. DM
        // exists, but tbCfg was never opened, so the version is checked first.
        QVERIFY(frmSplh);
        QCOMPARE(frmSplh->findChild<QLabel*>(QStringLiteral("pnlTxt"))->text(), QStringLiteral("Connecting to database..."));
        QVERIFY(!DM->tbCfg.Active());  // checked before the first table opens
        QVERIFY(!windowsCreated);
        QCOMPARE(m_folder->prompts.size(), 1);
        QCOMPARE(m_folder->prompts.first().type, mtWarning);
    }

    void languageSettingRenamesTheStatusesBeforeTheWindows()
    {
        {
            db::Database database;
            OpenProgramDatabase(database, AppDir);
            db::Statement update(database, QStringLiteral("UPDATE Cfg SET Data = :pData"));
            // Cfg's Data column holds sectioned key=value text; this is the same setting the "en"
            // rows below use.
            update.bind(QStringLiteral("pData"), QStringLiteral("[Lang]\nValue=1\n"));
            update.execute();
        }
        QString firstStatus;
        // frmHdBk is a window slot, so the status name read here shows whether the rename already
        // happened when windows start being created.
        Startup::SetCreationSlot(QStringLiteral("frmHdBk"), [&]() -> QWidget* {
            if (DM->tbDvcSts.Locate(QStringLiteral("StsID"), 1))
                firstStatus = DM->tbDvcSts.FieldByName(QStringLiteral("StsNm")).AsString();
            return nullptr;
        });
        QCOMPARE(runStartup(), 0);
        QCOMPARE(firstStatus, QStringLiteral("Accepted"));
    }

    // A file made before the current indexes gets them while the program starts, which takes a
    // while on a workshop's years of repairs: meanwhile the splash says so, in the language of the
    // database's settings, before the tables open; a file up to date starts without it.
    void theSplashTellsOfAnOlderFileBroughtUpToDate_data()
    {
        QTest::addColumn<bool>("older");
        QTest::addColumn<QString>("settings");
        QTest::addColumn<QString>("shown");
        QTest::newRow("ru") << true << QString()
                            << QStringLiteral("Обновление структуры БД, это может занять несколько минут...");
        QTest::newRow("up to date") << false << QString()
                                    << QStringLiteral("Обновление структуры БД, это может занять несколько минут...");
        QTest::newRow("en") << true << QStringLiteral("[Lang]\nValue=1\n")
                            << QStringLiteral("Updating the database structure, this may take a few minutes...");
    }
    void theSplashTellsOfAnOlderFileBroughtUpToDate()
    {
        QFETCH(bool, older);
        QFETCH(QString, settings);
        QFETCH(QString, shown);
        {
            db::Database database;
            OpenProgramDatabase(database, AppDir);
            // Replaces the current index ixDvc_Clnt_LstKeys with ixDvc_Clnt_Lst, so the file looks
            // older and the start has to rebuild it.
            if (older)
                database.exec(QStringLiteral(
                    "DROP INDEX ixDvc_Clnt_LstKeys; CREATE INDEX ixDvc_Clnt_Lst ON Dvc (Clnt, Dt, DvcID, LSts, SubDiv, Mstr)"));
            db::Statement update(database, QStringLiteral("UPDATE Cfg SET Data = :pData"));
            update.bind(QStringLiteral("pData"), settings);
            update.execute();
        }
        SplashLineWatch watch;
        qApp->installEventFilter(&watch);
        {
            // The guard removes the filter even when QCOMPARE fails and returns out of the block.
            const auto uninstall = qScopeGuard([&] { qApp->removeEventFilter(&watch); });
            QCOMPARE(runStartup(), 0);
        }
        const QString painted = watch.painted.join(QLatin1Char('\n'));
        // indexOf gives -1 when the message was never painted, so the "up to date" row passes only
        // on -1.
        const qsizetype at = watch.painted.indexOf(shown);
        if (!older) {
            QVERIFY2(at < 0, qPrintable(painted));
            return;
        }
        QVERIFY2(at >= 0, qPrintable(painted));
        // Finds the first line naming table <Cfg>. If none was painted, find_if returns cend,
        // whose distance equals the list size, which is still greater than at.
        const auto firstTable = std::find_if(watch.painted.cbegin(), watch.painted.cend(),
                                             [](const QString& line) { return line.contains(QLatin1String("<Cfg>")); });
        // The update message has to be painted before the first table is opened.
        QVERIFY2(firstTable - watch.painted.cbegin() > at, qPrintable(painted));
        db::Database database;
        OpenProgramDatabase(database, AppDir);
        // The start left the current index and removed the older one.
        QVERIFY(database.hasIndex(QStringLiteral("ixDvc_Clnt_LstKeys")));
        QVERIFY(!database.hasIndex(QStringLiteral("ixDvc_Clnt_Lst")));
    }

    // On a workshop's years of repairs the build takes seconds: the splash tells the share done as
    // it goes on, also from inside the engine while one index is built (the build's transaction is
    // open, a statement runs), and the program's events go on meanwhile, so a splash covered and
    // uncovered is painted again.
    void theSplashTellsHowFarTheBuildIs_data()
    {
        QTest::addColumn<QString>("settings");
        QTest::addColumn<QString>("shown");
        QTest::newRow("ru") << QString() << QStringLiteral("Обновление структуры БД... ");
        QTest::newRow("en") << QStringLiteral("[Lang]\nValue=1\n") << QStringLiteral("Updating the database structure... ");
    }
    void theSplashTellsHowFarTheBuildIs()
    {
        QFETCH(QString, settings);
        QFETCH(QString, shown);
        {
            db::Database database;
            OpenProgramDatabase(database, AppDir);
            // Three things go: ixDvc_Clnt_LstKeys, replaced by an older ixDvc_Clnt, and
            // ixClnt_Adr, so the start has indexes to build.
            database.exec(
                QStringLiteral("DROP INDEX ixDvc_Clnt_LstKeys; CREATE INDEX ixDvc_Clnt ON Dvc (Clnt); DROP INDEX ixClnt_Adr"));
            // Enough clients for the engine to report its steps a few times while it indexes them.
            database.exec(QStringLiteral(
                "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000) "
                "INSERT INTO Clnt (Nm, Adr, BLst) SELECT 'Клиент ' || i, 'ул. Садовая, ' || (i * 7919 % 3001), 0 FROM n"));
            db::Statement update(database, QStringLiteral("UPDATE Cfg SET Data = :pData"));
            update.bind(QStringLiteral("pData"), settings);
            update.execute();
        }
        // A zero interval lets every progress step be reported; the guard restores the shared
        // value even if a check returns early.
        const int interval = StructureProgressMs;
        StructureProgressMs = 0;
        const auto restore = qScopeGuard([&] { StructureProgressMs = interval; });

        // True while DM's connection is open with a transaction open (autocommit off), which is
        // how the build's time span is recognised.
        const auto building = [] {
            sqlite3* handle = DM && DM->DB.isOpen() ? DM->DB.handle() : nullptr;
            return handle && !sqlite3_get_autocommit(handle);
        };
        // Walks every prepared statement of DM's connection and reports whether one is mid-step,
        // so a paint seen then came from inside the engine. It is only called after building() was
        // true, so DM is not null here.
        const auto running = [] {
            for (sqlite3_stmt* statement = sqlite3_next_stmt(DM->DB.handle(), nullptr); statement;
                 statement = sqlite3_next_stmt(DM->DB.handle(), statement))
                if (sqlite3_stmt_busy(statement))
                    return true;
            return false;
        };
        struct Painted {
            QString text;
            bool duringStatement = false;
        };
        QList<Painted> painted;  // during the build
        int turnsDuringBuild = 0;
        // Records splash paints during the build only, each with whether a statement was running
        // at that moment.
        EventWatch watch([&](QObject* watched, QEvent* e) {
            if (!building())
                return;
            if (e->type() == QEvent::Paint && frmSplh && watched == frmSplh->pnlTxt)
                painted.append({frmSplh->pnlTxt->text(), running()});
        });
        qApp->installEventFilter(&watch);
        QTimer turn;
        // A zero-interval timer fires once per pass of the event loop; counting its passes during
        // the build shows events were handled meanwhile.
        turn.setInterval(0);
        connect(&turn, &QTimer::timeout, [&] {
            if (!building())
                return;
            ++turnsDuringBuild;
        });
        turn.start();
        {
            const auto uninstall = qScopeGuard([&] { qApp->removeEventFilter(&watch); });
            QCOMPARE(runStartup(), 0);
        }
        turn.stop();

        QStringList lines;
        int last = 0;
        int duringStatement = 0;
        for (const Painted& line : painted) {
            lines << line.text;
            if (!line.text.startsWith(shown))
                continue;
            bool number = false;
            // Strips the prefix and the trailing '%', then parses the rest; for example "Updating
            // the database structure... 42%" leaves "42".
            const int percent = QStringView(line.text).mid(shown.size()).chopped(1).toInt(&number);
            QVERIFY2(number && line.text.endsWith(QLatin1Char('%')), qPrintable(line.text));
            // Percentages never go down and never reach 100; last starts at 0, so the first value
            // only has to be at least 0.
            QVERIFY2(percent >= last && percent < 100, qPrintable(lines.join(QLatin1Char('\n'))));
            last = percent;
            if (line.duringStatement)
                ++duringStatement;
        }
        const QString told = lines.join(QLatin1Char('\n'));
        QVERIFY2(last > 0, qPrintable(told));
        // At least two paints happened while a statement was running, which means reports came
        // from inside the engine during one index build.
        QVERIFY2(duringStatement >= 2, qPrintable(told));
        QVERIFY(turnsDuringBuild > 0);
        db::Database database;
        OpenProgramDatabase(database, AppDir);
        // ixClnt_Adr, dropped above, is built again by the start.
        QVERIFY(database.hasIndex(QStringLiteral("ixClnt_Adr")));
    }

    void exceptionsReachingTheEventLoop_data()
    {
        QTest::addColumn<bool>("abort");
        QTest::newRow("error") << false;
        QTest::newRow("silent abort") << true;
    }
    void exceptionsReachingTheEventLoop()
    {
        QFETCH(bool, abort);
        // A TDM on the stack whose OnAppException receives what the application's handler gets;
        // two nested waits are opened so hiding has to undo both levels.
        TDM dm;
        // Not owned by anything here; cleanup deletes it through frmWait.
        new TfrmWait(nullptr);
        TfrmWait::DoWaitShow(QStringLiteral("Working"));
        TfrmWait::DoWaitShow(QStringLiteral("Nested"));
        app().OnException = [&](const std::exception& e) { dm.OnAppException(e); };

        Thrower thrower;
        thrower.abort = abort;
        QEvent event(QEvent::User);
        // The checks below run after sendEvent, so the thrown exception must not get out of it; it
        // is expected to reach OnException instead.
        QCoreApplication::sendEvent(&thrower, &event);

        // A silent abort shows nothing and leaves the wait window as it was; an error shows one
        // error box and hides the wait window completely.
        if (abort) {
            QVERIFY(m_folder->prompts.isEmpty());
            QVERIFY(frmWait->isWaiting());
        } else {
            QCOMPARE(m_folder->prompts.size(), 1);
            QCOMPARE(m_folder->prompts.first().text, QStringLiteral("Something broke"));
            QCOMPARE(m_folder->prompts.first().type, mtError);
            QVERIFY(!frmWait->isWaiting());  // hidden completely, both levels
            QCOMPARE(frmWait->nestingLevel(), 0);
        }
    }

    void deleteFilesByMask()
    {
        // TempFilePrefix's folder is the program's own temporary folder; names that start with the
        // prefix go, including one that starts with a dot, while other.txt stays.
        const QString own = QFileInfo(TempFilePrefix).absolutePath();
        const QStringList names{QStringLiteral("vlbrk_tmp_1.jpg"), QStringLiteral("vlbrk_tmp_.hidden"),
                                QStringLiteral("other.txt")};
        for (const QString& name : names) {
            QFile f(QDir(own).filePath(name));
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        DeleteFilesByMask(TempFilePrefix);
        QVERIFY(!QFileInfo::exists(QDir(own).filePath(names[0])));
        QVERIFY(!QFileInfo::exists(QDir(own).filePath(names[1])));
        QVERIFY(QFileInfo::exists(QDir(own).filePath(names[2])));
        // The folder stays while something else is in it; once other.txt is removed, the second
        // call removes the folder too.
        QVERIFY(QFileInfo::exists(own));  // not empty: it stays
        QVERIFY(QFile::remove(QDir(own).filePath(names[2])));
        DeleteFilesByMask(TempFilePrefix);
        QVERIFY(!QFileInfo::exists(own));

        // Another folder loses the matching files but never the folder itself.
        QTemporaryDir foreign;
        QFile f(foreign.filePath(QStringLiteral("vlbrk_tmp_x")));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.close();
        // The prefix here points into a folder that is not the program's own: the matching file
        // goes, but the folder stays even when it is left empty.
        DeleteFilesByMask(foreign.filePath(QStringLiteral("vlbrk_tmp_")));
        QVERIFY(!f.exists());
        QVERIFY(QFileInfo::exists(foreign.path()));
    }

    // Checks the splash's fixed size, its three labels and a logo scaled to at most LogoSize in
    // height.
    void splashWindow()
    {
        QPixmap logo(64, 64);
        logo.fill(Qt::red);
        ShowSplash(QStringLiteral("Velbrosket"), QStringLiteral("Initialization..."),
                   QStringLiteral("Software for repair service or workshop."), QIcon(logo));
        QVERIFY(frmSplh);
        QVERIFY(frmSplh->isVisible());
        QCOMPARE(frmSplh->size(), QSize(300, 92));
        auto text = [](const char* name) { return frmSplh->findChild<QLabel*>(QLatin1String(name))->text(); };
        QCOMPARE(text("lbAppNm"), QStringLiteral("Velbrosket"));
        QCOMPARE(text("lbAppDesc"), QStringLiteral("Software for repair service or workshop."));
        QCOMPARE(text("pnlTxt"), QStringLiteral("Initialization..."));
        QVERIFY(frmSplh->imLogo->pixmap().height() <= TfrmSplh::LogoSize);
        QVERIFY(!frmSplh->imLogo->pixmap().isNull());

        // Without a title only the progress line changes.
        ShowSplash(QString(), QStringLiteral("Second"), QStringLiteral("ignored"));
        QCOMPARE(text("pnlTxt"), QStringLiteral("Second"));
        QCOMPARE(text("lbAppDesc"), QStringLiteral("Software for repair service or workshop."));
        SetSplashText(QStringLiteral("Opening table <Cfg>..."));
        QCOMPARE(text("pnlTxt"), QStringLiteral("Opening table <Cfg>..."));

        QPointer<TfrmSplh> window = frmSplh.data();
        // HideSplash nulls frmSplh at once, but the window is freed later, so QTRY_VERIFY lets
        // events run until the QPointer clears.
        HideSplash();
        QVERIFY(frmSplh.isNull());
        QTRY_VERIFY(window.isNull());  // closing frees it
        // With no splash window, setting the text is a no-op and must not crash.
        SetSplashText(QStringLiteral("no window: nothing happens"));
    }

    // Connecting must succeed: any exception it raises, the program's own or not, is shown in
    // the error box with the title as caption, and the start halts.
    void anyErrorWhileConnectingStops_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("message");
        QTest::newRow("program's own") << 0 << QStringLiteral("Table Cfg is damaged");
        QTest::newRow("library's") << 1 << QStringLiteral("std::bad_alloc");
        QTest::newRow("not an exception class") << 2 << QStringLiteral("Unexpected error.");
    }
    // The three kinds cover a program exception with its own message, a standard library exception
    // and a thrown int, which has no message and gets a generic text. Each ends in an EHalt with a
    // non-zero code and one error box captioned with the title.
    void anyErrorWhileConnectingStops()
    {
        QFETCH(int, kind);
        QFETCH(QString, message);
        try {
            RunOrStop([kind] {
                if (kind == 0)
                    throw EDatabaseError(QStringLiteral("Table Cfg is damaged"), 11);
                if (kind == 1)
                    throw std::bad_alloc();
                throw 42;
            });
            QFAIL("the start went on");
        } catch (const EHalt& halt) {
            QCOMPARE(halt.message(), message);
            QVERIFY(halt.exitCode != 0);
        }
        QCOMPARE(m_folder->promptTexts(), QStringList{message});
        QCOMPARE(m_folder->prompts.first().type, mtError);
        QCOMPARE(m_folder->prompts.first().caption, QStringLiteral("Velbrosket"));
        // A step that throws nothing returns normally and adds no prompt.
        RunOrStop([] {});  // a step that succeeds goes on
        QCOMPARE(m_folder->prompts.size(), 1);
    }

    // The window system adds the application's display name to every title; the program's
    // titles name it already, so the start sets none (the display name follows the name).
    void titlesNameTheProgramOnce()
    {
        // After a start, changing the application name changes the display name too, so the start
        // set no display name of its own; the name is then set back for the later tests.
        QCOMPARE(runStartup(), 0);
        QCoreApplication::setApplicationName(QStringLiteral("Other"));
        QCOMPARE(QGuiApplication::applicationDisplayName(), QStringLiteral("Other"));
        QCoreApplication::setApplicationName(QStringLiteral("Velbrosket"));
    }

    // Folders of sessions whose processes ended (killed, crashed) go at the next start; a live
    // process's folder, this one's, links and other names stay, and a link is never followed.
    void tempFoldersOfEndedSessionsGo()
    {
        // Each `true` process has ended by the time its pid is read, so its pid belongs to no
        // session still running.
        QProcess ended;
        ended.start(QStringLiteral("true"), {});
        QVERIFY(ended.waitForStarted());
        const qint64 deadPid = ended.processId();
        QVERIFY(ended.waitForFinished());
        QProcess other;
        other.start(QStringLiteral("true"), {});
        QVERIFY(other.waitForStarted());
        const qint64 deadPid2 = other.processId();
        QVERIFY(other.waitForFinished());
        QVERIFY(deadPid > 0 && deadPid2 > 0);

        QTemporaryDir temp, outside;
        QDir dir(temp.path());
        const auto folder = [&](const QString& name) {
            QVERIFY(dir.mkpath(name));
            QFile f(dir.filePath(name + QStringLiteral("/vlbrk_tmp_1.jpg")));
            QVERIFY(f.open(QIODevice::WriteOnly));
        };
        QFile kept(outside.filePath(QStringLiteral("kept.txt")));
        QVERIFY(kept.open(QIODevice::WriteOnly));
        kept.close();
        const QString dead = QStringLiteral("vlbrk-%1").arg(deadPid);
        folder(dead);
        // The link inside the dead session's folder points at a folder outside it; deleting the
        // folder must not follow the link, so kept.txt survives.
        QVERIFY(QFile::link(outside.path(), dir.filePath(dead + QStringLiteral("/linked"))));
        // Folders that stay: this process's, the parent's (both alive), a non-numeric name, a pid
        // with a suffix, and pid 0.
        const QStringList stay{QStringLiteral("vlbrk-%1").arg(QCoreApplication::applicationPid()),
                               QStringLiteral("vlbrk-%1").arg(getppid()), QStringLiteral("vlbrk-abc"),
                               QStringLiteral("vlbrk-%1x").arg(deadPid), QStringLiteral("vlbrk-0")};
        for (const QString& name : stay)
            folder(name);
        const QString linkedDead = QStringLiteral("vlbrk-%1").arg(deadPid2);
        // The folder name belongs to a dead pid but is itself a link, so it is left as it is.
        QVERIFY(QFile::link(outside.path(), dir.filePath(linkedDead)));

        // Returns how many folders it removed: only the dead session's real folder.
        QCOMPARE(RemoveTempFoldersOfEndedSessions(temp.path()), 1);
        QVERIFY(!QFileInfo::exists(dir.filePath(dead)));
        for (const QString& name : stay)
            QVERIFY2(QFileInfo::exists(dir.filePath(name + QStringLiteral("/vlbrk_tmp_1.jpg"))), qPrintable(name));
        QVERIFY(QFileInfo(dir.filePath(linkedDead)).isSymLink());
        QVERIFY(kept.exists());
    }

    // The currency symbol is the user's locale's.
    void currencySymbolIsTheLocales()
    {
        // InitGunit takes the currency symbol from the default locale; that default is set back to
        // C before the comparisons, so a failing QCOMPARE can't leave the locale changed.
        QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
        InitGunit(m_folder->dir.path(), m_folder->dir.filePath(QStringLiteral("config")));
        const QString russian = CurrencySymbol;
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        InitGunit(m_folder->dir.path(), m_folder->dir.filePath(QStringLiteral("config")));
        const QString american = CurrencySymbol;
        QLocale::setDefault(QLocale::c());
        QCOMPARE(russian, QStringLiteral("₽"));
        QCOMPARE(american, QStringLiteral("$"));
    }

    void unknownSlotIsRefused()
    {
        // SetCreationSlot throws EAppError for a name that is not among the creation slot names.
        QVERIFY_THROWS_EXCEPTION(EAppError, Startup::SetCreationSlot(QStringLiteral("frmNowhere"), [] { return nullptr; }));
    }
};

int main(int argc, char* argv[])
{
    // The TApplication must exist before qExec, so that qApp is this object when app() casts it.
    TApplication app(argc, argv);
    TestStartupSteps test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_startupsteps.moc"
