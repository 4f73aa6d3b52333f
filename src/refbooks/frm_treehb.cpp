// The tree book's window: building it, an opening and its end, the tool bar, the column boxes,
// sorting, drawing and the layout. Folders are frm_treehb_folders.cpp, the dataset's events
// frm_treehb_events.cpp.
#include "refbooks/frm_treehb.h"

#include "controls/wudlodblookupedit.h"
#include "controls/wudlorxdbgrid.h"
#include "core/formsaver.h"
#include "coreui/pictures/fram_dbimg.h"
#include "coreui/widgetlayout.h"
#include "platform/dataset/datasource.h"
#include "platform/dataset/prompter.h"
#include "platform/dataset/sqldataset.h"
#include "platform/i18n/windowtext.h"
#include "platform/ini/inifile.h"
#include "platform/nullvalue.h"
#include "refbooks/datasetguard.h"
#include "refbooks/hbquicksearch.h"
#include "refbooks/hbshared.h"
#include "refbooks/refbooks_rs.h"
#include "refbooks/treehbtable.h"

#include <QApplication>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScopeGuard>
#include <QSplitter>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

// QPointer turns null by itself once the dialog is destroyed.
QPointer<TfrmTreeHB> frmTreeHB;

namespace {
// Columns with their defaults but their visibility not restored (the column boxes keep it); the
// window with its defaults; the tree and the picture panel with their width only; the grid with
// no properties of its own.
const TClassPropIniInfos& treeHBLayoutInfos()
{
    // This runs on every call; the infos below are built only on the first one.
    InstallWidgetLayoutClasses();
    static const TClassPropIniInfos infos = [] {
        const TClassPropIniInfo columns = BookColumnLayoutInfo();
        // One property entry, the width, shared by the tree and the picture panel.
        const TPropIniInfos width{{QStringLiteral("Width"), QStringLiteral("SzX"), {}, {}}};
        return TClassPropIniInfos{
            columns, DefaultClassPropIniInfo(QStringLiteral("TForm")), MakeClassPropIniInfo(QStringLiteral("TTreeView"), width),
            MakeClassPropIniInfo(QStringLiteral("TPanel"), width), MakeClassPropIniInfo(QStringLiteral("TCustomDbGrid"), {})};
    }();
    return infos;
}

const QString CaptionDefault = QStringLiteral("Справочник");
// Characters of a usual name that its column shows at first.
constexpr int NameColumnChars = 44;
}  // namespace

// ---------------------------------------------------------------- building

TfrmTreeHB::TfrmTreeHB(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmTreeHB"));
    setWindowTitle(CaptionDefault);
    setSizeGripEnabled(true);
    // The source has no dataset until an opening binds one.
    dsrc = new TDataSource(nullptr, this);
    dsrc->setObjectName(QStringLiteral("dsrc"));
    buildWindow();
    // Kept so each opening can give Cancel back its own text after btCallBackProcClick has set
    // rs019 on it.
    m_cancelCaption = btCancel->text();
    resize(900, 560);
}

TfrmTreeHB::~TfrmTreeHB()
{
    // The grid and the source let go of their links before the child widgets are destroyed.
    dbg->SetDataSource(nullptr);
    dsrc->SetDataSet(nullptr);
}

