/*
 * Wires the session's update checking to the main window and registers the About and update-link
 * commands. InstallUpdateModule registers a startup creation slot that calls
 * StartSessionUpdateChecks at each login. That call replaces the module-wide checker, lets the
 * update sign follow the finished check, and starts the periodic timer. The commands read the same
 * checker and timer pointers, which may be null before the first login.
 */
#include "mainwindow/updatemodule.h"

#include "core/dm/connection.h"
#include "core/gunit.h"
#include "core/programcfg.h"
#include "core/updatereply.h"
#include "core/updcheck.h"
#include "core/updinfo.h"
#include "core/valuehelpers.h"
#include "coreui/commands.h"
#include "coreui/frm_about.h"
#include "coreui/startup.h"
#include "mainwindow/frm_main.h"

#include <QApplication>
#include <QPointer>

namespace {

// The addresses are settings of the installation, in vlbrk.cfg: [Update] CheckUrl, SiteUrl.
QString UpdateAddress() { return ProgramCfgValue(AppDir, QStringLiteral("Update"), QStringLiteral("CheckUrl")); }
QString SiteAddress() { return ProgramCfgValue(AppDir, QStringLiteral("Update"), QStringLiteral("SiteUrl")); }

// QPointer fields read null once their object is deleted, which the About command relies on when
// it tests checkTimer.
QPointer<TUpdChecker> checker;
QPointer<TObjUpdChkTimer> checkTimer;

}  // namespace

void StartSessionUpdateChecks()
{
    if (!DMConnection || !frmMain)
        return;
    // Deleting a null QPointer does nothing on the first login. Deleting the old checker also
    // drops its connection to frmMain.
    delete checker;  // a new login starts over on the connection of this session
    checker = new TUpdChecker(DMConnection->DB, UpdateAddress(), QApplication::applicationFilePath(), frmMain);
    // With frmMain as the context object, the lambda is disconnected if the main window is
    // destroyed.
    QObject::connect(checker, &TUpdChecker::stateChanged, frmMain, [](TUpdCheckState state) {
        if (state == TUpdCheckState::Finished && frmMain)
            frmMain->ShowUpdateSign(IsNewerVersion(UpdInfo().newestVerText, ProgramVersionText()));
    });
    checkTimer = new TObjUpdChkTimer(*checker, checker);
    checker->StartUpdChk(false);
    // With an empty CheckUrl the first check still runs, but the timer never starts.
    if (!checker->updAddress().isEmpty())
        checkTimer->timer().start();
}

void InstallUpdateModule()
{
    // The slot returns no widget: it only starts the checks.
    Startup::SetCreationSlot(QStringLiteral("StartUpdChk"), []() -> QWidget* {
        StartSessionUpdateChecks();
        return nullptr;
    });
    TCommandSpec about;
    about.run = [] { ShowAbout(checker, checkTimer ? &checkTimer->timer() : nullptr, SiteAddress(), frmMain); };
    TCommandRegistry::Instance().Register(QStringLiteral("btAbout"), about);
    TCommandSpec openUpdate;
    openUpdate.run = [] { OpenUpdLink(); };
    TCommandRegistry::Instance().Register(QStringLiteral("imgUpdAvl"), openUpdate);
}
