// The works of a repair and the repair's totals line: who may add, change and delete works,
// the defaults of a new work, the amount of a row, and the totals of works, materials and money
// with the balance.
#include "core/dm/repairworks.h"

#include "core/cfgsettings.h"
#include "core/dm/bridges.h"
#include "core/frm_dm.h"
#include "core/frm_dm_rs.h"
#include "core/frm_dm_works_rs.h"
#include "core/gunit.h"
#include "core/pascalformat.h"
#include "core/rowconflict.h"
#include "core/rowquantity.h"
#include "core/usrprm.h"
#include "core/valuehelpers.h"
#include "platform/clock.h"
#include "platform/dataset/datasethelpers.h"
#include "platform/dataset/prompter.h"

namespace {

// Wraps TDMQueryHelpers::CountedRowsSql for a table alias; the totals put it into each subquery's
// WHERE, so only the rows it admits enter a sum.
QString counted(const char* alias) { return TDMQueryHelpers::CountedRowsSql(QLatin1String(alias)); }

const QString LineBreak = QStringLiteral("\n\r");

}  // namespace

// The part handle for the works resolves to the data module itself, which is used as the
// TDMRepairWorks part.
TDMRepairWorks* RepairWorksPartOfDM() { return DM; }

TDMRepairWorks::TDMRepairWorks(TDM& dm) : TDataModulePart(dm) {}

// Called once while the module is built. Both queries follow the current repair through dsDvc, so
// they reload whenever the repair list moves to another repair.
void TDMRepairWorks::WireWorkRules()
{
    qrDvcWrk.SetSQL(QStringLiteral("SELECT * FROM DvcWrk WHERE Dvc=:DvcID ORDER BY DvcWrkID;"));
    qrDvcWrk.SetMasterSource(&m_dm.dsDvc);
    // The master's DvcID fills the Dvc link, which is the :DvcID parameter of the select.
    qrDvcWrk.MasterFields = QStringLiteral("DvcID");
    qrDvcWrk.LinkedFields = QStringLiteral("Dvc");
    qrDvcWrk.KeyFields = QStringLiteral("DvcWrkID");
    qrDvcWrk.AddLookupField(QStringLiteral("luWrkNm"), ftString, m_dm.tbWrk, QStringLiteral("Wrk"), QStringLiteral("WrkID"),
                            QStringLiteral("WrkNm"));
    qrDvcWrk.AddLookupField(QStringLiteral("luPrfm"), ftString, m_dm.tbUsr, QStringLiteral("Prfm"), QStringLiteral("UsrID"),
                            QStringLiteral("UsrNm"));
    // These three calculated columns are filled by CalcLineFields with Prc as the price column.
    qrDvcWrk.AddCalcField(QStringLiteral("clcAmnt"), ftCurrency);
    qrDvcWrk.AddCalcField(QStringLiteral("clcLog"), ftString, 255);
    qrDvcWrk.AddCalcField(QStringLiteral("clcFlgs"), ftString, 10);
    qrDvcWrk.BeforeInsert = [this](TDataSet& ds) { qrDvcWrkBeforeInsert(ds); };
    qrDvcWrk.AfterInsert = [this](TDataSet& ds) { qrDvcWrkAfterInsert(ds); };
    qrDvcWrk.AfterEdit = [this](TDataSet& ds) { qrDvcWrkAfterEdit(ds); };
    qrDvcWrk.BeforePost = [this](TDataSet& ds) { qrDvcWrkBeforePost(ds); };
    qrDvcWrk.AfterPost = [this](TDataSet& ds) { qrDvcWrkAfterPost(ds); };
    // A deletion runs the post handler as well, so the totals also refresh after a work is
    // removed.
    qrDvcWrk.AfterDelete = [this](TDataSet& ds) { qrDvcWrkAfterPost(ds); };
    qrDvcWrk.BeforeDelete = [this](TDataSet& ds) { qrDvcWrkBeforeDelete(ds); };
    qrDvcWrk.OnCalcFields = [this](TDataSet& ds) { qrDvcWrkCalcFields(ds); };

    // Each total sums the amounts its rows show (the rows' own rule, LineAmount).
    qrDvc_Ttl.SQL = QStringList{
        QStringLiteral(
            "SELECT (SELECT Sum(LineAmount(w.Prc, w.Qnt, w.Dsc)) FROM DvcWrk AS w WHERE (w.Dvc = :DvcID) AND %1) AS Wrk,")
            .arg(counted("w")),
        QStringLiteral(
            "(SELECT Sum(LineAmount(m.PrcOut, m.Qnt, m.Dsc)) FROM TMCDoc AS d INNER JOIN TMCMv AS m ON m.TMCDoc = d.TMCDocID "
            "WHERE (d.Dvc = :DvcID) AND (d.SthI IS NULL) AND (d.SthO IS NOT NULL) AND %1) AS TMC,")
            .arg(counted("m")),
        QStringLiteral("(SELECT Sum(c.Amt) FROM Csh AS c WHERE c.Dvc = :DvcID) AS Mny;"),
    };
    // The totals follow the repair through the same master link and are read only, so no key or
    // events besides the calculation are set.
    qrDvc_Ttl.SetMasterSource(&m_dm.dsDvc);
    qrDvc_Ttl.MasterFields = QStringLiteral("DvcID");
    qrDvc_Ttl.AddCalcField(QStringLiteral("clcTxt"), ftString, 255);
    qrDvc_Ttl.OnCalcFields = [this](TDataSet& ds) { qrDvc_TtlCalcFields(ds); };
}

// ---------------------------------------------------------------- works

