/*
 * Writes a shop sale and its money, reports what stored sales come to, and undoes a sale. Before
 * writing, ShopSaleReceiptProblem and ConfirmShopSaleStock check the basket. WriteShopSale then
 * stores the shop document, one write-off document per warehouse and the goods lines in one write
 * scope, through the shop data module's queries. RecordShopSaleMoney adds the money row and hands
 * it to the cashier callback. ShopSaleBalance and OwedShopSales share one SQL text that sums
 * stored lines and money. Each function opens the shared DMShop queries it needs and closes them
 * again, on failure too.
 */
#include "core/ops/shopsale.h"

#include "core/cfgsettings.h"
#include "core/dm/connection.h"
#include "core/dm/moneydefaults.h"
#include "core/dm/queryhelpers.h"
#include "core/dm/shop.h"
#include "core/dm/users.h"
#include "core/gunit.h"
#include "core/lineamount.h"
#include "core/receiptunit.h"
#include "core/rowquantity.h"
#include "core/valuehelpers.h"
#include "core/writescope.h"
#include "platform/clock.h"
#include "platform/dataset/datasethelpers.h"
#include "platform/dataset/query.h"
#include "platform/db/database.h"

#include <QList>
#include <QMap>
#include <QPair>
#include <optional>

VLBRK_RESOURCESTRING(frm_dm, rs924, "В наличии %1. Продать всё равно?")
VLBRK_RESOURCESTRING(frm_dm, rs702, "По продаже уже записаны деньги: отменить её нельзя.")
VLBRK_RESOURCESTRING(frm_dm, rs703, "Продажи уже нет: её удалили.")

namespace {

// A post the dataset reported as failed ends the sale: the report has been made.
void postChecked(TDataSet& ds)
{
    // The dataset reports a failed post itself, so this only calls Abort and adds no message of
    // its own.
    ds.Post();
    if (ds.PostFailed())
        Abort();
}

QVariant basketValue(TDataSet& basket, int row, const char* field)
{
    // Reads by row index rather than through the dataset's current record, with the field looked
    // up by name on each call.
    return basket.RowValue(row, basket.FieldByName(QLatin1String(field)));
}

// The shop document, numbered by its own key once stored.
void writeShopDocument(TQuery& docs, TShopSale& sale)
{
    // The number is built from the key, and the key only exists after the first post, so the row
    // is posted, edited and posted again. For example, key 57 gives N "T-57".
    docs.Open();
    docs.Insert();
    docs.FieldByName(QStringLiteral("Dt")).SetValue(CurrentDateTime());
    postChecked(docs);
    docs.Edit();
    const QVariant key = docs.FieldByName(QStringLiteral("ShopDocID")).Value();
    docs.FieldByName(QStringLiteral("N")).SetValue(QStringLiteral("T-") + QString::number(NvlInt(key)));
    postChecked(docs);
    sale.shopDocID = NvlInt(key);
    sale.number = docs.FieldByName(QStringLiteral("N")).AsString();
    sale.date = docs.FieldByName(QStringLiteral("Dt")).AsDateTime();
}

// The sale's write-off document of the warehouse.
int writeWarehouseDocument(TQuery& documents, const TShopSale& sale, int sthID)
{
    // The documents query is already open on the new shop document. SthO holds the warehouse and
    // SthI is cleared, so the goods leave that warehouse. For example, shop document 57 and
    // warehouse 3 give "T-57/S3". The key is read after the post, which is when it exists.
    documents.Insert();
    documents.FieldByName(QStringLiteral("Dvc")).Clear();
    documents.FieldByName(QStringLiteral("N")).SetValue(QStringLiteral("T-%1/S%2").arg(sale.shopDocID).arg(sthID));
    documents.FieldByName(QStringLiteral("SthI")).Clear();
    documents.FieldByName(QStringLiteral("SthO")).SetValue(sthID);
    documents.FieldByName(QStringLiteral("Clnt")).Clear();
    documents.FieldByName(QStringLiteral("ShopDoc")).SetValue(sale.shopDocID);
    postChecked(documents);
    return NvlInt(documents.FieldByName(QStringLiteral("TMCDocID")).Value());
}

}  // namespace

