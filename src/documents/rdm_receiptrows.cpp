// The receipt rows: one list (qrRpt20_0) from a repair, a write-off document, a money row or a
// shop sale, each line at a price the fiscal register takes and with the register's measure
// unit; and the register's item kind of each line.
#include "core/cfgsettings.h"
#include "core/dm/connection.h"
#include "core/dm/queryhelpers.h"
#include "core/dm/warehousekinds.h"
#include "core/pascalformat.h"
#include "core/valuehelpers.h"
#include "documents/frm_rdm.h"
#include "documents/frm_rdm_rs.h"
#include "documents/rdm_sql.h"
#include "platform/clock.h"
#include "platform/db/database.h"

#include <QLocale>

namespace {
using RdmSql::counted;
using RdmSql::lineAmount;

// The columns every source gives a row from: kind, name, price, quantity, unit, discount, amount.
void declareSource(TDataSet& source)
{
    source.AddField(QStringLiteral("Prc"), ftCurrency);
    source.AddField(QStringLiteral("Amnt"), ftCurrency);
    source.AddField(QStringLiteral("Qn"), ftFloat);
    source.AddField(QStringLiteral("Dsc"), ftFloat);
}

// The goods rows of write-off documents chosen by a condition on d (the document), counted only.
QString goodsRows(const QString& documents)
{
    return QStringLiteral(
               "SELECT 1 AS Tp, TMC.TMCNm AS Nm, m.PrcOut AS Prc, m.Qnt AS Qn, Trim(IFNULL(Unt.Nm, '')) AS UntNm, "
               "TMC.Unt AS UntID, m.Dsc AS Dsc, %1 AS Amnt, Trim(IFNULL(m.Nts, '')) AS Nts, m.TMCMvID AS SrtN "
               "FROM ((TMCMv AS m INNER JOIN TMCDoc AS d ON d.TMCDocID = m.TMCDoc) LEFT JOIN TMC ON TMC.TMCID = m.TMC) "
               "LEFT JOIN Unt ON Unt.UntID = TMC.Unt "
               "WHERE (%2) AND (d.SthI IS NULL) AND (d.SthO IS NOT NULL) AND %3")
        .arg(lineAmount("m", "PrcOut"), documents, counted("m"));
}

// The placeholder of a unit the register does not know, when that is tolerated.
const QString NoUnitName = QStringLiteral("-");

// Thrown when a line's unit is not one the register knows; the message says which.
[[noreturn]] void unitFailure(const QString& message) { throw EAppError(message); }

QString quantityText(double quantity)
{
    return Currency::fromDouble(quantity).toString().replace(QLatin1Char('.'), QLocale().decimalPoint());
}
}  // namespace

