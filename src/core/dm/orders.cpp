// Orders that group repairs: a new order is dated today, one saved without a number is
// numbered "O-" and the next number of the orders' counter (by the database's trigger
// trOrd_Number, in the insert's own statement; on the file the counter goes with the key), and
// deleting one asks first.
#include "core/dm/orders.h"

#include "core/frm_dm.h"
#include "core/frm_dm_refbooks_rs.h"
#include "core/valuehelpers.h"
#include "platform/clock.h"
#include "platform/dataset/prompter.h"

TDMOrders* OrdersPartOfDM() { return DM; }

TDMOrders::TDMOrders(TDM& dm) : TDataModulePart(dm) {}

void TDMOrders::WireOrderRules()
{
    qrOrd.SetSQL(QStringLiteral("SELECT * FROM Ord ORDER BY Ord.Dt Desc;"));
    qrOrd.AfterInsert = [this](TDataSet& ds) { qrOrdAfterInsert(ds); };
    qrOrd.AfterPost = [this](TDataSet& ds) { qrOrdAfterPost(ds); };
    qrOrd.BeforeDelete = [this](TDataSet& ds) { qrOrdBeforeDelete(ds); };
}

void TDMOrders::qrOrdAfterInsert(TDataSet& ds)
{
    ds.FieldByName(QStringLiteral("Dt")).SetValue(QDateTime(CurrentDate(), QTime(0, 0)));
}

void TDMOrders::qrOrdAfterPost(TDataSet& ds)
{
    // The stored row, read back after the insert, has its number already; only a file that
    // still lacks the trigger (it could not be given it at this connection) is numbered here.
    if (ds.IsEmpty() || !NvlStr(ds.FieldByName(QStringLiteral("N")).Value()).isEmpty())
        return;
    const QVariant key = ds.FieldByName(QStringLiteral("OrdID")).Value();
    if (IsNullValue(key))
        return;
    // The number is written by a second post, which must not come back here.
    const TDataSetNotifyEvent afterPost = ds.AfterPost;
    ds.AfterPost = nullptr;
    try {
        ds.Edit();
        ds.FieldByName(QStringLiteral("N")).SetValue(QStringLiteral("O-") + QString::number(key.toLongLong()));
        ds.Post();
    } catch (...) {
        ds.AfterPost = afterPost;
        throw;
    }
    ds.AfterPost = afterPost;
}

void TDMOrders::qrOrdBeforeDelete(TDataSet& ds)
{
    if (ds.IsEmpty())
        return;
    const QString question = OrderDeleteQuestion.text() + NvlStr(ds.FieldByName(QStringLiteral("N")).Value());
    if (MessageDlg(question, mtConfirmation, mbYesNo) != mrYes)
        Abort();
}
