#pragma once
// The program's main window, the shell of its pages: the top tool bar, the reference-book menu,
// the page control with its guard, the keys, log-out and exit. The nine pages are widgets of
// their own (kit/pagebase.h), registered in mainpages.cpp; the shell asks the page shown.
#include "controls/wudlopagecontrol.h"
#include "mainwindow/kit/pagebase.h"

#include <QHash>
#include <QList>
#include <QMainWindow>
#include <QPointer>
#include <QStringList>
#include <functional>

class QAction;
class QLabel;
class QMenu;
class QToolBar;
class QToolButton;

// The commands of the tool bar and the reference-book menu whose windows come with other parts
// of the program; each runs when installed.
struct TMainWindowCommands {
    std::function<void()> btPrnClick;  // print dialog
    std::function<void()> btAboutClick;  // About window
    std::function<void()> btEdRptClick;  // report designer
    std::function<void()> tbCfgClick;  // settings window
    std::function<void()> tbFndTMCClick;  // goods search
    std::function<void()> imgUpdAvlClick;  // download link of an update
    // Reference books by menu item name ("miClnt" ...).
    std::function<void(const QString& item)> ShowReferenceBook;
    // Which of them ShowReferenceBook opens; none set: all of them.
    std::function<bool(const QString& item)> HasReferenceBook;
};

class TfrmMain : public QMainWindow, public IMainShell {
    Q_OBJECT
public:
    explicit TfrmMain(QWidget* parent = nullptr);  // FormCreate
    ~TfrmMain() override;

    TMainWindowCommands Commands;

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
    // Shows the list page for a command; false when the card refused to be left (a repair it
    // could not save stays being edited), and the command then does nothing else.
    bool LeaveForList();
    // The user's rights on the window and on each page.
    void ApplyUserRights(bool newUser);
    // Enables the commands whose windows are installed (and the user's rights allow), on the
    // window and on each page; runs with the rights and whenever the window is shown.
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
    bool FormKeyDown(int key, Qt::KeyboardModifiers shift);
    void SaveWindowState();
    void RestoreWindowState();
    QStringList ApplyPurchasePriceColumn();

    QList<TMainPage*> m_pages;
    QPointer<TMainPage> m_shownPage;
    QHash<QWidget*, QAction*> m_mainBarItems;  // the tool bar's places of its buttons
    bool m_firstActivation = true;
    QStringList m_missingRightsTargets;
};

// The one main window; null while none exists.
extern QPointer<TfrmMain> frmMain;

// Gives the start its main window (slot frmMain) and the step that applies the user's rights
// to it after the login (slot ApplyUserRights).
void InstallMainWindow();
