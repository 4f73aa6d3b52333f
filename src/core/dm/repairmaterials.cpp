// The materials of a repair: the repair's write-off documents and their rows, who may add,
// change and delete them, their defaults, and the texts shown beside a material row (its
// document, its work, whether it may be changed). Materials can be changed only while some
// warehouse allows the write-off to a repair (qrDvc_TMCMv's Tag, set with the user's rights).
#include "core/dm/repairmaterials.h"

#include "core/frm_dm.h"
#include "core/frm_dm_rs.h"
#include "core/frm_dm_works_rs.h"
#include "core/pascalformat.h"
#include "core/rowconflict.h"
#include "core/rowquantity.h"
#include "core/usrprm.h"
#include "core/valuehelpers.h"
#include "core/waitscope.h"
#include "platform/dataset/datasethelpers.h"
#include "platform/dataset/prompter.h"

namespace {
// The line break handed to the rs020 message as its format argument, by both the document and the
// material insert checks.
const QString LineBreak = QStringLiteral("\n\r");
}

// Hands the data module's global DM out as this part, for the DMRepairMaterials handle.
TDMRepairMaterials* RepairMaterialsPartOfDM() { return DM; }

TDMRepairMaterials::TDMRepairMaterials(TDM& dm) : TDataModulePart(dm) {}

void TDMRepairMaterials::WireRepairMaterialRules()
{
    // Only the current repair's documents that take from a warehouse (SthO set) and put into none
    // (SthI empty) are listed, and dsDvc re-reads them by DvcID as the repair list moves.
    qrDvc_TMCDoc.SetSQL(QStringLiteral("SELECT * FROM TMCDoc WHERE (Dvc = :DvcID) AND (SthO Is Not Null) AND (SthI Is Null);"));
    qrDvc_TMCDoc.SetMasterSource(&m_dm.dsDvc);
    qrDvc_TMCDoc.MasterFields = QStringLiteral("DvcID");
    qrDvc_TMCDoc.LinkedFields = QStringLiteral("Dvc");
    qrDvc_TMCDoc.KeyFields = QStringLiteral("TMCDocID");
    // The issuing warehouse's name, read from tbSth; the calculated fields of the material rows
    // show it in clcTMCDoc.
    qrDvc_TMCDoc.AddLookupField(QStringLiteral("luSthONm"), ftString, m_dm.tbSth, QStringLiteral("SthO"), QStringLiteral("SthID"),
                                QStringLiteral("SthNm"));
    qrDvc_TMCDoc.BeforeInsert = [this](TDataSet& ds) { qrDvc_TMCDocBeforeInsert(ds); };
    qrDvc_TMCDoc.BeforePost = [this](TDataSet& ds) { qrDvc_TMCDocBeforePost(ds); };

    // The rows follow the repair through the parameter alone: no column of theirs names it.
    qrDvc_TMCMv.SetSQL(QStringLiteral(
        "SELECT TMCMv.* FROM TMCDoc INNER JOIN TMCMv ON TMCDoc.TMCDocID = TMCMv.TMCDoc WHERE (((TMCDoc.Dvc)=:DvcID) AND "
        "((TMCDoc.SthI) Is Null) AND ((TMCDoc.SthO) Is Not Null)) ORDER BY TMCMv.TMCMvID;"));
    qrDvc_TMCMv.SetMasterSource(&m_dm.dsDvc);
    qrDvc_TMCMv.KeyFields = QStringLiteral("TMCMvID");
    // The statement joins TMCDoc, so saves and deletes are aimed at TMCMv alone, by TMCMvID.
    qrDvc_TMCMv.UpdateTable = QStringLiteral("TMCMv");
    qrDvc_TMCMv.AddLookupField(QStringLiteral("luTMCNm"), ftString, m_dm.tbTMC, QStringLiteral("TMC"), QStringLiteral("TMCID"),
                               QStringLiteral("TMCNm"));
    qrDvc_TMCMv.AddLookupField(QStringLiteral("luTMCArt"), ftString, m_dm.tbTMC, QStringLiteral("TMC"), QStringLiteral("TMCID"),
                               QStringLiteral("TMCArt"));
    // clcAmnt, clcLog and clcFlgs are filled by CalcLineFields; the other calculated fields are
    // filled by qrDvc_TMCMvCalcFields from the works and documents lists.
    qrDvc_TMCMv.AddCalcField(QStringLiteral("clcAmnt"), ftCurrency);
    qrDvc_TMCMv.AddCalcField(QStringLiteral("clcLog"), ftString, 255);
    qrDvc_TMCMv.AddCalcField(QStringLiteral("clcFlgs"), ftString, 10);
    qrDvc_TMCMv.AddCalcField(QStringLiteral("clcTMCDoc"), ftString, 255);
    qrDvc_TMCMv.AddCalcField(QStringLiteral("clcSthID"), ftInteger);
    qrDvc_TMCMv.AddCalcField(QStringLiteral("clcAllow"), ftBoolean);
    qrDvc_TMCMv.AddCalcField(QStringLiteral("clcDvcWrk"), ftString, 255);
    qrDvc_TMCMv.BeforeInsert = [this](TDataSet& ds) { qrDvc_TMCMvBeforeInsert(ds); };
    qrDvc_TMCMv.AfterInsert = [this](TDataSet& ds) { qrDvc_TMCMvAfterInsert(ds); };
    qrDvc_TMCMv.AfterEdit = [this](TDataSet& ds) { qrDvc_TMCMvAfterEdit(ds); };
    qrDvc_TMCMv.BeforePost = [this](TDataSet& ds) { qrDvc_TMCMvBeforePost(ds); };
    qrDvc_TMCMv.AfterPost = [this](TDataSet& ds) { qrDvc_TMCMvAfterPost(ds); };
    // A removed row changes the goods in qrDvc_Ttl as a saved one does, so the same refresh runs.
    qrDvc_TMCMv.AfterDelete = [this](TDataSet& ds) { qrDvc_TMCMvAfterPost(ds); };
    qrDvc_TMCMv.BeforeDelete = [this](TDataSet& ds) { qrDvc_TMCMvBeforeDelete(ds); };
    qrDvc_TMCMv.OnCalcFields = [this](TDataSet& ds) { qrDvc_TMCMvCalcFields(ds); };
}

