/*
 * Builds the card's money page: a grid of the repair's money rows, an add menu whose items write
 * one row for parts, works, both together or the rest still to pay, and a cash posting button.
 * Totals come from the repair works' qrDvc_Ttl row, and every add path ends in AddRow on
 * DMMoney->qrDvcCsh. Money that was actually taken is passed to storeTakenMoney. That is a receipt
 * printed by the fiscal receipt window and received through the AddRepairPayment service, or a
 * confirmed cash posting. When that write fails, m_heldRow stays set and the row stays in edit,
 * and StoreHeldRows and Leaving keep the card open until it is stored. A handler on the money data
 * source drops the flag once the row is no longer pending.
 */
#include "mainwindow/card/moneypage.h"

#include "controls/wudlodbgrid.h"
#include "core/dm/money.h"
#include "core/dm/moneydefaults.h"
#include "core/dm/repairmaterials.h"
#include "core/dm/repairs.h"
#include "core/dm/repairworks.h"
#include "core/dm/users.h"
#include "core/frm_dm_works_rs.h"
#include "core/gunit.h"
#include "core/valuehelpers.h"
#include "coreui/kit/moneyrow.h"
#include "coreui/moneyservices.h"
#include "mainwindow/kit/fieldwidgets.h"
#include "mainwindow/kit/gridpage.h"
#include "mainwindow/kit/rights.h"
#include "platform/clock.h"
#include "platform/dataset/datasethelpers.h"
#include "platform/dataset/prompter.h"
#include "platform/errors.h"

#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// Columns of the grid: the amount (1) takes a typed payment, the purpose (2) a chosen one.
constexpr int AmountColumn = 1;
constexpr int PurposeColumn = 2;
}  // namespace

TCardMoneyPage::TCardMoneyPage(QWidget* parent) : TCardSubPage(QStringLiteral("tsDvcCsh"), QStringLiteral("Деньги"), parent)
{
    auto* layout = new QVBoxLayout(this);
    Money = new TGridPage(Named(new TwudloDBGrid, "dbgDvcCsh"), nullptr, this);
    dbgDvcCsh = Money->Grid();
    btAddCsh = Money->AddTool(TGridTool::Add, "btAddCsh", QStringLiteral("Добавить запись"));
    btEdtCsh = Money->AddTool(TGridTool::Edit, "btEdtCsh", QStringLiteral("Изменить запись"));
    btDelCsh = Money->AddTool(TGridTool::Delete, "btDelCsh", QStringLiteral("Удалить запись"));
    // Both entry columns are the amount column, so a new row and an edited one both start on Amt.
    Money->SetEntryColumns(AmountColumn, AmountColumn);
    pmAddDvcCsh = Named(new QMenu(this), "pmAddDvcCsh");
    pmAddDvcCsh->setAccessibleName(QStringLiteral("Добавить запись"));
    // Actions are created without text: pmAddDvcCshPopup fills their captions each time the menu
    // opens, from the current totals.
    const auto item = [this](const char* name) {
        QAction* action = pmAddDvcCsh->addAction(QString());
        action->setObjectName(QLatin1String(name));
        return action;
    };
    miAddDvcCshT = item("miAddDvcCshT");
    miAddDvcCshW = item("miAddDvcCshW");
    miAddDvcCshTW = item("miAddDvcCshTW");
    miAddDvcCshTW1 = item("miAddDvcCshTW1");
    pmAddDvcCsh->addSeparator();
    miAddDvcCshRmd = item("miAddDvcCshRmd");
    btAddCsh->setMenu(pmAddDvcCsh);
    // In this mode the button body runs the grid page's add tool and its arrow opens the menu.
    btAddCsh->setPopupMode(QToolButton::MenuButtonPopup);

    SetupMoneyGrid(*dbgDvcCsh,
                   {{"Dt", "Дата", 120},
                    {"Amt", "Сумма", 150},
                    {"luDestPayNm", "Назначение", 85},
                    {"clcOpr", "Операция", 100, true},
                    {"Nts", "Примечания", 420},
                    {"clcLog", " ", 250, true}},
                   QStringLiteral("Положительные суммы - приход, отрицательные - расход."));
    DrawOperationImages(*dbgDvcCsh, true);
    layout->addWidget(Money, 1);

    // Placed by the card in its bottom panel.
    btAddRprToCsh = Named(new QPushButton(QStringLiteral("Провести по кассе..."), this), "btAddRprToCsh");
    btAddRprToCsh->setToolTip(QStringLiteral("Провести оплату ремонта по кассе"));
    // Set once here, and again in ApplyUserRights, because the service and the right are checked
    // at the time of the call.
    UpdateCashPostingButton();

    connect(pmAddDvcCsh, &QMenu::aboutToShow, this, [this] { pmAddDvcCshPopup(); });
    // Each item runs inside RunMoneyAction, so an error raised while adding a row is handled there
    // rather than escaping the menu.
    connect(miAddDvcCshT, &QAction::triggered, this, [this] { RunMoneyAction([this] { miAddDvcCshTClick(); }); });
    connect(miAddDvcCshW, &QAction::triggered, this, [this] { RunMoneyAction([this] { miAddDvcCshWClick(); }); });
    connect(miAddDvcCshTW, &QAction::triggered, this, [this] { RunMoneyAction([this] { miAddDvcCshTWClick(); }); });
    connect(miAddDvcCshTW1, &QAction::triggered, this, [this] { RunMoneyAction([this] { miAddDvcCshTW1Click(); }); });
    connect(miAddDvcCshRmd, &QAction::triggered, this, [this] { RunMoneyAction([this] { miAddDvcCshRmdClick(); }); });
    connect(btAddRprToCsh, &QPushButton::clicked, this, [this] { btAddRprToCshClick(); });
    // The service is registered with this page as its owner, and the receipt text is passed on to
    // addReceiptPayment.
    Commands().Provide(
        Services::AddRepairPayment, [this](const QString& text) { addReceiptPayment(text); }, this);
    // The held row is stored or gone once the money rows are browsed again.
    if (DMMoney)
        connect(&DMMoney->dsDvcCsh, &TDataSource::dataSetEventRaised, this, [this] {
            // Without this, a flag left from a failed write would stay set after the row was
            // stored, cancelled or left. A later row could then be treated as held.
            if (!heldRowPending())
                m_heldRow = false;
        });
}

