// The shop's goods-folder tree: the root "all" (key 0) and the goods folders below it, read level
// by level with the parent's key bound.
#include "core/dm/connection.h"
#include "core/dm/refbooks.h"
#include "core/valuehelpers.h"
#include "mainwindow/shop/shop_rs.h"
#include "mainwindow/shop/shoppage.h"
#include "platform/db/database.h"
#include "platform/errors.h"

#include <QScopedValueRollback>
#include <QTreeWidget>

namespace {

// A folder found at level 51 or deeper throws, so at most 50 levels of folders sit below the root,
// and the level loop ends even if the UpID links come back round to a folder already read.
constexpr int MaxFolderLevels = 50;
constexpr int FolderImage = 77;
constexpr int ChosenFolderImage = 78;
// Each node keeps its TMCID here in column 0. The root holds 0, which is also the UpID bound when
// the top folders are read.
constexpr int KeyRole = Qt::UserRole;

// Without DMRefBooks the icon stays empty and the nodes show no image; the second pixmap is used
// while a node is selected.
QIcon folderIcon()
{
    QIcon icon;
    if (DMRefBooks) {
        icon.addPixmap(DMRefBooks->ImgLst.Image(FolderImage), QIcon::Normal);
        icon.addPixmap(DMRefBooks->ImgLst.Image(ChosenFolderImage), QIcon::Selected);
    }
    return icon;
}

QTreeWidgetItem* folderNode(QTreeWidgetItem* parent, const QString& name, const QVariant& key, const QIcon& icon)
{
    auto* node = new QTreeWidgetItem(parent, {name});
    node->setData(0, KeyRole, key);
    node->setIcon(0, icon);
    return node;
}

}  // namespace

void TShopPage::BuildShopFolderTree()
{
    // The flag stays set while the tree is cleared and refilled. It is restored on any exit,
    // including the early return without a connection and an EAppError thrown by
    // appendShopFolders.
    QScopedValueRollback<bool> quiet(m_suspendChanges, true);
    tvShopAvl->clear();
    const QIcon icon = folderIcon();
    auto* root = new QTreeWidgetItem(tvShopAvl, {frm_main::rs096});
    root->setData(0, KeyRole, 0);
    root->setIcon(0, icon);
    if (!DMConnection)
        return;
    db::Database& db = DMConnection->DB;
    // One folder is enough to know there is a tree: the goods are not counted.
    if (!IsNullValue(db::scalar(db, QStringLiteral("SELECT TMCID FROM TMC WHERE IsFld > 0 LIMIT 1"))))
        appendShopFolders(root);
    root->setExpanded(false);
}

// Reads the tree breadth-first with one statement, reset and rebound for each parent. The nodes
// made on one level become the parents of the next. The loop stops when a level adds no folder,
// for example root, then 3 folders at level 1, then none below them.
void TShopPage::appendShopFolders(QTreeWidgetItem* root)
{
    db::Database& db = DMConnection->DB;
    QList<QTreeWidgetItem*> parents{root};
    const QIcon icon = folderIcon();
    for (int level = 1; !parents.isEmpty(); ++level) {
        db::Statement children(db, QStringLiteral("SELECT TMCID, TMCNm FROM TMC WHERE UpID = :pUpID AND IsFld > 0 "
                                                  "ORDER BY TMCNm"));
        QList<QTreeWidgetItem*> next;
        for (QTreeWidgetItem* parent : parents) {
            children.reset();
            children.bind(QStringLiteral("pUpID"), parent->data(0, KeyRole));
            while (children.step()) {
                // The check sits inside the row loop, so a level past the limit that finds no
                // child just ends the loop instead of throwing.
                if (level > MaxFolderLevels)
                    throw EAppError(QStringLiteral("Maximum(") + QString::number(MaxFolderLevels) +
                                    QStringLiteral(") number of folders levels reached."));
                next << folderNode(parent, children.text(1), children.value(0), icon);
            }
        }
        parents = next;
    }
}

QTreeWidgetItem* TShopPage::FindShopFolderNode(const QVariant& key, bool select)
{
    QTreeWidgetItem* found = nullptr;
    // Walks every item, the root included, and stops at the first whose key equals the requested
    // one under NvlInt.
    for (QTreeWidgetItemIterator it(tvShopAvl); *it && !found; ++it)
        if (NvlInt((*it)->data(0, KeyRole)) == NvlInt(key))
            found = *it;
    // Without a match it returns nullptr and leaves the current item as it is.
    if (found && select) {
        tvShopAvl->setCurrentItem(found);
        tvShopAvl->scrollToItem(found);
    }
    return found;
}

QVariant TShopPage::CurrentShopFolder() const
{
    const QTreeWidgetItem* node = tvShopAvl->currentItem();
    return node ? node->data(0, KeyRole) : QVariant();
}

void TShopPage::tvShopAvlChange()
{
    LastShopFolderID = NvlVariant(CurrentShopFolder(), 0);
    // The current folder is stored even while the page is hidden. The availability query only
    // reruns while it is shown.
    if (m_shown)
        QueryShopAvailability(true);
}
