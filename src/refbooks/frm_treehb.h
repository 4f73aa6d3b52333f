#pragma once
// The tree reference book: every hierarchical list of the program (works, goods...) is kept and
// chosen from here. Folders and elements lie in one table: a key, the key of the folder that
// holds the row (0 at the top), a name and a folder flag (above 0 for a folder, 0 for an
// element). The caller names the table and its columns at each opening and lends the dataset
// shown in the grid; the window shows the folder tree, the chosen folder's rows and lets the
// user add, rename, copy, move and delete folders and add, edit and delete elements. In
// selection mode (InitID 0 or more) it returns the key of the element chosen.
//
// The dataset's event handlers are replaced for the opening (their checks run once, skipped
// when the window writes itself) and come back, with its filter, filtered state and order, when
// the window closes, also when an exception leaves it. Table and column names are checked
// against the open database before any statement is made of them; keys are bound.
//
// One instance lives from the start (frmTreeHB); the analogue window makes a second one for a
// while: no state is shared between instances.
#include <QDialog>
#include <QHash>
#include <QPointer>
#include <QStringList>
#include <QTreeWidget>
#include <QVariant>
#include <functional>
#include <memory>

class IniFile;
class QAction;
class QCheckBox;
class QLabel;
class QMenu;
class QPushButton;
class QSplitter;
class QToolBar;
class QToolButton;
class TBookQuickSearch;
class TDataSet;
class TDataSetGuard;
class TDataSource;
class TframDBImg;
class TField;
class TTreeHBTable;
class TfrmTreeHB;
class TwudloColumn;
class TwudloRxDBGrid;
namespace db {
class Database;
}

// Adds the element the book's dataset stands on to the caller's document; the window stays open.
using TTreeHBAddToDoc = std::function<void(const QVariantList& values, int code)>;
// Before the window shows (stage 0) and after it closed (stage 1).
using TTreeHBShow = std::function<void(TfrmTreeHB& book, int stage)>;

// The folder tree: it takes rows dragged from its window's grid (and nothing else).
class TTreeHBTree : public QTreeWidget {
    Q_OBJECT
public:
    TTreeHBTree(TfrmTreeHB& owner, QWidget* parent);
    // The format of a dragged row.
    static const char* RowMimeType;

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    bool accepts(const QDropEvent& event) const;
    TfrmTreeHB& m_owner;
};

struct TTreeHBShowInfo {
    db::Database* Connection = nullptr;
    QString TableName;
    QString IDField;
    QString UpIDField;
    QString NameField;
    QString IsFldField;
    TDataSet* DataSet = nullptr;
    QStringList Cols;
    QStringList Captions;
    int InitID = 0;  // 0 or more: selection mode; below 0: keeping mode
    QString Caption;
    int* PModified = nullptr;  // 1 when anything was written while the window was open
    bool CanEdit = true;
    QString PhotoField;
    QString MarkField;
    IniFile* Ini = nullptr;
    QString Section;
    int* PLastID = nullptr;  // read at opening, written at closing
    TTreeHBAddToDoc OnAddToDoc;
    quint8 PhotoMode = 1;
    TTreeHBShow OnShow;
};

// Every field empty, null or 0, but CanEdit true and PhotoMode 1.
inline const TTreeHBShowInfo DefaultTreeHBShowInfo{};

// The goods tree (table TMC: its keys, folders and names) over the dataset that lists it, on
// the connection; the caller adds the columns, caption and rights of its opening.
inline TTreeHBShowInfo GoodsTreeHBShowInfo(db::Database& connection, TDataSet& goods)
{
    TTreeHBShowInfo info = DefaultTreeHBShowInfo;
    info.Connection = &connection;
    info.TableName = QStringLiteral("TMC");
    info.IDField = QStringLiteral("TMCID");
    info.UpIDField = QStringLiteral("UpID");
    info.NameField = QStringLiteral("TMCNm");
    info.IsFldField = QStringLiteral("IsFld");
    info.DataSet = &goods;
    return info;
}

