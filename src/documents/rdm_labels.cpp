// Labels with barcodes for a repair, for one goods item or for every goods line of a warehouse
// document, and price tags for the lines of a receipt document, for one goods item in a chosen
// number, or for the current document line. The codes are MakeBCode's in the barcode format of
// the settings.
#include "core/availability.h"
#include "core/barcodenumbers.h"
#include "core/cfgsettings.h"
#include "core/dm/warehouse.h"
#include "core/dm/warehousedocs.h"
#include "core/dm/warehousekinds.h"
#include "core/gunit.h"
#include "core/valuehelpers.h"
#include "coreui/goodsservices.h"
#include "coreui/kit/goodsbook.h"
#include "documents/frm_fprn.h"
#include "documents/frm_rdm.h"
#include "documents/frm_rdm_rs.h"
#include "documents/prnchoices.h"
#include "documents/rdm_run.h"
#include "documents/rdm_sql.h"
#include "platform/dataset/prompter.h"

#include <QApplication>
#include <algorithm>
#include <cmath>

namespace {
// The label code of a goods item: its key through NvlInt, in the barcode format chosen in the
// settings and with the goods prefix.
QString goodsBarcode(const QVariant& goods) { return MakeBCode(NvlInt(goods), Cfg().rgBarCode, BCodePrefixGoods); }

// The copies of a document line's label: one for a quantity with a fraction, else the
// quantity, and never fewer than one.
int labelCopies(double quantity)
{
    // 2.5 gives 1 and 3 gives 3. NaN fails the first test and an infinity the second, and both
    // give 1. 0 or -2 pass through both tests and are lifted to 1.
    if (quantity != std::floor(quantity) || !std::isfinite(quantity))
        return 1;
    // The copies are capped at 10000: a quantity of 20000 prints 10000 labels.
    return std::max(1, int(std::min(quantity, 10000.0)));
}
}  // namespace

void TRDM::WireLabels()
{
    // The price tags' rows, built in memory by PrintRpt23 in the order name, barcode, price that
    // its addTag appends.
    qrRpt23.AddField(QStringLiteral("Nm"), ftString, 1020);
    qrRpt23.AddField(QStringLiteral("BC"), ftString, 255);
    qrRpt23.AddField(QStringLiteral("Prc"), ftCurrency);

    // The shop's goods in stock per warehouse, at the sale price of their last receipt there.
    qrRpt22.SetSQL(
        QStringLiteral(
            "SELECT TMCNm, SthNm, SthID, TMCID, TMCArt, Avl, Prc FROM ("
            "SELECT t.TMCNm AS TMCNm, s.SthNm AS SthNm, s.SthID AS SthID, t.TMCID AS TMCID, t.TMCArt AS TMCArt, "
            "IFNULL((SELECT Sum(CASE WHEN d.SthI = s.SthID THEN IFNULL(m.Qnt, 0) ELSE 0 END "
            "- CASE WHEN d.SthO = s.SthID THEN IFNULL(m.Qnt, 0) ELSE 0 END) "
            "FROM TMCMv AS m INNER JOIN TMCDoc AS d ON d.TMCDocID = m.TMCDoc "
            "WHERE (m.TMC = t.TMCID) AND ((d.SthI = s.SthID) OR (d.SthO = s.SthID)) AND %1), 0) AS Avl, "
            "(SELECT lm.PrcOut FROM TMCMv AS lm INNER JOIN TMCDoc AS ld ON ld.TMCDocID = lm.TMCDoc "
            "WHERE (lm.TMC = t.TMCID) AND (ld.SthI = s.SthID) AND %2 ORDER BY date(ld.Dt) DESC, lm.TMCMvID DESC LIMIT 1) AS Prc "
            "FROM TMC AS t, Sth AS s WHERE (t.Shop <> 0) AND (IFNULL(t.IsFld, 0) = 0)"
            ") ORDER BY TMCNm, SthNm;")
            .arg(RdmSql::counted("m"), RdmSql::counted("lm")));
    // Avl counts quantity in where SthI is the warehouse and quantity out where SthO is: 5
    // received and 2 sent out give 3. Every shop item (Shop <> 0, IsFld 0 or null) is paired with
    // every warehouse, with Avl 0 where nothing moved. Prc is the outgoing price of the latest
    // receipt there, by date and then by movement key, and null when there is none.
    qrRpt22.AddField(QStringLiteral("Avl"), ftFloat);
    qrRpt22.AddField(QStringLiteral("Prc"), ftCurrency);
    qrRpt22.SetFilter(InStockFilter);
    qrRpt22.SetFiltered(true);
}