void TfrmTreeHB::buildWindow()
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    spltr = new QSplitter(Qt::Horizontal, this);
    spltr->setObjectName(QStringLiteral("spltr"));
    // Panels cannot be dragged down to zero width.
    spltr->setChildrenCollapsible(false);

    tv = new TTreeHBTree(*this, spltr);
    tv->setObjectName(QStringLiteral("tv"));
    tv->setHeaderHidden(true);
    tv->setEditTriggers(QAbstractItemView::NoEditTriggers);  // folders are renamed through the menu
    tv->setContextMenuPolicy(Qt::CustomContextMenu);
    tv->setAccessibleName(QStringLiteral("Папки"));
    // Built after the tree, which is the menu's parent.
    buildTreeMenu();

    pnldbg = new QWidget(spltr);
    pnldbg->setObjectName(QStringLiteral("pnldbg"));
    auto* grid = new QVBoxLayout(pnldbg);
    grid->setContentsMargins(0, 0, 0, 0);
    buildToolBar();
    grid->addWidget(tb);
    tbColsSel = new QWidget(pnldbg);
    tbColsSel->setObjectName(QStringLiteral("tbColsSel"));
    auto* cols = new QHBoxLayout(tbColsSel);
    cols->setContentsMargins(4, 0, 4, 0);
    lbDbgColCapt = new QLabel(QStringLiteral("Колонки: "), tbColsSel);
    lbDbgColCapt->setObjectName(QStringLiteral("lbDbgColCapt"));
    pnlDbgCols = new QWidget(tbColsSel);
    pnlDbgCols->setObjectName(QStringLiteral("pnlDbgCols"));
    auto* boxes = new QHBoxLayout(pnlDbgCols);
    boxes->setContentsMargins(0, 0, 0, 0);
    boxes->setSpacing(15);
    cols->addWidget(lbDbgColCapt);
    cols->addWidget(pnlDbgCols);
    cols->addStretch(1);
    grid->addWidget(tbColsSel);
    buildGrid();
    grid->addWidget(dbg, 1);

    pnlFoto = new QWidget(spltr);
    pnlFoto->setObjectName(QStringLiteral("pnlFoto"));
    // changeEvent shrinks the panel back to this width.
    pnlFoto->setMinimumWidth(200);
    auto* foto = new QVBoxLayout(pnlFoto);
    foto->setContentsMargins(0, 0, 0, 0);
    framImg = new TframDBImg(pnlFoto);
    foto->addWidget(framImg);

    spltr->addWidget(tv);
    spltr->addWidget(pnldbg);
    spltr->addWidget(pnlFoto);
    // Only the grid panel, at index 1, takes extra width when the window grows.
    spltr->setStretchFactor(1, 1);
    // Handle 1 sits between the tree and the grid, handle 2 between the grid and the picture
    // panel; QSplitter's handle 0 is never shown.
    spltr->handle(1)->setObjectName(QStringLiteral("spltrTree"));
    spltr->handle(2)->setObjectName(QStringLiteral("spltrFoto"));
    // Starting widths for the tree, the grid and the picture; a saved layout may replace them in
    // showEvent.
    spltr->setSizes({220, 480, 200});
    layout->addWidget(spltr, 1);

    pnlBtn = new QWidget(this);
    pnlBtn->setObjectName(QStringLiteral("pnlBtn"));
    auto* buttons = new QHBoxLayout(pnlBtn);
    buttons->setContentsMargins(4, 4, 4, 4);
    // Shown only when the opening has an add-to-document call-back.
    btCallBackProc = new QPushButton(QStringLiteral("Добавить"), pnlBtn);
    btCallBackProc->setObjectName(QStringLiteral("btCallBackProc"));
    btCallBackProc->setToolTip(QStringLiteral("Добавить выбранную позицию в текущий документ не закрывая это окно"));
    btOk = new QPushButton(QStringLiteral("OK"), pnlBtn);
    btOk->setObjectName(QStringLiteral("btOk"));
    btCancel = new QPushButton(QStringLiteral("Отмена"), pnlBtn);
    btCancel->setObjectName(QStringLiteral("btCancel"));
    buttons->addWidget(btCallBackProc);
    buttons->addStretch(1);
    buttons->addWidget(btOk);
    buttons->addWidget(btCancel);
    layout->addWidget(pnlBtn);

    connect(btOk, &QPushButton::clicked, this, [this] { RunShowingErrors([this] { btOkClick(); }); });
    connect(btCancel, &QPushButton::clicked, this, [this] { reject(); });
    connect(btCallBackProc, &QPushButton::clicked, this, [this] { RunShowingErrors([this] { btCallBackProcClick(); }); });
    // Tree signals are ignored while m_treeEvents is false: before the dialog runs, while it is
    // being cleared, and after exec returns.
    connect(tv, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* current, QTreeWidgetItem* previous) {
        if (m_treeEvents)
            tvChange(current, previous);
    });
    connect(tv, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* node, int) {
        // itemChanged fires for any change to an item's data, not only for a rename, hence the
        // second flag.
        if (m_treeEvents && !m_loadingTree)
            RunShowingErrors([&] { tvEdited(node); });
    });
}

