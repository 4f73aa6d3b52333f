// Labels and the labels of a repair: a new label's stock icon, the label icons, who may add a
// label to a repair, the question before one is removed, and the repair's list of label keys
// that the repair list draws as icons.
#include "core/dm/labels.h"

#include "core/frm_dm.h"
#include "core/frm_dm_refbooks_rs.h"
#include "core/frm_dm_rs.h"
#include "core/pascalformat.h"
#include "core/valuehelpers.h"
#include "platform/dataset/datasethelpers.h"
#include "platform/dataset/dbbusy.h"
#include "platform/dataset/prompter.h"

#include <QPainter>
#include <algorithm>

namespace {
const int NewLabelImage = 51;
}

TDMLabels* LabelsPartOfDM() { return DM; }

TDMLabels::TDMLabels(TDM& dm) : TDataModulePart(dm) {}

void TDMLabels::WireLabelRules()
{
    tbLbl.SetIndexFieldNames(QStringLiteral("LblID"));
    tbLbl.AfterInsert = [this](TDataSet& ds) { tbLblAfterInsert(ds); };
    tbLbl.AfterOpen = [this](TDataSet& ds) { tbLblAfterOpen(ds); };
    tbLbl.AfterPost = [this](TDataSet& ds) { tbLblAfterPost(ds); };

    qrDvcLbl.SetSQL(QStringLiteral("select * from DvcLbl where Dvc = :DvcID;"));
    qrDvcLbl.SetMasterSource(&m_dm.dsDvc);
    qrDvcLbl.MasterFields = QStringLiteral("DvcID");
    qrDvcLbl.LinkedFields = QStringLiteral("Dvc");
    qrDvcLbl.KeyFields = QStringLiteral("DvcLbl");
    qrDvcLbl.AddLookupField(QStringLiteral("luLblNm"), ftString, tbLbl, QStringLiteral("Lbl"), QStringLiteral("LblID"),
                            QStringLiteral("Nm"));
    qrDvcLbl.AddCalcField(QStringLiteral("clcLog"), ftString, 255);
    qrDvcLbl.BeforeInsert = [this](TDataSet& ds) { qrDvcLblBeforeInsert(ds); };
    qrDvcLbl.BeforePost = [this](TDataSet& ds) { qrDvcLblBeforePost(ds); };
    qrDvcLbl.AfterPost = [this](TDataSet& ds) { qrDvcLblAfterPost(ds); };
    qrDvcLbl.AfterDelete = [this](TDataSet& ds) { qrDvcLblAfterPost(ds); };
    qrDvcLbl.BeforeDelete = [this](TDataSet& ds) { qrDvcLblBeforeDelete(ds); };
    qrDvcLbl.OnCalcFields = [this](TDataSet& ds) { qrDvcLblCalcFields(ds); };
    // A write the dataset reported as failed is cancelled or reopened: the list goes back too.
    qrDvcLbl.AfterCancel = [this](TDataSet&) { EndLabelWrite(false); };
    qrDvcLbl.BeforeClose = [this](TDataSet&) { EndLabelWrite(false); };

    qrDvcLblLst.SetSQL(
        QStringLiteral("SELECT DvcLbl.Lbl FROM DvcLbl WHERE (((DvcLbl.Dvc) = :DvcID)) GROUP BY DvcLbl.Lbl ORDER BY DvcLbl.Lbl;"));
}

// ---------------------------------------------------------------- labels

void TDMLabels::tbLblAfterInsert(TDataSet& ds)
{
    ds.FieldByName(QStringLiteral("Img")).SetValue(StreamToBlobField(m_dm.ImgLst.ImageStream(NewLabelImage)));
}

void TDMLabels::tbLblAfterOpen(TDataSet&) { ReloadLblIcons(); }

void TDMLabels::tbLblAfterPost(TDataSet&) { ReloadLblIcons(); }

void TDMLabels::ReloadLblIcons()
{
    LblImgLst.clear();
    LblImgKeys.clear();
    if (!tbLbl.Active())
        return;
    const TField& image = tbLbl.FieldByName(QStringLiteral("Img"));
    const TField& key = tbLbl.FieldByName(QStringLiteral("LblID"));
    for (int row = 0; row < tbLbl.RecordCount(); ++row) {
        const QByteArray stream = BlobFieldToStream(tbLbl.RowValue(row, image).toByteArray());
        if (stream.isEmpty())
            continue;
        QPixmap icon;
        if (!icon.loadFromData(stream))
            continue;  // not an image: the label shows none
        LblImgLst.append(icon);
        LblImgKeys.append(NvlInt(tbLbl.RowValue(row, key)));
    }
    if (!tbLbl.IsEmpty())
        tbLbl.First();
}

int TDMLabels::LblImgIdx(int labelKey) const { return int(LblImgKeys.indexOf(labelKey)); }

void TDMLabels::DrawLblIcon(int labelKey, QPainter& canvas, int left, int top) const
{
    const int index = LblImgIdx(labelKey);
    if (index >= 0)
        canvas.drawPixmap(left, top, LblImgLst.at(index));
}

// ---------------------------------------------------------------- the labels of a repair

