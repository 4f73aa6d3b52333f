// The repair list page: building it, its list query's events, its rights and saved state.
#include "mainwindow/list/repairlistpage.h"

#include "controls/wudlodateedit.h"
#include "controls/wudlodbgrid.h"
#include "controls/wudlodblookupedit.h"
#include "core/cfgsettings.h"
#include "core/dm/connection.h"
#include "core/dm/events.h"
#include "core/dm/orders.h"
#include "core/dm/queryhelpers.h"
#include "core/dm/refbooks.h"
#include "core/dm/repairs.h"
#include "core/dm/statuses.h"
#include "core/dm/users.h"
#include "core/dm/warehousedocs.h"
#include "core/gunit.h"
#include "coreui/commands.h"
#include "coreui/kit/pagehelpers.h"
#include "coreui/kit/pagetexts.h"
#include "coreui/moneyservices.h"
#include "coreui/tablewatch.h"
#include "mainwindow/kit/flowlayout.h"
#include "mainwindow/kit/rights.h"
#include "platform/clock.h"
#include "platform/dataset/datasethelpers.h"
#include "platform/nullvalue.h"

#include <QApplication>
#include <QCheckBox>
#include <QCursor>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QScrollArea>
#include <QSplitter>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// The state saved before the quick find starts with every pair enabled and kept.
TLstFltr_Status keepAllState()
{
    TLstFltr_Status s;
    // Eight pairs are set here, each to enabled with State 2; StsIDs is not touched and stays an
    // empty list, so this state names no status.
    for (FilterControlState* p : {&s.Wrnt, &s.NotWrnt, &s.OnlyWrnt, &s.Sts, &s.OrdFltr, &s.ExtFltr, &s.Prd, &s.LstFltr})
        *p = FilterControlState{true, 2};
    return s;
}

// Set by the constructor, so the last page built wins; being a QPointer, it turns null when that
// page is destroyed, and ToolbarTextWidth then falls back to the application's font.
QPointer<TRepairListPage> g_listPage;

// A null hint leaves the tooltip unset. Checkable buttons are not auto-raised, so their pressed
// state keeps a visible frame; plain command buttons are auto-raised.
QToolButton* toolButton(QWidget* parent, const char* name, const char* text, const char* hint, bool checkable = false)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(QLatin1String(name));
    button->setText(QString::fromUtf8(text));
    if (hint)
        button->setToolTip(QString::fromUtf8(hint));
    button->setCheckable(checkable);
    button->setAutoRaise(!checkable);
    return button;
}

// Every separator is 22 pixels high whatever the bar's height; the name is optional and given only
// where code must find the separator by object name, as with tbFltrStsStrt.
QFrame* separator(QWidget* parent, const char* name = nullptr)
{
    auto* line = new QFrame(parent);
    if (name)
        line->setObjectName(QLatin1String(name));
    line->setFrameShape(QFrame::VLine);
    line->setFrameShadow(QFrame::Sunken);
    line->setFixedHeight(22);
    return line;
}

// A Null key and a key of 0 both give "%", the same value ApplyUserRights uses when the right is
// not held; any other key gives its decimal text, e.g. key 17 gives "17".
QString restrictionValue(const QVariant& key)
{
    const QString text = !IsNullValue(key) ? QString::number(key.toLongLong()) : QStringLiteral("0");
    return text == QLatin1String("0") ? QStringLiteral("%") : text;
}
}  // namespace

QDate YearsBack(const QDate& end, int years)
{
    // Only the year moves; the month is kept as is.
    const int year = end.year() - years;
    int day = end.day();
    // Example: 29 February with years 1 lands in a year that is not leap, so the day becomes 28;
    // with years 4 the year is leap again and day 29 stays. Every other day is kept unchanged.
    if (end.month() == 2 && day == 29 && !QDate::isLeapYear(year))
        day = 28;
    return QDate(year, end.month(), day);
}

int ToolbarTextWidth(const QString& text)
{
    const QFont font = g_listPage && g_listPage->tlbDvc ? g_listPage->tlbDvc->font() : QApplication::font();
    // Characters are counted as UCS-4 code points, so a surrogate pair counts once; e.g. a
    // 10-character text with an average character width of 7 pixels gives 70.
    return int(text.toUcs4().size()) * QFontMetrics(font).averageCharWidth();
}