TShopSale WriteShopSale(TDataSet& basket)
{
    TDMShop& shop = *DMShop;
    TQuery& docs = shop.qrShopDoc;
    TQuery& documents = shop.qrShopTMCDoc;
    TQuery& lines = shop.qrShopTMCMv;
    // A pending edit of the basket is posted first, so RecordCount and RowValue see it.
    PostIfEditing(basket);
    TShopSale sale;
    // Held in an optional so that the catch block can tell whether the scope was ever begun, since
    // emplace itself can throw.
    std::optional<TWriteScope> scope;
    // Each dataset still inserting or editing is cancelled before it is closed. Lines go first,
    // then write-off documents, then the shop document.
    const auto closeAll = [&] {
        for (TDataSet* ds : std::initializer_list<TDataSet*>{&lines, &documents, &docs}) {
            if (ds->State() == dsInsert || ds->State() == dsEdit)
                ds->Cancel();
            ds->Close();
        }
    };
    try {
        // The scope starts before the first write, so a rollback removes the shop document, every
        // write-off document and every line together.
        scope.emplace(DMConnection->DB);
        writeShopDocument(docs, sale);
        documents.Close();
        documents.ParamByName(QStringLiteral("pShopDoc")).Value = sale.shopDocID;
        documents.Open();
        lines.Close();
        // The lines query is opened with its document parameter cleared. Each line names its
        // document through TMCDoc instead.
        lines.ParamByName(QStringLiteral("pTMCDoc")).Clear();
        lines.Open();
        // Maps a warehouse key to its write-off document key, written when the warehouse is first
        // met. For example, rows in warehouses 3, 5 and 3 write two documents, and the third row
        // reuses warehouse 3's.
        QMap<int, int> documentOfWarehouse;
        const int count = basket.RecordCount();
        for (int row = 0; row < count; ++row) {
            const int sthID = NvlInt(basketValue(basket, row, "SthID"));
            if (!documentOfWarehouse.contains(sthID))
                documentOfWarehouse.insert(sthID, writeWarehouseDocument(documents, sale, sthID));
            const QVariant quantity = basketValue(basket, row, "Qnt");
            const QVariant price = basketValue(basket, row, "Prc");
            // The sum is taken from the basket's values, with a null third argument to LineAmount.
            sale.sum += LineAmount(price, quantity, QVariant());
            lines.Insert();
            lines.FieldByName(QStringLiteral("TMC")).SetValue(basketValue(basket, row, "TMCID"));
            lines.FieldByName(QStringLiteral("Qnt")).SetValue(quantity);
            lines.FieldByName(QStringLiteral("PrcOut")).SetValue(price);
            lines.FieldByName(QStringLiteral("TMCDoc")).SetValue(documentOfWarehouse.value(sthID));
            lines.FieldByName(QStringLiteral("Wrnt")).SetValue(basketValue(basket, row, "Wrnt"));
            lines.FieldByName(QStringLiteral("WrntUnt")).SetValue(basketValue(basket, row, "WrntUnt"));
            lines.FieldByName(QStringLiteral("Flgs")).SetValue(1);  // posted
            lines.FieldByName(QStringLiteral("DvcWrk")).Clear();
            postChecked(lines);
        }
        // The commit comes only after every line has posted, so no partial sale is stored.
        scope->commit();
    } catch (...) {
        // The rollback runs only when the scope was begun and is still active. After it the
        // datasets are closed and the exception is rethrown, so the caller sees the refusal.
        if (scope && scope->active())
            scope->rollback();
        closeAll();
        throw;
    }
    // The datasets are closed on success too, so the next sale opens them afresh.
    closeAll();
    return sale;
}

QString ShopSaleNote(const TShopSale& sale, const QString& caption)
{
    // For example, caption "Sale" and number "T-57" give "Sale, № T-57 (" followed by the date and
    // time and ")".
    return caption + QStringLiteral(", № ") + sale.number + QStringLiteral(" (") + DateTimeToStr(sale.date) + QLatin1Char(')');
}