void TRDM::WireReceiptQueries()
{
    qrRpt20_0.AddField(QStringLiteral("Nm"), ftString, 1020);
    qrRpt20_0.AddField(QStringLiteral("Qnt"), ftFloat);
    qrRpt20_0.AddField(QStringLiteral("Prc"), ftCurrency);
    qrRpt20_0.AddField(QStringLiteral("Amt"), ftCurrency);
    qrRpt20_0.AddField(QStringLiteral("DscSum"), ftCurrency);
    qrRpt20_0.AddField(QStringLiteral("Tp"), ftInteger);
    qrRpt20_0.AddField(QStringLiteral("N"), ftInteger);
    qrRpt20_0.AddField(QStringLiteral("TpNm"), ftString, 1020);
    qrRpt20_0.AddField(QStringLiteral("MsrUnt"), ftInteger);
    qrRpt20_0.AddField(QStringLiteral("MsrUntNm"), ftString, 255);

    // One money row: as a receipt line, and with the numbers and clients of its repair and
    // document for the cash order.
    qrRpt20.SetSQL(QStringLiteral(
        "SELECT c.*, 1 AS Tp, 1 AS N, '-' AS Nm, c.Amt AS Prc, 1 AS Qn, c.Amt AS Amnt, 0 AS Dsc, NULL AS UntID, '' AS UntNm, "
        "Abs(c.Amt) AS AAmt, dv.N AS DvcN, td.N AS TMCDocN, dc.Nm AS DvcClnt, tc.Nm AS TMCClnt, cc.Nm AS CshClnt, "
        "tdc.Nm AS TMCDvcClnt "
        "FROM ((((((Csh AS c LEFT JOIN Dvc AS dv ON dv.DvcID = c.Dvc) LEFT JOIN TMCDoc AS td ON td.TMCDocID = c.TMCDoc) "
        "LEFT JOIN Dvc AS tdv ON tdv.DvcID = td.Dvc) LEFT JOIN Clnt AS cc ON cc.ClntID = c.Clnt) "
        "LEFT JOIN Clnt AS dc ON dc.ClntID = dv.Clnt) LEFT JOIN Clnt AS tc ON tc.ClntID = td.Clnt) "
        "LEFT JOIN Clnt AS tdc ON tdc.ClntID = tdv.Clnt "
        "WHERE c.CshID = :pCshID;"));
    declareSource(qrRpt20);
    qrRpt20.AddField(QStringLiteral("Amt"), ftCurrency);
    qrRpt20.AddField(QStringLiteral("AAmt"), ftCurrency);

    // Works first, then materials, each in the order they were added.
    qrRpt20_1.SetSQL(
        QStringLiteral("SELECT Tp, Nm, Prc, Qn, UntNm, UntID, Dsc, Amnt, Nts FROM ("
                       "SELECT 0 AS Tp, Wrk.WrkNm AS Nm, w.Prc AS Prc, w.Qnt AS Qn, '' AS UntNm, NULL AS UntID, w.Dsc AS Dsc, "
                       "%1 AS Amnt, '' AS Nts, w.DvcWrkID AS SrtN "
                       "FROM DvcWrk AS w LEFT JOIN Wrk ON Wrk.WrkID = w.Wrk WHERE (w.Dvc = :pDvcID) AND %2 "
                       "UNION ALL %3"
                       ") AS r ORDER BY Tp, SrtN;")
            .arg(lineAmount("w", "Prc"), counted("w"), goodsRows(QStringLiteral("d.Dvc = :pDvcID"))));
    declareSource(qrRpt20_1);

    qrRpt20_2.SetSQL(QStringLiteral("SELECT Tp, Nm, Prc, Qn, UntNm, UntID, Dsc, Amnt, Nts FROM (%1) AS r ORDER BY SrtN;")
                         .arg(goodsRows(QStringLiteral("d.TMCDocID = :pTMCDocID"))));
    declareSource(qrRpt20_2);

    // The repair's works and materials as one line named after the device.
    const QString works = QStringLiteral("IFNULL((SELECT Sum(%1) FROM DvcWrk AS w WHERE (w.Dvc = Dvc.DvcID) AND %2), 0)")
                              .arg(lineAmount("w", "Prc"), counted("w"));
    const QString goods = QStringLiteral("IFNULL((SELECT Sum(%1) FROM TMCMv AS m INNER JOIN TMCDoc AS d ON d.TMCDocID = m.TMCDoc "
                                         "WHERE (d.Dvc = Dvc.DvcID) AND (d.SthI IS NULL) AND (d.SthO IS NOT NULL) AND %2), 0)")
                              .arg(lineAmount("m", "PrcOut"), counted("m"));
    qrRpt20_3.SetSQL(
        QStringLiteral("SELECT 0 AS Tp, :pSrvNm || ' ' || IFNULL(DvcTp.DvcTpNm, '') || ' ' || IFNULL(Brnd.BrndNm, '') "
                       "|| CASE WHEN IFNULL(Dvc.DvcNm, '') = '' THEN '' ELSE ' ' || Dvc.DvcNm END "
                       "|| ' (Ser.No: ' || CASE WHEN IFNULL(Dvc.SN, '') = '' THEN '-' ELSE Dvc.SN END || ')' AS Nm, "
                       "(%1 + %2) AS Prc, 1 AS Qn, '' AS UntNm, NULL AS UntID, 0 AS Dsc, (%1 + %2) AS Amnt "
                       "FROM (Dvc LEFT JOIN DvcTp ON DvcTp.DvcTpID = Dvc.DvcTp) LEFT JOIN Brnd ON Brnd.BrndID = Dvc.Brnd "
                       "WHERE Dvc.DvcID = :pDvcID;")
            .arg(works, goods));
    declareSource(qrRpt20_3);

    // A sale's goods by name, price and warranty; the discount and the unit are those of the
    // first row. The shop document's key is its number.
    qrRpt21.SetSQL(
        QStringLiteral(
            "SELECT g.Tp, g.Nm, g.Prc, g.Qn, g.Amnt, g.DocN, g.Dt, g.Wrnt, g.WrntUntNm, g.TMCDsc, "
            "(SELECT f.Dsc FROM TMCMv AS f WHERE f.TMCMvID = g.FirstMv) AS Dsc, "
            "(SELECT t.Unt FROM TMCMv AS f INNER JOIN TMC AS t ON t.TMCID = f.TMC WHERE f.TMCMvID = g.FirstMv) AS UntID, "
            "(SELECT Trim(IFNULL(u.Nm, '')) FROM (TMCMv AS f INNER JOIN TMC AS t ON t.TMCID = f.TMC) "
            "LEFT JOIN Unt AS u ON u.UntID = t.Unt WHERE f.TMCMvID = g.FirstMv) AS UntNm "
            "FROM (SELECT 1 AS Tp, TMC.TMCNm AS Nm, m.PrcOut AS Prc, Sum(m.Qnt) AS Qn, Sum(%1) AS Amnt, Min(m.TMCMvID) AS "
            "FirstMv, sd.ShopDocID AS DocN, sd.Dt AS Dt, m.Wrnt AS Wrnt, wu.WrntUntNm AS WrntUntNm, TMC.Dsc AS TMCDsc "
            "FROM (((TMCMv AS m INNER JOIN TMCDoc AS d ON d.TMCDocID = m.TMCDoc) LEFT JOIN TMC ON TMC.TMCID = m.TMC) "
            "LEFT JOIN ShopDoc AS sd ON sd.ShopDocID = d.ShopDoc) LEFT JOIN WrntUnt AS wu ON wu.WrntUntID = m.WrntUnt "
            "WHERE (d.ShopDoc = :pShopDocID) AND (d.SthI IS NULL) AND (d.SthO IS NOT NULL) AND (d.Dvc IS NULL) AND %2 "
            "GROUP BY TMC.TMCNm, m.PrcOut, sd.ShopDocID, sd.Dt, m.Wrnt, wu.WrntUntNm, TMC.Unt, TMC.Dsc) AS g "
            "ORDER BY g.Nm, g.Prc, g.FirstMv;")
            .arg(lineAmount("m", "PrcOut"), counted("m")));
    declareSource(qrRpt21);
}

