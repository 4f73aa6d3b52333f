#include "startup.h"

#include "core/cfgsettings.h"
#include "core/databasefile.h"
#include "core/frm_dm.h"
#include "core/frm_dm_rs.h"
#include "core/gunit.h"
#include "core/gunit_rs.h"
#include "core/halt.h"
#include "core/localisednames.h"
#include "core/translation.h"
#include "core/usrprm.h"
#include "coreui/buttonkeys.h"
#include "coreui/frm_splh.h"
#include "coreui/frm_wait.h"
#include "coreui/messagebox.h"
#include "coreui/potranslator.h"
#include "coreui/sessionend.h"
#include "platform/dataset/datasethelpers.h"
#include "platform/dataset/dbbusy.h"
#include "platform/dataset/hzdataset.h"
#include "platform/dataset/prompter.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QImage>
#include <QPointer>
#include <QTimer>
#include <memory>

// --- the application object ---------------------------------------------------------------

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv)
{
    InstallMessageBoxes();
    InstallWindowTranslator();
    InstallButtonKeys();
}

bool TApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const EAbort&) {
        return false;  // a silent abort ends the operation and nothing else
    } catch (const std::exception& e) {
        if (OnException) {
            OnException(e);
        } else {
            MessageDlg(ErrorText(e), mtError, mbOK);
        }
        return false;
    }
}

// --- the creation slots ---------------------------------------------------------------------

namespace {
// The start's order of the windows and steps that come with later windows: each name is a slot
// its window fills; the number is the step of the start that runs it.
struct SlotPlace {
    const char* name;
    int step;
};
constexpr SlotPlace SlotOrder[] = {
    {"frmCfg", 9},  // the settings window, created anew in the chosen language
    {"PrepareSthDatasets", 10},
    {"frmHdBk", 12},
    {"frmMain", 13},
    {"frmAuth", 13},
    {"frmTreeHB", 13},
    {"RDM", 13},
    {"frmTMCSel", 13},
    {"frmPrn", 13},
    {"frmUsrs", 13},
    {"frmHBChkBxs", 13},
    {"frmNtf", 13},
    {"frmDID", 13},
    {"frmDIDs", 13},
    {"frmBCode", 13},
    {"frmFPrn", 13},
    {"frmAccPrty", 13},
    {"frmWebCam", 13},
    {"frmExtFltrCfg", 13},
    {"frmCmptbPart", 13},
    {"ConnectFR", 14},
    {"LoadRptPlugin", 15},
    {"ApplyUserRights", 20},
    {"PictureListTempPrefix", 21},
    {"StartUpdChk", 23},
    {"frmRecCollision", 25},
    {"frmCshRec", 25},
    {"frmLnkWrkMat", 25},
};
constexpr const char* MainFormSlot = "frmMain";

QHash<QString, Startup::CreateProc>& slotProcs()
{
    static QHash<QString, Startup::CreateProc> procs;
    return procs;
}

QPointer<QWidget> g_mainForm;
// The windows the start created, freed in reverse order when the session ends.
QList<QPointer<QWidget>> g_created;

QWidget* runSlot(const char* name)
{
    const Startup::CreateProc proc = slotProcs().value(QLatin1String(name));
    QWidget* window = proc ? proc() : nullptr;
    if (window)
        g_created << window;
    return window;
}

// Runs the slots of a step. With a handler (the steps after the login) what a slot raises is
// shown and the next slot runs: a damaged setting of one user never ends the program (a halt
// still does).
void runSlots(int step, const std::function<void(const std::exception&)>& showError = {})
{
    for (const SlotPlace& place : SlotOrder) {
        if (place.step != step)
            continue;
        QWidget* window = nullptr;
        try {
            window = runSlot(place.name);
        } catch (const EHalt&) {
            throw;
        } catch (const EAbort&) {
            if (!showError)
                throw;
        } catch (const std::exception& e) {
            if (!showError)
                throw;
            showError(e);
        }
        if (window && qstrcmp(place.name, MainFormSlot) == 0)
            g_mainForm = window;
    }
}

QString ownTempFolder() { return TempFilePrefix.isEmpty() ? QString() : QFileInfo(TempFilePrefix).absolutePath(); }

// The session ends with the main form: closing it (and not only hiding it behind a dialog)
// ends the message loop. The close event is delivered from here, so that its outcome is known
// once the form's own handler returned, however long its question waited for the user.
class MainFormCloseWatch : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::Close || m_delivering)
            return false;
        m_delivering = true;
        QCoreApplication::sendEvent(watched, event);
        m_delivering = false;
        if (event->isAccepted())
            QCoreApplication::quit();  // the form hides on return; the loop ends after it
        return true;
    }

private:
    bool m_delivering = false;
};