TRepairListPage::TRepairListPage(IMainShell& shell)
    : TMainPage(shell, QStringLiteral("tsDvcLst"), QStringLiteral("Список")), StateBeforeQuickFind(keepAllState())
{
    // Set before the bars are built, so ToolbarTextWidth called during building reaches this page;
    // it uses tlbDvc's font only once tlbDvc exists.
    g_listPage = this;
    buildListPage();
    buildGridCommands();
    buildUserFilters();
    lbDvcCount = new QLabel(this);
    lbDvcCount->setObjectName(QStringLiteral("lbDvcCount"));
    // The label lives on the shell's status bar, not on the page; Entered shows it and Left hides
    // it.
    Shell().AddStatusWidget(lbDvcCount);
    // Quick find on its first field.
    miQFnd_Click(nullptr);

    // The destructor clears the bridge only while it still points at this page.
    SetRepairListBridge(this);
    connectDataModule();
    // Hooked before the first open below, so that open already composes the filter and shows the
    // count through the page's own handlers.
    hookListEvents();
    // The documents that follow the list's order (the bill, the order sheet) read its filter.
    Commands().Provide(
        Services::ListOrderFilter,
        [this](QVariant& key) {
            // The key is written even when the filter is off; callers must go by the returned
            // flag, which is true only while the check box is both checked and enabled.
            key = lcbOrdFltr->KeyValue();
            return cbOrdFltr->isChecked() && cbOrdFltr->isEnabled();
        },
        this);

    // Status filter buttons and the saved list filter state.
    if (DMStatuses) {
        DMStatuses->RefreshStsViews(true);
    } else {
        // Without the statuses module, the buttons are built from a default state (every pair
        // enabled with State 2), and the order filter's rule is applied to that state before it is
        // shown.
        TLstFltr_Status state;
        BuildStatusFilterButtons(true, state);
        EnableFiltersByOrderFilter(state);
        ApplyListFilterState(state, nullptr);
    }

    // Period filter from the settings.
    const QDate end = CurrentDate();
    const int years = Cfg().seLstFltr_Prd;
    // The dates are set with m_applyingState raised so the date editors' handlers do not react; it
    // is lowered again before the state is read back and applied.
    m_applyingState = true;
    deLstFltr_LDt->SetDate(end);
    deLstFltr_FDt->SetDate(YearsBack(end, years));
    m_applyingState = false;
    TLstFltr_Status state;
    ReadListFilterState(state);
    // Only the period pair is overridden from the settings (0 on, 1 off); the other pairs keep
    // what ReadListFilterState read from the controls.
    state.Prd.State = Cfg().cbLstFltr_Prd_Enable ? 0 : 1;
    ApplyListFilterState(state, nullptr);

    // The list query composed, then opened.
    BuildRepairListQuery(true, true);
    if (DMConnection && DMConnection->DB.isOpen())
        DMRepairs->qrDvc.Open();
    UpdateRepairCount();

    // The order filter's first order.
    if (DMOrders && DMOrders->qrOrd.Active() && !DMOrders->qrOrd.IsEmpty())
        lcbOrdFltr->SetKeyValue(DMOrders->qrOrd.RowValue(0, DMOrders->qrOrd.FieldByName(QStringLiteral("OrdID"))));
    // Run after the key is set, so the buttons' states and hints reflect the order just chosen.
    UpdateOrderButtons();
}

TRepairListPage::~TRepairListPage()
{
    // The list query's handlers capture this page; putting the previous ones back keeps qrDvc from
    // calling into a destroyed page.
    unhookListEvents();
    if (RepairListBridge() == this)
        SetRepairListBridge(nullptr);
}

// ---------------------------------------------------------------- the data module

void TRepairListPage::connectDataModule()
{
    TDMEvents* events = DMEvents.get();
    // Without the events module, neither the signals nor the table watches are connected, so the
    // list does not follow writes.
    if (!events)
        return;
    // The buttons are rebuilt in every case, but the rebuilt state is applied only when
    // restoreState is true; the change-status menu is rebuilt in both cases.
    connect(events, &TDMEvents::StatusViewsOutOfDate, this, [this](bool restoreState) {
        TLstFltr_Status state;
        BuildStatusFilterButtons(true, state);
        if (restoreState) {
            EnableFiltersByOrderFilter(state);
            ApplyListFilterState(state, nullptr);
        }
        BuildChangeStatusMenu();
    });
    connect(events, &TDMEvents::RepairListClosed, this, [this] { dbgDvc->ClearSelection(); });
    connect(events, &TDMEvents::ListFilterStateLoaded, this,
            [this](bool fltrOn, int height) { showFilterState(fltrOn, height); });
    // The list follows what this copy writes, whichever window wrote it.
    new TTableWatch(this, {QStringLiteral("Dvc"), QStringLiteral("DvcStsHst"), QStringLiteral("DvcOrd")},
                    [this](const TChangeNotices& notices) { repairsWritten(notices); });
    new TTableWatch(this,
                    {QStringLiteral("DvcSts"), QStringLiteral("DvcTp"), QStringLiteral("Brnd"), QStringLiteral("Clnt"),
                     QStringLiteral("Usr"), QStringLiteral("SubDiv"), QStringLiteral("Lbl")},
                    [this](const TChangeNotices& notices) { namesWritten(notices); });
}