void TRDM::ResetReceiptRows()
{
    qrRpt20_0.Close();
    qrRpt20_0.CreateDataSet();
}

void TRDM::AddReceiptRow(TDataSet& source, TMemDataSet& destination, bool tolerateMissingUnits, QString& error)
{
    const QString sourceName = NvlStr(source.FieldByName(QStringLiteral("Nm")).Value());
    const Currency price = NvlCurr(source.FieldByName(QStringLiteral("Prc")).Value());
    const double quantity = NvlFloat(source.FieldByName(QStringLiteral("Qn")).Value());
    // The register takes whole kopecks: an amount with a fraction of one (a money row of
    // 10.005) is sold at its amount in kopecks.
    const Currency amount = NvlCurr(source.FieldByName(QStringLiteral("Amnt")).Value()).roundedHalfEven(2);

    // A line of no quantity has no unit price: nothing to sell when it costs nothing, and a
    // sum that cannot be split into a price is refused.
    if (quantity == 0) {
        if (!amount.isZero())
            error = PascalFormat(frm_rdm::rs040, {sourceName});
        return;
    }

    const Currency discount = price * quantity - amount;
    const Currency unitPrice = amount / quantity;
    QString name = sourceName;
    double lineQuantity = quantity;
    Currency linePrice = unitPrice;
    if (unitPrice.raw() % 100 != 0 || unitPrice * quantity != amount) {
        // A price with a fraction of a kopeck, or one that looks whole but times the quantity
        // is not the amount (0.33 for 150.5 units of 49.66): the register refuses such a line,
        // so it is sold as one item of its amount.
        name +=
            QStringLiteral(" (") + frm_rdm::rs029.text() + QStringLiteral(": ") + quantityText(quantity) +
            NvlStr(source.FindField(QStringLiteral("UntNm")) ? source.FieldByName(QStringLiteral("UntNm")).Value() : QVariant()) +
            QLatin1Char(')');
        lineQuantity = 1;
        linePrice = amount;
    }

    destination.Append();
    destination.FieldByName(QStringLiteral("N")).SetValue(source.RecNo());
    destination.FieldByName(QStringLiteral("Nm")).SetValue(name);
    destination.FieldByName(QStringLiteral("Qnt")).SetValue(lineQuantity);
    destination.FieldByName(QStringLiteral("Prc")).SetValue(QVariant::fromValue(linePrice));
    destination.FieldByName(QStringLiteral("Amt")).SetValue(QVariant::fromValue(amount));
    destination.FieldByName(QStringLiteral("DscSum")).SetValue(QVariant::fromValue(discount));
    destination.FieldByName(QStringLiteral("Tp")).SetValue(source.FieldByName(QStringLiteral("Tp")).Value());

    // The register's unit: the line's own, else the program's default unit.
    const TField* unitField = source.FindField(QStringLiteral("UntID"));
    int code = 0;
    QString unitName, problem;
    if (ReceiptLineUnit(unitField ? unitField->Value() : QVariant(), code, unitName, problem)) {
        destination.FieldByName(QStringLiteral("MsrUnt")).SetValue(code);
        destination.FieldByName(QStringLiteral("MsrUntNm")).SetValue(unitName);
    } else if (tolerateMissingUnits) {
        destination.FieldByName(QStringLiteral("MsrUnt")).Clear();
        destination.FieldByName(QStringLiteral("MsrUntNm")).SetValue(NoUnitName);
    } else {
        destination.Cancel();
        unitFailure(problem);
    }
    destination.Post();
}