bool RecordShopSaleMoney(const TShopSale& sale, const QString& caption, const std::function<int(TDataSet& money)>& cashier)
{
    TQuery& money = DMShop->qrShopCsh;
    // The money query is reopened on this sale's shop document.
    money.Close();
    money.ParamByName(QStringLiteral("pShopDoc")).Value = sale.shopDocID;
    money.Open();
    bool stored = false;
    try {
        money.Insert();
        money.FieldByName(QStringLiteral("Dt")).SetValue(CurrentDateTime());
        money.FieldByName(QStringLiteral("Amt")).SetValue(QVariant::fromValue(sale.sum));
        money.FieldByName(QStringLiteral("Nts")).SetValue(ShopSaleNote(sale, caption));
        money.FieldByName(QStringLiteral("ShopDoc")).SetValue(sale.shopDocID);
        // The purpose comes from the current user's default purposes, taking the ddpOther entry.
        money.FieldByName(QStringLiteral("DestPay"))
            .SetValue(DMMoneyDefaults->GetUsrDfltDestPay(DMUsers->GetUsrID(CurrentUserName))[ddpOther]);
        // The cashier gets the row while it is still being inserted. Its result decides the row
        // only if the row is still in insert or edit afterwards.
        const int result = cashier(money);
        if (money.State() == dsInsert || money.State() == dsEdit) {
            if (result == 1) {
                // Dt is set again because the dialog may have stayed open for some time.
                money.FieldByName(QStringLiteral("Dt")).SetValue(CurrentDateTime());
                money.Post();
                // Unlike postChecked, a failed post here does not abort. It only leaves stored
                // false.
                stored = !money.PostFailed();
            } else {
                money.Cancel();
            }
        }
    } catch (...) {
        // On any exception a pending row is cancelled and the query closed before the rethrow.
        if (money.State() == dsInsert || money.State() == dsEdit)
            money.Cancel();
        money.Close();
        throw;
    }
    money.Close();
    return stored;
}

QString ShopSaleReceiptProblem(TDataSet& basket)
{
    // Without the fiscal register (UseFR false) there is nothing to check, and the result is
    // empty.
    if (!Cfg().UseFR())
        return {};
    PostIfEditing(basket);
    const TField& goods = basket.FieldByName(QStringLiteral("TMCID"));
    for (int row = 0; row < basket.RecordCount(); ++row) {
        // One query per basket row for the goods' own unit. The first row without a register unit
        // ends the loop with its message, and code and name are discarded.
        const QVariant unit = db::scalar(DMConnection->DB, QStringLiteral("SELECT Unt FROM TMC WHERE TMCID = :pTMC"),
                                         {{QStringLiteral("pTMC"), basket.RowValue(row, goods)}});
        int code = 0;
        QString name, problem;
        if (!ReceiptLineUnit(unit, code, name, problem))
            return problem;
    }
    return {};
}

bool ConfirmShopSaleStock(TDataSet& basket)
{
    PostIfEditing(basket);
    const TField& warehouse = basket.FieldByName(QStringLiteral("SthID"));
    const TField& goods = basket.FieldByName(QStringLiteral("TMCID"));
    const TField& quantity = basket.FieldByName(QStringLiteral("Qnt"));
    // The lines of one goods item and warehouse (at several prices) go out together.
    QList<QPair<int, int>> order;
    QMap<QPair<int, int>, double> wanted;
    for (int row = 0; row < basket.RecordCount(); ++row) {
        const QPair<int, int> key(NvlInt(basket.RowValue(row, warehouse)), NvlInt(basket.RowValue(row, goods)));
        if (!wanted.contains(key))
            order << key;
        wanted[key] += NvlFloat(basket.RowValue(row, quantity));
    }
    for (const auto& key : order)
        if (!ConfirmOutgoingStock(DMConnection->DB, key.first, key.second, wanted.value(key), QVariant(), frm_dm::rs924.text()))
            return false;
    return true;
}