namespace {
// Opens a dataset for the time of a scope when it was closed, and closes it again after.
class TOpenedFor {
public:
    // Remembers whether the dataset was already active, so the destructor closes only what this
    // object opened.
    explicit TOpenedFor(TDataSet& dataSet) : m_dataSet(dataSet), m_wasOpen(dataSet.Active())
    {
        if (!m_wasOpen)
            m_dataSet.Open();
    }
    // A dataset still in insert or edit, such as a receipt row held after a failed write, is left
    // open so the card can show it.
    ~TOpenedFor()
    {
        // A row the user chose to leave unsaved stays where the card will show it.
        if (!m_wasOpen && m_dataSet.State() == dsBrowse)
            m_dataSet.Close();
    }
    // Copying is removed so that two objects can never close the same dataset.
    TOpenedFor(const TOpenedFor&) = delete;
    TOpenedFor& operator=(const TOpenedFor&) = delete;

private:
    TDataSet& m_dataSet;
    bool m_wasOpen;
};
}  // namespace

void TCardMoneyPage::addReceiptPayment(const QString& receiptText)
{
    // Both modules are needed: the totals come from repair works and the row goes into money.
    if (!DMRepairWorks || !DMMoney)
        return;
    // The list shows the repair too: its totals and money rows are read for the time of it.
    const TOpenedFor totals(DMRepairWorks->qrDvc_Ttl);
    const TOpenedFor money(DMMoney->qrDvcCsh);
    // FiscalReceipt makes the note come from the repair row, adds the receipt text and stores the
    // row through storeTakenMoney.
    miAddDvcCshTW1Click(TMoneyOrigin::FiscalReceipt, receiptText);
}

// ---------------------------------------------------------------- the sub-page

QList<TDataSet*> TCardMoneyPage::DetailDataSets() const
{
    if (!DMMoney)
        return {};
    return {&DMMoney->qrDvcCsh};
}

void TCardMoneyPage::AttachControls() { Money->SetDataSource(DMMoney ? &DMMoney->dsDvcCsh : nullptr); }