// TMCLabelValues is cleared first, so Rpt12_GetValue never prints the previous run's goods. The
// repair label prints mrp12.lrf over the repair head; the goods and document labels print
// mrp16.lrf through Rpt12_GetValue.
void TRDM::PrintRpt12()
{
    TRptRun run(*this);
    SetTitle();
    TMCLabelValues = {};
    switch (PrnChoices().rgRpt11) {
    case Rpt11::Repair:
        OpenRepairHead(run);
        OpenBranch(run, UserBranch());
        PrintWith(qrRpt1, QStringLiteral("mrp12.lrf"));
        break;
    case Rpt11::Goods: {
        const QVariant chosen = PickFromBook(GoodsBookRequest(0));
        TDataSet& goods = DMWarehouse->tbTMC;
        // A cancelled pick, or a key missing from the goods table, ends the report without a
        // message.
        if (IsNullValue(chosen) || !goods.Locate(QStringLiteral("TMCID"), chosen))
            return;
        // A single goods item's label carries no price, so vPrc prints empty.
        TMCLabelValues = {goods.FieldByName(QStringLiteral("TMCID")).Value(), goods.FieldByName(QStringLiteral("TMCNm")).Value(),
                          QString()};
        PrepareAndShow(QStringLiteral("mrp16.lrf"), &TRDM::Rpt12_GetValue);
        break;
    }
    case Rpt11::WarehouseDocument: {
        TDataSet& lines = DMWarehouseDocs->qrTMCDoc_Tbl;
        if (!lines.Active() || lines.IsEmpty())
            return;
        // The provider and the layout are set once. Each line below refills TMCLabelValues and
        // prepares the same layout again.
        SetProvider(&TRDM::Rpt12_GetValue);
        lrp.LoadFromFile(AppDir + QStringLiteral("mrp16.lrf"));
        for (lines.First(); !lines.Eof(); lines.Next()) {
            TMCLabelValues = {NvlInt(lines.FieldByName(QStringLiteral("TMC")).Value()),
                              lines.FieldByName(QStringLiteral("TMCNm")).Value(),
                              FmtMoney(NvlCurr(lines.FieldByName(QStringLiteral("PrcOut")).Value()))};
            // Each line's own quantity sets its copies through labelCopies. The question shows the
            // name, the barcode in brackets and that count.
            const int copies = labelCopies(NvlFloat(lines.FieldByName(QStringLiteral("Qnt")).Value()));
            const QString question = frm_rdm::rs011.text() + QLatin1Char('\r') + NvlStr(TMCLabelValues[1]) + QLatin1Char('\r') +
                                     frm_rdm::rs012.text() + QStringLiteral(": [") + goodsBarcode(TMCLabelValues[0]) +
                                     QLatin1Char(']') + QLatin1Char('\r') + frm_rdm::rs013.text() + QStringLiteral(": ") +
                                     QString::number(copies);
            TModalResult answer = mrNone;
            while (answer == mrNone)  // a box closed without a choice asks again
                answer = MessageDlg(question, mtConfirmation, mbYesNoCancel);
            // Cancel drops this line and all following ones. No, or any answer other than Yes,
            // skips only this one.
            if (answer == mrCancel)
                break;
            if (answer != mrYes)
                continue;
            // Prepare, preview and clear run once per accepted line, with that line's copies set
            // just before.
            lrp.DefaultCopies = copies;
            lrp.PrepareReport();
            lrp.ShowPreparedReport(QApplication::activeWindow());
            lrp.ClearPreparedPages();
        }
        break;
    }
    default:
        break;
    }
}

