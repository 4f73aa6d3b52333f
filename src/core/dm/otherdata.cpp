// The other data of a repair: adding needs a saved repair, a row without a kind is dropped
// silently, deleting asks first; a new value of a kind's value list belongs to that kind.
#include "core/dm/otherdata.h"

#include "core/frm_dm.h"
#include "core/frm_dm_refbooks_rs.h"
#include "core/frm_dm_rs.h"
#include "core/pascalformat.h"
#include "core/valuehelpers.h"
#include "platform/dataset/datasethelpers.h"
#include "platform/dataset/prompter.h"

// The DMOtherData handle reaches this part through the module's global DM.
TDMOtherData* OtherDataPartOfDM() { return DM; }

TDMOtherData::TDMOtherData(TDM& dm) : TDataModulePart(dm) {}

void TDMOtherData::WireOtherDataRules()
{
    // The rows follow the current repair: the master's DvcID fills :DvcID, and each row's Dvc is
    // the field linked to it.
    qrDvcADt.SetSQL(QStringLiteral("select * from DvcADt where Dvc = :DvcID;"));
    qrDvcADt.SetMasterSource(&m_dm.dsDvc);
    qrDvcADt.MasterFields = QStringLiteral("DvcID");
    qrDvcADt.LinkedFields = QStringLiteral("Dvc");
    qrDvcADt.KeyFields = QStringLiteral("DvcADtID");
    // luADtNm shows the kind's name, looked up in tbADt by the row's ADt against ADtID; the index
    // on it orders the rows by that name.
    qrDvcADt.AddLookupField(QStringLiteral("luADtNm"), ftString, tbADt, QStringLiteral("ADt"), QStringLiteral("ADtID"),
                            QStringLiteral("ADtNm"));
    qrDvcADt.AddCalcField(QStringLiteral("clcLog"), ftString, 255);
    qrDvcADt.SetIndexFieldNames(QStringLiteral("luADtNm"));
    qrDvcADt.BeforeInsert = [this](TDataSet& ds) { qrDvcADtBeforeInsert(ds); };
    qrDvcADt.BeforePost = [this](TDataSet& ds) { qrDvcADtBeforePost(ds); };
    qrDvcADt.BeforeDelete = [this](TDataSet& ds) { qrDvcADtBeforeDelete(ds); };
    qrDvcADt.OnCalcFields = [this](TDataSet& ds) { qrDvcADtCalcFields(ds); };

    qrADtVal.SetSQL(QStringLiteral("SELECT * FROM ADtVal WHERE ADt=:pADt ORDER BY Vle;"));
    qrADtVal.AfterInsert = [this](TDataSet& ds) { qrADtValAfterInsert(ds); };
}

void TDMOtherData::qrDvcADtBeforeInsert(TDataSet&)
{
    // Checks qrDvc before a row is inserted, because a row of other data needs a saved repair to
    // belong to.
    CheckMasterSaved(m_dm.qrDvc, PascalFormat(frm_dm::rs017, {QStringLiteral("\n\r")}), true, frm_dm::rs016);
}

void TDMOtherData::qrDvcADtBeforePost(TDataSet& ds)
{
    // The issued-repair check runs before the stamp, so a refused write stamps nothing.
    m_dm.RefuseIssuedRepairWrite(ds.FieldByName(QStringLiteral("Dvc")).Value());
    m_dm.StampModified(ds);
    if (ds.FieldByName(QStringLiteral("ADt")).IsNull())
        ds.Cancel();  // a row without a kind is not kept, and nothing is said
}

void TDMOtherData::qrDvcADtBeforeDelete(TDataSet& ds)
{
    // An empty list has no row to delete, so nothing is asked.
    if (ds.IsEmpty())
        return;
    m_dm.RefuseIssuedRepairWrite(ds.FieldByName(QStringLiteral("Dvc")).Value());
    const QString name = NvlStr(ds.FieldByName(QStringLiteral("luADtNm")).Value());
    // Any answer other than Yes aborts the delete and keeps the row.
    if (MessageDlg(PascalFormat(frm_dm::rs011, {name}), mtConfirmation, mbYesNo) != mrYes)
        Abort();
}

// Each row's clcLog shows the module's audit text for that row.
void TDMOtherData::qrDvcADtCalcFields(TDataSet& ds) { ds.FieldByName(QStringLiteral("clcLog")).SetValue(m_dm.AuditText(ds)); }

void TDMOtherData::qrADtValAfterInsert(TDataSet& ds)
{
    // The new value takes the kind that :pADt was opened with, so it stays in the list being
    // shown.
    ds.FieldByName(QStringLiteral("ADt")).SetValue(qrADtVal.ParamByName(QStringLiteral("pADt")).Value);
}
