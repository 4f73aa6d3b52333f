// The tree book's handlers of the caller's dataset for one opening, and its tree menu. Each
// check of a Before/After event is armed; the window disarms one before a write of its own so
// that its check is skipped once, and the event arms it again.
#include "refbooks/frm_treehb.h"

#include "controls/wudlodblookupedit.h"
#include "controls/wudlorxdbgrid.h"
#include "core/pascalformat.h"
#include "coreui/pictures/fram_dbimg.h"
#include "platform/dataset/prompter.h"
#include "platform/errors.h"
#include "platform/nullvalue.h"
#include "refbooks/datasetguard.h"
#include "refbooks/hbquicksearch.h"
#include "refbooks/hbrequired.h"
#include "refbooks/refbooks_rs.h"

#include <QMenu>
#include <QScopedValueRollback>
#include <QToolButton>

void TfrmTreeHB::installDataSetEvents()
{
    TDataSet& ds = *m_dataSet;
    ds.BeforeInsert = [this](TDataSet& d) { dsBeforeInsert(d); };
    ds.AfterInsert = [this](TDataSet& d) { dsAfterInsert(d); };
    ds.AfterEdit = [this](TDataSet& d) { dsAfterEdit(d); };
    ds.BeforeEdit = [this](TDataSet& d) { dsBeforeEdit(d); };
    ds.BeforePost = [this](TDataSet& d) { dsBeforePost(d); };
    ds.AfterPost = [this](TDataSet& d) { dsAfterPost(d); };
    ds.BeforeDelete = [this](TDataSet& d) { dsBeforeDelete(d); };
    ds.AfterDelete = [this](TDataSet& d) { dsAfterDelete(d); };
    ds.BeforeScroll = [this](TDataSet& d) { dsScroll(d); };
    ds.AfterScroll = [this](TDataSet& d) { dsScroll(d); };
}

bool TfrmTreeHB::nameFieldSelected() const
{
    const TField* field = dbg->SelectedField();
    return field && field->FieldName().compare(m_nameField, Qt::CaseInsensitive) == 0;
}

void TfrmTreeHB::dsBeforeInsert(TDataSet&)
{
    if (!m_canEdit)
        Abort();
}

void TfrmTreeHB::dsAfterInsert(TDataSet& ds)
{
    if (m_checkAfterInsert)
        ds.FieldByName(m_isFldField).SetValue(0);
    else
        m_checkAfterInsert = true;
    m_guard->CallSaved(&TDataSet::AfterInsert);
    dbg->SetSelectedIndex(1);
}

void TfrmTreeHB::dsAfterEdit(TDataSet& ds)
{
    if (!m_canEdit)
        ds.Cancel();
}

void TfrmTreeHB::dsBeforeEdit(TDataSet& ds)
{
    if (m_checkBeforeEdit) {
        const QVariant flag = ds.FieldByName(m_isFldField).Value();
        if (!IsNullValue(flag) && flag.toLongLong() != 0 && nameFieldSelected()) {
            MessageDlg(frm_treehb::rs012, mtInformation, mbOK);
            Abort();
        }
    } else {
        m_checkBeforeEdit = true;
    }
    m_guard->CallSaved(&TDataSet::BeforeEdit);
}

void TfrmTreeHB::dsBeforePost(TDataSet& ds)
{
    const bool fromGrid = m_checkBeforePost;
    if (m_checkBeforePost) {
        ds.FieldByName(m_upIdField).SetValue(m_shownFolder);
        const QVariant flag = ds.FieldByName(m_isFldField).Value();
        // A row that is neither folder nor element, or a folder renamed in the grid, is not kept.
        if (IsNullValue(flag) || (flag.toLongLong() != 0 && nameFieldSelected() && ds.State() == dsEdit &&
                                  ds.FieldByName(m_nameField).Value() != ds.FieldByName(m_nameField).OldValue())) {
            ds.Cancel();
            Abort();
        }
    } else {
        m_checkBeforePost = true;
    }
    m_guard->CallSaved(&TDataSet::BeforePost);
    // A row the user fills in is kept only with its name and what the table requires.
    if (fromGrid)
        RefuseRowWithoutRequired(ds, *dbg, {m_nameField});
}

void TfrmTreeHB::dsAfterPost(TDataSet& ds)
{
    m_modified = 1;
    // The caller's handler may post again: this one is not run for it.
    if (m_inAfterPost)
        return;
    const QScopedValueRollback<bool> inside(m_inAfterPost, true);
    m_guard->CallSaved(&TDataSet::AfterPost);
    Q_UNUSED(ds);
}

void TfrmTreeHB::dsBeforeDelete(TDataSet& ds)
{
    if (!m_canEdit)
        Abort();
    if (m_checkBeforeDelete) {
        const QVariant flag = ds.FieldByName(m_isFldField).Value();
        if (IsNullValue(flag))
            Abort();
        if (flag.toLongLong() != 0) {
            MessageDlg(frm_treehb::rs010, mtInformation, mbOK);
            Abort();
        }
        const QString name = ds.FieldByName(m_nameField).AsString();
        if (MessageDlg(PascalFormat(frm_treehb::rs011, {name}), mtConfirmation, mbYesNo) != mrYes)
            Abort();
    } else {
        m_checkBeforeDelete = true;
    }
    m_guard->CallSaved(&TDataSet::BeforeDelete);
}

void TfrmTreeHB::dsAfterDelete(TDataSet&)
{
    m_modified = 1;
    m_guard->CallSaved(&TDataSet::AfterDelete);
}

// Pictures are not read while the quick search's list is open over the grid.
void TfrmTreeHB::dsScroll(TDataSet&) { framImg->SetFotoDisabled(Search->lcbFind->IsPopupVisible()); }

void TfrmTreeHB::callAfterScroll()
{
    if (m_dataSet && m_dataSet->AfterScroll)
        m_dataSet->AfterScroll(*m_dataSet);
}

// ---------------------------------------------------------------- the tree menu

void TfrmTreeHB::updateTreeMenu()
{
    QTreeWidgetItem* node = SelectedNode();
    const bool canEdit = m_canEdit;
    if (!node) {
        miNewNode->setText(frm_treehb::rs004);
        miRenNode->setText(frm_treehb::rs005);
        miDelNode->setText(frm_treehb::rs006);
        miCopyNode->setText(PascalFormat(frm_treehb::rs020, {QString()}));
        for (QAction* item : {miNewNode, miRenNode, miDelNode, miCopyNode})
            item->setEnabled(false);
        return;
    }
    const QString name = node->text(0);
    miNewNode->setText(PascalFormat(frm_treehb::rs007, {name}));
    miRenNode->setText(PascalFormat(frm_treehb::rs008, {name}));
    miDelNode->setText(PascalFormat(frm_treehb::rs009, {name}));
    miCopyNode->setText(PascalFormat(frm_treehb::rs020, {name}));
    const bool notRoot = node != RootNode();
    miNewNode->setEnabled(canEdit);
    miRenNode->setEnabled(canEdit && notRoot);
    miDelNode->setEnabled(canEdit && notRoot);
    miCopyNode->setEnabled(canEdit && notRoot);
}
