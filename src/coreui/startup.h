#pragma once
// The start of the program in its fixed order (database check, connection, language, windows,
// login), the exit routines and the application's handler of exceptions that reach the event
// loop. Windows built later take their named place in the order with SetCreationSlot.
#include <QApplication>
#include <QString>
#include <QWidget>
#include <exception>
#include <functional>

// The application object of vlbrk: an exception that leaves an event handler ends in
// OnException (a silent abort is swallowed) instead of ending the program.
class TApplication : public QApplication {
    Q_OBJECT
public:
    TApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;

    // Installed at the end of the start (the data module's OnAppException); until then the
    // message is shown in a plain box.
    std::function<void(const std::exception&)> OnException;
};

namespace Startup {
// What a creation slot makes: the window created (null for a step that creates none).
using CreateProc = std::function<QWidget*()>;

// The names of the creation slots in start order (frmHdBk, frmMain, frmAuth, ..., frmLnkWrkMat,
// and the steps between them: PrepareSthDatasets, ConnectFR, LoadRptPlugin, ApplyUserRights,
// PictureListTempPrefix, StartUpdChk, frmCfg).
QStringList CreationSlotNames();
// Fills a slot; raises EAppError for a name that is not a slot.
void SetCreationSlot(const QString& name, CreateProc create);
// Empties every slot (tests).
void ClearCreationSlots();

// The login dialog: the user's name, empty when cancelled. None installed: "Admin".
extern std::function<QString()> LoginDlg;
// The exit notification a report plug-in registered; ExitApp calls it first.
extern std::function<void()> ExitNotification;

// The window that became the main form (the first window of the main group); null without one.
QWidget* MainForm();
// From an accepted login until the hidden main form has painted its first screen, the lists read
// no rows in idle time: the reading would only delay the screen the user waits for.
void HoldIdleReadingUntilMainFormPainted();
}  // namespace Startup

// Runs the start and the session: returns the process's exit code when the session ends.
// Fatal start errors end the process through FatalStop (tests make it raise EHalt).
int RunStartup(TApplication& app);

// Runs a step of the start that must succeed (connecting): any exception it raises, the
// program's own or not, is shown in an error box with the title as caption and halts the program.
void RunOrStop(const std::function<void()>& step);

// Mode 1 closes the main form, 2 ends the message loop, 3 halts at once with exit code 0, any
// other mode only notifies the plug-in.
void ExitApp(int mode);

// Deletes every file whose name begins with the prefix's name in the prefix's folder; failures
// are ignored. When that folder is this process's own temporary folder it is removed too when
// it is then empty.
void DeleteFilesByMask(const QString& prefix);

// The message shown after connecting while the program has no main window yet.
QString ConnectedStateText();