void TfrmTreeHB::buildToolBar()
{
    tb = new QToolBar(pnldbg);
    tb->setObjectName(QStringLiteral("tb"));
    tb->setIconSize(QSize(16, 16));
    // Every button here has an icon and shows only the icon; checkable buttons keep their state
    // between clicks.
    auto button = [this](QToolButton*& b, const char* name, const char* hint, const char* icon, bool checkable,
                         void (TfrmTreeHB::*click)()) {
        b = new QToolButton(tb);
        b->setObjectName(QLatin1String(name));
        b->setText(QString::fromUtf8(hint));
        b->setToolTip(QString::fromUtf8(hint));
        b->setIcon(BookToolIcon(icon));
        b->setToolButtonStyle(Qt::ToolButtonIconOnly);
        b->setAutoRaise(true);
        b->setCheckable(checkable);
        connect(b, &QToolButton::clicked, this, [this, click] { RunShowingErrors([&] { (this->*click)(); }); });
        tb->addWidget(b);
    };
    button(btAdd, "btAdd", "Добавить элемент в текущую папку", "list-add", false, &TfrmTreeHB::btAddClick);
    button(btDel, "btDel", "Удалить текущий элемент справочника...", "list-remove", false, &TfrmTreeHB::btDelClick);
    tb->addSeparator();
    button(btShowTV, "btShowTV", "Показать/скрыть дерево папок", "view-list-tree", true, &TfrmTreeHB::btShowTVClick);
    // The tree is shown by default; the settings may hide it at an opening.
    btShowTV->setChecked(true);
    button(btUp, "btUp", "На уровень вверх", "go-parent-folder", false, &TfrmTreeHB::btUpClick);
    tb->addSeparator();
    Search = new TBookQuickSearch(tb, QStringLiteral("lcbFind"));
    // rs015's "%s" is replaced by the column caption.
    Search->LabelText = [](const QString& caption) { return QString(frm_treehb::rs015).replace(QStringLiteral("%s"), caption); };
    // The tag is the index into m_cols given in buildColumns, so tag 0 is the caller's first
    // column, not the grid's marker column.
    Search->FieldOfTag = [this](int tag) -> TField* {
        return m_dataSet && tag >= 0 && tag < m_cols.size() ? m_dataSet->FindField(m_cols.at(tag)) : nullptr;
    };
    Search->OnClosed = [this](TField* field) {
        // A row found through a lookup list is looked for in the book itself.
        if (field && field->FieldKind() == fkLookup && m_dataSet && !IsNullValue(Search->lcbFind->KeyValue()))
            RunShowingErrors([&] { m_dataSet->Locate(field->KeyFields, Search->lcbFind->KeyValue()); });
        // Runs whether or not a row was found, so the picture panel follows wherever the search
        // left the dataset.
        callAfterScroll();
        updateFotoPanel();
    };
    tb->addWidget(Search->pnlFind);
    // Added after the search panel, so it sits at the far end of the tool bar.
    button(btShowFoto, "btShowFoto", "Показать/скрыть фото", "view-preview", true, &TfrmTreeHB::btShowFotoClick);
}

void TfrmTreeHB::buildGrid()
{
    dbg = new TwudloRxDBGrid(pnldbg);
    dbg->setObjectName(QStringLiteral("dbg"));
    // A row is deleted after the dataset's own question: no second one of the grid.
    dbg->SetOptions(TDBGridOptions(dgEditing | dgTitles | dgIndicator | dgColumnResize | dgColumnMove | dgColLines | dgRowLines |
                                   dgTabs | dgAlwaysShowSelection | dgCancelOnExit));
    // Titles act as buttons; a click sorts through titleClick.
    dbg->TitleButtons = true;
    // Enter stores the row; Esc does not throw away what was typed unasked.
    dbg->PostOnEnterPress = true;
    dbg->ConfirmDiscard = true;
    dbg->SetDataSource(dsrc);
    dbg->OnDblClick = [this](TCustomWudloDBGrid&) { btOkClick(); };
    dbg->OnTitleClick = [this](TCustomWudloDBGrid&, TwudloColumn& column) { titleClick(column); };
    dbg->OnDrawColumnCell = [this](TCustomWudloDBGrid&, QPainter& canvas, const QRect& rect, int column, TwudloColumn&,
                                   const TGridDrawState&) { drawCell(canvas, rect, column); };
    dbg->OnGetCellProps = [this](TCustomWudloDBGrid&, TField* field, QFont&, QColor& background, QColor&) {
        // The compare ignores case, so the sort field "NAME" still colours the "Name" column;
        // lookup and calculated columns are never coloured.
        if (field && m_dataSet && field->FieldKind() == fkData &&
            m_dataSet->IndexFieldNames().compare(field->FieldName(), Qt::CaseInsensitive) == 0)
            background = palette().color(QPalette::Button);
    };
    // Yes/No columns are empty on folder rows.
    dbg->OnCellValueShown = [this](TCustomWudloDBGrid&, TField* field, bool& shown) {
        // A folder flag of 1 hides Boolean cells; a flag of 0 or Null shows them.
        const QVariant flag = rowFlag();
        shown = !(field && field->DataType() == ftBoolean && !IsNullValue(flag) && flag.toLongLong() != 0);
    };
    // A cell of a row being inserted opens its editor at a click.
    dbg->OnEditorEnable = [this](TCustomWudloDBGrid&, bool& enable) { enable = enable && m_canEdit; };
    // The grid's viewport events pass through this dialog's event filter first.
    dbg->viewport()->installEventFilter(this);
}

