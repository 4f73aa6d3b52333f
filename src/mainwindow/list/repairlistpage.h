#pragma once
// The repair list page tsDvcLst: its tool bar with the status filter buttons, the warranty and
// user filters, the quick find, the period and the order filter, the user-filter area and the
// repair grid over DM.qrDvc. It composes the list statement's filter before every open and
// refresh, and shows the count of repairs on the window's status bar.
#include "core/changenotices.h"
#include "core/dm/bridges.h"
#include "coreui/bookrequest.h"
#include "mainwindow/kit/pagebase.h"
#include "mainwindow/list/repairlistfilter.h"
#include "mainwindow/list/userfiltersql.h"

#include <QList>
#include <QPointer>
#include <QVariantMap>
#include <functional>

class QAction;
class QAbstractButton;
class QPainter;
class TwudloColumn;
struct TGridDrawState;
class QCheckBox;
class QFrame;
class QLabel;
class QMenu;
class QScrollArea;
class QSplitter;
class QToolButton;
class TDataSet;
class TDataSource;
class TwudloDBGrid;
class TwudloDBLookupEdit;
class TwudloDateEdit;

// One filter control's saved state: Enabled and State (0 on, 1 off, 2 keep as it is).
struct FilterControlState {
    bool Enabled = true;
    int State = 2;
};

// The saved state of the list's filter controls.
struct TLstFltr_Status {
    FilterControlState Wrnt, NotWrnt, OnlyWrnt, Sts;
    QList<int> StsIDs;
    FilterControlState OrdFltr, ExtFltr, Prd, LstFltr;
};

class TRepairListPage : public TMainPage, public IRepairListBridge {
    Q_OBJECT
public:
    explicit TRepairListPage(IMainShell& shell);
    ~TRepairListPage() override;

    static constexpr const char* StatusButtonPrefix = "btStsFltr_";

    // ---- the device-code search btFndBC (also F10) and the order commands btAddToNewOrd,
    // btAddToOrd, btDelFromOrd, btDelOrd, btChOrdSts are commands registered under the buttons'
    // names (the order commands by ordercommands.cpp, which runs the members below); each button
    // is disabled while its command is not registered or may not run (UpdateCommandAvailability)
    // The user-filter condition of the pressed user filter (with its bound values).
    std::function<QString(QVariantMap& params)> UserFilterSql;
    std::function<void()> RefreshUserFilterCounts;

    // ---- controls
    QWidget* tlbDvc = nullptr;
    QToolButton *tbAdd = nullptr, *ToolButton3 = nullptr, *btDel = nullptr, *btCopyRpr = nullptr, *btFndBC = nullptr;
    QFrame* tbFltrStsStrt = nullptr;
    QCheckBox *cbFltr_Wrnt = nullptr, *cbFltr_NotWrnt = nullptr;
    QToolButton *btFltr_OnlyWrnt = nullptr, *btExtFltr = nullptr;
    QWidget* tbFnd = nullptr;
    QLabel* lbFind = nullptr;
    TwudloDBLookupEdit* edLstFltr = nullptr;
    QToolButton* btLstFltr = nullptr;
    QMenu* pmFnd = nullptr;
    QCheckBox* cbLstFltr_Prd = nullptr;
    TwudloDateEdit *deLstFltr_FDt = nullptr, *deLstFltr_LDt = nullptr;
    QCheckBox* cbOrdFltr = nullptr;
    TwudloDBLookupEdit* lcbOrdFltr = nullptr;
    QToolButton *btAddToNewOrd = nullptr, *btAddToOrd = nullptr, *btDelFromOrd = nullptr, *btDelOrd = nullptr,
                *btChOrdSts = nullptr;
    QSplitter* splExtFltr = nullptr;
    QScrollArea* sbxExtFltr = nullptr;
    QWidget* tlbExtFltr = nullptr;
    TwudloDBGrid* dbgDvc = nullptr;
    QMenu *pmLst = nullptr, *miLstCols = nullptr;
    QLabel* lbDvcCount = nullptr;  // on the window's status bar: repairs in the list