// The works tree (table Wrk) over the dataset that lists it, likewise.
inline TTreeHBShowInfo WorksTreeHBShowInfo(db::Database& connection, TDataSet& works)
{
    TTreeHBShowInfo info = DefaultTreeHBShowInfo;
    info.Connection = &connection;
    info.TableName = QStringLiteral("Wrk");
    info.IDField = QStringLiteral("WrkID");
    info.UpIDField = QStringLiteral("UpID");
    info.NameField = QStringLiteral("WrkNm");
    info.IsFldField = QStringLiteral("IsFld");
    info.DataSet = &works;
    return info;
}

class TfrmTreeHB : public QDialog {
    Q_OBJECT
public:
    explicit TfrmTreeHB(QWidget* parent = nullptr);
    ~TfrmTreeHB() override;

    int ShowTreeHB(db::Database* Connection, const QString& TableName, const QString& IDField, const QString& UpIDField,
                   const QString& NameField, const QString& IsFldField, TDataSet* DataSet, const QStringList& Cols,
                   const QStringList& Captions, int InitID, const QString& Caption, int* PModified, bool CanEdit,
                   const QString& PhotoField, const QString& MarkField, IniFile* Ini, const QString& Section, int* PLastID,
                   const TTreeHBAddToDoc& OnAddToDoc, quint8 PhotoMode);
    int ShowTreeHBInfo(const TTreeHBShowInfo& Info);

    // ---- controls
    TTreeHBTree* tv = nullptr;  // a QTreeWidget
    QSplitter* spltr = nullptr;  // its handles: spltrTree, spltrFoto
    QWidget* pnldbg = nullptr;
    QToolBar* tb = nullptr;
    QToolButton *btAdd = nullptr, *btDel = nullptr, *btShowTV = nullptr, *btUp = nullptr, *btShowFoto = nullptr;
    TBookQuickSearch* Search = nullptr;  // pnlFind, lbFind, lbFind1, lcbFind, pmFind, ds_lcb
    QWidget* tbColsSel = nullptr;
    QLabel* lbDbgColCapt = nullptr;
    QWidget* pnlDbgCols = nullptr;
    QList<QCheckBox*> ColumnBoxes;  // cbCol_1, cbCol_2 ...
    TwudloRxDBGrid* dbg = nullptr;
    TDataSource* dsrc = nullptr;
    QWidget* pnlBtn = nullptr;
    QPushButton *btOk = nullptr, *btCancel = nullptr, *btCallBackProc = nullptr;
    QWidget* pnlFoto = nullptr;
    TframDBImg* framImg = nullptr;  // on pnlFoto
    QMenu* pmtv = nullptr;
    QAction *miNewNode = nullptr, *miRenNode = nullptr, *miCopyNode = nullptr, *miDelNode = nullptr;

    // ---- the opening's state, for the caller's call-backs and for tests
    TDataSet* DataSet() const { return m_dataSet; }
    bool SelectionMode() const { return m_selectionMode; }
    // The folder key of a tree node (0 for the root).
    static qint64 NodeKey(const QTreeWidgetItem* node);
    QTreeWidgetItem* RootNode() const;
    // The node of a folder key, null when the tree does not show it.
    QTreeWidgetItem* NodeOfKey(qint64 key) const;
    QTreeWidgetItem* SelectedNode() const;
    void SelectNode(QTreeWidgetItem* node);
    // Nesting limit of the folder tree and of copies.
    static constexpr int MaxDepth = 100;