void TfrmTreeHB::buildTreeMenu()
{
    pmtv = new QMenu(tv);
    pmtv->setObjectName(QStringLiteral("pmtv"));
    // Items are made without text; before each showing the menu runs updateTreeMenu.
    auto item = [this](QAction*& a, const char* name, void (TfrmTreeHB::*click)()) {
        a = pmtv->addAction(QString());
        a->setObjectName(QLatin1String(name));
        connect(a, &QAction::triggered, this, [this, click] { RunShowingErrors([&] { (this->*click)(); }); });
    };
    item(miNewNode, "miNewNode", &TfrmTreeHB::miNewNodeClick);
    item(miRenNode, "miRenNode", &TfrmTreeHB::miRenNodeClick);
    pmtv->addSeparator();
    item(miCopyNode, "miCopyNode", &TfrmTreeHB::miCopyNodeClick);
    pmtv->addSeparator();
    item(miDelNode, "miDelNode", &TfrmTreeHB::miDelNodeClick);
    connect(pmtv, &QMenu::aboutToShow, this, [this] { updateTreeMenu(); });
    connect(tv, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        // A right-click first selects the node under the cursor, so the menu acts on it; on empty
        // space the current node stays.
        if (QTreeWidgetItem* node = tv->itemAt(at))
            SelectNode(node);
        pmtv->popup(tv->viewport()->mapToGlobal(at));
    });
}

// ---------------------------------------------------------------- an opening

int TfrmTreeHB::ShowTreeHBInfo(const TTreeHBShowInfo& Info)
{
    // The call-back is kept for this opening only; the scope guard clears it even when ShowTreeHB
    // throws.
    m_onShow = Info.OnShow;
    auto clear = qScopeGuard([this] { m_onShow = nullptr; });
    return ShowTreeHB(Info.Connection, Info.TableName, Info.IDField, Info.UpIDField, Info.NameField, Info.IsFldField,
                      Info.DataSet, Info.Cols, Info.Captions, Info.InitID, Info.Caption, Info.PModified, Info.CanEdit,
                      Info.PhotoField, Info.MarkField, Info.Ini, Info.Section, Info.PLastID, Info.OnAddToDoc, Info.PhotoMode);
}