void TRepairListPage::repairsWritten(const TChangeNotices& notices)
{
    if (!DMRepairs || !DMRepairs->qrDvc.Active())
        return;
    // The rows of the repairs written: read again (the one being edited stays as typed).
    QList<QVariant> keys;
    // Only Changed notices of Dvc yield keys; e.g. Dvc keys 5 and 9 changed plus a DvcStsHst
    // notice give RefreshRows([5, 9]), and a batch without Dvc changes passes an empty list while
    // still leading to the recount below.
    for (qint64 key : NoticedKeys(notices, QStringLiteral("Dvc"), {TChangeKind::Changed}))
        keys << key;
    DMRepairs->qrDvc.RefreshRows(keys);
    // The counts of the user filters, with the statuses and repairs as they are now.
    UserFilterCountsValid = false;
    RefreshUserFilterCountsAndList();
    UpdateRepairCount();
}

void TRepairListPage::namesWritten(const TChangeNotices& notices)
{
    // Only while browsing: an edit or insert in progress on the list is not disturbed.
    if (!DMRepairs || !DMRepairs->qrDvc.Active() || DMRepairs->qrDvc.State() != dsBrowse)
        return;
    TDataSet& list = DMRepairs->qrDvc;
    // The current repair's key is kept before the rebuild so the cursor can return to it; an empty
    // list gives Null and no Locate follows.
    const QVariant repair = list.IsEmpty() ? QVariant() : list.FieldByName(QStringLiteral("DvcID")).Value();
    // A DvcSts notice takes this branch even when other tables changed in the same batch.
    if (!NoticesOf(notices, {QStringLiteral("DvcSts")}).isEmpty()) {
        // The statuses changed: every view of them and the list's filter follow.
        if (DMStatuses)
            DMStatuses->RefreshStsViews(true);
        // The list's statement is rebuilt without a user-filter recount.
        BuildRepairListQuery(false, false);
    } else {
        // A name the list shows by its key (a type, a maker, a client ...): read the list again.
        RefreshRepairList();
    }
    // The Locate runs only when a repair was current and the list is still open after the rebuild.
    if (!IsNullValue(repair) && list.Active())
        list.Locate(QStringLiteral("DvcID"), repair);
}

void TRepairListPage::hookListEvents()
{
    if (!DMRepairs)
        return;
    // Each open and refresh of the list composes its filter anew (today's date moves on) and
    // shows the count afterwards.
    TDataSet& list = DMRepairs->qrDvc;
    // The handlers found on the query are kept both for chaining and for unhookListEvents to put
    // back.
    m_prevBeforeOpen = list.BeforeOpen;
    m_prevBeforeRefresh = list.BeforeRefresh;
    m_prevAfterOpen = list.AfterOpen;
    m_prevAfterRefresh = list.AfterRefresh;
    // Each wrapper captures its previous handler by value, so the chain stays intact; the earlier
    // handler runs first, then the filter is composed.
    auto before = [this](const std::function<void(TDataSet&)>& previous) {
        return [this, previous](TDataSet& ds) {
            if (previous)
                previous(ds);
            BuildRepairListQuery(true, false);
        };
    };
    // The count is shown after the earlier handler has run.
    auto after = [this](const std::function<void(TDataSet&)>& previous) {
        return [this, previous](TDataSet& ds) {
            if (previous)
                previous(ds);
            UpdateRepairCount();
        };
    };
    list.BeforeOpen = before(m_prevBeforeOpen);
    list.BeforeRefresh = before(m_prevBeforeRefresh);
    list.AfterOpen = after(m_prevAfterOpen);
    list.AfterRefresh = after(m_prevAfterRefresh);
    // Lets unhookListEvents tell whether there is anything to put back.
    m_listHooked = true;
}

void TRepairListPage::unhookListEvents()
{
    // Nothing to restore when the hook never ran or the repairs module is gone.
    if (!m_listHooked || !DMRepairs)
        return;
    TDataSet& list = DMRepairs->qrDvc;
    list.BeforeOpen = m_prevBeforeOpen;
    list.BeforeRefresh = m_prevBeforeRefresh;
    list.AfterOpen = m_prevAfterOpen;
    list.AfterRefresh = m_prevAfterRefresh;
    m_listHooked = false;
}

bool TRepairListPage::GetListFilterState(bool& fltrOn, int& fltrPnlHeight)
{
    // Always succeeds; the height reported is the scroll area's current height, even while it is
    // hidden.
    fltrOn = btExtFltr->isChecked();
    fltrPnlHeight = sbxExtFltr->height();
    return true;
}

void TRepairListPage::showFilterState(bool fltrOn, int fltrPnlHeight)
{
    btExtFltr->setChecked(fltrOn);
    sbxExtFltr->setVisible(fltrOn);
    // A height of zero or less leaves the area's size as it was.
    if (fltrPnlHeight > 0)
        sbxExtFltr->resize(sbxExtFltr->width(), fltrPnlHeight);
}

