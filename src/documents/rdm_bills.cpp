// The bill (a bill for payment or an invoice, with or without tax) over the lines of a repair,
// a plain write-off or an order, and the order sheet: every repair of an order with its works
// and materials. Which lines they take follows the page the main window shows.
#include "core/dm/orders.h"
#include "core/dm/queryhelpers.h"
#include "core/dm/warehousedocs.h"
#include "core/dm/warehousekinds.h"
#include "core/gunit.h"
#include "core/valuehelpers.h"
#include "documents/frm_fprn.h"
#include "documents/frm_rdm.h"
#include "documents/frm_rdm_rs.h"
#include "documents/prnchoices.h"
#include "documents/rdm_run.h"
#include "documents/rdm_sql.h"
#include "documents/rptvalues.h"

namespace {
using RdmSql::counted;
using RdmSql::lineAmount;

// The lines of the bill's source, as one list: a work or goods line with its unit.
void declareLines(TDataSet& lines)
{
    // Only the four numeric columns get a declared type here. The repair, document and order line
    // queries all select the same eleven column names, so this one declaration serves each of
    // them.
    lines.AddField(QStringLiteral("Prc"), ftCurrency);
    lines.AddField(QStringLiteral("Amnt"), ftCurrency);
    lines.AddField(QStringLiteral("Qn"), ftFloat);
    lines.AddField(QStringLiteral("Dsc"), ftFloat);
}

// The write-off goods rows of the documents chosen by a condition on d, counted only.
QString materialLines(const QString& documents, const QString& id)
{
    // %1 is the row's ID expression, %2 the line amount over the outgoing price, %3 the caller's
    // condition on d and %4 the counted condition on m. A document takes part only when it names
    // an outgoing warehouse and no incoming one.
    return QStringLiteral(
               "SELECT %1 AS ID, TMC.TMCNm AS Nm, m.PrcOut AS Prc, m.Qnt AS Qn, m.Dsc AS Dsc, %2 AS Amnt, "
               "Trim(IFNULL(m.Nts, '')) AS Nts, TMC.Dsc AS HBNts, m.Flgs AS Flgs, Unt.Nm AS UntNm, Unt.Code AS UntCode "
               "FROM ((TMCMv AS m INNER JOIN TMCDoc AS d ON d.TMCDocID = m.TMCDoc) LEFT JOIN TMC ON TMC.TMCID = m.TMC) "
               "LEFT JOIN Unt ON Unt.UntID = TMC.Unt "
               "WHERE (%3) AND (d.SthI IS NULL) AND (d.SthO IS NOT NULL) AND %4")
        .arg(id, lineAmount("m", "PrcOut"), documents, counted("m"));
}

// The set of lines the bill is built from. PrintRpt16 picks it from the page the main window shows
// and binds the matching head and lines queries.
enum class TBillSource { Repair, WarehouseDocument, Order };
}  // namespace