    // ---- event handlers
    void btOkClick();  // also a double-click on the grid
    void btAddClick();
    void btDelClick();
    void btUpClick();
    void btShowTVClick();
    void btShowFotoClick();
    void btCallBackProcClick();
    void miNewNodeClick();
    void miRenNodeClick();
    void miCopyNodeClick();
    void miDelNodeClick();
    // A row of the grid dropped on a node (the tree's drop event).
    void DropRowOnNode(QTreeWidgetItem* target);
    // What a row dragged from this window's grid says of where it comes from ("<origin>:<key>").
    QByteArray DragOrigin() const;
    // The folder tree read again from the table.
    void LoadTree();
    // The grid shows the rows of the selected folder.
    void FilterGrid();

protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;  // every way of closing
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend class TTreeHBTree;
    struct Busy;
    void buildWindow();
    void buildToolBar();
    void buildGrid();
    void buildTreeMenu();
    // opening (frm_treehb.cpp)
    void buildColumns(const QStringList& cols, const QStringList& captions);
    void buildColumnBoxes();
    void columnBoxToggled(QCheckBox* box, bool on);
    void applySortColouring();
    void titleClick(TwudloColumn& column);
    void drawCell(QPainter& canvas, const QRect& rect, int column);
    void restoreLayout();
    void saveLayout();
    void busyOn();
    void busyOff();
    void updateTreeMenu();
    void updateFotoPanel();
    // tree and folders (frm_treehb_folders.cpp)
    void loadLevel(QTreeWidgetItem* node, const QHash<qint64, QList<QPair<qint64, QString>>>& children, int depth);
    QTreeWidgetItem* addFolderNode(QTreeWidgetItem* parent, const QString& text, qint64 key);
    void forgetNode(QTreeWidgetItem* node);
    void positionOn(int initId);
    void tvChange(QTreeWidgetItem* current, QTreeWidgetItem* previous);
    void tvAddition(QTreeWidgetItem* node);
    void tvEdited(QTreeWidgetItem* node);
    void copyFolder(qint64 sourceKey, const QString& name, QTreeWidgetItem* parentNode, QTreeWidgetItem* sibling, int depth);
    void openFolderOfRow();
    bool folderBelow(qint64 folderKey, QTreeWidgetItem* node) const;
    // the dataset's events (frm_treehb_events.cpp)
    void installDataSetEvents();
    void dsBeforeInsert(TDataSet& ds);
    void dsAfterInsert(TDataSet& ds);
    void dsAfterEdit(TDataSet& ds);
    void dsBeforeEdit(TDataSet& ds);
    void dsBeforePost(TDataSet& ds);
    void dsAfterPost(TDataSet& ds);
    void dsBeforeDelete(TDataSet& ds);
    void dsAfterDelete(TDataSet& ds);
    void dsScroll(TDataSet& ds);
    bool nameFieldSelected() const;
    QVariant rowFlag() const;
    void callAfterScroll();

    // The opening's parameters.
    db::Database* m_connection = nullptr;
    std::unique_ptr<TTreeHBTable> m_table;
    TDataSet* m_dataSet = nullptr;
    QString m_idField, m_upIdField, m_nameField, m_isFldField;  // the dataset's fields
    std::unique_ptr<TDataSetGuard> m_guard;
    QStringList m_cols;
    bool m_canEdit = true;
    QString m_photoField;
    IniFile* m_ini = nullptr;
    QString m_section;
    TTreeHBAddToDoc m_onAddToDoc;
    TTreeHBShow m_onShow;
    bool m_selectionMode = false;
    int m_result = 0;
    int m_modified = 0;
    QString m_cancelCaption;
    // Nodes by folder key.
    QHash<qint64, QTreeWidgetItem*> m_nodes;
    // The folder whose rows the grid shows: a row posted from the grid is filed there, also when
    // the post comes from a click that already selected another folder.
    qint64 m_shownFolder = 0;
    // The tree's events (change, addition, edit) run only while the window is open.
    bool m_treeEvents = false;
    bool m_loadingTree = false;
    // One-shot checks of the dataset's events: cleared before the window's own write.
    bool m_checkBeforeEdit = true;
    bool m_checkBeforePost = true;
    bool m_checkBeforeDelete = true;
    bool m_checkAfterInsert = true;
    bool m_firstFilter = true;
    bool m_layoutRestored = false;
    bool m_inAfterPost = false;
    // Busy state.
    int m_busy = 0;
    bool m_busyCursorSet = false;
    bool m_busyControlsDisabled = false;
    // Dragging a row from the grid.
    QPoint m_dragStart;
    bool m_dragArmed = false;
};

// The tree book made at start; null before and after.
extern QPointer<TfrmTreeHB> frmTreeHB;
