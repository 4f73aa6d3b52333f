#pragma once
// The program's main window, the shell of its pages: the top tool bar, the reference-book menu,
// the page control with its guard, the keys, log-out and exit. The nine pages are widgets of
// their own (kit/pagebase.h), registered in mainpages.cpp; the shell asks the page shown. The
// tool bar's and the menu's commands come from the command registry (coreui/commands.h): their
// controls are bound to the commands' names, and the registered commands' keys work here.
#include "controls/wudlopagecontrol.h"
#include "mainwindow/kit/pagebase.h"
#include "platform/i18n/resourcestring.h"

#include <QHash>
#include <QList>
#include <QMainWindow>
#include <QPointer>
#include <QStringList>

// The question before the program goes with edits it could not store or work it can't store.
VLBRK_RESOURCESTRING(frm_main_exit, rs001, "Не все изменения сохранены.")
VLBRK_RESOURCESTRING(frm_main_exit, rs002, "Выйти из программы без них?")

class QAction;
class QLabel;
class QMenu;
class QToolBar;
class QToolButton;

class TfrmMain : public QMainWindow, public IMainShell {
    Q_OBJECT
public:
    explicit TfrmMain(QWidget* parent = nullptr);  // FormCreate
    ~TfrmMain() override;

    // ---- pages (index = Ctrl+digit)
    TwudloPageControl* pcMain = nullptr;
    const QList<TMainPage*>& Pages() const { return m_pages; }
    TMainPage* Page(const QString& name) const;
    template <typename Page>
    Page* PageOf() const
    {
        for (TMainPage* page : m_pages)
            if (auto* typed = qobject_cast<Page*>(page))
                return typed;
        return nullptr;
    }

    // ---- top tool bar and reference-book menu
    QToolBar* tbMain = nullptr;
    QToolButton *tbHB = nullptr, *btPrn = nullptr, *btAbout = nullptr, *btEdRpt = nullptr, *btRefresh = nullptr,
                *btLogOut = nullptr, *tbCfg = nullptr, *tbFndTMC = nullptr, *imgUpdAvl = nullptr;
    QMenu* pmHB = nullptr;

    void FormActivate();
    void pcMainChanging(TwudloPageControl& sender, bool& allowChange);
    void btRefreshClick();
    void btLogOutClick();
    // The update sign at the right end of the tool bar (the update check shows it).
    void ShowUpdateSign(bool visible);
    // Asks before leaving the program; true to go on.
    bool ConfirmExit();
    // Selects a main page as Ctrl+digit does (refused when the page is hidden or the guard says no).
    bool SelectPage(int index);
    // Posts the pending edits of every page (before printing, the users window and a log-out).
    void PostPendingEdits();
    // The same for a command: false when a page refused (it said why), and the command then
    // does nothing else.
    bool StorePendingEdits();
    // Before the session ends (the window closed): every page's pending edits are stored; when
    // one can't be (a page said why) or a page holds work that can't be stored, the user is asked
    // whether to leave without it (No by default). True to go on.
    bool SettlePendingEdits();
    // Shows the list page for a command; false when the card refused to be left (a repair it
    // could not save stays being edited), and the command then does nothing else.
    bool LeaveForList();
    // The user's rights on the window and on each page.
    void ApplyUserRights(bool newUser);
    // Enables the commands that are registered (and the user's rights allow), on the window and
    // on each page; runs with the rights, whenever the window is shown and whenever the
    // registry's commands or services change.
    void UpdateCommandAvailability();
    // What the last ApplyUserRights found nowhere ("window.control"): the windows and pages
    // not built yet.
    QStringList MissingRightsTargets() const { return m_missingRightsTargets; }

    // ---- IMainShell
    bool SelectPage(const QString& name) override;
    bool PageAvailable(const QString& name) const override;
    TMainPage* ActivePage() const override;
    void SetPageEnabled(const QString& name, bool enabled) override;
    void StoreOtherPagesEdits(TMainPage* page) override;
    void AddStatusWidget(QWidget* widget) override;

protected:
    void closeEvent(QCloseEvent* event) override;  // FormClose
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void buildShell();
    void buildMainToolBar();
    void buildReferenceBookMenu();
    void pageChanged();
    // The page shown gets the keyboard in its main control.
    void giveKeyboardTo(TMainPage* page);
    bool FormKeyDown(int key, Qt::KeyboardModifiers shift);
    void SaveWindowState();
    void RestoreWindowState();
    QStringList ApplyPurchasePriceColumn();

    QList<TMainPage*> m_pages;
    QPointer<TMainPage> m_shownPage;
    QHash<QWidget*, QAction*> m_mainBarItems;  // the tool bar's places of its buttons
    bool m_firstActivation = true;
    bool m_askingExit = false;  // the exit question of a close is up
    bool m_closedWhileAsking = false;  // the window system's close came meanwhile
    QStringList m_missingRightsTargets;
};

// The one main window; null while none exists.
extern QPointer<TfrmMain> frmMain;

// Gives the start its main window (slot frmMain) and the step that applies the user's rights
// to it after the login (slot ApplyUserRights).
void InstallMainWindow();