void freeCreatedWindows()
{
    while (!g_created.isEmpty()) {
        QPointer<QWidget> window = g_created.takeLast();
        delete window.data();
    }
    g_mainForm = nullptr;
}
}  // namespace

std::function<QString()> Startup::LoginDlg;
std::function<void()> Startup::ExitNotification;

QStringList Startup::CreationSlotNames()
{
    QStringList names;
    for (const SlotPlace& place : SlotOrder)
        names << QLatin1String(place.name);
    return names;
}

void Startup::SetCreationSlot(const QString& name, CreateProc create)
{
    if (!CreationSlotNames().contains(name))
        throw EAppError(QStringLiteral("No start-up slot named %1").arg(name));
    slotProcs().insert(name, std::move(create));
}

void Startup::ClearCreationSlots() { slotProcs().clear(); }

QWidget* Startup::MainForm() { return g_mainForm; }

namespace {
// One hold of the lists' idle reading, ended once the window has painted its first screen (or
// after a while, for a window that starts minimized and paints nothing).
class IdleReadingHoldUntilPainted : public QObject {
public:
    explicit IdleReadingHoldUntilPainted(QWidget* window) : QObject(window), m_window(window)
    {
        TDataSet::HoldIdleReading();
        qApp->installEventFilter(this);
        QTimer::singleShot(LongestHoldMs, this, [this] { finish(); });
    }
    ~IdleReadingHoldUntilPainted() override { release(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && watched->isWidgetType() && static_cast<QWidget*>(watched)->window() == m_window)
            QTimer::singleShot(0, this, [this] { finish(); });  // the rest of the paint pass first
        return false;
    }

private:
    void release()
    {
        if (m_released)
            return;
        m_released = true;
        qApp->removeEventFilter(this);
        TDataSet::ReleaseIdleReading();
    }

    void finish()
    {
        release();
        deleteLater();
    }

    static constexpr int LongestHoldMs = 2000;
    QWidget* m_window;
    bool m_released = false;
};

// The main form paints itself once into an image nobody sees while the splash is up: its first
// real screen after the login then finds the glyphs rasterized, the names of the list's lookups
// indexed, the widgets polished and the painter's threads started, and takes half the time.
void paintMainFormOffScreen()
{
    if (!g_mainForm)
        return;
    QImage image(g_mainForm->size(), QImage::Format_ARGB32_Premultiplied);
    g_mainForm->render(&image);
}
}  // namespace

void Startup::HoldIdleReadingUntilMainFormPainted()
{
    if (g_mainForm && !g_mainForm->isVisible())
        new IdleReadingHoldUntilPainted(g_mainForm);
}

QString ConnectedStateText() { return QStringLiteral("Connected to the database %1").arg(ProgramDatabaseName(AppDir)); }

// --- exit -----------------------------------------------------------------------------------

void ExitApp(int mode)
{
    if (Startup::ExitNotification)
        Startup::ExitNotification();
    switch (mode) {
    case 1:
        if (g_mainForm)
            g_mainForm->close();
        break;
    case 2:
        QCoreApplication::quit();
        break;
    case 3:
        HaltProgram(0);
    default:
        break;
    }
}

void RunOrStop(const std::function<void()>& step)
{
    try {
        step();
    } catch (const EHalt&) {
        throw;
    } catch (const EAppError& e) {
        FatalStop(e.message(), mtError);
    } catch (const std::exception& e) {
        FatalStop(QString::fromLocal8Bit(e.what()), mtError);
    } catch (...) {
        FatalStop(QStringLiteral("Unexpected error."), mtError);
    }
}

void DeleteFilesByMask(const QString& prefix)
{
    const QFileInfo mask(prefix);
    QDir folder = mask.absoluteDir();
    const QStringList files = folder.entryList({mask.fileName() + QLatin1Char('*')}, QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& file : files)
        QFile::remove(folder.filePath(file));  // a file still open elsewhere stays
    // This process's own folder goes with its files (only when nothing else is left in it).
    if (!ownTempFolder().isEmpty() && folder.absolutePath() == ownTempFolder())
        QDir().rmdir(folder.absolutePath());
}

// --- the start ------------------------------------------------------------------------------

namespace {
void cleanUpTempFiles() { DeleteFilesByMask(TempFilePrefix); }

// The process ends at once (a halt, a fatal stop): the database is closed first, so that the
// log of its last writes goes into the file itself and, for the last session, the log goes.
void closeDatabaseAndCleanUp()
{
    if (DM && DM->DB.isOpen()) {
        try {
            DM->DisconnectDB();
        } catch (...) {
            // Ending anyway: the engine recovers the log at the next open.
        }
    }
    cleanUpTempFiles();
}

void freeDataModule()
{
    delete DM;
    DM = nullptr;
}

// Ends the session: the windows and the data module go (its destroy disconnects), and so do
// this process's temporary files.
int endSession(int exitCode)
{
    delete frmWait.data();
    freeCreatedWindows();
    freeDataModule();
    cleanUpTempFiles();
    return exitCode;
}
}  // namespace

