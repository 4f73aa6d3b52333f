/*
 * Checks a row's quantity before it is posted. CheckRowQuantity refuses zero, missing and negative
 * quantities. ConfirmRowStock asks, through ConfirmOutgoingStock and WarehouseStock, when goods
 * leaving a warehouse exceed its stock. TStockAsked is a nesting counter: while any instance
 * lives, ConfirmRowStock asks nothing, so a caller that asked before opening its write is not
 * asked twice.
 */
#include "core/rowquantity.h"

#include "core/sqlconditions.h"
#include "core/valuehelpers.h"
#include "platform/dataset/dataset.h"
#include "platform/dataset/prompter.h"
#include "platform/db/database.h"
#include "platform/i18n/resourcestring.h"
#include "platform/numbertext.h"

#include <cmath>

VLBRK_RESOURCESTRING(frm_dm, rs921, "Количество должно быть больше нуля.")
VLBRK_RESOURCESTRING(frm_dm, rs922, "Отрицательное количество не сохраняется: возврат оформляется отдельным документом.")
VLBRK_RESOURCESTRING(frm_dm, rs923, "В наличии %1. Списать всё равно?")

namespace {
// The number of live TStockAsked instances; nesting works because each constructor adds one and
// each destructor takes one away.
int g_stockAsked = 0;

// Quantities differing by less than this are equal (floating quantities summed in SQL).
constexpr double Tolerance = 1e-9;
}  // namespace

void CheckRowQuantity(TDataSet& row)
{
    // A Null quantity counts as 0 through NvlFloat, so an empty Qnt gets the zero message, not the
    // negative one.
    const double quantity = NvlFloat(row.FieldByName(QStringLiteral("Qnt")).Value());
    if (quantity > 0)
        return;
    MessageDlg(quantity < 0 ? frm_dm::rs922 : frm_dm::rs921, mtWarning, mbOK);
    Abort();
}

// Receipts into the warehouse minus issues out of it, over rows whose Flgs is Null or has bit 1
// set. The left-out row is excluded, so a row being edited is not counted against itself; a Null
// key excludes none.
double WarehouseStock(db::Database& database, int sthID, int tmcID, const QVariant& leftOutRow)
{
    // Counted rows only, as the goods selection shows the stock.
    return NvlFloat(db::scalar(database,
                               QStringLiteral("SELECT IFNULL(Sum(CASE WHEN d.SthI = :pSth THEN m.Qnt ELSE 0 END), 0) - "
                                              "IFNULL(Sum(CASE WHEN d.SthO = :pSth THEN m.Qnt ELSE 0 END), 0) "
                                              "FROM TMCMv AS m INNER JOIN TMCDoc AS d ON d.TMCDocID = m.TMCDoc "
                                              "WHERE m.TMC = :pTMC AND (d.SthI = :pSth OR d.SthO = :pSth) "
                                              "AND (m.Flgs IS NULL OR (m.Flgs & 1) <> 0) AND " VLBRK_OTHER_THAN_ROW("m.TMCMvID")),
                               {{QStringLiteral("pSth"), sthID},
                                {QStringLiteral("pTMC"), tmcID},
                                {QStringLiteral("pRow"), IsNullValue(leftOutRow) ? QVariant() : leftOutRow}}));
}

bool ConfirmOutgoingStock(db::Database& database, int sthID, int tmcID, double quantity, const QVariant& leftOutRow,
                          const QString& question)
{
    // A missing warehouse or goods, or a quantity not above zero, needs no question. Example:
    // stock 2 and quantity 3 ask with "В наличии 2"; quantity 2.0000000001 is within the tolerance
    // and passes.
    if (sthID == 0 || tmcID == 0 || quantity <= 0)
        return true;
    const double stock = WarehouseStock(database, sthID, tmcID, leftOutRow);
    if (quantity <= stock + Tolerance)
        return true;
    const QString shown = NumberEditText(stock, 3);
    return MessageDlg((question.isEmpty() ? frm_dm::rs923.text() : question).arg(shown), mtConfirmation, mbYesNo) == mrYes;
}

void ConfirmRowStock(TDataSet& row, db::Database& database)
{
    // No dialog opens inside a write. An edit that kept the goods and the quantity (within the
    // tolerance) is not asked again.
    if (TStockAsked::Active() || database.inTransaction())
        return;
    const TField& goods = row.FieldByName(QStringLiteral("TMC"));
    const TField& quantity = row.FieldByName(QStringLiteral("Qnt"));
    const bool changed = row.State() == dsInsert || NvlInt(goods.OldValue()) != NvlInt(goods.Value()) ||
                         std::fabs(NvlFloat(quantity.OldValue()) - NvlFloat(quantity.Value())) > Tolerance;
    if (!changed)
        return;
    const QVariant warehouse = db::scalar(database, QStringLiteral("SELECT SthO FROM TMCDoc WHERE TMCDocID = :pDoc"),
                                          {{QStringLiteral("pDoc"), row.FieldByName(QStringLiteral("TMCDoc")).Value()}});
    if (IsNullValue(warehouse))
        return;  // nothing goes out of a warehouse
    const QVariant self = row.State() == dsInsert ? QVariant() : row.FieldByName(QStringLiteral("TMCMvID")).Value();
    if (!ConfirmOutgoingStock(database, NvlInt(warehouse), NvlInt(goods.Value()), NvlFloat(quantity.Value()), self))
        Abort();
}

TStockAsked::TStockAsked() { ++g_stockAsked; }
TStockAsked::~TStockAsked() { --g_stockAsked; }
bool TStockAsked::Active() { return g_stockAsked > 0; }