// ---------------------------------------------------------------- the repair's documents

void TDMRepairMaterials::qrDvc_TMCDocBeforeInsert(TDataSet&)
{
    // A document points at its repair through Dvc, so the repair must pass CheckMasterSaved first;
    // rs020 and rs016 are the texts the check uses.
    CheckMasterSaved(m_dm.qrDvc, PascalFormat(frm_dm::rs020, {LineBreak}), true, frm_dm::rs016);
}

void TDMRepairMaterials::qrDvc_TMCDocBeforePost(TDataSet& ds)
{
    // Checked against the document's own Dvc, not the list's current row.
    m_dm.RefuseIssuedRepairWrite(ds.FieldByName(QStringLiteral("Dvc")).Value());
    // Hide comes before the dialog so no wait cursor covers it, and Cancel drops the document's
    // changes before the silent Abort ends the save.
    if (!m_dm.SthMvAllowed(ds.FieldByName(QStringLiteral("SthI")).Value(), ds.FieldByName(QStringLiteral("SthO")).Value(),
                           QVariant(), ds.FieldByName(QStringLiteral("Dvc")).Value())) {
        TWaitScope::Hide();
        m_dm.Events.Send(&TDMEvents::RepairNeedsCard);
        MessageDlg(frm_dm::rs052, mtWarning, mbOK);
        ds.Cancel();
        Abort();
    }
    // Stamped only after every check passed, so a refused save leaves _Dt and _Usr as they were.
    m_dm.StampModified(ds);
}

// ---------------------------------------------------------------- materials

void TDMRepairMaterials::qrDvc_TMCMvBeforeInsert(TDataSet& ds)
{
    if (ds.Tag == 0 || !CurrentUserRights->GetPrm(32))
        Abort();  // no warehouse to take from, or no right to add materials: silent
    CheckMasterSaved(m_dm.qrDvc, PascalFormat(frm_dm::rs020, {LineBreak}), true, frm_dm::rs016);
}

// Defaults of a new material row: one piece, the repair's TDsc as its discount (0 with no repair
// shown or a Null TDsc; TDsc 10 gives Dsc 10), Flgs 1 and no linked work.
void TDMRepairMaterials::qrDvc_TMCMvAfterInsert(TDataSet& ds)
{
    TDataSet& repair = m_dm.qrDvc;
    ds.FieldByName(QStringLiteral("Qnt")).SetValue(1);
    ds.FieldByName(QStringLiteral("Dsc"))
        .SetValue(repair.Active() && !repair.IsEmpty() ? NvlFloat(repair.FieldByName(QStringLiteral("TDsc")).Value()) : 0.0);
    ds.FieldByName(QStringLiteral("Flgs")).SetValue(1);
    ds.FieldByName(QStringLiteral("DvcWrk")).Clear();
}

void TDMRepairMaterials::qrDvc_TMCMvAfterEdit(TDataSet& ds)
{
    // Cancel without Abort: no message is shown and the row simply stays in browse; right 33 is
    // the right to change materials.
    if (ds.Tag == 0 || !ds.FieldByName(QStringLiteral("clcAllow")).AsBoolean() || !CurrentUserRights->GetPrm(33))
        ds.Cancel();  // the edit does not start
}