void TRDM::WireBills()
{
    // The client head of the bill. PrintRpt16 binds pClntID after choosing the source, with 0 for
    // an order.
    qrRpt15_1.SetSQL(QStringLiteral("SELECT * FROM Clnt WHERE ClntID=:pClntID;"));
    // Works and write-off goods of one repair in one list. ID is text, so the works' keys sort as
    // text ("12" before "9"). All works come before the goods, whose IDs begin with "t " and so
    // sort after any digit. Works have no unit and show "-" in both unit columns.
    qrRpt15_Rpr.SetSQL(
        QStringLiteral("SELECT ID, Nm, Prc, Qn, Dsc, Amnt, Nts, HBNts, Flgs, UntNm, UntCode FROM ("
                       "SELECT CAST(w.DvcWrkID AS TEXT) AS ID, Wrk.WrkNm AS Nm, w.Prc AS Prc, w.Qnt AS Qn, w.Dsc AS Dsc, "
                       "%1 AS Amnt, '' AS Nts, Wrk.WrkNts AS HBNts, w.Flgs AS Flgs, '-' AS UntNm, '-' AS UntCode "
                       "FROM DvcWrk AS w LEFT JOIN Wrk ON Wrk.WrkID = w.Wrk WHERE (w.Dvc = :pDvcID) AND %2 "
                       "UNION ALL %3) ORDER BY ID;")
            .arg(lineAmount("w", "Prc"), counted("w"),
                 materialLines(QStringLiteral("d.Dvc = :pDvcID"), QStringLiteral("'t ' || m.TMCMvID"))));
    declareLines(qrRpt15_Rpr);
    // The goods lines of one warehouse document, in the order of their movements. The ID here is
    // the plain movement key.
    qrRpt15_Sth.SetSQL(QStringLiteral("%1 ORDER BY m.TMCMvID;")
                           .arg(materialLines(QStringLiteral("d.TMCDocID = :pTMCDocID"), QStringLiteral("m.TMCMvID"))));
    declareLines(qrRpt15_Sth);
    // The works and the goods of every repair of the order, each kind summed by name and price
    // (the goods by unit too); ordered by ID, so the goods ("t") come before the works ("w").
    qrRpt15_Ord.SetSQL(
        QStringLiteral(
            "SELECT ID, Nm, Prc, Qn, Dsc, Amnt, Nts, HBNts, Flgs, UntNm, UntCode FROM ("
            "SELECT 'w' AS ID, Wrk.WrkNm AS Nm, w.Prc AS Prc, Sum(w.Qnt) AS Qn, w.Dsc AS Dsc, Sum(%1) AS Amnt, '' AS Nts, "
            "'' AS HBNts, w.Flgs AS Flgs, '-' AS UntNm, '-' AS UntCode "
            "FROM (DvcWrk AS w INNER JOIN DvcOrd AS o ON o.Dvc = w.Dvc) LEFT JOIN Wrk ON Wrk.WrkID = w.Wrk "
            "WHERE (o.Ord = :pOrdID) AND %2 GROUP BY Wrk.WrkNm, w.Prc, w.Dsc, w.Flgs "
            "UNION ALL "
            "SELECT 't', TMC.TMCNm, m.PrcOut, Sum(m.Qnt), m.Dsc, Sum(%3), '', '', m.Flgs, Unt.Nm, Unt.Code "
            "FROM (((TMCMv AS m INNER JOIN TMCDoc AS d ON d.TMCDocID = m.TMCDoc) INNER JOIN DvcOrd AS o ON o.Dvc = d.Dvc) "
            "LEFT JOIN TMC ON TMC.TMCID = m.TMC) LEFT JOIN Unt ON Unt.UntID = TMC.Unt "
            "WHERE (o.Ord = :pOrdID) AND (d.SthI IS NULL) AND (d.SthO IS NOT NULL) AND %4 "
            "GROUP BY TMC.TMCNm, m.PrcOut, m.Dsc, m.Flgs, Unt.Nm, Unt.Code"
            ") ORDER BY ID, Nm;")
            .arg(lineAmount("w", "Prc"), counted("w"), lineAmount("m", "PrcOut"), counted("m")));
    // The order's quantities and amounts are sums over all its repairs. Two repairs that each hold
    // one work of the same name, price, discount and flags give a single line with Qn 2.
    declareLines(qrRpt15_Ord);

    // The bill's own rows, built in memory by PrintRpt16. Ttl is the source amount, Cst that
    // amount without tax, Tax the difference and TxR the rate as printed.
    qrRpt15_2.AddField(QStringLiteral("Nm"), ftString, 1020);
    qrRpt15_2.AddField(QStringLiteral("UntCode"), ftString, 20);
    qrRpt15_2.AddField(QStringLiteral("UntNm"), ftString, 20);
    qrRpt15_2.AddField(QStringLiteral("Qnt"), ftFloat);
    qrRpt15_2.AddField(QStringLiteral("Prc"), ftCurrency);
    qrRpt15_2.AddField(QStringLiteral("Cst"), ftCurrency);
    qrRpt15_2.AddField(QStringLiteral("TxR"), ftString, 20);
    qrRpt15_2.AddField(QStringLiteral("Tax"), ftCurrency);
    qrRpt15_2.AddField(QStringLiteral("Ttl"), ftCurrency);
}