int TfrmTreeHB::ShowTreeHB(db::Database* Connection, const QString& TableName, const QString& IDField, const QString& UpIDField,
                           const QString& NameField, const QString& IsFldField, TDataSet* DataSet, const QStringList& Cols,
                           const QStringList& Captions, int InitID, const QString& Caption, int* PModified, bool CanEdit,
                           const QString& PhotoField, const QString& MarkField, IniFile* Ini, const QString& Section,
                           int* PLastID, const TTreeHBAddToDoc& OnAddToDoc, quint8 PhotoMode)
{
    Q_UNUSED(MarkField);
    Q_UNUSED(PhotoMode);
    // Without a connection or a dataset nothing opens: the result is 0 in selection mode and -1
    // otherwise, the values m_result starts with.
    if (!Connection || !DataSet)
        return InitID >= 0 ? 0 : -1;
    // The names are checked before anything else: an unknown one is refused here.
    m_table = std::make_unique<TTreeHBTable>(*Connection, TableName, IDField, UpIDField, NameField, IsFldField);
    // The photo field's name is checked the same way when one is given.
    if (!PhotoField.isEmpty())
        m_table->Column(PhotoField);

    // 1. Mode, result, caption, the remembered position.
    m_selectionMode = InitID >= 0;
    m_result = m_selectionMode ? 0 : -1;
    m_modified = 0;
    setWindowTitle(Caption.isEmpty() ? CaptionDefault : Caption);
    // The mode is already fixed here: InitID 0 with *PLastID 17 opens on row 17, InitID 5 ignores
    // PLastID, and a keeping opening (-1) stays keeping.
    if (PLastID && InitID < 1)
        InitID = *PLastID;
    m_connection = Connection;
    m_dataSet = DataSet;
    m_idField = IDField;
    m_upIdField = UpIDField;
    m_nameField = NameField;
    m_isFldField = IsFldField;
    m_cols = Cols;
    m_canEdit = CanEdit;
    m_photoField = PhotoField;
    m_ini = Ini;
    m_section = Section;
    m_onAddToDoc = OnAddToDoc;
    m_firstFilter = true;
    m_shownFolder = 0;
    m_layoutRestored = false;
    m_checkBeforeEdit = m_checkBeforePost = m_checkBeforeDelete = m_checkAfterInsert = true;

    // Whatever way the opening ends, the caller's dataset gets back what it had, and the window
    // lets go of it.
    auto finish = qScopeGuard([this] {
        // Tree events go off first, so clearing the tree below does not run tvChange.
        m_treeEvents = false;
        framImg->UnbindImage();
        Search->Clear();
        dsrc->SetDataSet(nullptr);
        m_nodes.clear();
        tv->clear();
        // Reset after the source lets go of the dataset and before m_dataSet is cleared; the
        // guard's destructor gives back the caller's handlers, filter and sort.
        m_guard.reset();
        m_table.reset();
        m_dataSet = nullptr;
        m_connection = nullptr;
        m_onAddToDoc = nullptr;
        m_ini = nullptr;
        // Undoes every busyOn left unmatched, for example by an exception, so the cursor and the
        // enabled window come back.
        while (m_busy > 0)
            busyOff();
    });

    // 2. Buttons, search, the dataset's events.
    btOk->setEnabled(true);
    btCancel->setText(WindowText(m_cancelCaption));  // kept in Russian: the window's language now
    Search->Clear();
    // Made before installDataSetEvents, so the guard saves the caller's handlers before the book
    // replaces them.
    m_guard = std::make_unique<TDataSetGuard>(*DataSet);
    installDataSetEvents();

    // 3. The folder tree.
    btCallBackProc->setVisible(bool(OnAddToDoc));
    LoadTree();
    tv->setFocus();

    // 4. Columns and the search list.
    buildColumns(Cols, Captions);

    // 5. The grid on the dataset, the first row, the column boxes, the sort colouring.
    dsrc->SetDataSet(DataSet);
    positionOn(InitID);
    // Built after the columns, one box per grid column except the marker.
    buildColumnBoxes();
    applySortColouring();
    Search->DataSet = DataSet;
    Search->KeyField = IDField;
    Search->ShowAndActivateFirst();

    // 6. What the user may do.
    pnlBtn->setVisible(m_selectionMode);
    btAdd->setEnabled(CanEdit);
    btDel->setEnabled(CanEdit);
    btShowFoto->setEnabled(!PhotoField.isEmpty());
    // By default the picture panel shows only when there is a photo field; the settings may then
    // hide it.
    btShowFoto->setChecked(btShowFoto->isEnabled());
    if (Ini) {
        // Without a stored value the tree is shown.
        btShowTV->setChecked(Ini->readBool(Section, QStringLiteral("ShowTV"), true));
        if (btShowFoto->isEnabled())
            btShowFoto->setChecked(Ini->readBool(Section, QStringLiteral("ShowFoto"), true));
    }
    // 7. The picture of the current row, from the photo field.
    if (!PhotoField.isEmpty()) {
        framImg->BindImage(dsrc, PhotoField, QString(), false, NameField);
        framImg->SetEditEnabled(CanEdit);
    }

    // 7. The panels follow their buttons.
    tv->setVisible(btShowTV->isChecked());
    updateFotoPanel();

    // 8. Shown.
    if (m_onShow)
        m_onShow(*this, 0);
    FilterGrid();
    // Columns open to their usual content; a layout the user saved comes back over it.
    dbg->WidenColumnsToRows(50, 300);
    // Tree signals take effect only while the dialog runs.
    m_treeEvents = true;
    exec();
    m_treeEvents = false;
    if (m_onShow)
        m_onShow(*this, 1);

    // 9. After closing: a pending edit posted, the modified flag and the position handed back.
    if (DataSet->Active() && DataSet->State() != dsBrowse)
        DataSet->Post();
    // Handed back after posting any pending edit.
    if (PModified)
        *PModified = m_modified;
    // The id of the row current at closing is kept for the next opening that has InitID < 1.
    if (PLastID && DataSet->Active() && !DataSet->IsEmpty())
        *PLastID = DataSet->FieldByName(IDField).AsInteger();
    return m_result;
}