int RunStartup(TApplication& app)
{
    // A fatal stop or a halt leaves no temporary folder of this process behind.
    HaltHooks::setBeforeExit(closeDatabaseAndCleanUp);
    InstallSessionEndHandler();

    // 1. The title; the main form shows only after the login. (No display name of its own: the
    // window system would add it to every window's title, which names the program already.)
    QApplication::setApplicationName(QStringLiteral("Velbrosket"));
    app.setQuitOnLastWindowClosed(false);
    // The temporary folders of sessions that were killed or crashed.
    RemoveTempFoldersOfEndedSessions(QDir::tempPath());

    // 2. The database file must be there (a server's database is asked when connecting).
    DatabasePath = AppDir + QStringLiteral("vlbrk.mdb");
    if (ProgramDatabaseMissing(AppDir))
        FatalStop(gunit::rs002, mtWarning);

    // 3.
    ShowSplash(QStringLiteral("Velbrosket"), gunit::rs005, QStringLiteral("Software for repair service or workshop."),
               QApplication::windowIcon());

    // 4. The data module (it does not connect).
    delete DM;
    DM = new TDM;

    // 5.
    if (DM->DB.isOpen())
        ShowMessage(QStringLiteral("DB is ACTIVE status!"));
    SetSplashText(gunit::rs006);
    DM->DB.close();

    // 6. The pre-check: the file must be an encrypted database.
    const QString check = ProgramDatabaseCheck(AppDir);
    if (!check.isEmpty())
        FatalStop(check, mtError);

    // 7, 8. Connecting runs DBAfterConnect (version and write checks) before any table opens.
    RunOrStop([] { DM->ConnectDB(SetSplashText, false, false); });

    // 9. The interface language; the names it writes are read again by the open datasets.
    try {
        ApplyLanguage(Cfg().Lang, AppDir, DM->DB);
    } catch (const EDatabaseError& e) {
        ReportWriteFailure(DM->tbDvcSts, e);
    }
    ReadLocalisedNames();
    runSlots(9);

    // 10.
    runSlots(10);
    // 11.
    SetSplashText(gunit::rs007);
    // 12, 13. The flat reference book, then the windows; frmMain is the main form.
    runSlots(12);
    runSlots(13);
    // 14. The fiscal register (when enabled), 15. the report plug-in.
    runSlots(14);
    runSlots(15);
    // 16.
    paintMainFormOffScreen();
    // The login reads the users on a reader connection of its own while the lists opened so far
    // keep theirs: one is made ready now, not after the user pressed Enter.
    if (db::Connection* reader = DM->DB.leaseReader())
        DM->DB.returnReader(reader);
    HideSplash();

    // 17, 18. The login; cancelled, the program ends.
    CurrentUserName = Startup::LoginDlg ? Startup::LoginDlg() : BuiltInUserName;
    if (CurrentUserName.isEmpty())
        ExitApp(3);
    // 19.
    if (CurrentUserName == BuiltInUserName)
        SetAdminRights(*CurrentUserRights);
    // A session the other copies can't count is told so: the maintenance is refused meanwhile.
    if (!DM->DB.sessionListed())
        MessageDlg(frm_dm::rs904, mtWarning, mbOK);

    // 20. The busy window, the user's rights on the main window. From the login on, a step that
    // fails is shown by the application's handler and the start goes on: a damaged setting of
    // one user never ends the program.
    const auto onException = [](const std::exception& e) {
        if (DM)
            DM->OnAppException(e);
    };
    if (!frmWait)
        new TfrmWait(nullptr);
    runSlots(20, onException);
    // 21.
    runSlots(21, onException);
    // 22. Exceptions that reach the event loop from now on.
    app.OnException = onException;
    // 23. The update check from the reply stored in the database.
    runSlots(23, onException);
    // 24.
    if (g_mainForm)
        g_mainForm->setWindowIcon(QApplication::windowIcon());
    // 25.
    runSlots(25, onException);

    // 26. The session.
    if (QWidget* mainForm = g_mainForm) {
        MainFormCloseWatch watch;
        mainForm->installEventFilter(&watch);
        mainForm->show();
        app.exec();
        if (g_mainForm)
            g_mainForm->removeEventFilter(&watch);
    } else {
        // No main window in this build yet: the connected state, closed by the user.
        MessageDlg(ConnectedStateText(), mtInformation, mbOK);
        ExitApp(0);
    }
    app.OnException = nullptr;
    return endSession(0);
}