// The document and line choices need the warehouse page (else rs026), a non-empty line list (else
// a silent return) and a document kind of 0 or 4 by RowSthMvTp (else rs025). The goods choice runs
// from any page.
void TRDM::PrintRpt23()
{
    TRptRun run(*this);
    SetTitle();
    const int choice = PrnChoices().rgRpt22;
    TDataSet& lines = DMWarehouseDocs->qrTMCDoc_Tbl;
    if (choice == Rpt22::WarehouseDocument || choice == Rpt22::DocumentLine) {
        IFPrnMoneyBridge* bridge = FPrnMoneyBridge();
        if (!bridge || bridge->ShownPage() != IFPrnMoneyBridge::TPage::Warehouse) {
            Refuse(frm_rdm::rs026);
            return;
        }
        if (!lines.Active() || lines.IsEmpty())
            return;
        const int kind = TDMWarehouseKinds::RowSthMvTp(DMWarehouseDocs->qrTMCDocLst);
        if (kind != 0 && kind != 4) {
            Refuse(frm_rdm::rs025);
            return;
        }
    }
    qrRpt23.Close();
    qrRpt23.CreateDataSet();
    run.Opened(qrRpt23);
    const auto addTag = [this](const QVariant& name, const QVariant& price, const QVariant& goods) {
        qrRpt23.AppendRecord({name, goodsBarcode(goods), price});
    };
    switch (choice) {
    case Rpt22::WarehouseDocument: {
        // One tag a line, whatever its quantity.
        const TField& name = lines.FieldByName(QStringLiteral("TMCNm"));
        const TField& price = lines.FieldByName(QStringLiteral("PrcOut"));
        const TField& goods = lines.FieldByName(QStringLiteral("TMC"));
        // Rows are read by index through RowValue; the loop calls no First or Next on the
        // document's lines.
        for (int row = 0; row < lines.RecordCount(); ++row)
            addTag(lines.RowValue(row, name), lines.RowValue(row, price), lines.RowValue(row, goods));
        break;
    }
    case Rpt22::Goods: {
        // Nothing prints without the goods selection service, or when it does not return 1.
        // Quantity is not asked, and the warehouse may be changed in the selection.
        const auto select = Commands().Find(Services::SelectGoods);
        if (!select)
            return;
        TGoodsSelection selection;
        selection.askQuantity = false;
        selection.warehouseChangeable = true;
        if (select(selection) != 1)
            return;
        TDataSet& goods = DMWarehouse->tbTMC;
        if (!goods.Locate(QStringLiteral("TMCID"), selection.goods))
            return;
        const QVariant name = goods.FieldByName(QStringLiteral("TMCNm")).Value();
        // The tags repeat the selection's price. A count of 3 gives three equal rows, and 0 or
        // less still gives one.
        for (int i = 0; i < std::max(1, PrnChoices().seRpt22_Cnt); ++i)
            addTag(name, QVariant::fromValue(selection.price), selection.goods);
        break;
    }
    case Rpt22::DocumentLine: {
        // The current line must name a goods item; a line without one prints nothing.
        if (IsNullValue(lines.FieldByName(QStringLiteral("TMC")).Value()))
            return;
        addTag(lines.FieldByName(QStringLiteral("TMCNm")).Value(), lines.FieldByName(QStringLiteral("PrcOut")).Value(),
               lines.FieldByName(QStringLiteral("TMC")).Value());
        break;
    }
    default:
        return;
    }
    qrRpt23.First();
    OpenBranch(run, UserBranch());
    PrintWith(qrRpt23, QStringLiteral("mrp27.lrf"), &TRDM::Rpt24_GetValue);
}

// Reads the triple PrintRpt12 sets: index 0 is the goods key for the barcode, 1 the name and 2 the
// price text. Other names return false.
bool TRDM::Rpt12_GetValue(const QString& name, QVariant& value)
{
    if (name == QLatin1String("vTMCNm"))
        value = NvlStr(TMCLabelValues[1]);
    else if (name == QLatin1String("vBCode"))
        value = goodsBarcode(TMCLabelValues[0]);
    else if (name == QLatin1String("vPrc"))
        value = NvlStr(TMCLabelValues[2]);
    else
        return false;
    return true;
}

bool TRDM::Rpt24_GetValue(const QString& name, QVariant& value)
{
    // The barcode of qrRpt23's current row, empty when the table is closed or empty. Names other
    // than these two return false.
    if (name == QLatin1String("vBCode"))
        value = qrRpt23.Active() && !qrRpt23.IsEmpty() ? NvlStr(qrRpt23.FieldByName(QStringLiteral("BC")).Value()) : QString();
    else if (name == QLatin1String("vCurrName"))
        value = CurrencySymbol;
    else
        return false;
    return true;
}