// The source follows the shown page. The warehouse page bills the current document, but only one
// whose kind RowSthMvTp gives as 1; otherwise it refuses with rs024. The orders page, or the
// repair list while its order filter is on, bills an order. Any other page, or no bridge at all,
// bills the current repair.
void TRDM::PrintRpt16()
{
    TRptRun run(*this);
    IFPrnMoneyBridge* bridge = FPrnMoneyBridge();
    const IFPrnMoneyBridge::TPage page = bridge ? bridge->ShownPage() : IFPrnMoneyBridge::TPage::Other;
    TBillSource source = TBillSource::Repair;
    TDataSet& documents = DMWarehouseDocs->qrTMCDocLst;
    if (page == IFPrnMoneyBridge::TPage::Warehouse) {
        source = TBillSource::WarehouseDocument;
        if (TDMWarehouseKinds::RowSthMvTp(documents) != 1) {
            Refuse(frm_rdm::rs024);
            return;
        }
    } else if (page == IFPrnMoneyBridge::TPage::Orders ||
               (page == IFPrnMoneyBridge::TPage::RepairList && bridge->ListOrderFilter().on)) {
        source = TBillSource::Order;
    }

    SetTitle();
    qrRpt15_2.Close();
    qrRpt15_2.CreateDataSet();
    run.Opened(qrRpt15_2);
    TReadOnlyQuery* lines = nullptr;
    QVariant client;
    // qrRpt15_3 gets the head row of the chosen source: the repair, the warehouse document or the
    // order, each by its key in pKey.
    qrRpt15_3.Close();
    switch (source) {
    case TBillSource::Repair:
        OpenBranch(run, RepairField(QStringLiteral("SubDiv")));
        qrRpt15_3.SetSQL(QStringLiteral("SELECT * FROM Dvc WHERE DvcID = :pKey;"));
        qrRpt15_3.ParamByName(QStringLiteral("pKey")).Value = RepairKey();
        client = RepairField(QStringLiteral("Clnt"));
        lines = &qrRpt15_Rpr;
        lines->Close();
        lines->ParamByName(QStringLiteral("pDvcID")).Value = RepairKey();
        break;
    case TBillSource::WarehouseDocument: {
        OpenBranch(run, UserBranch());
        const QVariant document = documents.FieldByName(QStringLiteral("TMCDocID")).Value();
        qrRpt15_3.SetSQL(QStringLiteral("SELECT * FROM TMCDoc WHERE TMCDocID = :pKey;"));
        qrRpt15_3.ParamByName(QStringLiteral("pKey")).Value = document;
        // A write-off to a repair bills the repair's client.
        TDataSet& repair = DMWarehouseDocs->qrTMCDoc_Dvc;
        // The document's own client is billed when the linked repair query is closed or empty, or
        // when the document is not of kind 2.
        client = TDMWarehouseKinds::RowSthMvTp(documents) == 2 && repair.Active() && !repair.IsEmpty()
                     ? repair.FieldByName(QStringLiteral("Clnt")).Value()
                     : documents.FieldByName(QStringLiteral("Clnt")).Value();
        lines = &qrRpt15_Sth;
        lines->Close();
        lines->ParamByName(QStringLiteral("pTMCDocID")).Value = document;
        break;
    }
    case TBillSource::Order: {
        OpenBranch(run, UserBranch());
        TDataSet& orders = DMOrders->qrOrd;
        // On the orders page the order is the current row of the order list, or null when that
        // list is closed or empty. From the repair list it is the key of the list's order filter.
        const QVariant order =
            page == IFPrnMoneyBridge::TPage::Orders
                ? (orders.Active() && !orders.IsEmpty() ? orders.FieldByName(QStringLiteral("OrdID")).Value() : QVariant())
                : bridge->ListOrderFilter().key;
        qrRpt15_3.SetSQL(QStringLiteral("SELECT * FROM Ord WHERE OrdID = :pKey;"));
        qrRpt15_3.ParamByName(QStringLiteral("pKey")).Value = order;
        // An order's bill binds client key 0 rather than the client of one of its repairs.
        client = 0;
        lines = &qrRpt15_Ord;
        lines->Close();
        lines->ParamByName(QStringLiteral("pOrdID")).Value = order;
        break;
    }
    }
    run.Open(qrRpt15_3);
    qrRpt15_1.Close();
    qrRpt15_1.ParamByName(QStringLiteral("pClntID")).Value = client;
    run.Open(qrRpt15_1);
    // The lines query was chosen and given its key in the switch. BindIgnFlgs runs on it after
    // that and before run opens it.
    BindIgnFlgs(*lines);
    run.Open(*lines);

    const TPrnChoices& choices = PrnChoices();
    bool isNumber = false;
    // The rate applies only with the tax box checked, and only as a whole number. " 18 " gives 18
    // and "18%"; "18.5" fails to parse and gives 0 and "0%". An unchecked box gives rate 0, with
    // the text rs027 instead of a percentage.
    const int typedRate = choices.edRpt15_TaxRate.trimmed().toInt(&isNumber);
    const int rate = choices.cbRpt15_Tax && isNumber ? typedRate : 0;
    const QString rateText = choices.cbRpt15_Tax ? QString::number(rate) + QLatin1Char('%') : frm_rdm::rs027.text();
    // A null unit prints "-", as the works' own rows already do; other units are trimmed.
    const auto unit = [](const QVariant& value) { return IsNullValue(value) ? QStringLiteral("-") : NvlStr(value).trimmed(); };
    for (lines->First(); !lines->Eof(); lines->Next()) {
        const Currency amount = NvlCurr(lines->FieldByName(QStringLiteral("Amnt")).Value());
        const double quantity = NvlFloat(lines->FieldByName(QStringLiteral("Qn")).Value());
        // The tax split on money, so that the line adds up to its amount exactly; a line of
        // quantity 0 shows its amount as its price.
        const Currency cost = RptTaxFree(QVariant::fromValue(amount), rate).value<Currency>();
        qrRpt15_2.Append();
        qrRpt15_2.FieldByName(QStringLiteral("Nm")).SetValue(lines->FieldByName(QStringLiteral("Nm")).Value());
        qrRpt15_2.FieldByName(QStringLiteral("UntCode")).SetValue(unit(lines->FieldByName(QStringLiteral("UntCode")).Value()));
        qrRpt15_2.FieldByName(QStringLiteral("UntNm")).SetValue(unit(lines->FieldByName(QStringLiteral("UntNm")).Value()));
        qrRpt15_2.FieldByName(QStringLiteral("Qnt")).SetValue(quantity);
        qrRpt15_2.FieldByName(QStringLiteral("Cst")).SetValue(QVariant::fromValue(cost));
        // The printed unit price comes from the net cost and the quantity through
        // UnitPriceOfAmount, not from the source's Prc column.
        qrRpt15_2.FieldByName(QStringLiteral("Prc")).SetValue(QVariant::fromValue(UnitPriceOfAmount(cost, quantity)));
        qrRpt15_2.FieldByName(QStringLiteral("TxR")).SetValue(rateText);
        // Tax is taken as the difference, so Cst plus Tax equals Ttl for the line whatever
        // rounding RptTaxFree applies.
        qrRpt15_2.FieldByName(QStringLiteral("Tax")).SetValue(QVariant::fromValue(amount - cost));
        qrRpt15_2.FieldByName(QStringLiteral("Ttl")).SetValue(QVariant::fromValue(amount));
        qrRpt15_2.Post();
    }
    qrRpt15_2.First();
    // An invoice prints with mrp29.lrf and a bill for payment with mrp17.lrf; neither is given a
    // value provider.
    PrintWith(qrRpt15_2, choices.rbRpt15_Inv ? QStringLiteral("mrp29.lrf") : QStringLiteral("mrp17.lrf"), nullptr);
}

