// The shop's datasets: the basket and the rows of a sale.
#include "core/dm/shop.h"

#include "core/dm/queryhelpers.h"
#include "core/frm_dm.h"
#include "core/rowquantity.h"
#include "core/valuehelpers.h"
#include "platform/clock.h"

// The DMShop handle reaches this part through the module pointer DM.
TDMShop* ShopPartOfDM() { return DM; }

// The basket's stored and calculated fields are declared here; its lookup field luWrntUnt is added
// later in WireShopRules.
TDMShop::TDMShop(TDM& dm) : TDataModulePart(dm)
{
    bdsShopBsk.AddField(QStringLiteral("SthID"), ftInteger);
    bdsShopBsk.AddField(QStringLiteral("SthNm"), ftString, 255);
    bdsShopBsk.AddField(QStringLiteral("TMCID"), ftInteger);
    bdsShopBsk.AddField(QStringLiteral("TMCArt"), ftString, 255);
    bdsShopBsk.AddField(QStringLiteral("TMCNm"), ftString, 255);
    bdsShopBsk.AddField(QStringLiteral("Qnt"), ftFloat);
    bdsShopBsk.AddField(QStringLiteral("Prc"), ftCurrency);
    bdsShopBsk.AddField(QStringLiteral("Wrnt"), ftInteger);
    bdsShopBsk.AddField(QStringLiteral("WrntUnt"), ftInteger);
    bdsShopBsk.AddCalcField(QStringLiteral("clcAmnt"), ftCurrency);
    bdsShopBsk.OnCalcFields = [this](TDataSet& ds) { bdsShopBskCalcFields(ds); };
    // Every basket row passes CheckRowQuantity before it is posted, so a failing check stops the
    // post.
    bdsShopBsk.BeforePost = [](TDataSet& ds) { CheckRowQuantity(ds); };
}

void TDMShop::WireShopRules()
{
    // The basket's WrntUnt is matched against tbWrntUnt's WrntUntID to show that row's WrntUntNm.
    bdsShopBsk.AddLookupField(QStringLiteral("luWrntUnt"), ftString, m_dm.tbWrntUnt, QStringLiteral("WrntUnt"),
                              QStringLiteral("WrntUntID"), QStringLiteral("WrntUntNm"), 255);

    qrShopDoc.SetSQL(QStringLiteral("SELECT * FROM ShopDoc;"));
    // The rows of one sale only: the caller sets :pShopDoc before opening, as it sets :pTMCDoc for
    // qrShopTMCMv.
    qrShopTMCDoc.SetSQL(QStringLiteral("SELECT * FROM TMCDoc WHERE ShopDoc=:pShopDoc;"));
    qrShopTMCDoc.AfterInsert = [this](TDataSet& ds) { qrShopTMCDocAfterInsert(ds); };
    qrShopTMCDoc.BeforePost = [this](TDataSet& ds) { qrShopTMCDocBeforePost(ds); };
    qrShopTMCMv.SetSQL(QStringLiteral("SELECT * FROM TMCMv WHERE TMCDoc=:pTMCDoc;"));
    qrShopTMCMv.AfterInsert = [this](TDataSet& ds) { qrShopTMCMvAfterInsert(ds); };
    qrShopTMCMv.BeforePost = [this](TDataSet& ds) { qrShopTMCMvBeforePost(ds); };
    qrShopCsh.SetSQL(QStringLiteral("SELECT * FROM Csh WHERE ShopDoc=:pShopDoc;"));
    qrShopCsh.AfterInsert = [this](TDataSet& ds) { qrShopCshAfterInsert(ds); };
    qrShopCsh.BeforePost = [this](TDataSet& ds) { qrShopCshBeforePost(ds); };

    // The join keeps only moves whose document belongs to a shop sale. Sorting by date and then by
    // TMCMvID, newest first, with LIMIT 1 picks a single row, so of two sales on the same date the
    // later row's warranty wins.
    qrShopTMCLastWrnt.SQL = QStringList{
        QStringLiteral("SELECT m.Wrnt, m.WrntUnt FROM TMCMv AS m INNER JOIN TMCDoc AS d ON d.TMCDocID = m.TMCDoc"),
        QStringLiteral("WHERE (m.TMC = :pTMCID) AND (d.ShopDoc IS NOT NULL) AND (m.Wrnt IS NOT NULL) AND %1")
            .arg(TDMQueryHelpers::CountedRowsSql(QStringLiteral("m"))),
        QStringLiteral("ORDER BY d.Dt DESC, m.TMCMvID DESC LIMIT 1;"),
    };
}

void TDMShop::CreateShopBasket()
{
    // Closing first drops any earlier basket, so CreateDataSet always starts it empty.
    bdsShopBsk.Close();
    bdsShopBsk.CreateDataSet();
}

void TDMShop::qrShopCshAfterInsert(TDataSet&) {}

void TDMShop::qrShopCshBeforePost(TDataSet& ds) { m_dm.StampModified(ds); }

void TDMShop::qrShopTMCDocAfterInsert(TDataSet& ds)
{
    // The time is set to midnight, so Dt holds only today's date.
    ds.FieldByName(QStringLiteral("Dt")).SetValue(QDateTime(CurrentDate(), QTime(0, 0)));
}

void TDMShop::qrShopTMCDocBeforePost(TDataSet& ds) { m_dm.StampModified(ds); }

void TDMShop::qrShopTMCMvAfterInsert(TDataSet& ds)
{
    // A new goods row starts with Flgs 1 and no DvcWrk.
    ds.FieldByName(QStringLiteral("Flgs")).SetValue(1);
    ds.FieldByName(QStringLiteral("DvcWrk")).Clear();
    ds.FieldByName(QStringLiteral("WrntUnt")).SetValue(1);  // days
}

void TDMShop::qrShopTMCMvBeforePost(TDataSet& ds) { m_dm.StampModified(ds); }

void TDMShop::bdsShopBskCalcFields(TDataSet& ds)
{
    // Currency arithmetic: four decimals; Null counts as 0.
    const Currency quantity = Currency::fromDoubleHalfEven(NvlFloat(ds.FieldByName(QStringLiteral("Qnt")).Value()));
    const Currency price = NvlCurr(ds.FieldByName(QStringLiteral("Prc")).Value());
    ds.FieldByName(QStringLiteral("clcAmnt")).SetValue(QVariant::fromValue(quantity * price));
}