// ---------------------------------------------------------------- the list

void TRepairListPage::NewRepair()
{
    // As the button: not while the order filter (or the user's rights) keep it disabled.
    if (!tbAdd->isEnabled() || !DMRepairs || !DMRepairs->qrDvc.Active())
        return;
    TDataSet& list = DMRepairs->qrDvc;
    // Pending edits are posted before the new row is appended.
    PostIfEditing(list);
    list.Append();
    // SelectPage is called only when the card page exists; a row that is no longer being inserted
    // after a failed switch is left alone.
    if (!Shell().PageAvailable(QStringLiteral("tsDvc")) || !Shell().SelectPage(QStringLiteral("tsDvc"))) {
        // The card could not open: the new row goes.
        if (list.State() == dsInsert)
            list.Cancel();
    }
}

void TRepairListPage::RefreshRepairList()
{
    if (!DMRepairs || !DMRepairs->qrDvc.Active())
        return;
    // The refresh recomposes the filter and keeps the current repair by its key.
    DMRepairs->qrDvc.Refresh();
    // The AfterRefresh handler also shows the count; this call covers a refresh that leaves the
    // list unchanged too.
    UpdateRepairCount();
}

void TRepairListPage::UpdateRepairCount()
{
    // The list reads its rows as they are needed and in idle time; the count shows once the
    // list is read to its end (the list tells it then).
    const bool active = DMRepairs && DMRepairs->qrDvc.Active();
    // Example: closed list gives "0"; a list read to its end with 250 rows gives "250"; a list
    // still reading gives "…".
    const QString count = !active                            ? QStringLiteral("0")
                          : DMRepairs->qrDvc.AllRowsLoaded() ? QString::number(DMRepairs->qrDvc.RecordCount())
                                                             : QStringLiteral("…");
    // The %d in the resource text is replaced as plain text, not by formatting.
    lbDvcCount->setText(frm_main::rs901.text().replace(QLatin1String("%d"), count));
}

void TRepairListPage::RefreshUserFilterCountsAndList()
{
    // Without a counting function nothing happens, and UserFilterCountsValid stays as it was.
    if (!RefreshUserFilterCounts)
        return;
    // A pressed filter whose button the new counts hide no longer filters: the list is rebuilt.
    QList<QAbstractButton*> pressed;
    // Collected before counting, because only a button that was pressed and visible beforehand and
    // hidden afterwards calls for a rebuild.
    for (QAbstractButton* button : tlbExtFltr->findChildren<QAbstractButton*>())
        if (button->isChecked() && !button->isHidden())
            pressed << button;
    RefreshUserFilterCounts();
    for (QAbstractButton* button : tlbExtFltr->findChildren<QAbstractButton*>())
        if (pressed.contains(button) && button->isHidden()) {
            // One rebuild covers every pressed button the counts hid, so the loop stops at the
            // first.
            BuildRepairListQuery(false, false);
            break;
        }
}

// ---------------------------------------------------------------- the page

void TRepairListPage::Entered(TMainPage*)
{
    // tsDvcLstShow: the selected rows are cleared on every entry.
    dbgDvc->ClearSelection();
    // Back on the list: the user-filter counts are brought up to date.
    if (!UserFilterCountsValid)
        RefreshUserFilterCountsAndList();
    // Shown each time the page is entered, since the list may have changed while another page was
    // active.
    UpdateRepairCount();
    lbDvcCount->show();
}

// The count is the list's: the other pages show other rows.
void TRepairListPage::Left(TMainPage*) { lbDvcCount->hide(); }

QWidget* TRepairListPage::MainControl() const { return dbgDvc; }

bool TRepairListPage::KeyPressed(int key, Qt::KeyboardModifiers modifiers)
{
    // Only a bare Insert adds a repair; Insert with any modifier falls through and is not handled.
    if (key == Qt::Key_Insert && modifiers == Qt::NoModifier) {
        NewRepair();
        return true;
    }
    // F10 is the device-code search's key, used or not.
    if (key != Qt::Key_F10)
        return false;
    // F10 is consumed even while the button is disabled, so it never reaches other handlers.
    if (btFndBC->isEnabled())
        Commands().Run(btFndBC->objectName());
    return true;
}

