/*
 * Shows DMWarehouse->qrAvlTMC through dsAvlTMC in the grid and the quick-search editor. Entering
 * the page closes the list, posts pending document edits, sets the parameters and the in-stock
 * filter, reopens it and binds both controls. Leaving unbinds them and closes the list. A table
 * watch on TMCMv, TMCDoc and TMC refreshes the open list and keeps the current row. The page also
 * registers or unregisters the tool bar's goods search as the search service comes and goes. When
 * that search runs over this page, it detaches the controls around it and re-reads the list
 * afterwards.
 */
#include "mainwindow/avl/availabilitypage.h"

#include "controls/wudlodbgrid.h"
#include "controls/wudlodblookupedit.h"
#include "core/availability.h"
#include "core/dm/repairmaterials.h"
#include "core/dm/warehouse.h"
#include "core/dm/warehousedocs.h"
#include "core/frm_main_rs.h"
#include "core/waitscope.h"
#include "coreui/goodsservices.h"
#include "coreui/kit/analogues.h"
#include "coreui/tablewatch.h"
#include "mainwindow/kit/fieldwidgets.h"
#include "mainwindow/kit/grids.h"
#include "platform/dataset/datasethelpers.h"
#include "platform/dataset/prompter.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace {
// The analogue column: the row's group opens the analogues window, which refreshes the list
// when it changed analogues (mode bit 1), under the busy window.
constexpr int AnalogueRefreshMode = 2;

// Posts the pending edits of the warehouse and repair-material datasets so that a list read next
// includes them. Each data module is skipped when it is absent. The repair's own document
// (qrDvc_TMCDoc) is posted only when withRepairDocuments is true.
void postDocumentEdits(bool withRepairDocuments)
{
    if (DMWarehouseDocs) {
        PostIfEditing(DMWarehouseDocs->qrTMCDocLst);
        PostIfEditing(DMWarehouseDocs->qrTMCDoc_Tbl);
    }
    if (DMRepairMaterials) {
        if (withRepairDocuments)
            PostIfEditing(DMRepairMaterials->qrDvc_TMCDoc);
        PostIfEditing(DMRepairMaterials->qrDvc_TMCMv);
    }
}
}  // namespace

TAvailabilityPage::TAvailabilityPage(IMainShell& shell) : TMainPage(shell, QStringLiteral("tsAvlTMC"), QStringLiteral("Наличие"))
{
    auto* layout = new QVBoxLayout(this);
    auto* search = new QHBoxLayout;
    // The editor displays TMCNm and carries TMCID as its key, over the same data source as the
    // grid (see bind).
    lcbAvlTMCFnd = CardLookupEdit(this, "lcbAvlTMCFnd", "TMCNm", "TMCID");
    lcbAvlTMCFnd->setToolTip(QStringLiteral("Быстрый поиск"));
    lcbAvlTMCFnd->SetSearchOnlyFromBegin(false);
    search->addWidget(LabelFor(this, "lbAvlTMCFnd", QStringLiteral("Поиск по наименованию: "), lcbAvlTMCFnd));
    search->addWidget(lcbAvlTMCFnd, 1);
    layout->addLayout(search);

    dbgAvlTMC = Named(new TwudloDBGrid(this), "dbgAvlTMC");
    dbgAvlTMC->setAccessibleName(QStringLiteral("Наличие"));
    // A read-only row-select grid: editing is turned off, and inserting or deleting rows is
    // disabled.
    dbgAvlTMC->SetOptions((dbgAvlTMC->Options() | dgRowSelect | dgAlwaysShowSelection | dgDisableInsert | dgDisableDelete) &
                          ~dgEditing);
    const struct {
        const char* field;
        const char* title;
        int width;
    } columns[] = {{"SthNm", "Склад", 120},       {"TMCArt", "Артикул", 90}, {"TMCNm", "Наименование", 300},
                   {"TMCDsc", "Примечания", 200}, {"Avl", "Кол-во", 70},     {"Prc", "Цена", 90},
                   {"Cmptb", "Аналоги", 75}};
    for (const auto& c : columns) {
        TwudloColumn& column = dbgAvlTMC->Columns().Add(QLatin1String(c.field));
        column.SetTitle(QString::fromUtf8(c.title));
        column.SetWidth(c.width);
    }
    // The click handler ignores the column it is given; dbgAvlTMCCellClick looks the Cmptb column
    // up again.
    WireAnalogueColumn(*dbgAvlTMC, QStringLiteral("Cmptb"), [this](TCustomWudloDBGrid&, TwudloColumn&) { dbgAvlTMCCellClick(); });
    layout->addWidget(dbgAvlTMC, 1);

    // Stock moves with the documents' rows; names, notes and groups with the goods.
    m_stockWatch = new TTableWatch(this, {QStringLiteral("TMCMv"), QStringLiteral("TMCDoc"), QStringLiteral("TMC")},
                                   [](const TChangeNotices&) {
                                       // Notices that arrive while the list is closed do nothing;
                                       // the next tsAvlTMCShow reads the list afresh anyway.
                                       if (!DMWarehouse || !DMWarehouse->qrAvlTMC.Active())
                                           return;
                                       TDataSet& list = DMWarehouse->qrAvlTMC;
                                       // The bookmark brings the cursor back to the same row after
                                       // the refresh, but only while that row still exists.
                                       const TBookmark bookmark = list.GetBookmark();
                                       list.Refresh();
                                       if (list.BookmarkValid(bookmark))
                                           list.GotoBookmark(bookmark);
                                   });
}

