/*
 * Builds the warehouse document's money page and fills its add menu. When the menu drops down,
 * pmAddTMCCshPopup computes AddAmount and Remainder from the document totals and the movement
 * kind. miAddTMCCshClick later reads those two fields to append a money row with a note and the
 * user's default destination. The fiscal receipt service runs both methods in order, so the
 * amounts are current even if the menu never opened. AttachControls and DetachControls bind the
 * grid to DMMoney's document money source.
 */
#include "mainwindow/warehouse/docmoneypage.h"

#include "controls/wudlodbgrid.h"
#include "core/dm/money.h"
#include "core/dm/moneydefaults.h"
#include "core/dm/users.h"
#include "core/dm/warehousedocs.h"
#include "core/frm_dm_works_rs.h"
#include "core/gunit.h"
#include "core/ops/shopsale.h"
#include "core/valuehelpers.h"
#include "coreui/kit/moneyrow.h"
#include "coreui/moneyservices.h"
#include "mainwindow/kit/fieldwidgets.h"
#include "mainwindow/kit/gridpage.h"
#include "mainwindow/warehouse/warehouse_rs.h"

#include <QMenu>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// The second entry of the grid's column list, "Amt". It is the entry column range and the cell
// focused after a row is added.
constexpr int AmountColumn = 1;

// Movement kinds of a document.
constexpr int Posting = 0;
constexpr int WriteOff = 1;
constexpr int WriteOffToRepair = 2;
constexpr int PostingFromRepair = 4;
// Kind 3 has no constant here. It falls to the default branches, which offer zero amounts and set
// no destination.
constexpr int ShopWriteOff = 5;

// Returns a null QVariant while the document list is closed or empty.
QVariant documentSale()
{
    TDataSet& doc = DMWarehouseDocs->qrTMCDocLst;
    return doc.Active() && !doc.IsEmpty() ? doc.FieldByName(QStringLiteral("ShopDoc")).Value() : QVariant();
}
}  // namespace

TTMCDocMoneyPage::TTMCDocMoneyPage(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("tsTMCDocMny"));
    auto* layout = new QVBoxLayout(this);
    Money = new TGridPage(Named(new TwudloDBGrid, "dbgTMCCsh"), nullptr, this);
    dbgTMCCsh = Money->Grid();
    btAddTMCCsh = Money->AddTool(TGridTool::Add, "btAddTMCCsh", QStringLiteral("Добавить запись"));
    btEdtTMCCsh = Money->AddTool(TGridTool::Edit, "btEdtTMCCsh", QStringLiteral("Изменить запись"));
    btDelTMCCsh = Money->AddTool(TGridTool::Delete, "btDelTMCCsh", QStringLiteral("Удалить запись"));
    Money->SetEntryColumns(AmountColumn, AmountColumn);
    pmAddTMCCsh = Named(new QMenu(this), "pmAddTMCCsh");
    pmAddTMCCsh->setAccessibleName(QStringLiteral("Добавить запись"));
    miAddTMCCsh = pmAddTMCCsh->addAction(QString());
    miAddTMCCsh->setObjectName(QStringLiteral("miAddTMCCsh"));
    miAddTMCCshRmd = pmAddTMCCsh->addAction(QString());
    miAddTMCCshRmd->setObjectName(QStringLiteral("miAddTMCCshRmd"));
    btAddTMCCsh->setMenu(pmAddTMCCsh);
    // The arrow part of the button drops the menu, and the main part keeps the tool's own action.
    btAddTMCCsh->setPopupMode(QToolButton::MenuButtonPopup);

    SetupMoneyGrid(*dbgTMCCsh,
                   {{"Dt", "Дата", 120},
                    {"Amt", "Сумма", 100},
                    {"luDestPayNm", "Назначение", 80},
                    {"clcOpr", "Операция", 80, true},
                    {"Nts", "Примечания", 110},
                    {"clcLog", " ", 180, true}},
                   QStringLiteral("Деньги документа"));
    // The document's grid keeps its image at the right in either direction.
    DrawOperationImages(*dbgTMCCsh, false);
    layout->addWidget(Money, 1);

    // The amounts are recomputed each time the menu opens, so the items always show the document
    // as it is at that moment.
    connect(pmAddTMCCsh, &QMenu::aboutToShow, this, [this] { pmAddTMCCshPopup(); });
    for (QAction* item : {miAddTMCCsh, miAddTMCCshRmd})
        connect(item, &QAction::triggered, this, [this, item] { RunMoneyAction([this, item] { miAddTMCCshClick(item); }); });
    // A payment the fiscal receipt window printed for the document: the add item's row.
    Commands().Provide(
        Services::AddWarehousePayment,
        [this](const QString& receiptText) {
            // The menu may never have been opened for this document, so the amounts are computed
            // first; otherwise the row would take stale values.
            pmAddTMCCshPopup();
            miAddTMCCshClick(miAddTMCCsh, TMoneyOrigin::FiscalReceipt, receiptText);
        },
        this);
}

QString TTMCDocMoneyPage::Caption() const { return QStringLiteral("Деньги"); }

void TTMCDocMoneyPage::AttachControls() { Money->SetDataSource(DMMoney ? &DMMoney->dsTMCDoc_Csh : nullptr); }

void TTMCDocMoneyPage::DetachControls() { Money->SetDataSource(nullptr); }

// With no DMWarehouseDocs, the 255 matches none of the kinds, so both switches take their default
// branches.
int TTMCDocMoneyPage::DocumentKind() const { return DMWarehouseDocs ? DMWarehouseDocs->CurrentDocSthMvTp() : 255; }