void TRepairListPage::ApplyUserRights(bool newUser)
{
    // Branch and repairer restrictions of the lists.
    bool restrictionChanged = false;
    if (DMUsers) {
        const int user = DMUsers->GetUsrID(CurrentUserName);
        // With OwnBranchOnly the user's branch key is used, with OwnRepairsOnly the user's own
        // key; without the right each is "%".
        const QString subDiv =
            HeldRight(Rights::OwnBranchOnly) ? restrictionValue(DMUsers->GetUsrSubDiv(user)) : QStringLiteral("%");
        const QString master = HeldRight(Rights::OwnRepairsOnly) ? restrictionValue(user) : QStringLiteral("%");
        TQuery* queries[] = {&DMRepairs->qrDvc, &DMWarehouseDocs->qrTMCDocLst, &DMWarehouseDocs->qrTMCDoc_Dvc};
        for (const auto& [param, value] :
             {std::pair{QStringLiteral("pSubDiv"), subDiv}, std::pair{QStringLiteral("pMstr"), master}}) {
            // Compared only against qrDvc's current value; e.g. pMstr at "%" and a user with
            // OwnRepairsOnly and key 12 gives "12", which differs, so all three queries take "12"
            // and restrictionChanged is set.
            if (DMRepairs->qrDvc.ParamByName(param).Value.toString() == value)
                continue;
            restrictionChanged = true;
            for (TQuery* query : queries)
                query->FindOrAddParam(param).Value = value;
        }
    }

    // Back to the list; the lists follow the new restrictions.
    if ((restrictionChanged || newUser) && Shell().ActivePage() && Shell().ActivePage()->Name() == QLatin1String("tsDvc")) {
        Shell().SelectPage(Name());
        dbgDvc->setFocus();
    }
    if (restrictionChanged && DMRepairs) {
        if (DMRepairs->qrDvc.Active())
            RefreshRepairList();
        // The warehouse lists are refreshed only when they are open.
        for (TQuery* query : std::initializer_list<TQuery*>{&DMWarehouseDocs->qrTMCDocLst, &DMWarehouseDocs->qrTMCDoc_Dvc})
            if (query->Active())
                query->Refresh();
        // For the same user with the filter area on, the counts follow the new restriction here;
        // for a new user the buttons are rebuilt below.
        if (!newUser && btExtFltr->isChecked() && RefreshUserFilterCounts)
            RefreshUserFilterCounts();
    }

    // The new user's list filters.
    if (newUser && DMUsers && DMUsers->tbUsr.Active()) {
        bool fltrOn = false;
        int height = 0;
        // Fills fltrOn and height with the new user's saved filter settings.
        DMQueryHelpers->LoadUsrFltrCfg(CurrentUserName, fltrOn, height);
        BuildUserFilterButtons();
        btExtFltr->setChecked(fltrOn);
        if (height > 0) {
            // The minimum height is cleared first so a smaller saved height can take effect.
            sbxExtFltr->setMinimumHeight(0);
            sbxExtFltr->resize(sbxExtFltr->width(), height);
        }
        // Reported as a change of btExtFltr with NoRebuild false.
        RepairListFilterChanged(btExtFltr, false);
    }

    // The order buttons (the status change needs the right to add statuses).
    UpdateOrderButtons();
}

void TRepairListPage::RestoreState()
{
    RestoreLayout(dbgDvc, &LocalSettings(), QStringLiteral("MainWindow"), LayoutClassInfos(), QStringLiteral("dbgdvclst"));
    // Menu items are synced to the restored columns by field name; an item whose field has no
    // column keeps its check.
    for (QAction* item : miLstCols->actions())
        if (TwudloColumn* column = FindColumnByFieldName(*dbgDvc, item->data().toString()))
            item->setChecked(column->Visible());
}

void TRepairListPage::SaveState()
{
    // The grid layout goes under the same keys RestoreState reads, followed by the filter
    // controls' settings.
    SaveLayout(dbgDvc, &LocalSettings(), QStringLiteral("MainWindow"), LayoutClassInfos(), QStringLiteral("dbgdvclst"));
    SaveListFilterSettings();
}

bool TRepairListPage::eventFilter(QObject* watched, QEvent* event)
{
    // Only a press on the enabled label opens the menu, at the cursor; that press is consumed.
    if (watched == lbFind && event->type() == QEvent::MouseButtonPress && lbFind->isEnabled()) {
        pmFnd->popup(QCursor::pos());
        return true;
    }
    return TMainPage::eventFilter(watched, event);
}

// ---------------------------------------------------------------- building

