// The tree book's folders: the tree read from the table, the grid filtered by folder, the first
// row, and new, renamed, copied, moved and deleted folders.
#include "refbooks/frm_treehb.h"

#include "controls/wudlorxdbgrid.h"
#include "core/pascalformat.h"
#include "core/writescope.h"
#include "platform/dataset/prompter.h"
#include "platform/errors.h"
#include "platform/nullvalue.h"
#include "refbooks/hbshared.h"
#include "refbooks/refbooks_rs.h"
#include "refbooks/treehbtable.h"

#include <QApplication>
#include <QDrag>
#include <QDropEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QScopeGuard>
#include <QToolButton>

namespace {
// Each node keeps its folder's table key here. The root holds 0, and a node made by addFolderNode
// with -1 keeps that until tvAddition stores the key its post produced.
constexpr int KeyRole = Qt::UserRole;
// tvEdited compares the node's text with this value to tell a real rename from an edit that
// changed nothing. Only addFolderNode and tvEdited set it, so the root has none.
constexpr int StoredTextRole = Qt::UserRole + 1;  // the name as the table holds it
}  // namespace

// A drag's payload under this type is "<DragOrigin>:<row key>". It is built in eventFilter and
// split on ':' in accepts.
const char* TTreeHBTree::RowMimeType = "application/x-vlbrk-treehb-row";

// ---------------------------------------------------------------- nodes

qint64 TfrmTreeHB::NodeKey(const QTreeWidgetItem* node) { return node ? node->data(0, KeyRole).toLongLong() : 0; }

// LoadTree adds the root as the only top-level item. Before the first load, this returns null.
QTreeWidgetItem* TfrmTreeHB::RootNode() const { return tv->topLevelItemCount() > 0 ? tv->topLevelItem(0) : nullptr; }

// A key with no node gives null, for example an element's id or a folder left out by the MaxDepth
// limit. Callers fall back to the root or do nothing on null.
QTreeWidgetItem* TfrmTreeHB::NodeOfKey(qint64 key) const { return m_nodes.value(key); }

QTreeWidgetItem* TfrmTreeHB::SelectedNode() const { return tv->currentItem(); }

// A null node is ignored, so callers may pass NodeOfKey's result unchecked.
void TfrmTreeHB::SelectNode(QTreeWidgetItem* node)
{
    if (!node)
        return;
    tv->setCurrentItem(node);
    tv->scrollToItem(node);
}

// Only keys above 0 enter m_nodes: the root is added there by LoadTree, and a -1 node is found by
// key only after tvAddition. With a null parent, the node is left unattached for the caller to
// place.
QTreeWidgetItem* TfrmTreeHB::addFolderNode(QTreeWidgetItem* parent, const QString& text, qint64 key)
{
    auto* node = new QTreeWidgetItem(QStringList{text});
    node->setData(0, KeyRole, key);
    node->setData(0, StoredTextRole, text);
    node->setIcon(0, BookImage(4));
    node->setFlags(node->flags() | Qt::ItemIsEditable);
    if (parent)
        parent->addChild(node);
    if (key > 0)
        m_nodes.insert(key, node);
    return node;
}

// The node and its whole subtree leave m_nodes before the item is deleted, so NodeOfKey never
// hands out an item that no longer exists.
void TfrmTreeHB::forgetNode(QTreeWidgetItem* node)
{
    m_nodes.remove(NodeKey(node));
    for (int i = 0; i < node->childCount(); ++i)
        forgetNode(node->child(i));
}

// ---------------------------------------------------------------- loading the tree

void TfrmTreeHB::LoadTree()
{
    busyOn();
    // The tree's own handling is off while the items are cleared and rebuilt. The scope guard
    // restores the previous value and the busy state even if FolderChildren throws.
    const bool events = m_treeEvents;
    m_treeEvents = false;
    m_loadingTree = true;
    auto done = qScopeGuard([&] {
        m_loadingTree = false;
        m_treeEvents = events;
        busyOff();
    });
    m_nodes.clear();
    tv->clear();
    auto* root = new QTreeWidgetItem(QStringList{frm_treehb::rs017.text()});
    root->setData(0, KeyRole, 0);
    root->setIcon(0, BookImage(18));
    tv->addTopLevelItem(root);
    // The root goes into m_nodes here because addFolderNode keeps only keys above 0.
    m_nodes.insert(0, root);
    // FolderChildren maps a parent key to its (key, name) folders; loadLevel looks each level up
    // in it.
    const auto children = m_table->FolderChildren();
    if (!children.isEmpty())
        loadLevel(root, children, 0);
    root->setExpanded(true);
    tv->setCurrentItem(root);
}

