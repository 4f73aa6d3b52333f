#pragma once
// A page of the main window: a widget of its own that the shell (TfrmMain, the tool bar, the
// menus, the guarded page control, the keys, log-out and exit) holds in its page control and
// asks what only the page knows: whether it may be left or entered, what its keys do, what
// the user's rights change on it, and its pending edits. A page's object name is its name
// (tsDvcLst, tsDvc, ...), which the rights and the keys address.
//
// Pages never include each other or frm_main.h: what a page needs of the window goes through
// IMainShell, what pages share lives beside this file in the kit. The pages are registered in
// their order in mainpages.cpp (pageregistry.h); adding a page is its own folder and one line
// there.
#include <QString>
#include <QWidget>
#include <functional>

class TMainPage;

// What a page may ask of the main window.
class IMainShell {
public:
    virtual ~IMainShell() = default;
    // Shows the page of that name through the page guard: false when the page is hidden by the
    // user's rights or a guard refused the change.
    virtual bool SelectPage(const QString& name) = 0;
    // The page is on the page control and not hidden by the user's rights.
    virtual bool PageAvailable(const QString& name) const = 0;
    virtual TMainPage* ActivePage() const = 0;
    // The page's tab can be chosen (false: greyed out).
    virtual void SetPageEnabled(const QString& name, bool enabled) = 0;
    // The pending edits of every other page are stored, each page on its own: a page whose edit
    // fails has said why and keeps it.
    virtual void StoreOtherPagesEdits(TMainPage* page) = 0;
    // Places a widget on the window's status bar.
    virtual void AddStatusWidget(QWidget* widget) = 0;
};

// A change of the main page, as the guard sees it.
struct TPageChange {
    TMainPage* from = nullptr;
    TMainPage* to = nullptr;
    bool byProgram = false;  // made by code, not by the user's key or click
};

class TMainPage : public QWidget {
    Q_OBJECT
public:
    TMainPage(IMainShell& shell, const QString& name, const QString& caption, QWidget* parent = nullptr);

    QString Name() const { return objectName(); }
    QString Caption() const { return m_caption; }

    // ---- the page guard: asked before the change (entering first, then leaving); a page that
    // refuses has said why.
    virtual bool CanEnter(const TPageChange& change) { return true; }
    virtual bool CanLeave(const TPageChange& change) { return true; }
    // ---- after the change: the page left, then the page shown.
    virtual void Left(TMainPage* next) {}
    virtual void Entered(TMainPage* previous) {}

    // ---- the control that takes the keyboard whenever the page is shown (its list or grid);
    // none: the page gives the focus itself when it is entered.
    virtual QWidget* MainControl() const { return nullptr; }

    // ---- a key the window previews while the page is shown; true when the page used it.
    virtual bool KeyPressed(int key, Qt::KeyboardModifiers modifiers) { return false; }

    // ---- rights: the right without which the page is hidden (-1: always shown), what the
    // user's rights change on the page, and the user leaving and coming back while the window
    // stays (log-out).
    virtual int ViewRight() const { return -1; }
    virtual void ApplyUserRights(bool newUser) {}
    virtual void UserLeaving() {}
    virtual void UserArrived() {}
    // ---- commands and services other parts of the program register (coreui/commands.h): a
    // control of one is disabled while it is not registered, so that none does nothing without
    // a word (asked again whenever the registry changes).
    virtual void UpdateCommandAvailability() {}

    // ---- pending edits: posted on request (print, log-out, exit), a failure raised (a part that
    // stays pending ends the request with the silent abort); or stored quietly, a failed part
    // reported by its dataset and kept in edit (false then). What the page holds that can't be
    // stored and that ending the session throws away (a basket not sold yet) is named for the
    // question the window asks before it goes; empty when nothing.
    virtual void PostPendingEdits(int& progress) {}
    virtual bool StorePendingEdits() { return true; }
    virtual QString UnstoredWork() const { return QString(); }

    // ---- the page's layout and state kept in the workplace settings (first activation, exit).
    virtual void RestoreState() {}
    virtual void SaveState() {}

protected:
    IMainShell& Shell() const { return m_shell; }

private:
    IMainShell& m_shell;
    QString m_caption;
};

// A key of a page that runs a command of its own: used (true) for that key whether the command
// runs or not.
bool RunKeyCommand(int key, int commandKey, const std::function<void()>& command);
// The same for a command another part of the program registers under that name (nothing runs
// while it is not registered or may not run).
bool RunKeyCommand(int key, int commandKey, const QString& commandName);
