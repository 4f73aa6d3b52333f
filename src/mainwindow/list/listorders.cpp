// The repair list's orders: the order filter's controls, putting the selected repairs into a new
// or the chosen order and taking them out, deleting the chosen order, and a new status for
// every repair of the order.
#include "mainwindow/list/repairlistpage.h"

#include "controls/wudlodbgrid.h"
#include "controls/wudlodblookupedit.h"
#include "core/dm/connection.h"
#include "core/dm/orders.h"
#include "core/dm/repairs.h"
#include "core/dm/statuses.h"
#include "core/frm_dm_refbooks_rs.h"
#include "core/ops/orderrepairs.h"
#include "core/valuehelpers.h"
#include "core/waitscope.h"
#include "coreui/commands.h"
#include "coreui/kit/pagetexts.h"
#include "coreui/potranslator.h"
#include "mainwindow/list/repairlist_rs.h"
#include "platform/dataset/datasethelpers.h"
#include "platform/dataset/prompter.h"
#include "platform/nullvalue.h"

#include <QApplication>
#include <QCheckBox>
#include <QCursor>
#include <QMenu>
#include <QToolButton>

namespace {
// The list's controls come back, and the busy window goes, however the command ends.
class ListControlsOff {
public:
    explicit ListControlsOff(std::function<void(bool)> enable) : m_enable(std::move(enable)) { m_enable(false); }
    ~ListControlsOff() { m_enable(true); }
    ListControlsOff(const ListControlsOff&) = delete;
    ListControlsOff& operator=(const ListControlsOff&) = delete;

private:
    std::function<void(bool)> m_enable;
};

const QString OrderKey = QStringLiteral("OrdID");
}  // namespace

// ---------------------------------------------------------------- the order filter's controls

QVariant TRepairListPage::ChosenOrder() const { return lcbOrdFltr->KeyValue(); }

bool TRepairListPage::OrderChosen() const { return !IsNullValue(ChosenOrder()); }

void TRepairListPage::UpdateOrderButtons()
{
    // The hints name the order by its number, as the lookup shows it.
    QString number;
    if (OrderChosen() && DMOrders && DMOrders->qrOrd.Active())
        number = NvlStr(DMOrders->qrOrd.Lookup(OrderKey, ChosenOrder(), QStringLiteral("N")));
    const bool chosen = OrderChosen();
    btAddToOrd->setToolTip(chosen ? frm_main::rs990.text() + number : QString());
    btDelFromOrd->setToolTip(chosen ? frm_main::rs991.text() + number : QString());
    btDelOrd->setToolTip(chosen ? OrderDeleteQuestion.text() + number : QString());
    // The enabled states are the order commands' own rules (the chosen order, the filter, the
    // right to add statuses).
    UpdateCommandAvailability();
}

