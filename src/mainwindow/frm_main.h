#pragma once
// The program's main window: nine pages in one guarded page control, the top tool bar, the
// reference-book menu, the keys, log-out and exit; on its list page the repair list with its
// filters. Pages that other windows fill are created empty here under their names, so that the
// rights and the keys can address them.
#include "controls/wudlopagecontrol.h"
#include "mainwindow/repairlistfilter.h"

#include <QHash>
#include <QList>
#include <QMainWindow>
#include <QPointer>
#include <QVariant>
#include <functional>
#include <memory>

class QAction;
class QCheckBox;
class QFrame;
class QLabel;
class QMenu;
class QScrollArea;
class QSplitter;
class QToolBar;
class QToolButton;
class TCustomWudloDateEdit;
class TwudloDBGrid;
class TwudloDBLookupEdit;
class TwudloDateEdit;
class TDataSource;
class TDataSet;
class TMainWindowBridge;
class TRepairCard;
class TUsrDBGLookupEditor;
class TADtValDBGLookupEditor;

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

// Commands whose windows come with other parts of the program; each runs when installed.
struct TMainWindowCommands {
    std::function<void()> tbAddClick;        // new repair
    std::function<void()> btFndBCClick;      // device-code search
    // F10 on the other pages: a warehouse document row, a material of the repair, a shop search by barcode.
    std::function<void()> AddDocumentRowByBarcode;
    std::function<void()> AddRepairMaterialByBarcode;
    std::function<void()> ShopFindByBarcode;
    std::function<void()> btPrnClick;        // print dialog
    std::function<void()> btAboutClick;      // About window
    std::function<void()> btEdRptClick;      // report designer
    std::function<void()> tbCfgClick;        // settings window
    std::function<void()> tbFndTMCClick;     // goods search
    std::function<void()> imgUpdAvlClick;    // download link of an update
    std::function<void()> PostPendingEdits;  // pending edits of the card and documents
    // Reference books by menu item name ("miClnt" ...).
    std::function<void(const QString& item)> ShowReferenceBook;
    // The user-filter condition of the pressed user filter (with its bound values).
    std::function<QString(QVariantMap& params)> UserFilterSql;
    std::function<void()> RefreshUserFilterCounts;
};

class TfrmMain : public QMainWindow {
    Q_OBJECT
public:
    explicit TfrmMain(QWidget* parent = nullptr);  // FormCreate
    ~TfrmMain() override;

    TMainWindowCommands Commands;
    TRepairCard* Card = nullptr;  // the repair card on tsDvc (frm_main_card.h)
    // The cell editors the card's grids borrow (celleditors.h): the performer of a work and the
    // value of an additional-data item.
    TUsrDBGLookupEditor* UsrCellEditor = nullptr;
    TADtValDBGLookupEditor* ADtValCellEditor = nullptr;

    // ---- pages (index = Ctrl+digit)
    TwudloPageControl* pcMain = nullptr;
    QWidget *tsDvcLst = nullptr, *tsDvc = nullptr, *tsTMC = nullptr, *tsNtf = nullptr, *tsCsh = nullptr,
            *tsAvlTMC = nullptr, *tsTMCFoto = nullptr, *tsOrd = nullptr, *tsShop = nullptr;

    // ---- top tool bar and reference-book menu
    QToolBar* tbMain = nullptr;
    QToolButton *tbHB = nullptr, *btPrn = nullptr, *btAbout = nullptr, *btEdRpt = nullptr, *btRefresh = nullptr,
                *btLogOut = nullptr, *tbCfg = nullptr, *tbFndTMC = nullptr, *imgUpdAvl = nullptr;
    QMenu* pmHB = nullptr;
    QLabel* lbDvcCount = nullptr;  // status bar: repairs in the list

    // ---- list page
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

    // ---- shell (frm_main.cpp)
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
    // Refreshes the user-filter counts; when that hid a pressed filter, the list is rebuilt.
    void RefreshUserFilterCountsAndList();
    // The parts of the warehouse document posted, in this order, when the warehouse page is left.
    QList<TDataSet*> WarehouseDocumentParts() const;

    // ---- rights (frm_main_rights.cpp): the one place that applies the user's rights here
    void ApplyUserRights(bool newUser);

    // ---- repair list filters (frm_main_listfilter.cpp)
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
    // Refreshes the list and keeps the current repair when it is still listed.
    void RefreshRepairList();
    void UpdateRepairCount();
    // Writes the filter controls' state into the workplace settings.
    void SaveListFilterSettings();
    QList<QAction*> QuickFindItems() const { return m_quickFindItems; }

protected:
    void closeEvent(QCloseEvent* event) override;  // FormClose
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void buildShell();
    void buildMainToolBar();
    void buildReferenceBookMenu();
    void buildListPage();
    void buildListGrid();
    void buildQuickFindMenu();
    void createCellEditors();
    void wireListFilters();
    bool FormKeyDown(int key, Qt::KeyboardModifiers shift);
    void SaveWindowState();
    void RestoreWindowState();
    void configureQuickFindEditor(int field);
    void setQuickFindOn(bool on);
    void setHighlighted(QWidget* widget, bool on);
    void setListControlsEnabled(bool enabled);
    void statusButtonClicked(QToolButton* button);

    void hookListEvents();
    void unhookListEvents();

    QList<QAction*> m_quickFindItems;
    QHash<QWidget*, QAction*> m_mainBarItems;  // the tool bar's places of its buttons
    TDataSource* m_dsDvcTp = nullptr;
    TDataSource* m_dsBrnd = nullptr;
    // The list query's handlers that were there before the window added its own.
    std::function<void(TDataSet&)> m_prevBeforeOpen, m_prevBeforeRefresh, m_prevAfterOpen, m_prevAfterRefresh;
    bool m_listHooked = false;
    std::unique_ptr<TMainWindowBridge> m_bridge;
    bool m_applyingState = false;  // handlers stay quiet while the state is applied
};

// The one main window; null while none exists.
extern QPointer<TfrmMain> frmMain;

// ---- unit state (reset when the window goes)
extern bool FirstActivation;
extern const char* const StatusButtonPrefix;  // "btStsFltr_"
extern TLstFltr_Status StateBeforeOrderFilter;
extern TLstFltr_Status StateBeforeQuickFind;
extern bool UserFilterCountsValid;
extern bool NotesF10Pending;
extern bool CardPostOnHide, CardLeftByButton, CardRecordChanged;

// ---- shared routines
class TCustomWudloDBGrid;
class TwudloColumn;
class QFont;
TwudloColumn* FindColumnByFieldName(TCustomWudloDBGrid& grid, const QString& name);
bool IsBlankValue(const QVariant& value);
void SetGrayedLook(bool enabled, QFont& font, QColor& fontColor);
int ToolbarTextWidth(const QString& text);

// Gives the start its main window (slot frmMain) and the step that applies the user's rights
// to it after the login (slot ApplyUserRights).
void InstallMainWindow();