void TAvailabilityPage::UpdateCommandAvailability()
{
    // The tool bar's goods search, from any page, while the search window is there to run it.
    const QString command = QStringLiteral("tbFndTMC");
    // m_searchRegistered records only the page's own registration. The page therefore never
    // unregisters a command that another owner registered, and the IsRegistered check keeps it
    // from registering twice.
    const bool searchThere = Commands().Has(Services::SearchGoods);
    if (searchThere && !Commands().IsRegistered(command)) {
        m_searchRegistered = true;
        TCommandSpec spec;
        spec.run = [this] { RunShowingErrors([this] { tbFndTMCClick(); }); };
        Commands().Register(command, spec, this);
    } else if (!searchThere && m_searchRegistered) {
        m_searchRegistered = false;
        Commands().Unregister(command);
    }
}

void TAvailabilityPage::Entered(TMainPage*)
{
    // A failure while reading the list is shown to the user and not passed on to the shell.
    RunShowingErrors([this] { tsAvlTMCShow(); });
}

void TAvailabilityPage::Left(TMainPage*) { tsAvlTMCHide(); }

QWidget* TAvailabilityPage::MainControl() const { return dbgAvlTMC; }

void TAvailabilityPage::bind(bool on)
{
    // A null source, when switching off or without the data module, detaches the grid and the
    // editor together.
    TDataSource* source = on && DMWarehouse ? &DMWarehouse->dsAvlTMC : nullptr;
    dbgAvlTMC->SetDataSource(source);
    lcbAvlTMCFnd->SetLookupSource(source);
}

void TAvailabilityPage::tsAvlTMCShow()
{
    if (!DMWarehouse)
        return;
    const TWaitScope wait(frm_main::rs015, true);
    TQuery& list = DMWarehouse->qrAvlTMC;
    // The list is closed before its parameters and filter change, and edits are posted before it
    // reopens, so the new read sees both.
    list.Close();
    postDocumentEdits(true);
    // The three parameters all get "%" rather than a chosen warehouse, name or item; only
    // InStockFilter narrows the rows, locally.
    for (const char* name : {"[pSthID]", "[pTMCNm]", "[pTMCID]"})
        list.ParamByName(QLatin1String(name)).Value = QStringLiteral("%");
    list.SetFilter(InStockFilter);
    list.SetFiltered(true);
    list.Open();
    bind(true);
    // Notices gathered before this read are dropped so that the watch does not refresh a list that
    // was just read.
    m_stockWatch->Discard();  // read just now
}

void TAvailabilityPage::tsAvlTMCHide()
{
    if (!DMWarehouse)
        return;
    const TWaitScope wait(frm_main::rs015);
    // The controls are detached before the list closes.
    bind(false);
    DMWarehouse->qrAvlTMC.Close();
}

void TAvailabilityPage::tbFndTMCClick()
{
    // An empty result means no search service is present, and the click does nothing.
    const auto search = Commands().Find(Services::SearchGoods);
    if (!search)
        return;
    const TWaitScope wait(frm_main::rs015, true);
    // Unlike tsAvlTMCShow, this leaves the repair's document dataset unposted.
    postDocumentEdits(false);
    // From another page the search runs at once, since this page's list was already closed when
    // the page was left.
    if (Shell().ActivePage() != this) {
        search();
        return;
    }
    // The page's list is not the search window's: it lets go meanwhile and shows the stock
    // anew after, whatever was bought or written off in between.
    TDataSource* gridSource = dbgAvlTMC->DataSource();
    TDataSource* searchSource = lcbAvlTMCFnd->LookupSource();
    dbgAvlTMC->SetDataSource(nullptr);
    lcbAvlTMCFnd->SetLookupSource(nullptr);
    try {
        search();
    } catch (...) {
        dbgAvlTMC->SetDataSource(gridSource);
        lcbAvlTMCFnd->SetLookupSource(searchSource);
        throw;
    }
    dbgAvlTMC->SetDataSource(gridSource);
    lcbAvlTMCFnd->SetLookupSource(searchSource);
    tsAvlTMCShow();
}

void TAvailabilityPage::dbgAvlTMCCellClick()
{
    TwudloColumn* column = nullptr;
    // If several columns hold Cmptb, the last one wins. With none, the click does nothing.
    for (int i = 0; i < dbgAvlTMC->Columns().Count(); ++i)
        if (dbgAvlTMC->Columns().Items(i).FieldName() == QLatin1String("Cmptb"))
            column = &dbgAvlTMC->Columns().Items(i);
    if (column)
        ShowAnalogues(*dbgAvlTMC, *column, AnalogueRefreshMode, true, nullptr);
}