void TCardMoneyPage::DetachControls() { Money->SetDataSource(nullptr); }

void TCardMoneyPage::Leaving()
{
    // A money row that can't be stored keeps the page, and the row: the user may try again.
    TDataSet* money = Money->DataSet();
    if (!money || !money->Active())
        return;
    bool stored = false;
    // The page is kept with Abort() when RunMoneyAction reports failure or when StoreMoneyRow
    // returns false. Either way the unsaved row stays for another try.
    if (!RunMoneyAction([money, &stored] { stored = StoreMoneyRow(*money); }) || !stored)
        Abort();
}

bool TCardMoneyPage::heldRowPending() const
{
    const TDataSet* money = DMMoney ? &DMMoney->qrDvcCsh : nullptr;
    // A held row counts only while the money query is still editing: once it is posted or
    // cancelled there is nothing left to store.
    return m_heldRow && money && IsEditing(*money);
}

// The flag is the inverse of the write's result: success clears it, and failure marks the row as
// held.
void TCardMoneyPage::storeTakenMoney(TDataSet& money) { m_heldRow = !StoreMoneyRow(money); }

bool TCardMoneyPage::StoreHeldRows()
{
    // Nothing held: the flag is reset so a stale value can't block a later call.
    if (!heldRowPending()) {
        m_heldRow = false;
        return true;
    }
    TDataSet* money = &DMMoney->qrDvcCsh;
    bool stored = false;
    // stored stays false when RunMoneyAction fails before the lambda sets it, so an error and a
    // failed write both lead to the warning.
    if (RunMoneyAction([this, money, &stored] {
            storeTakenMoney(*money);
            stored = !m_heldRow;
        }) &&
        stored)
        return true;
    // Returning false tells the card to stay open, as the rs975 text says.
    MessageDlg(frm_main::rs975, mtWarning, mbOK);
    return false;
}

void TCardMoneyPage::ApplyUserRights() { UpdateCashPostingButton(); }

QList<QWidget*> TCardMoneyPage::ReadOnlyExceptions() const
{
    // The lcbLnk widget is searched among all descendants. When there is none, no widget is
    // exempt.
    if (QWidget* link = findChild<QWidget*>(QStringLiteral("lcbLnk")))
        return {link};
    return {};
}

bool TCardMoneyPage::CashPostingPossible() const
{
    // Without the cash posting dialog the button can't do its work: it stays disabled.
    return Commands().Has(Services::ShowCshRec) && HeldRight(Rights::ViewMoney);
}

void TCardMoneyPage::UpdateCashPostingButton() { btAddRprToCsh->setEnabled(CashPostingPossible()); }

// ---------------------------------------------------------------- amounts and texts

TCardMoneyPage::Totals TCardMoneyPage::RepairTotals() const
{
    // A default Totals is returned when the works module is missing or the totals query is closed
    // or empty.
    Totals totals;
    if (!DMRepairWorks)
        return totals;
    TDataSet& ttl = DMRepairWorks->qrDvc_Ttl;
    if (!ttl.Active() || ttl.IsEmpty())
        return totals;
    // Goods, works and money already paid are read from TMC, Wrk and Mny through NvlCurr.
    totals.goods = NvlCurr(ttl.FieldByName(QStringLiteral("TMC")).Value());
    totals.works = NvlCurr(ttl.FieldByName(QStringLiteral("Wrk")).Value());
    totals.money = NvlCurr(ttl.FieldByName(QStringLiteral("Mny")).Value());
    return totals;
}

QString TCardMoneyPage::PageCaption(const char* name) const
{
    // Only the nearest QTabWidget ancestor is searched; the break below stops the walk after it
    // even when no tab matches.
    for (QWidget* w = parentWidget(); w; w = w->parentWidget()) {
        auto* tabs = qobject_cast<QTabWidget*>(w);
        if (!tabs)
            continue;
        for (int i = 0; i < tabs->count(); ++i)
            if (tabs->widget(i)->objectName() == QLatin1String(name))
                return tabs->tabText(i).remove(QLatin1Char('&'));
        break;
    }
    // Fallback when no tab matched: a sibling sub-page's own caption. With neither, the result is
    // an empty string.
    const auto* page = parentWidget() ? parentWidget()->findChild<TCardSubPage*>(QLatin1String(name)) : nullptr;
    return page ? page->Caption() : QString();
}