void TRepairListPage::buildListPage()
{
    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(2, 2, 2, 2);
    page->setSpacing(2);

    // ---- tlbDvc: repair commands, the status filter buttons, warranty and user filters
    tlbDvc = new QWidget(this);
    tlbDvc->setObjectName(QStringLiteral("tlbDvc"));
    auto* dvcBar = new FlowLayout(tlbDvc, 3);
    tbAdd = toolButton(tlbDvc, "tbAdd", "Добавить", "Добавить новый ремонт ...");
    ToolButton3 = toolButton(tlbDvc, "ToolButton3", "Изменить", "Изменить данные об устройстве...");
    btDel = toolButton(tlbDvc, "btDel", "Удалить", "Удалить выбранное устройство из базы ...");
    btCopyRpr = toolButton(tlbDvc, "btCopyRpr", "Копировать", "Копировать выделенный ремонт в новый...");
    btFndBC = toolButton(tlbDvc, "btFndBC", "Код", "Поиск по коду устройства...(F10)");
    for (QWidget* w : std::initializer_list<QWidget*>{tbAdd, ToolButton3, btDel, btCopyRpr, btFndBC})
        dvcBar->addWidget(w);
    // The status buttons follow this marker.
    tbFltrStsStrt = separator(tlbDvc, "tbFltrStsStrt");
    dvcBar->addWidget(tbFltrStsStrt);
    dvcBar->addWidget(separator(tlbDvc));
    cbFltr_Wrnt = new QCheckBox(QStringLiteral("Гарантийные"), tlbDvc);
    cbFltr_Wrnt->setObjectName(QStringLiteral("cbFltr_Wrnt"));
    cbFltr_NotWrnt = new QCheckBox(QStringLiteral("Не гарантийные"), tlbDvc);
    cbFltr_NotWrnt->setObjectName(QStringLiteral("cbFltr_NotWrnt"));
    btFltr_OnlyWrnt = toolButton(tlbDvc, "btFltr_OnlyWrnt", "Только на гарантии", nullptr, true);
    btExtFltr = toolButton(tlbDvc, "btExtFltr", "Фильтры", "Пользовательские фильтры", true);
    for (QWidget* w : std::initializer_list<QWidget*>{cbFltr_Wrnt, cbFltr_NotWrnt, btFltr_OnlyWrnt, btExtFltr})
        dvcBar->addWidget(w);
    page->addWidget(tlbDvc);

    // ---- tbFnd: quick find, period, order filter
    tbFnd = new QWidget(this);
    tbFnd->setObjectName(QStringLiteral("tbFnd"));
    auto* fndBar = new FlowLayout(tbFnd, 4);
    lbFind = new QLabel(tbFnd);
    lbFind->setObjectName(QStringLiteral("lbFind"));
    lbFind->setCursor(Qt::PointingHandCursor);
    lbFind->setToolTip(QStringLiteral("Выбор поля для поиска"));
    edLstFltr = new TwudloDBLookupEdit(tbFnd);
    edLstFltr->setObjectName(QStringLiteral("edLstFltr"));
    edLstFltr->setMinimumWidth(200);
    // The buddy is the lookup's inner editor, so the label's mnemonic focuses the text field.
    lbFind->setBuddy(edLstFltr->Edit());
    btLstFltr = toolButton(tbFnd, "btLstFltr", "Найти", "Фильтр по полю (Enter - вкл., Esc - выкл.)", true);
    buildQuickFindMenu();

    cbLstFltr_Prd = new QCheckBox(QStringLiteral("Период:"), tbFnd);
    cbLstFltr_Prd->setObjectName(QStringLiteral("cbLstFltr_Prd"));
    deLstFltr_FDt = new TwudloDateEdit(tbFnd);
    deLstFltr_FDt->setObjectName(QStringLiteral("deLstFltr_FDt"));
    deLstFltr_FDt->setAccessibleName(QStringLiteral("Начало периода"));
    auto* lbPrdTo = new QLabel(QStringLiteral("по"), tbFnd);
    lbPrdTo->setObjectName(QStringLiteral("lbLstFltr_PrdTo"));
    deLstFltr_LDt = new TwudloDateEdit(tbFnd);
    deLstFltr_LDt->setObjectName(QStringLiteral("deLstFltr_LDt"));
    deLstFltr_LDt->setAccessibleName(QStringLiteral("Конец периода"));
    lbPrdTo->setBuddy(deLstFltr_LDt);
    // Each date editor is wide enough for a sample text longer than any date, plus its drop button
    // and 12 pixels.
    for (TwudloDateEdit* edit : {deLstFltr_FDt, deLstFltr_LDt})
        edit->setMinimumWidth(edit->fontMetrics().horizontalAdvance(QStringLiteral("00.00.00000")) + edit->ButtonWidth() + 12);

    cbOrdFltr = new QCheckBox(QStringLiteral("Наряд"), tbFnd);
    cbOrdFltr->setObjectName(QStringLiteral("cbOrdFltr"));
    cbOrdFltr->setToolTip(QStringLiteral("Фильр по наряду"));
    lcbOrdFltr = new TwudloDBLookupEdit(tbFnd);
    lcbOrdFltr->setObjectName(QStringLiteral("lcbOrdFltr"));
    lcbOrdFltr->setAccessibleName(QStringLiteral("Наряд"));
    lcbOrdFltr->setMinimumWidth(110);
    // Without the orders module the lookup has no source and lists no orders, yet it still accepts
    // only list values.
    if (DMOrders) {
        auto* dsOrd = new TDataSource(&DMOrders->qrOrd, this);
        lcbOrdFltr->SetLookupSource(dsOrd);
        lcbOrdFltr->SetLookupField(QStringLiteral("OrdID"));
        lcbOrdFltr->SetLookupDisplay(QStringLiteral("N"));
    }
    lcbOrdFltr->SetOnlyFromListValues(true);
    btAddToNewOrd = toolButton(tbFnd, "btAddToNewOrd", "В новый наряд", "Добавить выделенные в новый наряд");
    btAddToOrd = toolButton(tbFnd, "btAddToOrd", "В наряд", nullptr);
    btDelFromOrd = toolButton(tbFnd, "btDelFromOrd", "Из наряда", nullptr);
    btDelOrd = toolButton(tbFnd, "btDelOrd", "Удалить наряд", nullptr);
    btChOrdSts = toolButton(tbFnd, "btChOrdSts", "Статус наряда", "Сменить статус всем ремонтам наряда...");
    // The icon indexes refer to DMRefBooks->ImgLst.
    const std::pair<QToolButton*, int> orderImages[] = {
        {btAddToNewOrd, 61}, {btAddToOrd, 62}, {btDelFromOrd, 63}, {btDelOrd, 64}, {btChOrdSts, 65}};
    for (const auto& [button, image] : orderImages) {
        // Icons are set only when the reference books module exists; the text sits beside the icon
        // space either way.
        if (DMRefBooks)
            button->setIcon(DMRefBooks->ImgLst.Image(image));
        button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    }
    pmChOrdSts = new QMenu(this);
    pmChOrdSts->setObjectName(QStringLiteral("pmChOrdSts"));

    // The label and its editor stay together on one row.
    auto* findGroup = new QWidget(tbFnd);
    findGroup->setObjectName(QStringLiteral("pnlLstFltr"));
    auto* findRow = new QHBoxLayout(findGroup);
    findRow->setContentsMargins(0, 0, 0, 0);
    findRow->addWidget(lbFind);
    findRow->addWidget(edLstFltr);
    findRow->addWidget(btLstFltr);
    auto* periodGroup = new QWidget(tbFnd);
    periodGroup->setObjectName(QStringLiteral("pnlLstFltr_Prd"));
    auto* periodRow = new QHBoxLayout(periodGroup);
    periodRow->setContentsMargins(0, 0, 0, 0);
    periodRow->addWidget(cbLstFltr_Prd);
    periodRow->addWidget(deLstFltr_FDt);
    periodRow->addWidget(lbPrdTo);
    periodRow->addWidget(deLstFltr_LDt);
    auto* orderGroup = new QWidget(tbFnd);
    orderGroup->setObjectName(QStringLiteral("pnlOrdFltr"));
    auto* orderRow = new QHBoxLayout(orderGroup);
    orderRow->setContentsMargins(0, 0, 0, 0);
    for (QWidget* w :
         std::initializer_list<QWidget*>{cbOrdFltr, lcbOrdFltr, btAddToNewOrd, btAddToOrd, btDelFromOrd, btDelOrd, btChOrdSts})
        orderRow->addWidget(w);
    fndBar->addWidget(findGroup);
    fndBar->addWidget(separator(tbFnd));
    fndBar->addWidget(periodGroup);
    fndBar->addWidget(separator(tbFnd));
    fndBar->addWidget(orderGroup);
    page->addWidget(tbFnd);

    // ---- user-filter area above the grid, its height set by the splitter
    splExtFltr = new QSplitter(Qt::Vertical, this);
    splExtFltr->setObjectName(QStringLiteral("splExtFltr"));
    sbxExtFltr = new QScrollArea(splExtFltr);
    sbxExtFltr->setObjectName(QStringLiteral("sbxExtFltr"));
    sbxExtFltr->setWidgetResizable(true);
    tlbExtFltr = new QWidget(sbxExtFltr);
    tlbExtFltr->setObjectName(QStringLiteral("tlbExtFltr"));
    // The flow layout is owned by tlbExtFltr and wraps the user-filter buttons.
    new FlowLayout(tlbExtFltr, 2);
    sbxExtFltr->setWidget(tlbExtFltr);
    // Hidden until the user filters are turned on (see showFilterState).
    sbxExtFltr->setVisible(false);
    // Must run after the splitter exists, since the grid is created with the splitter as its
    // parent.
    buildListGrid();
    splExtFltr->addWidget(sbxExtFltr);
    splExtFltr->addWidget(dbgDvc);
    // Extra height goes to the grid (index 1), not to the filter area.
    splExtFltr->setStretchFactor(1, 1);
    page->addWidget(splExtFltr, 1);

    // Wired last, once every control they connect exists.
    wireListFilters();
    connectListCommands();
}