// Depth first, each level in name order, folders no deeper than MaxDepth below the root.
void TfrmTreeHB::loadLevel(QTreeWidgetItem* node, const QHash<qint64, QList<QPair<qint64, QString>>>& children, int depth)
{
    // The root's children are read at depth 0. With MaxDepth 3, the calls at depths 0, 1 and 2 add
    // folders, and the call at 3 returns, so at most three levels hang below the root.
    if (depth >= MaxDepth)
        return;
    const auto it = children.constFind(NodeKey(node));
    if (it == children.constEnd())
        return;
    for (const auto& [key, name] : it.value()) {
        // A key already in the tree is skipped, so a folder listed under two parents, or under
        // itself, appears only once.
        if (m_nodes.contains(key))
            continue;
        loadLevel(addFolderNode(node, name, key), children, depth + 1);
    }
}

// ---------------------------------------------------------------- the grid follows the folder

void TfrmTreeHB::tvChange(QTreeWidgetItem* current, QTreeWidgetItem* previous)
{
    // The folder left keeps no pending edit: it is posted first, and a failed post stays.
    if (m_dataSet && m_dataSet->Active() && m_dataSet->State() != dsBrowse && !RunShowingErrors([this] { m_dataSet->Post(); })) {
        // The blocker keeps the revert to the previous item from re-entering this handler; the
        // rejected folder simply stays unselected.
        const QSignalBlocker block(tv);
        tv->setCurrentItem(previous);
        return;
    }
    Q_UNUSED(current);
    FilterGrid();
}

void TfrmTreeHB::FilterGrid()
{
    if (!m_dataSet)
        return;
    // With nothing selected, NodeKey gives 0, the root. dsBeforePost writes this key into rows
    // posted from the grid.
    m_shownFolder = NodeKey(SelectedNode());
    // With a parent field named P and folder 42, the filter reads "P = 42".
    const QString filter = m_upIdField + QStringLiteral(" = ") + QString::number(m_shownFolder);
    if (!m_dataSet->Filtered() || m_dataSet->Filter() != filter) {
        // The dataset answers a parent key from its index in well under a frame, so no busy
        // state here: disabling and repainting the window twice would cost more than the change.
        m_dataSet->DisableControls();
        auto done = qScopeGuard([this] { m_dataSet->EnableControls(); });
        m_dataSet->SetFilter(filter);
        m_dataSet->SetFiltered(true);
        // The first filter leaves the cursor where it stands; every later change of folder moves
        // to the first row.
        if (!m_firstFilter)
            m_dataSet->First();
        m_firstFilter = false;
    }
    // This runs even when the filter was already right, so the scroll handlers see the current
    // row.
    callAfterScroll();
}

void TfrmTreeHB::positionOn(int initId)
{
    // A negative id becomes 0, and a row with no parent, or a parent without a node, opens on the
    // root.
    const qint64 key = qMax(initId, 0);
    const QVariant parent = m_table->ParentOf(key);
    QTreeWidgetItem* node = NodeOfKey(IsNullValue(parent) ? 0 : parent.toLongLong());
    SelectNode(node ? node : RootNode());
    if (m_dataSet->Active())
        m_dataSet->Locate(m_idField, key);
    dbg->setFocus();
}

void TfrmTreeHB::openFolderOfRow()
{
    const QVariant key = m_dataSet->FieldByName(m_idField).Value();
    // The row's own key is looked up as a folder, so only a folder row that has a node opens
    // anything; an element row does nothing.
    if (QTreeWidgetItem* node = IsNullValue(key) ? nullptr : NodeOfKey(key.toLongLong()))
        SelectNode(node);
}

// ---------------------------------------------------------------- new and renamed folders