// The order sheet works only from the repair list or the orders page (else rs014). On both pages
// it needs the order list open and non-empty (else rs043).
void TRDM::PrintRpt17()
{
    TRptRun run(*this);
    IFPrnMoneyBridge* bridge = FPrnMoneyBridge();
    const IFPrnMoneyBridge::TPage page = bridge ? bridge->ShownPage() : IFPrnMoneyBridge::TPage::Other;
    TDataSet& orders = DMOrders->qrOrd;
    if (page != IFPrnMoneyBridge::TPage::RepairList && page != IFPrnMoneyBridge::TPage::Orders) {
        Refuse(frm_rdm::rs014);
        return;
    }
    if (!orders.Active() || orders.IsEmpty()) {
        Refuse(frm_rdm::rs043);
        return;
    }
    SetTitle();
    qrRpt2_1.Close();
    // qrRpt2_1 takes the captions rs001 and rs002 as texts and document key 0. It is handed to
    // run.Opened, and the report reads it through frDBDS1.
    qrRpt2_1.ParamByName(QStringLiteral("p_strWrk")).Value = frm_rdm::rs001.text();
    qrRpt2_1.ParamByName(QStringLiteral("p_strTMC")).Value = frm_rdm::rs002.text();
    qrRpt2_1.ParamByName(QStringLiteral("pTMCDocID")).Value = 0;
    BindIgnFlgs(qrRpt2_1);
    qrRpt16.Close();
    // From the repair list the order is the key of the list's order filter; from the orders page
    // it is the current order row.
    qrRpt16.ParamByName(QStringLiteral("pOrdID")).Value = page == IFPrnMoneyBridge::TPage::RepairList
                                                              ? bridge->ListOrderFilter().key
                                                              : orders.FieldByName(QStringLiteral("OrdID")).Value();
    run.Open(qrRpt16);  // its repair's works and materials follow it
    run.Opened(qrRpt2_1);
    OpenBranch(run, UserBranch());
    frDBDS1.DataSet = &qrRpt2_1;
    PrintWith(qrRpt16, QStringLiteral("mrp18.lrf"), &TRDM::Rpt16_GetValue);
}

// vDmgNm joins the lines of the current repair's damage text with commas: "no power\r\ncracked"
// becomes "no power, cracked". It is empty when qrRpt16 is closed or empty. Names other than the
// two return false.
bool TRDM::Rpt16_GetValue(const QString& name, QVariant& value)
{
    if (name == QLatin1String("vDmgNm")) {
        QString damage =
            qrRpt16.Active() && !qrRpt16.IsEmpty() ? NvlStr(qrRpt16.FieldByName(QStringLiteral("DvcDmg")).Value()) : QString();
        damage.remove(QLatin1Char('\r'));
        value = damage.replace(QLatin1Char('\n'), QStringLiteral(", "));
    } else if (name == QLatin1String("vCurrName")) {
        value = CurrencySymbol;
    } else {
        return false;
    }
    return true;
}