void TRepairListPage::SetOrderControlsLock(bool lock)
{
    m_orderControlsLocked = lock;
    cbOrdFltr->setEnabled(!lock);
    UpdateCommandAvailability();
    // The change shows at once, before the long step starts; what the user types meanwhile waits.
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void TRepairListPage::cbOrdFltrChange()
{
    RepairListFilterChanged(cbOrdFltr, false);
    UpdateOrderButtons();
}

void TRepairListPage::lcbOrdFltrChange()
{
    // Choosing an order while the filter is off changes only the buttons; while the list of
    // orders is open and nothing is chosen the list waits for the choice.
    if (cbOrdFltr->isChecked() && !(!OrderChosen() && lcbOrdFltr->IsPopupVisible()))
        BuildRepairListQuery(false, true);
    UpdateOrderButtons();
}

void TRepairListPage::lcbOrdFltrClosePopup()
{
    if (!cbOrdFltr->isChecked() || !DMRepairs)
        return;
    const int chosen = OrderChosen() ? ChosenOrder().toInt() : 0;
    if (chosen != NvlInt(DMRepairs->qrDvc.ParamByName(QStringLiteral("pOrdID")).Value))
        BuildRepairListQuery(false, true);
}

// ---------------------------------------------------------------- the selected repairs

QList<qint64> TRepairListPage::selectedRepairKeys()
{
    QList<qint64> keys;
    TDataSet& list = DMRepairs->qrDvc;
    const TField& key = list.FieldByName(QStringLiteral("DvcID"));
    // Rows whose bookmark is no longer valid (gone from the list) are skipped.
    for (const TBookmark& bookmark : dbgDvc->SelectedRows()) {
        const int row = list.BookmarkRow(bookmark);
        if (row >= 0 && !IsNullValue(list.RowValue(row, key)))
            keys << list.RowValue(row, key).toLongLong();
    }
    // The current repair always takes part.
    const QVariant current = key.Value();
    if (!IsNullValue(current) && !keys.contains(current.toLongLong()))
        keys << current.toLongLong();
    return keys;
}

void TRepairListPage::setWaitProgress(int done, int count)
{
    IBusyWindow* window = BusyWindow();
    if (!window)
        return;
    window->SetProgress(count > 1 ? (done - 1) * 100 / (count - 1) : 0);
}

void TRepairListPage::addSelectedToOrder(bool newOrder)
{
    if (!DMRepairs || !DMOrders || !DMConnection || !DMRepairs->qrDvc.Active() || DMRepairs->qrDvc.IsEmpty())
        return;
    TDataSet& orders = DMOrders->qrOrd;
    QVariant order = ChosenOrder();
    {
        const TWaitScope wait(frm_main::rs015);
        const ListControlsOff off([this](bool on) { setListControlsEnabled(on); });
        if (newOrder) {
            // A new order: dated today and numbered by the order rules when it is posted.
            PostIfEditing(orders);
            if (!orders.Active())
                orders.Open();
            orders.Append();
            orders.Post();
            if (orders.PostFailed())
                return;
            order = orders.FieldByName(OrderKey).Value();
        }
        if (IsNullValue(order))
            return;
        const QList<qint64> keys = selectedRepairKeys();
        AddRepairsToOrder(DMConnection->DB, order.toLongLong(), keys,
                          [this, count = int(keys.size())](int done) { setWaitProgress(done, count); });
        if (IBusyWindow* window = BusyWindow())
            window->SetProgress(0);
        if (newOrder)
            lcbOrdFltr->SetKeyValue(order);
        // The list shows the order's repairs.
        cbOrdFltr->setChecked(true);
        dbgDvc->ClearSelection();
    }
    UpdateOrderButtons();
}

void TRepairListPage::btAddToNewOrdClick() { addSelectedToOrder(true); }

void TRepairListPage::btAddToOrdClick()
{
    if (OrderChosen())
        addSelectedToOrder(false);
}

void TRepairListPage::btDelFromOrdClick()
{
    if (!OrderChosen() || !DMRepairs || !DMConnection || !DMRepairs->qrDvc.Active() || DMRepairs->qrDvc.IsEmpty())
        return;
    const TWaitScope wait(frm_main::rs015);
    {
        const ListControlsOff off([this](bool on) { setListControlsEnabled(on); });
        const QList<qint64> keys = selectedRepairKeys();
        RemoveRepairsFromOrder(DMConnection->DB, ChosenOrder().toLongLong(), keys,
                               [this, count = int(keys.size())](int done) { setWaitProgress(done, count); });
        if (IBusyWindow* window = BusyWindow())
            window->SetProgress(0);
        dbgDvc->ClearSelection();
    }
    // The removed repairs leave the list of the order.
    if (cbOrdFltr->isChecked())
        RefreshRepairList();
    else
        cbOrdFltr->setChecked(true);
}

void TRepairListPage::btDelOrdClick()
{
    if (!OrderChosen() || !DMOrders)
        return;
    TDataSet& orders = DMOrders->qrOrd;
    if (!orders.Active() || !orders.Locate(OrderKey, ChosenOrder()))
        return;
    // The order rules ask first; No ends the command here with everything as it was.
    orders.Delete();
    if (orders.DeleteFailed())
        return;
    {
        const TWaitScope wait(frm_main::rs015);
        const ListControlsOff off([this](bool on) { setListControlsEnabled(on); });
        dbgDvc->ClearSelection();
        // The list returns to the filters it had before the order filter.
        cbOrdFltr->setChecked(false);
        lcbOrdFltr->SetKeyValue(orders.IsEmpty() ? QVariant() : orders.FieldByName(OrderKey).Value());
    }
    UpdateOrderButtons();
}

void TRepairListPage::ShowOrderRepairs(const QVariant& order)
{
    if (IsNullValue(order))
        return;
    lcbOrdFltr->SetKeyValue(order);
    cbOrdFltr->setChecked(true);
    dbgDvc->ClearSelection();
    Shell().SelectPage(Name());
}

void TRepairListPage::DeleteOrder(const QVariant& order)
{
    if (IsNullValue(order))
        return;
    lcbOrdFltr->SetKeyValue(order);
    btDelOrdClick();
}

// ---------------------------------------------------------------- a new status for the order

void TRepairListPage::BuildChangeStatusMenu()
{
    pmChOrdSts->clear();
    if (!DMStatuses || !DMStatuses->tbDvcSts.Active())
        return;
    TDataSet& statuses = DMStatuses->tbDvcSts;
    const TField& key = statuses.FieldByName(QStringLiteral("StsID"));
    const TField& name = statuses.FieldByName(QStringLiteral("StsNm"));
    for (int row = 0; row < statuses.RecordCount(); ++row) {
        const int status = NvlInt(statuses.RowValue(row, key));
        QAction* item = pmChOrdSts->addAction(NvlStr(statuses.RowValue(row, name)));
        item->setProperty(DataTextProperty, true);  // a status name, not a caption
        item->setData(status);
        const int image = DMStatuses->StsImgIdx(status);
        if (image >= 0)
            item->setIcon(QIcon(DMStatuses->StsImgLst.at(image)));
        connect(item, &QAction::triggered, this, [this, status] { RunShowingErrors([this, status] { miChStsClick(status); }); });
    }
}

void TRepairListPage::btChOrdStsClick()
{
    if (!cbOrdFltr->isChecked() || !DMRepairs || !DMRepairs->qrDvc.Active() || DMRepairs->qrDvc.IsEmpty())
        return;
    // At the mouse when clicked; below the button when pressed from the keyboard.
    const bool byMouse = btChOrdSts->rect().contains(btChOrdSts->mapFromGlobal(QCursor::pos()));
    pmChOrdSts->popup(byMouse ? QCursor::pos() : btChOrdSts->mapToGlobal(QPoint(0, btChOrdSts->height())));
}

void TRepairListPage::miChStsClick(int status)
{
    if (!DMRepairs || !DMStatuses || !DMRepairs->qrDvc.Active() || DMRepairs->qrDvc.IsEmpty())
        return;
    TDataSet& list = DMRepairs->qrDvc;
    TDataSet& history = DMStatuses->qrDvcStsHst;
    // The controls are unlocked, the list's position and controls restored and the busy window
    // hidden however the walk ends (a status rule may refuse with its message).
    struct Restore {
        TRepairListPage* page;
        TDataSet& list;
        TDataSet& history;
        TBookmark position;
        bool historyWasOpen;
        ~Restore()
        {
            if (list.Active() && list.BookmarkValid(position))
                list.GotoBookmark(position);
            if (historyWasOpen && list.Active() && !history.Active())
                history.Open();
            page->setListControlsEnabled(true);
            page->SetOrderControlsLock(false);
        }
    };
    SetOrderControlsLock(true);
    const TWaitScope wait(frm_main::rs015, true);
    const Restore restore{this, list, history, list.GetBookmark(), history.Active()};
    setListControlsEnabled(false);

    // The repairs are taken by key before the first write: a new status moves a row when the
    // list is sorted by status, and a walk by position would skip or repeat repairs.
    const TField& key = list.FieldByName(QStringLiteral("DvcID"));
    const TField& lastStatus = list.FieldByName(QStringLiteral("LSts"));
    const int n = list.RecordCount();
    QList<QVariant> repairs;
    for (int row = 0; row < n; ++row)
        if (IsNullValue(list.RowValue(row, lastStatus)) || NvlInt(list.RowValue(row, lastStatus)) != status)
            repairs << list.RowValue(row, key);

    int count = 0;
    for (const QVariant& repair : repairs) {
        if (!list.Locate(QStringLiteral("DvcID"), repair))
            continue;
        // Each repair is its own write, through the status rules (right, date, last status).
        history.Close();
        history.Open();
        history.Append();
        history.FieldByName(QStringLiteral("Sts")).SetValue(status);
        history.Post();
        history.Close();
        ++count;
        if (IBusyWindow* window = BusyWindow())
            window->SetProgress(count * 100 / n);
    }
}