// A folder node was added: its row is written through the book's dataset.
void TfrmTreeHB::tvAddition(QTreeWidgetItem* node)
{
    busyOn();
    auto done = qScopeGuard([this] { busyOff(); });
    // m_checkAfterInsert false stops dsAfterInsert from clearing the folder flag.
    // m_checkBeforePost false skips the grid's checks, which would overwrite the parent with the
    // shown folder.
    m_checkAfterInsert = false;
    // The grid's filter is dropped so the appended row is not held to the shown folder; it stays
    // off when this returns.
    m_dataSet->SetFiltered(false);
    m_dataSet->Append();
    m_dataSet->FieldByName(m_nameField).SetValue(node->text(0));
    m_dataSet->FieldByName(m_isFldField).SetValue(1);
    // The parent key comes from node->parent(), so the node must already be placed under its
    // parent before this call.
    m_dataSet->FieldByName(m_upIdField).SetValue(NodeKey(node->parent()));
    m_checkBeforePost = false;
    m_dataSet->Post();
    if (m_dataSet->PostFailed())
        throw EAbort();
    // The key is read only after the post, when the stored row has it.
    const qint64 key = m_dataSet->FieldByName(m_idField).AsLargeInt();
    node->setData(0, KeyRole, key);
    m_nodes.insert(key, node);
}

void TfrmTreeHB::miNewNodeClick()
{
    QTreeWidgetItem* parent = SelectedNode() ? SelectedNode() : RootNode();
    if (!parent || !m_canEdit)
        return;
    // The placeholder name rs016 is written first. The name the user then types in the editor
    // arrives in tvEdited as a rename.
    QTreeWidgetItem* node = addFolderNode(parent, frm_treehb::rs016, -1);
    try {
        tvAddition(node);
    } catch (...) {
        delete node;
        throw;
    }
    parent->setExpanded(true);
    SelectNode(node);
    tv->editItem(node, 0);
}

void TfrmTreeHB::miRenNodeClick()
{
    QTreeWidgetItem* node = SelectedNode();
    if (node && node != RootNode() && m_canEdit)
        tv->editItem(node, 0);
}

// The name typed in the tree goes to the table.
void TfrmTreeHB::tvEdited(QTreeWidgetItem* node)
{
    // Returns for the root, and for any edit that left the text equal to the stored name.
    if (!node || node == RootNode() || node->text(0) == node->data(0, StoredTextRole).toString())
        return;
    const qint64 key = NodeKey(node);
    // A node whose row was never written (key -1) has nothing to rename in the table.
    if (key <= 0)
        return;
    busyOn();
    auto done = qScopeGuard([this] { busyOff(); });
    // A pending grid edit is posted before the rename, so the Refresh below does not drop it.
    if (m_dataSet->Active() && m_dataSet->State() != dsBrowse)
        m_dataSet->Post();
    m_table->Rename(key, node->text(0));
    {
        // The stored name is updated with the tree's signals blocked, so this change of data does
        // not come back as another edit.
        const QSignalBlocker block(tv);
        node->setData(0, StoredTextRole, node->text(0));
    }
    m_dataSet->Refresh();
    m_modified = 1;
}

// ---------------------------------------------------------------- deleting and copying

void TfrmTreeHB::miDelNodeClick()
{
    QTreeWidgetItem* node = SelectedNode();
    if (!node || node == RootNode() || !m_canEdit)
        return;
    const qint64 key = NodeKey(node);
    const QString name = node->text(0);
    // Any child, folder or element, refuses the delete; only an empty folder goes.
    if (m_table->ChildCount(key) >= 1) {
        MessageDlg(PascalFormat(frm_treehb::rs001, {name}), mtInformation, mbOK);
        return;
    }
    if (MessageDlg(PascalFormat(frm_treehb::rs002, {name}), mtConfirmation, mbYesNo) != mrYes)
        return;
    // Selecting the parent and filtering puts the folder's own row in the grid, where Locate can
    // find it.
    SelectNode(node->parent());
    FilterGrid();
    if (!m_dataSet->Locate(m_idField, key))
        return;
    // m_checkBeforeDelete false skips dsBeforeDelete's refusal of folder rows and its second
    // question, since this path has already asked.
    m_checkBeforeDelete = false;
    m_dataSet->Delete();
    // A refused or failed delete keeps the node in the tree.
    if (m_dataSet->DeleteFailed())
        return;
    forgetNode(node);
    delete node;
}