void TTMCDocMoneyPage::pmAddTMCCshPopup()
{
    // These stay default-constructed while the totals dataset is closed or empty.
    Currency in, out, cash;
    if (DMWarehouseDocs && DMWarehouseDocs->qrTMCDoc_Ttl.Active() && !DMWarehouseDocs->qrTMCDoc_Ttl.IsEmpty()) {
        TDataSet& ttl = DMWarehouseDocs->qrTMCDoc_Ttl;
        in = NvlCurr(ttl.FieldByName(QStringLiteral("AmIn")).Value());
        out = NvlCurr(ttl.FieldByName(QStringLiteral("AmOut")).Value());
        cash = NvlCurr(ttl.FieldByName(QStringLiteral("CshAm")).Value());
    }
    int image = -1;
    switch (DocumentKind()) {
    case Posting:
    case PostingFromRepair:
        // Example: AmIn 1000 and CshAm -300 give AddAmount -1000 and Remainder -(1000 - 300) =
        // -700.
        AddAmount = -in;
        Remainder = -(in + cash);
        image = 44;
        break;
    case WriteOff:
    case WriteOffToRepair:
        // Example: AmOut 500 and CshAm 200 give AddAmount 500 and Remainder 300.
        AddAmount = out;
        Remainder = out - cash;
        image = 43;
        break;
    case ShopWriteOff: {
        // The sale's money is the whole sale's, whichever of its warehouses' documents takes it:
        // a sale left unpaid at the counter is paid here.
        const TShopSaleBalance sale = ShopSaleBalance(documentSale());
        AddAmount = sale.total;
        Remainder = sale.Remainder();
        image = 43;
        break;
    }
    default:
        // Transfers take no money here: both items offer nothing.
        AddAmount = Currency();
        Remainder = Currency();
        break;
    }
    miAddTMCCsh->setText(frm_main::rs045.text() + QStringLiteral(": ") + MenuAmountText(AddAmount));
    SetItemImage(miAddTMCCsh, image);
    miAddTMCCshRmd->setText(frm_dm::rs057.text() + QStringLiteral(": ") + MenuAmountText(Remainder));
    // Only the remainder item is disabled at zero; the add item stays enabled even when its amount
    // is zero.
    miAddTMCCshRmd->setEnabled(!Remainder.isZero());
    SetItemImage(miAddTMCCshRmd, MoneyImageIndex(Remainder));
}

void TTMCDocMoneyPage::miAddTMCCshClick(QAction* item, TMoneyOrigin origin, const QString& receiptText)
{
    if (!DMMoney || !DMWarehouseDocs)
        return;
    TDataSet& doc = DMWarehouseDocs->qrTMCDocLst;
    if (!doc.Active() || doc.IsEmpty())
        return;
    // Any item but miAddTMCCshRmd takes AddAmount, and that includes the fiscal receipt path,
    // which passes miAddTMCCsh.
    const Currency amount = item == miAddTMCCshRmd ? Remainder : AddAmount;
    // Example: document 17 with a date gives "№ 17 (" plus the short date and ")", and a receipt
    // adds "; " and its text. A null date leaves just "№ 17".
    QString note = QStringLiteral("№ ") + NvlStr(doc.FieldByName(QStringLiteral("N")).Value());
    const QVariant date = doc.FieldByName(QStringLiteral("Dt")).Value();
    if (!IsNullValue(date))
        note += QStringLiteral(" (") + ShortDateText(date) + QLatin1Char(')');
    if (origin == TMoneyOrigin::FiscalReceipt)
        note += QStringLiteral("; ") + receiptText;
    // The defaults are those of the logged-in user. Kinds without a case, 3 among them, leave
    // destPay null.
    const TDfltDestPayRec defaults = DMMoneyDefaults->GetUsrDfltDestPay(DMUsers->GetUsrID(CurrentUserName));
    QVariant destPay;
    switch (DocumentKind()) {
    case Posting:
        destPay = defaults[ddpSthPst];
        break;
    case WriteOff:
        destPay = defaults[ddpSthWOff];
        break;
    case WriteOffToRepair:
        destPay = defaults[ddpDvcPrt];
        break;
    case ShopWriteOff:
        destPay = defaults[ddpOther];  // as the sale at the counter
        break;
    default:
        break;
    }
    TDataSet& money = DMMoney->qrTMCDoc_Csh;
    // The money dataset is opened on demand, so Append always has an open dataset to work on.
    if (!money.Active())
        money.Open();
    money.Append();
    money.FieldByName(QStringLiteral("Amt")).SetValue(QVariant::fromValue(amount));
    money.FieldByName(QStringLiteral("Nts")).SetValue(note);
    money.FieldByName(QStringLiteral("DestPay")).SetValue(destPay);
    // Only kind 5 ties the row to the sale, using the same key as documentSale.
    if (DocumentKind() == ShopWriteOff)
        money.FieldByName(QStringLiteral("ShopDoc")).SetValue(documentSale());
    // The money of a printed receipt is never lost to a failed write.
    if (origin == TMoneyOrigin::FiscalReceipt)
        StoreMoneyRow(money);
    else
        money.Post();
    // The amount's editor opens once the menu that chose the item has closed and given the
    // focus back (an editor opened under the open menu loses it at once).
    if (origin != TMoneyOrigin::FiscalReceipt)
        QMetaObject::invokeMethod(
            dbgTMCCsh, [grid = dbgTMCCsh] { FocusMoneyCell(*grid, AmountColumn); }, Qt::QueuedConnection);
}