    // ---- state
    TLstFltr_Status StateBeforeOrderFilter;
    TLstFltr_Status StateBeforeQuickFind;
    bool UserFilterCountsValid = false;  // the counts on the user-filter buttons are current

    // ---- the repair list (repairlistpage.cpp)
    // A new repair: the list's row appended and the card shown (the row goes when it can't be).
    void NewRepair();
    // Refreshes the list and keeps the current repair when it is still listed.
    void RefreshRepairList();
    void UpdateRepairCount();
    // Refreshes the user-filter counts; when that hid a pressed filter, the list is rebuilt.
    void RefreshUserFilterCountsAndList();

    // ---- filters (listfilters.cpp)
    void BuildRepairListQuery(bool SqlOnly, bool RecountUserFilters);
    void RepairListFilterChanged(QObject* sender, bool NoRebuild);
    void ReadListFilterState(TLstFltr_Status& state) const;
    void ApplyListFilterState(const TLstFltr_Status& state, QObject* sender);
    static void EnableFiltersByOrderFilter(TLstFltr_Status& state);
    void BuildStatusFilterButtons(bool Rebuild, TLstFltr_Status& state);
    void ResetListFilter();
    void cbLstFltr_PrdChange(QObject* sender);
    void btLstFltrClick();
    void miQFnd_Click(QAction* sender);
    // The status filter buttons in the order of the statuses table.
    QList<QToolButton*> StatusButtons() const;
    QToolButton* StatusButton(int statusKey) const;
    // The list query's filter for the controls as they stand now.
    TRepairListFilter CurrentListFilter() const;
    // Writes the filter controls' state into the workplace settings.
    void SaveListFilterSettings();
    QList<QAction*> QuickFindItems() const { return m_quickFindItems; }

    // ---- the page
    void Entered(TMainPage* previous) override;
    void Left(TMainPage* next) override;
    QWidget* MainControl() const override;
    bool KeyPressed(int key, Qt::KeyboardModifiers modifiers) override;
    void ApplyUserRights(bool newUser) override;
    void UpdateCommandAvailability() override;
    void RestoreState() override;
    void SaveState() override;

    // ---- the grid and the list's commands (repairlistgrid.cpp, repairlistbulk.cpp)
    QAction *miLstSelMode = nullptr, *miLstSelAll = nullptr, *miLstUnSelAll = nullptr;
    QAction *miLstRepDvcTp = nullptr, *miLstRepBrnd = nullptr, *miLstRepMdl = nullptr;
    void dbgDvcDrawColumnCell(QPainter& canvas, const QRect& rect, int dataCol, TwudloColumn& column,
                              const TGridDrawState& state);
    void dbgDvcTitleClick(TwudloColumn& column);
    void dbgDvcDblClick();
    void ToolButton3Click();
    void btDelClick();
    void btCopyRprClick();
    void miLstSelModeClick();
    void miLstSelAllClick();
    void miLstUnSelAllClick();
    void miLstRepDvcTpClick();
    void miLstRepBrndClick();
    void miLstRepMdlClick();
    // The replacement menu items follow whether the reference books are there to pick from.
    void UpdateReplaceItems();

    // ---- user filters (userfilters.cpp)
    QToolButton* btExtFltrCfg = nullptr;
    QMenu* pmExtFltr = nullptr;
    QAction *miExtFltrCfg = nullptr, *miExtFltrRefresh = nullptr;
    QList<QToolButton*> UserFilterButtons() const;
    void BuildUserFilterButtons();
    // The condition of a filter button (empty: none); its values bound under the prefix.
    QString UserFilterSqlOf(const QAbstractButton* button, QVariantMap& params, const QString& prefix);
    // Counts every filter anew; true when that hid the pressed button.
    bool RecountUserFilters();
    void StyleUserFilterButton(QToolButton* button);
    void SizeUserFilterButton(QToolButton* button);
    void UserFilterButtonClick(QToolButton* button);
    void btExtFltrCfgClick();
    void miExtFltrCfgClick();
    void miExtFltrRefreshClick();
    TUserFilterRights CurrentUserFilterRights() const;