QString TCardMoneyPage::NoteHead(bool fromRow) const
{
    QString number, date;
    const QWidget* card = parentWidget();
    // The card is found as the nearest ancestor named tsDvc.
    while (card && card->objectName() != QLatin1String("tsDvc"))
        card = card->parentWidget();
    const auto* edN = card ? card->findChild<QLineEdit*>(QStringLiteral("edN")) : nullptr;
    const auto* deDt = card ? card->findChild<QLineEdit*>(QStringLiteral("deDt")) : nullptr;
    // The card's editors are used only when both are found and fromRow is false. Otherwise the
    // repair row's N and Dt are used as displayed, and with no row both stay empty.
    if (!fromRow && edN && deDt) {
        number = edN->text();
        date = deDt->displayText();
    } else if (DMRepairs && DMRepairs->qrDvc.Active() && !DMRepairs->qrDvc.IsEmpty()) {
        number = DMRepairs->qrDvc.FieldByName(QStringLiteral("N")).DisplayText();
        date = DMRepairs->qrDvc.FieldByName(QStringLiteral("Dt")).DisplayText();
    }
    // No closing parenthesis is added: callers append ")" or ") - <caption>". For example, number
    // 123 and date D give "№ 123 (D) - <parts caption>".
    return QStringLiteral("№ ") + number + QStringLiteral(" (") + date;
}

// ---------------------------------------------------------------- the add menu

void TCardMoneyPage::pmAddDvcCshPopup()
{
    const Totals t = RepairTotals();
    const QString goods = PageCaption("tsDvcTMC") + QStringLiteral(": ") + MenuAmountText(t.goods);
    const QString works = PageCaption("tsWrk") + QStringLiteral(": ") + MenuAmountText(t.works);
    miAddDvcCshT->setText(goods);
    miAddDvcCshW->setText(works);
    miAddDvcCshTW->setText(goods + QStringLiteral(" + ") + works);
    miAddDvcCshTW1->setText(PageCaption("tsDvcTMC") + QStringLiteral(" + ") + PageCaption("tsWrk") + QStringLiteral(": ") +
                            MenuAmountText(t.goods + t.works));
    // The rest is goods plus works minus the money already recorded. For example, 500 + 300 - 600
    // gives 200, and a zero rest disables the item.
    const Currency rest = t.goods + t.works - t.money;
    miAddDvcCshRmd->setText(frm_dm::rs057.text() + QStringLiteral(": ") + MenuAmountText(rest));
    miAddDvcCshRmd->setEnabled(!rest.isZero());
    SetItemImage(miAddDvcCshRmd, MoneyImageIndex(rest));
}

void TCardMoneyPage::AddRow(Currency amount, const std::optional<QVariant>& destPay, const QString& note, TRowPost post)
{
    TDataSet& money = DMMoney->qrDvcCsh;
    // The money query is opened on demand, so an add works even when the page's rows were not
    // loaded yet.
    if (!money.Active())
        money.Open();
    money.Append();
    money.FieldByName(QStringLiteral("Amt")).SetValue(QVariant::fromValue(amount));
    // DestPay is written only when a value is given, so otherwise the new row keeps whatever
    // purpose it received on Append.
    if (destPay)
        money.FieldByName(QStringLiteral("DestPay")).SetValue(*destPay);
    money.FieldByName(QStringLiteral("Nts")).SetValue(note);
    // Post writes the row now, Keep stores it through storeTakenMoney and holds it on failure, and
    // None leaves it inserting for the caller.
    if (post == TRowPost::Post)
        money.Post();
    else if (post == TRowPost::Keep)
        storeTakenMoney(money);
}

void TCardMoneyPage::miAddDvcCshTClick()
{
    if (!DMMoneyDefaults)
        return;
    // The user's default purposes are looked up by the current user's ID. ddpDvcPrt is the one for
    // parts.
    const TDfltDestPayRec defaults = DMMoneyDefaults->GetUsrDfltDestPay(DMUsers->GetUsrID(CurrentUserName));
    AddRow(RepairTotals().goods, defaults[ddpDvcPrt], NoteHead(false) + QStringLiteral(") - ") + PageCaption("tsDvcTMC"),
           TRowPost::Post);
    // The amount column is selected so the user can adjust the amount just written.
    SelectGridColumn(*dbgDvcCsh, AmountColumn);
}