void TfrmTreeHB::miCopyNodeClick()
{
    QTreeWidgetItem* node = SelectedNode();
    if (!node || node == RootNode() || !m_canEdit)
        return;
    if (MessageDlg(PascalFormat(frm_treehb::rs022, {node->text(0)}), mtConfirmation, mbYesNo) != mrYes)
        return;
    busyOn();
    auto done = qScopeGuard([this] { busyOff(); });
    const qint64 selected = NodeKey(node);
    // The copy stands or falls as a whole: a failure leaves the table and the tree as they were.
    TWriteScope write(*m_connection);
    try {
        copyFolder(selected, node->text(0), node->parent(), node, 1);
        write.commit();
    } catch (...) {
        write.rollback();
        m_dataSet->Refresh();
        // Nodes that copyFolder added stay in the tree after a rollback, so the tree is read again
        // and the source is selected by its key.
        LoadTree();
        SelectNode(NodeOfKey(selected));
        throw;
    }
    m_modified = 1;
    m_dataSet->Refresh();
    FilterGrid();
}

// A folder copied with its elements and, below it, its folders; the first copy is named
// "<name>(копия)" and stands beside the source, the ones below keep their names.
void TfrmTreeHB::copyFolder(qint64 sourceKey, const QString& name, QTreeWidgetItem* parentNode, QTreeWidgetItem* sibling,
                            int depth)
{
    // The copy starts at depth 1. With MaxDepth 3, the source and two levels of folders below it
    // are copied, and deeper ones are left out.
    if (depth > MaxDepth)
        return;
    const QString newName = depth == 1 ? name + QLatin1Char('(') + frm_treehb::rs021.text() + QLatin1Char(')') : name;
    // The node is built unattached and placed before tvAddition, which takes the parent key from
    // node->parent(). The first copy goes right after the source; deeper copies are appended.
    QTreeWidgetItem* node = addFolderNode(nullptr, newName, -1);
    if (depth == 1 && parentNode)
        parentNode->insertChild(parentNode->indexOfChild(sibling) + 1, node);
    else if (parentNode)
        parentNode->addChild(node);
    tvAddition(node);
    const qint64 newKey = NodeKey(node);
    m_table->CopyElements(sourceKey, newKey);
    // The copy sits beside the source, never below it, so SubFolders(sourceKey) does not list the
    // new folder.
    for (const auto& [key, subName] : m_table->SubFolders(sourceKey))
        copyFolder(key, subName, node, nullptr, depth + 1);
}

// ---------------------------------------------------------------- moving by drag and drop

QByteArray TfrmTreeHB::DragOrigin() const { return QByteArray::number(quintptr(dbg), 16); }

// Walks from node up to the root and reports whether folderKey is node itself or one of its
// ancestors. The root never counts.
bool TfrmTreeHB::folderBelow(qint64 folderKey, QTreeWidgetItem* node) const
{
    for (QTreeWidgetItem* n = node; n; n = n->parent())
        if (NodeKey(n) == folderKey && n != RootNode())
            return true;
    return false;
}

void TfrmTreeHB::DropRowOnNode(QTreeWidgetItem* target)
{
    if (!m_canEdit || !target || !m_dataSet || !m_dataSet->Active() || m_dataSet->IsEmpty())
        return;
    const qint64 targetKey = NodeKey(target);
    const QVariant parent = m_dataSet->FieldByName(m_upIdField).Value();
    // A row dropped on the folder it is already in changes nothing.
    if (!IsNullValue(parent) && parent.toLongLong() == targetKey)
        return;
    const QVariant flag = rowFlag();
    const bool folder = !IsNullValue(flag) && flag.toLongLong() > 0;
    const qint64 rowKey = m_dataSet->FieldByName(m_idField).AsLargeInt();
    // A folder dropped on itself or below itself would leave the tree, for example folder 5
    // dropped on its child 7; such a drop is refused.
    if (folder && folderBelow(rowKey, target)) {
        MessageDlg(frm_treehb::rs018, mtInformation, mbOK);
        return;
    }
    busyOn();
    auto done = qScopeGuard([this] { busyOff(); });
    const bool filtered = m_dataSet->Filtered();
    const TBookmark row = m_dataSet->GetBookmark();
    // The filter is lifted while the parent changes, so the row does not leave the filtered set
    // between Edit and Post. The bookmark finds the same row again, and the guard restores the
    // filter even if Post throws.
    m_dataSet->SetFiltered(false);
    {
        auto refilter = qScopeGuard([&] { m_dataSet->SetFiltered(filtered); });
        m_dataSet->GotoBookmark(row);
        // m_checkBeforeEdit and m_checkBeforePost false skip the grid's checks: the folder-name
        // refusal on edit, and the forced parent of the shown folder on post.
        m_checkBeforeEdit = false;
        m_dataSet->Edit();
        m_dataSet->FieldByName(m_upIdField).SetValue(targetKey);
        m_checkBeforePost = false;
        m_dataSet->Post();
    }
    callAfterScroll();
    // A moved folder changes the tree's shape, so the tree is read again and the previous
    // selection is restored by its key.
    if (folder) {
        const qint64 selected = NodeKey(SelectedNode());
        LoadTree();
        SelectNode(NodeOfKey(selected));
    }
}