void TDMRepairMaterials::qrDvc_TMCMvBeforePost(TDataSet& ds)
{
    // The checks run in this order, and the stamp comes last, so a save refused anywhere stamps
    // nothing.
    m_dm.RefuseIssuedCurrentRepairWrite();
    if (ds.FieldByName(QStringLiteral("TMC")).IsNull()) {
        MessageDlg(frm_dm::rs021, mtWarning, mbOK);
        Abort();
    }
    CheckRowQuantity(ds);
    CheckEditedRowAgainstStored(qrDvc_TMCMv, QStringLiteral("TMCMv"));
    ConfirmRowStock(ds, m_db);
    m_dm.StampModified(ds);
}

// Also bound to AfterDelete.
void TDMRepairMaterials::qrDvc_TMCMvAfterPost(TDataSet&) { RefreshIfActive(m_dm.qrDvc_Ttl); }

void TDMRepairMaterials::qrDvc_TMCMvBeforeDelete(TDataSet& ds)
{
    // With no row there is nothing to confirm, so none of the checks below runs.
    if (ds.IsEmpty())
        return;
    m_dm.RefuseIssuedCurrentRepairWrite();
    // Right 34 is the right to delete; clcAllow false means the row's issuing warehouse no longer
    // allows the write-off.
    if (ds.Tag == 0 || !ds.FieldByName(QStringLiteral("clcAllow")).AsBoolean() || !CurrentUserRights->GetPrm(34)) {
        MessageDlg(frm_dm::rs052, mtWarning, mbOK);
        Abort();
    }
    // Any answer but Yes keeps the row.
    if (MessageDlg(PascalFormat(frm_dm::rs011, {NvlStr(ds.FieldByName(QStringLiteral("luTMCNm")).Value())}), mtConfirmation,
                   mbYesNo) != mrYes)
        Abort();
}

// The work and the document of a row are found by key in those lists as they stand: nothing
// is posted and no cursor moves while the grid paints.
void TDMRepairMaterials::qrDvc_TMCMvCalcFields(TDataSet& ds)
{
    // The amount uses the sale price PrcOut together with the row's Qnt and Dsc.
    m_dm.CalcLineFields(ds, QStringLiteral("PrcOut"));

    TDataSet& works = m_dm.qrDvcWrk;
    // With qrDvcWrk closed, clcDvcWrk is left unset rather than given a marker.
    if (works.Active()) {
        const QVariant work = ds.FieldByName(QStringLiteral("DvcWrk")).Value();
        QString text = QStringLiteral("-");
        if (!IsNullValue(work)) {
            const QVariant found = works.Lookup(QStringLiteral("DvcWrkID"), work, QStringLiteral("luWrkNm;luPrfm"));
            const QVariantList names = found.toList();
            // "-" for a row with no work, "?" for a key that qrDvcWrk does not hold, otherwise
            // "name; performer", for example "Cleaning; X".
            text = names.size() == 2 ? NvlStr(names.at(0)) + QStringLiteral("; ") + NvlStr(names.at(1)) : QStringLiteral("?");
        }
        ds.FieldByName(QStringLiteral("clcDvcWrk")).SetValue(text);
    }

    const QVariant document = qrDvc_TMCDoc.Lookup(QStringLiteral("TMCDocID"), ds.FieldByName(QStringLiteral("TMCDoc")).Value(),
                                                  QStringLiteral("SthO;luSthONm;N;Dt"));
    const QVariantList values = document.toList();
    // Fewer than four values means the row's document is not in qrDvc_TMCDoc, so the row gets an
    // empty text, is not changeable and gets warehouse 0.
    if (values.size() == 4) {
        const QVariant issuing = values.at(0);
        TDataSet& repair = m_dm.qrDvc;
        const QVariant repairKey =
            repair.Active() && !repair.IsEmpty() ? repair.FieldByName(QStringLiteral("DvcID")).Value() : QVariant();
        ds.FieldByName(QStringLiteral("clcAllow"))
            .SetValue(ds.Tag == 1 && m_dm.SthMvAllowed(QVariant(), issuing, QVariant(), repairKey));
        ds.FieldByName(QStringLiteral("clcTMCDoc"))
            .SetValue(NvlStr(values.at(1)) + QStringLiteral(", № ") + NvlStr(values.at(2)) + QStringLiteral(", ") +
                      ShortDateText(values.at(3)));
        // A Null issuing warehouse gives 0.
        ds.FieldByName(QStringLiteral("clcSthID")).SetValue(NvlInt(issuing));
    } else {
        ds.FieldByName(QStringLiteral("clcTMCDoc")).SetValue(QString());
        ds.FieldByName(QStringLiteral("clcAllow")).SetValue(false);
        ds.FieldByName(QStringLiteral("clcSthID")).SetValue(0);
    }
}