void TDMLabels::qrDvcLblBeforeInsert(TDataSet&)
{
    CheckMasterSaved(m_dm.qrDvc, PascalFormat(frm_dm::rs048, {QStringLiteral("\n\r")}), true, frm_dm::rs016);
}

void TDMLabels::qrDvcLblBeforePost(TDataSet& ds)
{
    m_dm.RefuseIssuedRepairWrite(ds.FieldByName(QStringLiteral("Dvc")).Value());
    m_dm.StampModified(ds);
    BeginLabelWrite(ds);
}

void TDMLabels::qrDvcLblAfterPost(TDataSet& ds) { FinishLabelWrite(ds); }

void TDMLabels::qrDvcLblBeforeDelete(TDataSet& ds)
{
    m_dm.RefuseIssuedRepairWrite(ds.FieldByName(QStringLiteral("Dvc")).Value());
    const QString question = PascalFormat(frm_dm::rs047, {NvlStr(ds.FieldByName(QStringLiteral("luLblNm")).Value()),
                                                          ds.FieldByName(QStringLiteral("_Dt")).AsString()});
    if (MessageDlg(question, mtWarning, mbYesNo) != mrYes)
        Abort();
    BeginLabelWrite(ds);
}

void TDMLabels::BeginLabelWrite(TDataSet& ds)
{
    TDataSet& repair = m_dm.qrDvc;
    // A repair being edited gets its list from its editor, who saves it with the rest.
    if (m_lblWrite || !repair.Active() || repair.IsEmpty() || repair.State() != dsBrowse)
        return;
    m_lblWrite = m_dm.BeginRepairRuleWrite(ds);
}

void TDMLabels::EndLabelWrite(bool commit) { m_dm.EndRepairRuleWrite(m_lblWrite, commit); }

void TDMLabels::FinishLabelWrite(TDataSet& ds)
{
    bool built = false;
    try {
        built = BuildLblList();
    } catch (...) {
        EndLabelWrite(false);
        RefreshIfActive(ds);  // the row shown is no longer stored
        m_dm.ReReadRepair();
        throw;
    }
    if (!built) {
        EndLabelWrite(false);
        RefreshIfActive(ds);
        m_dm.ReReadRepair();
        return;
    }
    try {
        EndLabelWrite(true);
    } catch (const EAbort&) {
        throw;
    } catch (const EAppError& e) {
        // The commit was refused: nothing of the change is stored.
        ReportWriteFailure(ds, e);
        RefreshIfActive(ds);
        m_dm.ReReadRepair();
    }
}

void TDMLabels::qrDvcLblCalcFields(TDataSet& ds) { ds.FieldByName(QStringLiteral("clcLog")).SetValue(m_dm.AuditText(ds)); }

QString TDMLabels::LabelListText(const QList<int>& keys)
{
    QList<int> sorted = keys;
    std::sort(sorted.begin(), sorted.end());
    sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
    QString text;
    for (int key : sorted)
        text += QLatin1Char('{') + QString::number(key) + QLatin1Char('}');
    return text;
}

bool TDMLabels::BuildLblList()
{
    TDataSet& repair = m_dm.qrDvc;
    if (!repair.Active() || repair.IsEmpty())
        return true;
    const QVariant repairKey = repair.FieldByName(QStringLiteral("DvcID")).Value();
    qrDvcLblLst.Close();
    qrDvcLblLst.ParamByName(QStringLiteral("DvcID")).Value = repairKey;
    qrDvcLblLst.Open();
    QList<int> keys;
    const TField& label = qrDvcLblLst.FieldByName(QStringLiteral("Lbl"));
    for (int row = 0; row < qrDvcLblLst.RecordCount(); ++row)
        keys << NvlInt(qrDvcLblLst.RowValue(row, label));
    qrDvcLblLst.Close();
    const QString text = LabelListText(keys);
    TField& lbls = repair.FieldByName(QStringLiteral("Lbls"));
    if (repair.State() == dsInsert || (repair.State() == dsEdit && !m_dm.RuleSavePrepared())) {
        // The repair's editor saves it.
        lbls.SetValue(text);
        return true;
    }
    if (repair.State() == dsEdit) {
        // The card's pending edits went into the row for this write: saved with the list, by
        // the repair's rules.
        lbls.SetValue(text);
        repair.Post();
        return !repair.PostFailed();
    }
    // Nothing of the user's waits in the row: only the list and the audit stamp are written,
    // never the rest of a row that another copy may have changed since it was read; the row is
    // then read as stored.
    try {
        TWriteScope write(m_db);
        db::Statement update(m_db, QStringLiteral("UPDATE Dvc SET Lbls = :pLbls WHERE DvcID = :pDvcID"));
        update.bind(QStringLiteral("pLbls"), text);
        update.bind(QStringLiteral("pDvcID"), repairKey);
        update.execute();
        if (!m_dm.StampStoredRepair(repairKey))
            return false;
        write.commit();
    } catch (const EAbort&) {
        throw;
    } catch (const EAppError& e) {
        ReportWriteFailure(repair, e);
        return false;
    }
    m_dm.ReReadRepair();
    return true;
}