void TRDM::FRData_Prepare(int mode, const QVariant& key, TMemDataSet& destination, Currency* total, bool tolerateMissingUnits,
                          QString& error)
{
    error.clear();
    if (total)
        *total = Currency();
    destination.Close();
    destination.CreateDataSet();

    const bool ignoreFlags = DMQueryHelpers && DMQueryHelpers->IgnFlgs;
    TReadOnlyQuery* source = nullptr;
    // Every row of the source query, then the source closed whatever happens.
    const auto fillFrom = [&](TReadOnlyQuery& query) {
        source = &query;
        query.Close();
        if (query.Params().FindParam(QStringLiteral("pIgnFlgs")))
            query.ParamByName(QStringLiteral("pIgnFlgs")).Value = ignoreFlags;
        query.Open();
        for (query.First(); !query.Eof() && error.isEmpty(); query.Next())
            AddReceiptRow(query, destination, tolerateMissingUnits, error);
        destination.First();
    };

    try {
        switch (mode) {
        case 1:
            // Line modes 0 and 1 list every line; 2 (or none chosen) sells the repair as one service.
            if (Cfg().rgFRRprItemType == 0 || Cfg().rgFRRprItemType == 1) {
                qrRpt20_1.ParamByName(QStringLiteral("pDvcID")).Value = key;
                fillFrom(qrRpt20_1);
            } else {
                qrRpt20_3.ParamByName(QStringLiteral("pDvcID")).Value = key;
                qrRpt20_3.ParamByName(QStringLiteral("pSrvNm")).Value = frm_rdm::rs033.text();
                fillFrom(qrRpt20_3);
            }
            break;
        case 2: {
            // The document of the key, as stored: only a write-off sells goods.
            db::Statement st(DMConnection->DB,
                             QStringLiteral("SELECT SthI, SthO, ShopDoc, Dvc FROM TMCDoc WHERE TMCDocID = :pKey;"));
            st.bind(QStringLiteral("pKey"), key);
            const bool exists = st.step();
            if (!exists || TDMWarehouseKinds::GetSthMvTp(st.value(0), st.value(1), st.value(2), st.value(3)) != 1) {
                error = frm_rdm::rs024;
                break;
            }
            qrRpt20_2.ParamByName(QStringLiteral("pTMCDocID")).Value = key;
            fillFrom(qrRpt20_2);
            break;
        }
        case 3: {
            source = &qrRpt20;
            qrRpt20.Close();
            qrRpt20.ParamByName(QStringLiteral("pCshID")).Value = key;
            qrRpt20.Open();
            if (qrRpt20.IsEmpty() || NvlCurr(qrRpt20.FieldByName(QStringLiteral("Amt")).Value()) <= Currency()) {
                error = frm_rdm::rs023;
                break;
            }
            QVariant date = qrRpt20.FieldByName(QStringLiteral("Dt")).Value();
            if (IsNullValue(date))
                date = CurrentDateTime();
            AddReceiptRow(qrRpt20, destination, tolerateMissingUnits, error);
            destination.Edit();
            destination.FieldByName(QStringLiteral("Nm"))
                .SetValue(PascalFormat(frm_rdm::rs021,
                                       {NvlStr(qrRpt20.FieldByName(QStringLiteral("CshID")).Value()), ShortDateText(date)}));
            destination.Post();
            break;
        }
        case 4:
            qrRpt21.ParamByName(QStringLiteral("pShopDocID")).Value = key;
            fillFrom(qrRpt21);
            break;
        default:
            error = QStringLiteral("FRData_Prepare: Unknown mode ") + QString::number(mode);
            break;
        }
    } catch (...) {
        if (source)
            source->Close();
        throw;
    }

    if (total && error.isEmpty()) {
        Currency sum;
        const TField& amount = destination.FieldByName(QStringLiteral("Amt"));
        for (int row = 0; row < destination.RecordCount(); ++row)
            sum += NvlCurr(destination.RowValue(row, amount));
        *total = sum;
        destination.First();
    }
    if (source)
        source->Close();
}

void TRDM::SetReceiptItemKinds(TDataSet& destination, int mode)
{
    const int lineMode = Cfg().rgFRRprItemType;
    const auto kindOf = [&](int sourceKind) {
        if (mode != 1)
            return 1;
        if (lineMode == 0)
            return sourceKind == 0 ? 4 : 1;
        if (lineMode == 1)
            return sourceKind == 0 ? 3 : 1;
        return 4;
    };
    const auto kindText = [](int kind) -> QString {
        switch (kind) {
        case 1:
            return frm_rdm::rs030;
        case 3:
            return frm_rdm::rs031;
        case 4:
            return frm_rdm::rs032;
        default:
            return QStringLiteral("?");
        }
    };
    for (destination.First(); !destination.Eof(); destination.Next()) {
        const int kind = kindOf(NvlInt(destination.FieldByName(QStringLiteral("Tp")).Value()));
        destination.Edit();
        destination.FieldByName(QStringLiteral("Tp")).SetValue(kind);
        destination.FieldByName(QStringLiteral("TpNm")).SetValue(kindText(kind));
        destination.Post();
    }
    destination.First();
}