void TfrmTreeHB::buildColumns(const QStringList& cols, const QStringList& captions)
{
    // When the lengths differ, the previous columns stay in place and the search gets no items,
    // since it was cleared earlier.
    if (cols.size() != captions.size())
        return;
    dbg->Columns().Clear();
    // Column 0 is a fixed 20-pixel marker with no field, where drawCell paints the row's image, so
    // the caller's column i becomes grid column i+1.
    TwudloColumn& marker = dbg->Columns().Add(QString(), QStringLiteral("*"), 20);
    marker.SetMinWidth(20);
    marker.SetMaxWidth(20);
    marker.SetReadOnly(true);
    for (int i = 0; i < cols.size(); ++i) {
        TwudloColumn& column = dbg->Columns().Add(cols.at(i), captions.at(i));
        // The name is what the book is read by: room for a usual name, not just its title.
        const int usual =
            cols.at(i).compare(m_nameField, Qt::CaseInsensitive) == 0 ? NameColumnChars * fontMetrics().averageCharWidth() : 64;
        column.SetWidth(qMax(usual, fontMetrics().horizontalAdvance(column.Title()) + 16));
        const TField* field = m_dataSet->FindField(cols.at(i));
        // Boolean columns and columns without a field are left out of the search; tags stay the
        // index into cols, so they can skip numbers.
        if (field && field->DataType() != ftBoolean)
            Search->AddItem(column.Title(), i);
    }
}

void TfrmTreeHB::done(int result)
{
    // A pending edit that cannot be stored keeps the window open with what was typed.
    if (!StorePendingRowBeforeClose(m_dataSet))
        return;
    saveLayout();
    QDialog::done(result);
}

// ---------------------------------------------------------------- buttons

void TfrmTreeHB::btOkClick()
{
    // A closed or empty dataset ignores OK and double-clicks.
    if (!m_dataSet || !m_dataSet->Active() || m_dataSet->IsEmpty())
        return;
    const QVariant flag = rowFlag();
    // A Null folder flag is neither folder nor item, so nothing happens.
    if (IsNullValue(flag))
        return;
    // A folder row is opened instead of chosen, so a double-click on a folder goes into it.
    if (flag.toLongLong() != 0) {
        openFolderOfRow();
        return;
    }
    // A pending edit is posted before the id is read.
    if (m_dataSet->State() != dsBrowse)
        m_dataSet->Post();
    // In keeping mode OK only posts; the window stays open.
    if (m_selectionMode) {
        m_result = m_dataSet->FieldByName(m_idField).AsInteger();
        accept();
    }
}

void TfrmTreeHB::btAddClick()
{
    if (!m_dataSet)
        return;
    // The editor is off for the append and back on afterwards, so the new row is in edit at once.
    dbg->SetEditorMode(false);
    m_dataSet->Append();
    dbg->SetEditorMode(true);
}

void TfrmTreeHB::btDelClick()
{
    // A closed or empty dataset deletes nothing.
    if (m_dataSet && m_dataSet->Active() && !m_dataSet->IsEmpty())
        m_dataSet->Delete();
}

void TfrmTreeHB::btUpClick()
{
    // At the root nothing happens.
    if (QTreeWidgetItem* node = SelectedNode(); node && node->parent())
        SelectNode(node->parent());
}

void TfrmTreeHB::btShowTVClick()
{
    tv->setVisible(btShowTV->isChecked());
    FilterGrid();
}

void TfrmTreeHB::btShowFotoClick()
{
    updateFotoPanel();
    callAfterScroll();
}

void TfrmTreeHB::updateFotoPanel()
{
    // Visible only with a photo field and the button checked; the picture timer restarts either
    // way.
    pnlFoto->setVisible(btShowFoto->isEnabled() && btShowFoto->isChecked());
    framImg->RestartFotoTimer();
}

void TfrmTreeHB::btCallBackProcClick()
{
    if (!m_onAddToDoc || !m_dataSet || !m_dataSet->Active() || m_dataSet->IsEmpty())
        return;
    const QVariant flag = rowFlag();
    // A folder row opens instead of being added; a Null flag passes on as an item here, where
    // btOkClick stops.
    if (!IsNullValue(flag) && flag.toLongLong() != 0) {
        openFolderOfRow();
        return;
    }
    if (m_dataSet->State() != dsBrowse)
        m_dataSet->Post();
    // After the first add, OK stays disabled and Cancel keeps rs019's text until the next opening
    // resets both.
    btOk->setEnabled(false);
    btCancel->setText(frm_treehb::rs019);
    // The caller sees every row while it adds; the folder's filter comes back even when it fails.
    const QString filter = m_dataSet->Filter();
    const bool filtered = m_dataSet->Filtered();
    m_dataSet->DisableControls();
    // The guard runs after m_onAddToDoc returns or throws; an exception from restoring the filter
    // is swallowed, so EnableControls still runs.
    auto back = qScopeGuard([&] {
        try {
            m_dataSet->SetFilter(filter);
            m_dataSet->SetFiltered(filtered);
        } catch (...) {}
        m_dataSet->EnableControls();
    });
    // The bookmark keeps the user's row when turning the filter off moves the cursor; an invalid
    // bookmark leaves the cursor where it landed.
    const TBookmark row = m_dataSet->GetBookmark();
    m_dataSet->SetFiltered(false);
    if (m_dataSet->BookmarkValid(row))
        m_dataSet->GotoBookmark(row);
    m_onAddToDoc({}, 0);
}