TTreeHBTree::TTreeHBTree(TfrmTreeHB& owner, QWidget* parent) : QTreeWidget(parent), m_owner(owner)
{
    setAcceptDrops(true);
    // Both the widget and its viewport accept drops, so a drop over the items is received.
    viewport()->setAcceptDrops(true);
    setDropIndicatorShown(true);
}

// Only rows of this window's grid: the drag names the grid it comes from.
bool TTreeHBTree::accepts(const QDropEvent& event) const
{
    // The part before ':' must equal this window's DragOrigin, so rows dragged from another
    // window's grid are refused.
    const QMimeData* data = event.mimeData();
    return data && data->hasFormat(QLatin1String(RowMimeType)) &&
           data->data(QLatin1String(RowMimeType)).split(':').value(0) == m_owner.DragOrigin();
}

void TTreeHBTree::dragEnterEvent(QDragEnterEvent* event)
{
    if (accepts(*event))
        event->acceptProposedAction();
    else
        event->ignore();
}

void TTreeHBTree::dragMoveEvent(QDragMoveEvent* event)
{
    // Moving over empty space below the items is refused, because a drop there would have no
    // folder.
    if (accepts(*event) && itemAt(event->position().toPoint()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void TTreeHBTree::dropEvent(QDropEvent* event)
{
    if (!accepts(*event)) {
        event->ignore();
        return;
    }
    QTreeWidgetItem* target = itemAt(event->position().toPoint());
    event->acceptProposedAction();
    // An error from the move is shown to the user instead of leaving the event handler.
    RunShowingErrors([&] { m_owner.DropRowOnNode(target); });
}

// A row dragged from the grid carries its key; the tree takes it.
bool TfrmTreeHB::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == dbg->viewport()) {
        if (event->type() == QEvent::MouseButtonPress) {
            auto* mouse = static_cast<QMouseEvent*>(event);
            // Only a left press on a real cell arms a drag; a release disarms it.
            m_dragArmed = mouse->button() == Qt::LeftButton && dbg->indexAt(mouse->position().toPoint()).isValid();
            m_dragStart = mouse->position().toPoint();
        } else if (event->type() == QEvent::MouseButtonRelease) {
            m_dragArmed = false;
        } else if (event->type() == QEvent::MouseMove && m_dragArmed) {
            auto* mouse = static_cast<QMouseEvent*>(event);
            // The drag starts once the pointer has moved at least the platform's drag distance,
            // measured as Manhattan length, and never while a cell is being edited.
            if ((mouse->buttons() & Qt::LeftButton) && !dbg->EditorMode() && m_dataSet && m_dataSet->Active() &&
                !m_dataSet->IsEmpty() &&
                (mouse->position().toPoint() - m_dragStart).manhattanLength() >= QApplication::startDragDistance()) {
                m_dragArmed = false;
                auto* data = new QMimeData;
                data->setData(QLatin1String(TTreeHBTree::RowMimeType),
                              DragOrigin() + ':' + QByteArray::number(m_dataSet->FieldByName(m_idField).AsLargeInt()));
                auto* drag = new QDrag(dbg->viewport());
                drag->setMimeData(data);
                // exec runs the drag to its end, including DropRowOnNode, before this returns.
                // Returning true keeps the grid from also handling this move.
                drag->exec(Qt::MoveAction);
                return true;
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}