    // ---- orders (listorders.cpp): the order filter's controls and the commands on the
    // selected repairs and on the chosen order
    QMenu* pmChOrdSts = nullptr;  // a new status for every repair of the order: one item per status
    // The chosen order's key (Null: none chosen).
    QVariant ChosenOrder() const;
    bool OrderChosen() const;
    // Enabled states follow the commands' rules (UpdateCommandAvailability); the hints name the order.
    void UpdateOrderButtons();
    void BuildChangeStatusMenu();
    void SetOrderControlsLock(bool lock);
    void cbOrdFltrChange();
    void lcbOrdFltrChange();
    void lcbOrdFltrClosePopup();
    void btAddToNewOrdClick();
    void btAddToOrdClick();
    void btDelFromOrdClick();
    void btDelOrdClick();
    void btChOrdStsClick();
    void miChStsClick(int status);
    // The orders page's commands on the list: the order's repairs shown in the list, and the
    // order deleted as btDelOrd does.
    void ShowOrderRepairs(const QVariant& order);
    void DeleteOrder(const QVariant& order);

    // ---- IRepairListBridge
    bool GetListFilterState(bool& fltrOn, int& fltrPnlHeight) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildListPage();
    void buildListGrid();
    void buildQuickFindMenu();
    void wireListFilters();
    void connectDataModule();
    // What this copy committed to the repairs, their statuses or the names the list shows.
    void repairsWritten(const TChangeNotices& notices);
    void namesWritten(const TChangeNotices& notices);
    void hookListEvents();
    void unhookListEvents();
    void showFilterState(bool fltrOn, int fltrPnlHeight);
    void configureQuickFindEditor(int field);
    void setQuickFindOn(bool on);
    void setHighlighted(QWidget* widget, bool on);
    void setListControlsEnabled(bool enabled);
    void statusButtonClicked(QToolButton* button);
    void connectListCommands();
    void buildGridCommands();
    void buildUserFilters();
    void showFilterEditor();
    // Replacement in the selected repairs: there is a selection (else the message), the value
    // chosen in a reference book, the question, the writes.
    bool canReplaceInSelected();
    void replaceByBook(TDataSet& book, const QString& keyField, const QString& nameField, const QString& title,
                       const QString& caption, const QString& section, const QString& field, const QString& question);
    void replaceInSelected(const QString& field, const QVariant& value, const QString& question, const QString& name);

    // The keys of the selected repairs with the current one (the current repair always takes part).
    QList<qint64> selectedRepairKeys();
    void addSelectedToOrder(bool newOrder);
    void setWaitProgress(int done, int count);
    // The colour rules' colour of the row being painted (invalid: none holds).
    QVariant paintedRowColour();

    QList<QAction*> m_quickFindItems;
    bool m_orderControlsLocked = false;  // a command on the order runs
    TDataSource* m_dsDvcTp = nullptr;
    TDataSource* m_dsBrnd = nullptr;
    // The list query's handlers that were there before the page added its own.
    std::function<void(TDataSet&)> m_prevBeforeOpen, m_prevBeforeRefresh, m_prevAfterOpen, m_prevAfterRefresh;
    bool m_listHooked = false;
    bool m_clientsAlongList = false;  // a quick find on the client walks the list in its order
    bool m_applyingState = false;  // handlers stay quiet while the state is applied
    QPointer<QObject> m_extFltrPopupSender;  // the control the filter pop-up was opened on
    quint64 m_colouredPass = 0;
    int m_colouredRow = -1;
    QVariant m_rowColour;
};

// The start of the period filter: the same day the given number of calendar years back
// (29 February becomes 28 February in a year that is not a leap year).
QDate YearsBack(const QDate& end, int years);
// The width of a text on the list's tool bar: its characters times the toolbar font's average
// character width (the application's font without a list page).
int ToolbarTextWidth(const QString& text);