// ---------------------------------------------------------------- busy state

void TfrmTreeHB::busyOn()
{
    // Only the first call of a nesting sets the cursor and disables the controls and the window;
    // two busyOn calls need two busyOff calls.
    if (m_busy++ > 0)
        return;
    const QCursor* cursor = QApplication::overrideCursor();
    if (cursor && cursor->shape() == Qt::WaitCursor)
        return;  // busy already: only counted
    QApplication::setOverrideCursor(Qt::WaitCursor);
    m_busyCursorSet = true;
    if (m_dataSet) {
        m_dataSet->DisableControls();
        m_busyControlsDisabled = true;
    }
    setEnabled(false);
    // Lets the wait cursor and the disabled window paint without taking user input.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void TfrmTreeHB::busyOff()
{
    // Calls made at zero are ignored; only the last matching call undoes the busy state.
    if (m_busy == 0 || --m_busy > 0)
        return;
    if (m_busyCursorSet)
        QApplication::restoreOverrideCursor();
    if (m_busyControlsDisabled && m_dataSet)
        m_dataSet->EnableControls();
    m_busyCursorSet = m_busyControlsDisabled = false;
    setEnabled(true);
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

// ---------------------------------------------------------------- column boxes

void TfrmTreeHB::buildColumnBoxes()
{
    // The previous opening's boxes are destroyed and the boxes are rebuilt.
    qDeleteAll(ColumnBoxes);
    ColumnBoxes.clear();
    // Starts at 1 to skip the marker; the box for grid column i is named cbCol_i.
    for (int i = 1; i < dbg->Columns().Count(); ++i) {
        const QString title = dbg->Columns()[i].Title();
        auto* box = new QCheckBox(title, pnlDbgCols);
        box->setObjectName(QStringLiteral("cbCol_%1").arg(i));
        box->setChecked(true);
        box->setToolTip(frm_treehb::rs013.text() + QStringLiteral(" \"") + title + QLatin1Char('"'));
        pnlDbgCols->layout()->addWidget(box);
        connect(box, &QCheckBox::toggled, this, [this, box](bool on) { columnBoxToggled(box, on); });
        ColumnBoxes << box;
    }
}

void TfrmTreeHB::columnBoxToggled(QCheckBox* box, bool on)
{
    // mid(6) drops the "cbCol_" prefix, so "cbCol_3" gives 3.
    const int index = box->objectName().mid(6).toInt();
    // Index into the columns as built; the column may have moved since.
    TwudloColumn* column = nullptr;
    const QString title = box->text();
    // A column is found by its title first, since the user may have moved it; columns without a
    // field, such as the marker, are skipped, and the last match wins.
    for (int i = 1; i < dbg->Columns().Count(); ++i)
        if (dbg->Columns()[i].Title() == title && !dbg->Columns()[i].FieldName().isEmpty())
            column = &dbg->Columns()[i];
    // Falls back to the index the box was built for.
    if (!column && index < dbg->Columns().Count())
        column = &dbg->Columns()[index];
    if (!column)
        return;
    if (!on) {
        // The count includes the marker: with three visible columns a hide leaves the marker and
        // one data column, while with two the hide is refused.
        int visible = 0;
        for (int i = 0; i < dbg->Columns().Count(); ++i)
            visible += dbg->Columns()[i].Visible() ? 1 : 0;
        if (visible < 3) {
            MessageDlg(frm_treehb::rs014, mtInformation, mbOK);
            // Blocked so that re-ticking the box does not call this method again.
            const QSignalBlocker block(box);
            box->setChecked(true);
            return;
        }
    }
    column->SetVisible(on);
}

// ---------------------------------------------------------------- sorting and drawing

void TfrmTreeHB::titleClick(TwudloColumn& column)
{
    TField* field = column.Field();
    // Only data fields of an SQL dataset are sorted; a click on a lookup or calculated column, or
    // on another kind of dataset, does nothing.
    if (!field || field->FieldKind() != fkData || !dynamic_cast<TSqlDataSet*>(m_dataSet))
        return;
    // The sort becomes this one field, and the cursor moves to the first row.
    m_dataSet->SetIndexFieldNames(field->FieldName());
    m_dataSet->First();
    applySortColouring();
}

void TfrmTreeHB::applySortColouring()
{
    const QString sorted = m_dataSet ? m_dataSet->IndexFieldNames() : QString();
    for (int i = 0; i < dbg->Columns().Count(); ++i) {
        TwudloColumn& column = dbg->Columns()[i];
        // The marker has no field name, so it is never marked.
        const bool on = !column.FieldName().isEmpty() && column.FieldName().compare(sorted, Qt::CaseInsensitive) == 0;
        column.SetSortMarker(on ? smUp : smNone);
    }
    dbg->viewport()->update();
}

// The folder flag of the current row, or of the row being painted.
QVariant TfrmTreeHB::rowFlag() const
{
    // Null when there is no dataset or no such field, which the callers treat as neither folder
    // nor item.
    const TField* flag = m_dataSet ? m_dataSet->FindField(m_isFldField) : nullptr;
    return flag ? flag->Value() : QVariant();
}

void TfrmTreeHB::drawCell(QPainter& canvas, const QRect& rect, int column)
{
    // Only the marker column is painted here.
    if (column != 0 || !m_dataSet)
        return;
    const QVariant flag = rowFlag();
    if (IsNullValue(flag))
        return;
    // A non-zero flag picks one image and zero the other.
    const QPixmap image = BookImage(flag.toLongLong() != 0 ? 4 : 8).pixmap(16, 16);
    // A 20-pixel marker cell starting at x 0 has its centre at 9, so the image is drawn from x 2.
    canvas.drawPixmap(rect.center().x() - 7, rect.top() + 1, image);
}

// ---------------------------------------------------------------- layout

void TfrmTreeHB::restoreLayout()
{
    // Once per opening, and only with a settings file.
    if (m_layoutRestored || !m_ini)
        return;
    m_layoutRestored = true;
    RestoreLayout(this, m_ini, m_section, treeHBLayoutInfos(), QStringLiteral("frm"));
    RestoreLayout(tv, m_ini, m_section, treeHBLayoutInfos(), QStringLiteral("tree"));
    RestoreLayout(pnlFoto, m_ini, m_section, treeHBLayoutInfos(), QStringLiteral("foto"));
    RestoreLayout(dbg, m_ini, m_section, treeHBLayoutInfos(), QStringLiteral("dbg"));
    // Box ticks come back after the grid's layout; each change runs columnBoxToggled and sets the
    // column's visibility, which the column infos do not restore.
    for (QCheckBox* box : ColumnBoxes)
        box->setChecked(m_ini->readBool(m_section, QStringLiteral("cbcolvisible-") + box->objectName(), true));
}

void TfrmTreeHB::saveLayout()
{
    if (!m_ini)
        return;
    SaveLayout(dbg, m_ini, m_section, treeHBLayoutInfos(), QStringLiteral("dbg"));
    SaveLayout(this, m_ini, m_section, treeHBLayoutInfos(), QStringLiteral("frm"));
    SaveLayout(tv, m_ini, m_section, treeHBLayoutInfos(), QStringLiteral("tree"));
    SaveLayout(pnlFoto, m_ini, m_section, treeHBLayoutInfos(), QStringLiteral("foto"));
    // The panel switches are stored next to the layout and read back at the next opening.
    m_ini->writeBool(m_section, QStringLiteral("ShowTV"), btShowTV->isChecked());
    m_ini->writeBool(m_section, QStringLiteral("ShowFoto"), btShowFoto->isChecked());
    for (QCheckBox* box : ColumnBoxes)
        m_ini->writeBool(m_section, QStringLiteral("cbcolvisible-") + box->objectName(), box->isChecked());
    m_ini->updateFile();
}

void TfrmTreeHB::showEvent(QShowEvent* event)
{
    // The layout comes back once an opening, before the window is first painted.
    restoreLayout();
    QDialog::showEvent(event);
    // The picture of the current row once the window is on screen.
    QTimer::singleShot(0, framImg, [this] { framImg->RestartFotoTimer(); });
}

void TfrmTreeHB::changeEvent(QEvent* event)
{
    // A change of the window state gives the picture panel its smallest width.
    if (event->type() == QEvent::WindowStateChange && pnlFoto->isVisible()) {
        // Sizes {220, 480, 300} with a minimum of 200 become {220, 580, 200}: the picture's extra
        // width goes to the grid.
        QList<int> sizes = spltr->sizes();
        sizes[1] += sizes[2] - pnlFoto->minimumWidth();
        sizes[2] = pnlFoto->minimumWidth();
        spltr->setSizes(sizes);
    }
    // The base handler runs after the sizes are set, for every event type.
    QDialog::changeEvent(event);
}