void TRepairListPage::buildListGrid()
{
    dbgDvc = new TwudloDBGrid(splExtFltr);
    dbgDvc->setObjectName(QStringLiteral("dbgDvc"));
    // The grid is only a view: read-only, with insert and delete disabled, while multi-selection
    // is allowed.
    dbgDvc->SetOptions(dgTitles | dgIndicator | dgColumnResize | dgColLines | dgRowLines | dgTabs | dgRowSelect |
                       dgAlwaysShowSelection | dgConfirmDelete | dgMultiselect | dgHeaderHotTracking | dgHeaderPushedLook |
                       dgDisableInsert | dgDisableDelete);
    dbgDvc->SetReadOnly(true);
    struct ColumnInfo {
        const char* field;
        const char* title;
        int width;
    };
    const ColumnInfo columns[] = {
        {"Dt", "Дата", 65},          {"N", "№", 60},
        {"luDvcTpNm", "Тип", 70},    {"luBrndNm", "Производитель", 115},
        {"DvcNm", "Модель", 110},    {"SN", "Сер. №", 65},
        {"luClntNm", "Клиент", 150}, {"luClntAdr", "Адрес", 90},
        {"luClntTel", "Тел.", 90},   {"luStsNm", "Статус", 140},
        {"luMstr", "Мастер", 70},    {"ShortPNts", "Заметки", 76},
        {"clcLbls", "Метки", 100},
    };
    // The order of this table fixes the column indexes used below: 0 is Dt and 12 is clcLbls.
    for (const ColumnInfo& info : columns) {
        TwudloColumn& column = dbgDvc->Columns().Add(QLatin1String(info.field), QString::fromUtf8(info.title), info.width);
        column.SetAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    }
    // The date column takes at least the width of a date as the list writes it.
    const int dateWidth =
        dbgDvc->fontMetrics().horizontalAdvance(DateTimeToStr(QDateTime(QDate(2024, 12, 28), QTime(0, 0)))) + 14;
    // The larger of the preset 65 and the measured width is kept.
    dbgDvc->Columns()[0].SetWidth(std::max(dbgDvc->Columns()[0].Width(), dateWidth));
    dbgDvc->Columns()[12].SetReadOnly(true);
    dbgDvc->Columns()[12].Tag = 1;
    if (DMRepairs) {
        dbgDvc->SetDataSource(&DMRepairs->dsDvc);
        // Connected only with the repairs module; RowsAppended events while reading is unfinished
        // leave the count at "…".
        connect(&DMRepairs->dsDvc, &TDataSource::dataSetEventRaised, this, [this](TDataEvent event, int) {
            if (event == TDataEvent::RowsAppended && DMRepairs && DMRepairs->qrDvc.AllRowsLoaded())
                UpdateRepairCount();  // the list is read to its end: its count is known
        });
    }

    // The grid's pop-up: the columns menu, one item per column.
    pmLst = new QMenu(dbgDvc);
    pmLst->setObjectName(QStringLiteral("pmLst"));
    miLstCols = pmLst->addMenu(QStringLiteral("Колонки"));
    miLstCols->setObjectName(QStringLiteral("miLstCols"));
    // Each item follows its column by field name, wherever the column was moved.
    for (int i = 0; i < dbgDvc->Columns().Count(); ++i) {
        const QString field = dbgDvc->Columns()[i].FieldName();
        QAction* item = miLstCols->addAction(dbgDvc->Columns()[i].Title());
        item->setCheckable(true);
        item->setChecked(dbgDvc->Columns()[i].Visible());
        item->setData(field);
        connect(item, &QAction::toggled, this, [this, field](bool on) {
            if (TwudloColumn* column = FindColumnByFieldName(*dbgDvc, field))
                column->SetVisible(on);
        });
    }
    dbgDvc->setContextMenuPolicy(Qt::CustomContextMenu);
    // The grid reports the point in viewport coordinates, so it is mapped from the viewport to the
    // screen.
    connect(dbgDvc, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { pmLst->popup(dbgDvc->viewport()->mapToGlobal(at)); });
}

void TRepairListPage::buildQuickFindMenu()
{
    pmFnd = new QMenu(this);
    pmFnd->setObjectName(QStringLiteral("pmFnd"));
    // m_quickFindItems keeps this menu order, one item per quick-find field.
    const std::pair<const char*, const char*> items[qfFieldCount] = {
        {"miQFndN", "№ документа"}, {"miQFndClnt", "Клиент"},        {"miQFndAdr", "Адрес"},
        {"miQFndMdl", "Модель"},    {"miQFndSN", "Сер. номер"},      {"miQFndClntTel", "Тел."},
        {"miQFndDvcTp", "Тип"},     {"miQFndBrnd", "Производитель"}, {"miQFndNts", "Примечания для квитка"},
    };
    for (const auto& [name, caption] : items) {
        QAction* item = pmFnd->addAction(QString::fromUtf8(caption));
        item->setObjectName(QLatin1String(name));
        // The item itself is passed as the sender, which tells miQFnd_Click which field was
        // chosen.
        connect(item, &QAction::triggered, this, [this, item] { miQFnd_Click(item); });
        m_quickFindItems << item;
    }
}