void TCardMoneyPage::miAddDvcCshWClick()
{
    if (!DMMoneyDefaults)
        return;
    const TDfltDestPayRec defaults = DMMoneyDefaults->GetUsrDfltDestPay(DMUsers->GetUsrID(CurrentUserName));
    AddRow(RepairTotals().works, defaults[ddpDvcWrk], NoteHead(false) + QStringLiteral(") - ") + PageCaption("tsWrk"),
           TRowPost::Post);
    SelectGridColumn(*dbgDvcCsh, AmountColumn);
}

void TCardMoneyPage::miAddDvcCshTWClick()
{
    // Two separate rows, parts first. If the first add raises an error, the works row is not
    // written.
    miAddDvcCshTClick();
    miAddDvcCshWClick();
}

void TCardMoneyPage::miAddDvcCshTW1Click(TMoneyOrigin origin, const QString& receiptText)
{
    if (!DMMoney)
        return;
    const bool receipt = origin == TMoneyOrigin::FiscalReceipt;
    const Totals t = RepairTotals();
    // A receipt row takes its number and date from the repair row, not from the card's editors.
    QString note = NoteHead(receipt) + QLatin1Char(')');
    if (receipt)
        note += QStringLiteral("; ") + receiptText;
    // The money of a printed receipt is never lost to a failed write.
    AddRow(t.goods + t.works, std::nullopt, note, receipt ? TRowPost::Keep : TRowPost::Post);
    if (!receipt)
        SelectGridColumn(*dbgDvcCsh, PurposeColumn);
}

void TCardMoneyPage::miAddDvcCshRmdClick(bool forCashPosting)
{
    if (!DMMoney)
        return;
    const Totals t = RepairTotals();
    AddRow(t.goods + t.works - t.money, std::nullopt, NoteHead(false) + QLatin1Char(')'),
           forCashPosting ? TRowPost::None : TRowPost::Post);
    SelectGridColumn(*dbgDvcCsh, PurposeColumn);
}

void TCardMoneyPage::btAddRprToCshClick()
{
    // The service is looked up first, so the button does nothing when the cash posting dialog is
    // absent.
    const auto showCshRec = Commands().Find(Services::ShowCshRec);
    if (!DMMoney || !DMRepairWorks || !showCshRec)
        return;
    RunMoneyAction([this, &showCshRec] {
        // What the works and materials grids hold is counted first.
        PostIfEditing(DMRepairWorks->qrDvcWrk);
        if (DMRepairMaterials)
            PostIfEditing(DMRepairMaterials->qrDvc_TMCMv);
        TDataSet& money = DMMoney->qrDvcCsh;
        // A money row still being edited is posted before the new rest row is appended, so it
        // counts in the totals the rest is computed from.
        PostIfEditing(money);
        miAddDvcCshRmdClick(true);
        TCshRecRequest request;
        request.dataSet = &money;
        request.amountField = QStringLiteral("Amt");
        request.noteField = QStringLiteral("Nts");
        request.destPayField = QStringLiteral("DestPay");
        request.mode = 1;
        // The key is the repair row's DvcID.
        request.key = DMRepairs->qrDvc.FieldByName(QStringLiteral("DvcID")).Value();
        int result = 0;
        try {
            result = showCshRec(request);
        } catch (...) {
            // An error from the dialog cancels the inserted rest row before it is raised again, so
            // no half-filled row is left.
            if (money.State() == dsInsert)
                money.Cancel();
            throw;
        }
        // When the dialog has already posted or cancelled the row, there is nothing left to
        // decide.
        if (money.State() != dsInsert && money.State() != dsEdit)
            return;
        if (result == 1) {
            // Confirmed: the money was taken (and its receipt maybe printed), so the row is kept
            // through a failed write until it is stored.
            if (money.State() == dsInsert)
                money.FieldByName(QStringLiteral("Dt")).SetValue(CurrentDateTime());
            storeTakenMoney(money);
        } else {
            // Any result other than 1 drops the row, or drops the changes to an edited row.
            money.Cancel();
        }
    });
}