void TDMRepairWorks::qrDvcWrkBeforeInsert(TDataSet&)
{
    // The rights check comes before the check of the repair itself, so a user without the right
    // gets no message at all.
    if (!CurrentUserRights->GetPrm(10))
        Abort();  // no right to add works: silent
    CheckMasterSaved(m_dm.qrDvc, PascalFormat(frm_dm::rs018, {LineBreak}), true, frm_dm::rs016);
}

void TDMRepairWorks::qrDvcWrkAfterInsert(TDataSet& ds)
{
    TDataSet& repair = m_dm.qrDvc;
    // When the repair list is closed or empty, the discount falls back to 0 and the repairer key
    // to null.
    const bool repairShown = repair.Active() && !repair.IsEmpty();
    ds.FieldByName(QStringLiteral("Qnt")).SetValue(1);
    ds.FieldByName(QStringLiteral("Dsc")).SetValue(repairShown ? NvlInt(repair.FieldByName(QStringLiteral("WDsc")).Value()) : 0);

    int performer = 0;
    // With rgDfltPrfm set, the performer is the repairer chosen on the card, or else the repair's
    // Mstr. Otherwise it is the current user, looked up by name.
    if (Cfg().rgDfltPrfm != 0) {
        // The repairer chosen on the card; without a card to ask, the repair's own.
        QVariant key;
        const IRepairCardBridge* card = RepairCardBridge();
        if (!(card && card->CardRepairerKey(key)))
            key = repairShown ? repair.FieldByName(QStringLiteral("Mstr")).Value() : QVariant();
        performer = NvlInt(key);
    } else {
        performer = m_dm.GetUsrID(CurrentUserName);
    }
    // A performer key of 0 is stored as null, never as 0. For example, with no card and an empty
    // repair list, the key is null, NvlInt gives 0, and Prfm stays empty.
    ds.FieldByName(QStringLiteral("Prfm")).SetValue(performer != 0 ? QVariant(performer) : QVariant());
    ds.FieldByName(QStringLiteral("Flgs")).SetValue(1);
    // Only the date is kept: the time is set to midnight.
    ds.FieldByName(QStringLiteral("Dt")).SetValue(QDateTime(CurrentDate(), QTime(0, 0)));
}

void TDMRepairWorks::qrDvcWrkAfterEdit(TDataSet& ds)
{
    // Cancel inside AfterEdit leaves edit mode at once, so the row stays unchanged.
    if (!CurrentUserRights->GetPrm(11))
        ds.Cancel();  // no right to change works: the edit does not start
}

void TDMRepairWorks::qrDvcWrkBeforePost(TDataSet& ds)
{
    // A write to an issued repair is refused before the row's own checks run.
    m_dm.RefuseIssuedRepairWrite(ds.FieldByName(QStringLiteral("Dvc")).Value());
    if (ds.FieldByName(QStringLiteral("Wrk")).IsNull()) {
        MessageDlg(frm_dm::rs019, mtWarning, mbOK);
        Abort();
    }
    CheckRowQuantity(ds);
    // The row is checked against the stored DvcWrk row before the audit stamp, so a save that the
    // check stops never gets a new stamp.
    CheckEditedRowAgainstStored(qrDvcWrk, QStringLiteral("DvcWrk"));
    m_dm.StampModified(ds);
}

void TDMRepairWorks::qrDvcWrkAfterPost(TDataSet&) { RefreshIfActive(qrDvc_Ttl); }

void TDMRepairWorks::qrDvcWrkBeforeDelete(TDataSet& ds)
{
    // An empty list has nothing to delete, so it returns before the rights check and the question.
    if (ds.IsEmpty())
        return;
    if (!CurrentUserRights->GetPrm(12))
        Abort();  // no right to delete works: silent
    m_dm.RefuseIssuedRepairWrite(ds.FieldByName(QStringLiteral("Dvc")).Value());
    const TField& work = ds.FieldByName(QStringLiteral("luWrkNm"));
    // The leading space is added only when there is a name, so the question reads correctly
    // without one.
    const QString name = work.IsNull() ? QString() : QLatin1Char(' ') + work.AsString();
    if (MessageDlg(PascalFormat(frm_dm::rs011, {name}), mtConfirmation, mbYesNo) != mrYes)
        Abort();
}

void TDMRepairWorks::qrDvcWrkCalcFields(TDataSet& ds) { m_dm.CalcLineFields(ds, QStringLiteral("Prc")); }

// ---------------------------------------------------------------- totals

void TDMRepairWorks::qrDvc_TtlCalcFields(TDataSet& ds)
{
    const Currency works = NvlCurr(ds.FieldByName(QStringLiteral("Wrk")).Value());
    const Currency goods = NvlCurr(ds.FieldByName(QStringLiteral("TMC")).Value());
    const Currency money = NvlCurr(ds.FieldByName(QStringLiteral("Mny")).Value());
    // Money is left out of the total and only settles the balance. For example, works 100 plus
    // goods 50 give a total of 150; with 120 paid, the balance is 30.
    const Currency total = works + goods;
    // Money and the balance only for a user who sees the money pages.
    const bool moneyShown = CurrentUserRights->GetPrm(26);
    // Without that right, both the money and the balance show only asterisks and the currency
    // symbol.
    const QString hidden = QStringLiteral("***") + CurrencySymbol;
    const QString line =
        PascalFormat(frm_dm::rs022, {FmtMoney(works), FmtMoney(goods), FmtMoney(total), moneyShown ? FmtMoney(money) : hidden});
    const QString balance = frm_dm::rs057.text() + QStringLiteral(": ") + (moneyShown ? FmtMoney(total - money) : hidden);
    // The totals line and the balance line go into one text, separated by a newline.
    ds.FieldByName(QStringLiteral("clcTxt")).SetValue(line + QLatin1Char('\n') + balance);
}