namespace {

// The sales (of the condition on the shop document s) with what they come to and what was paid,
// each line's amount rounded as the receipt rounds it; sales without a counted line come to 0.
// Columns: ShopDocID, N, Dt, Total, Paid. Bind :pIgnFlgs (bindCounted).
QString saleBalancesSql(const QString& condition)
{
    // Two correlated subqueries per shop document. Total sums LineAmount over lines of write-off
    // documents (SthO set, SthI null) that pass the counted-rows condition for alias m. Paid sums
    // the Csh amounts. %1 is that counted-rows condition and %2 is the caller's filter.
    return QStringLiteral("SELECT s.ShopDocID, s.N, s.Dt, "
                          "(SELECT Sum(LineAmount(m.PrcOut, m.Qnt, m.Dsc)) FROM TMCMv AS m INNER JOIN TMCDoc AS d "
                          "ON d.TMCDocID = m.TMCDoc WHERE (d.ShopDoc = s.ShopDocID) AND (d.SthI IS NULL) AND "
                          "(d.SthO IS NOT NULL) AND %1) AS Total, "
                          "(SELECT Sum(c.Amt) FROM Csh AS c WHERE c.ShopDoc = s.ShopDocID) AS Paid "
                          "FROM ShopDoc AS s WHERE %2 ORDER BY s.Dt, s.ShopDocID")
        .arg(TDMQueryHelpers::CountedRowsSql(QStringLiteral("m")), condition);
}

// pIgnFlgs is bound false when DMQueryHelpers does not exist.
void bindCounted(db::Statement& sales) { sales.bind(QStringLiteral("pIgnFlgs"), DMQueryHelpers && DMQueryHelpers->IgnFlgs); }

TShopSaleBalance balanceOf(const db::Statement& sale)
{
    TShopSaleBalance balance;
    // Sums of amounts of four decimals, read back as exact money.
    balance.total = Currency::fromDoubleHalfEven(NvlFloat(sale.value(3)));
    balance.paid = Currency::fromDoubleHalfEven(NvlFloat(sale.value(4)));
    return balance;
}

}  // namespace

TShopSaleBalance ShopSaleBalance(const QVariant& shopDocID)
{
    // A null key returns a zero balance without querying.
    if (IsNullValue(shopDocID))
        return {};
    db::Statement sale(DMConnection->DB, saleBalancesSql(QStringLiteral("s.ShopDocID = :pShopDoc")));
    bindCounted(sale);
    sale.bind(QStringLiteral("pShopDoc"), shopDocID);
    // With no such shop document the balance is the default one.
    return sale.step() ? balanceOf(sale) : TShopSaleBalance();
}

QList<TOwedShopSale> OwedShopSales(db::Database& database)
{
    QList<TOwedShopSale> owed;
    // Sales with no money at all, or less than their lines: the rest are paid.
    db::Statement sales(database,
                        saleBalancesSql(QStringLiteral("EXISTS (SELECT 1 FROM TMCDoc AS o WHERE o.ShopDoc = s.ShopDocID)")));
    // Only shop documents that have at least one write-off document are read.
    bindCounted(sales);
    while (sales.step()) {
        const TShopSaleBalance balance = balanceOf(sales);
        // A remainder of zero or less is paid. For example, total 150.00 with paid 150.00 is
        // skipped, and paid 100.00 leaves 50.00 owed.
        if (balance.Remainder() <= Currency())
            continue;
        TOwedShopSale sale;
        sale.shopDocID = NvlInt(sales.value(0));
        sale.number = NvlStr(sales.value(1));
        // Dt comes back as text and is converted through db::dateTimeFromText.
        sale.date = NvlDateTime(db::dateTimeFromText(sales.value(2).toString()));
        sale.balance = balance;
        owed << sale;
    }
    return owed;
}

void UndoShopSale(const QVariant& shopDocID)
{
    db::Database& database = DMConnection->DB;
    TWriteScope scope(database);
    // Money recorded for the sale (another copy took it meanwhile) keeps the sale.
    if (NvlInt(db::scalar(database,
                          QStringLiteral("SELECT Count(*) FROM Csh WHERE ShopDoc = :pShopDoc OR TMCDoc IN "
                                         "(SELECT TMCDocID FROM TMCDoc WHERE ShopDoc = :pShopDoc)"),
                          {{QStringLiteral("pShopDoc"), shopDocID}})) > 0)
        throw EAppError(frm_dm::rs702.text());
    // Lines are deleted first, then the write-off documents they point to, then the shop document.
    for (const char* sql : {"DELETE FROM TMCMv WHERE TMCDoc IN (SELECT TMCDocID FROM TMCDoc WHERE ShopDoc = :pShopDoc)",
                            "DELETE FROM TMCDoc WHERE ShopDoc = :pShopDoc", "DELETE FROM ShopDoc WHERE ShopDocID = :pShopDoc"}) {
        db::Statement statement(database, QString::fromLatin1(sql));
        statement.bind(QStringLiteral("pShopDoc"), shopDocID);
        statement.execute();
    }
    // Read after the last statement run, the shop document's delete. Zero means the sale was
    // already gone, and the throw comes before the commit.
    if (database.changes() == 0)
        throw EAppError(frm_dm::rs703.text());
    scope.commit();
}
