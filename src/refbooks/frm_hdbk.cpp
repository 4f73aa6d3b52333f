/*
 * Runs the flat reference book as a modal dialog on a dataset lent by the caller. The constructor
 * builds the tool bar, the grid and the OK/Cancel panel once. Each ShowHdBk call fills the
 * columns, binds the dataset, wraps its BeforePost, runs exec and then reads the result field of
 * the current row. Scope guards unbind the dataset and give back the caller's BeforePost however
 * the opening ends. showEvent restores the saved layout once per opening; done stores a pending
 * row and saves the layout before the window closes.
 */
#include "refbooks/frm_hdbk.h"

#include "controls/wudlodbgrid.h"
#include "controls/wudlodblookupedit.h"
#include "core/formsaver.h"
#include "core/gunit.h"
#include "core/valuehelpers.h"
#include "coreui/widgetlayout.h"
#include "platform/dataset/datasource.h"
#include "platform/dataset/prompter.h"
#include "platform/filedialog.h"
#include "platform/nullvalue.h"
#include "refbooks/hbquicksearch.h"
#include "refbooks/hbrequired.h"
#include "refbooks/hbshared.h"
#include "refbooks/refbooks_rs.h"

#include <QBuffer>
#include <QFile>
#include <QHBoxLayout>
#include <QImageReader>
#include <QPainter>
#include <QPushButton>
#include <QScopeGuard>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

// QPointer turns null by itself once the dialog is destroyed.
QPointer<TfrmHdBk> frmHdBk;

namespace {
// Columns with their defaults but their visibility not restored; the window with its defaults;
// the grid with no properties of its own.
const TClassPropIniInfos& hdBkLayoutInfos()
{
    // This runs on every call; the infos below are built only on the first one.
    InstallWidgetLayoutClasses();
    static const TClassPropIniInfos infos = [] {
        const TClassPropIniInfo columns = BookColumnLayoutInfo();
        return TClassPropIniInfos{columns, DefaultClassPropIniInfo(QStringLiteral("TForm")),
                                  MakeClassPropIniInfo(QStringLiteral("TCustomDbGrid"), {})};
    }();
    return infos;
}
}  // namespace

TfrmHdBk::TfrmHdBk(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmHdBk"));
    setWindowTitle(QStringLiteral("Справочник"));
    setSizeGripEnabled(true);
    // The source has no dataset until ShowHdBk binds one for an opening.
    DtSourc = new TDataSource(nullptr, this);
    DtSourc->setObjectName(QStringLiteral("DtSourc"));
    buildWindow();
    resize(640, 420);
}

TfrmHdBk::~TfrmHdBk()
{
    // The grid and the source let go of their links before the child widgets are destroyed.
    dbg->SetDataSource(nullptr);
    DtSourc->SetDataSet(nullptr);
}

void TfrmHdBk::buildWindow()
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    buildToolBar();
    layout->addWidget(ToolBar1);
    buildGrid();
    // Stretch 1 gives the grid all the extra height, above the button panel.
    layout->addWidget(dbg, 1);

    pnlBtn = new QWidget(this);
    pnlBtn->setObjectName(QStringLiteral("pnlBtn"));
    auto* buttons = new QHBoxLayout(pnlBtn);
    buttons->setContentsMargins(4, 4, 4, 4);
    btOk = new QPushButton(QStringLiteral("OK"), pnlBtn);
    btOk->setObjectName(QStringLiteral("btOk"));
    btCancel = new QPushButton(QStringLiteral("Отмена"), pnlBtn);
    btCancel->setObjectName(QStringLiteral("btCancel"));
    buttons->addStretch(1);
    buttons->addWidget(btOk);
    buttons->addWidget(btCancel);
    layout->addWidget(pnlBtn);
    connect(btOk, &QPushButton::clicked, this, [this] { btOkClick(); });
    connect(btCancel, &QPushButton::clicked, this, [this] { reject(); });
}

void TfrmHdBk::buildToolBar()
{
    ToolBar1 = new QToolBar(this);
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    ToolBar1->setIconSize(QSize(16, 16));
    // Makes one tool button. A button without an icon shows its text instead. A null click leaves
    // the button unconnected, as for btExport. Each button's tool bar action is kept in
    // m_toolItems, because a widget added to a QToolBar is shown or hidden through that action.
    auto button = [this](QToolButton*& b, const char* name, const char* text, const char* icon, void (TfrmHdBk::*click)()) {
        b = new QToolButton(ToolBar1);
        b->setObjectName(QLatin1String(name));
        b->setText(QString::fromUtf8(text));
        b->setToolTip(QString::fromUtf8(text));
        if (icon)
            b->setIcon(BookToolIcon(icon));
        b->setToolButtonStyle(icon ? Qt::ToolButtonIconOnly : Qt::ToolButtonTextOnly);
        b->setAutoRaise(true);
        if (click)
            connect(b, &QToolButton::clicked, this, [this, click] { RunShowingErrors([&] { (this->*click)(); }); });
        m_toolItems.insert(b, ToolBar1->addWidget(b));
    };
    auto separator = [this](QAction*& a, const char* name) {
        a = ToolBar1->addSeparator();
        a->setObjectName(QLatin1String(name));
    };
    button(btAdd, "btAdd", "Добавить запись", "list-add", &TfrmHdBk::btAddClick);
    separator(tbSpr1, "tbSpr1");
    button(btDel, "btDel", "Удалить запись", "list-remove", &TfrmHdBk::btDelClick);
    separator(tbSpr2, "tbSpr2");
    button(btUp, "btUp", "Вверх", "go-up", &TfrmHdBk::btUpClick);
    button(btDown, "btDown", "Вниз", "go-down", &TfrmHdBk::btDownClick);
    separator(tbSpr3, "tbSpr3");
    button(btExport, "btExport", "Выгрузка данных в файл...", nullptr, nullptr);
    separator(tbSpr4, "tbSpr4");
    Search = new TBookQuickSearch(ToolBar1, QStringLiteral("lcbHdBkFind"));
    // A caption "Name" gives rs002's text followed by " <Name>".
    Search->LabelText = [](const QString& caption) {
        return frm_hdbk::rs002.text() + QStringLiteral(" <") + caption + QLatin1Char('>');
    };
    // The tag is the column index given to AddItem, which matches the grid column. With three
    // columns, tag 2 gives the third column's field; an out-of-range tag or no dataset gives null.
    Search->FieldOfTag = [this](int tag) -> TField* {
        TDataSet* ds = DataSet();
        return ds && tag >= 0 && tag < dbg->Columns().Count() ? dbg->Columns()[tag].Field() : nullptr;
    };
    Search->OnClosed = [this](TField* field) { searchClosed(field); };
    // The search panel's action is kept too, for the same reason as the buttons'.
    m_toolItems.insert(Search->pnlFind, ToolBar1->addWidget(Search->pnlFind));
}

void TfrmHdBk::buildGrid()
{
    dbg = new TwudloDBGrid(this);
    dbg->setObjectName(QStringLiteral("dbg"));
    dbg->SetOptions(TDBGridOptions(dgEditing | dgTitles | dgIndicator | dgColumnResize | dgColumnMove | dgColLines | dgRowLines |
                                   dgTabs | dgAlwaysShowSelection | dgConfirmDelete | dgCancelOnExit));
    // Enter stores the row; Esc does not throw away what was typed unasked.
    dbg->PostOnEnterPress = true;
    dbg->ConfirmDiscard = true;
    // OK is also a double-click on a row.
    dbg->SetDataSource(DtSourc);
    dbg->OnDblClick = [this](TCustomWudloDBGrid&) { btOkClick(); };
    dbg->OnEditButtonClick = [this](TCustomWudloDBGrid& grid) {
        // The >= 0 test keeps a SelectedIndex of -1 from matching when there is no icon column.
        if (grid.SelectedIndex() == m_iconColumn && m_iconColumn >= 0)
            IconButtonClick();
    };
    dbg->OnDrawColumnCell = [this](TCustomWudloDBGrid&, QPainter& canvas, const QRect& rect, int column, TwudloColumn&,
                                   const TGridDrawState&) { drawIconCell(canvas, rect, column); };
    // The icon column's index follows it, and follows the columns moved across it.
    dbg->OnColumnMoved = [this](TCustomWudloDBGrid&, int from, int to) {
        // For an icon column at 3: moving column 1 to 4 shifts it to 2, moving 5 to 0 shifts it to
        // 4, and moving column 3 itself to 0 makes it 0.
        if (m_iconColumn < 0)
            return;
        if (from == m_iconColumn)
            m_iconColumn = to;
        else if (from < m_iconColumn && to >= m_iconColumn)
            --m_iconColumn;
        else if (from > m_iconColumn && to <= m_iconColumn)
            ++m_iconColumn;
    };
}

TDataSet* TfrmHdBk::DataSet() const { return DtSourc->DataSet(); }

// ---------------------------------------------------------------- opening

void TfrmHdBk::ShowHdBkInfo(const THdBkShowInfo& Info, QVariant& Value)
{
    // The call-back is kept for this opening only; the scope guard clears it even when ShowHdBk
    // throws.
    m_onAction = Info.OnAction;
    auto clear = qScopeGuard([this] { m_onAction = nullptr; });
    ShowHdBk(Info.DataSet, Info.Cols, Info.Captions, Info.Caption, Info.KeyField, Info.ResultField, Info.Ini, Info.Section,
             Info.IconField, Info.ShowExport, Info.ShowUpDown, Value);
}

void TfrmHdBk::ShowHdBk(TDataSet* DataSet, const QStringList& Cols, const QStringList& Captions, const QString& Caption,
                        const QString& KeyField, const QString& ResultField, IniFile* Ini, const QString& Section,
                        const QString& IconField, bool ShowExport, bool ShowUpDown, QVariant& Value)
{
    // Value stays 0 unless OK ends a selection with a current row.
    Value = 0;
    m_iconColumn = -1;
    m_iconField = IconField;
    m_keyField = KeyField;
    m_resultField = ResultField;
    m_cols = Cols;
    m_okPressed = false;
    // Reset so that showEvent restores the saved layout again for this opening.
    m_layoutRestored = false;

    // Columns and search items are rebuilt from Cols at every opening.
    dbg->Columns().Clear();
    Search->Clear();
    // The OK/Cancel panel appears only in selection mode, that is, with a result field.
    pnlBtn->setVisible(!ResultField.isEmpty());
    for (int i = 0; i < Cols.size(); ++i) {
        // Captions.value gives an empty caption when Captions is shorter than Cols.
        TwudloColumn& column = dbg->Columns().Add(Cols.at(i), Captions.value(i));
        // A title 30 pixels wide gives 64; a title 80 wide gives 96.
        column.SetWidth(qMax(64, fontMetrics().horizontalAdvance(column.Title()) + 16));
        Search->AddItem(column.Title(), i);
    }
    // A row is stored only with what its table requires, after the caller's own rule.
    const TDataSetNotifyEvent callersBeforePost = DataSet ? DataSet->BeforePost : TDataSetNotifyEvent();
    if (DataSet)
        DataSet->BeforePost = [this, callersBeforePost](TDataSet& ds) {
            if (callersBeforePost)
                callersBeforePost(ds);
            RefuseRowWithoutRequired(ds, *dbg);
        };
    // The guard is declared only after BeforePost is replaced, so it runs also when a later step
    // or exec throws. It leaves the window holding no dataset, no search state and no settings
    // file.
    auto unbind = qScopeGuard([this, DataSet, callersBeforePost] {
        if (DataSet)
            DataSet->BeforePost = callersBeforePost;
        Search->Clear();
        DtSourc->SetDataSet(nullptr);
        m_ini = nullptr;
    });
    // Bound after the columns exist, so they attach to the dataset's fields.
    DtSourc->SetDataSet(DataSet);
    // Columns open to their usual content; a layout the user saved comes back over it.
    dbg->WidenColumnsToRows(50, 300);
    Search->DataSet = DataSet;
    // The search key is the result field in selection mode and the key field otherwise.
    Search->KeyField = ResultField.isEmpty() ? KeyField : ResultField;
    Search->ShowAndActivateFirst();
    if (!IconField.isEmpty()) {
        // The icon column has no field, the caption " " and width 50. It is added after the search
        // items, so the search tags keep matching the indexes of Cols.
        TwudloColumn& icons = dbg->Columns().Add(QString(), QStringLiteral(" "), 50);
        icons.SetButtonStyle(cbsEllipsis);
        // The icon changes only through the column's ellipsis button.
        icons.SetReadOnly(true);
        m_iconColumn = icons.Index();
    }
    setWindowTitle(Caption);
    // Set before exec, because exec shows the window and showEvent restores the layout from this
    // file and section.
    m_ini = Ini;
    m_section = Section;
    placeToolButtons(ShowUpDown, ShowExport);

    // hbaClosed follows exec whether the window was closed by OK or by Cancel.
    action(hbaShow);
    exec();
    action(hbaClosed);

    // Read from the row that was current when the window closed. A Null value gives 0, the same as
    // no choice.
    if (!ResultField.isEmpty() && m_okPressed && DataSet && DataSet->Active() && !DataSet->IsEmpty()) {
        const QVariant chosen = DataSet->FieldByName(ResultField).Value();
        Value = IsNullValue(chosen) ? QVariant(0) : chosen;
    }
}

void TfrmHdBk::placeToolButtons(bool showUpDown, bool showExport)
{
    // The hash gives the action through which each tool bar widget is hidden.
    m_toolItems.value(btUp)->setVisible(showUpDown);
    m_toolItems.value(btDown)->setVisible(showUpDown);
    tbSpr3->setVisible(showUpDown);
    m_toolItems.value(btExport)->setVisible(showExport);
    tbSpr4->setVisible(showExport);
}

void TfrmHdBk::action(int code)
{
    // Without a call-back, actions are dropped.
    if (m_onAction)
        m_onAction(*this, code);
}

// ---------------------------------------------------------------- buttons

void TfrmHdBk::btOkClick()
{
    // Set also in keeping mode, where a double-click does not close the window; the flag matters
    // only with a result field.
    m_okPressed = true;
    if (!m_resultField.isEmpty())
        accept();
}

void TfrmHdBk::btAddClick()
{
    TDataSet* ds = DataSet();
    if (!ds)
        return;
    // The cell editor is closed before the new row is appended; the call-back hears of the row
    // once the grid has focus.
    dbg->SetEditorMode(false);
    ds->Append();
    dbg->setFocus();
    action(hbaAdded);
}

void TfrmHdBk::btDelClick()
{
    TDataSet* ds = DataSet();
    // The question is asked first; with no dataset or no row, Yes then does nothing.
    if (MessageDlg(frm_hdbk::rs003, mtWarning, mbYesNo) != mrYes)
        return;
    if (ds && ds->Active() && !ds->IsEmpty())
        ds->Delete();
}

void TfrmHdBk::btUpClick() { action(hbaUp); }
void TfrmHdBk::btDownClick() { action(hbaDown); }

// ---------------------------------------------------------------- quick search

void TfrmHdBk::searchClosed(TField* field)
{
    TDataSet* ds = DataSet();
    // For a lookup column the list returns a key of the looked-up table, so the book's row is
    // found by locating that key in the lookup's key fields.
    if (field && ds && field->FieldKind() == fkLookup) {
        const QVariant key = Search->lcbFind->KeyValue();
        if (!IsNullValue(key))
            RunShowingErrors([&] { ds->Locate(field->KeyFields, key); });
    }
    // Focus returns to the grid whether or not a row was found.
    dbg->setFocus();
}

// ---------------------------------------------------------------- icons

void TfrmHdBk::drawIconCell(QPainter& canvas, const QRect& rect, int column)
{
    TDataSet* ds = DataSet();
    // Only the icon column is drawn here, and only while a dataset is bound.
    if (column != m_iconColumn || m_iconColumn < 0 || !ds)
        return;
    TField* field = ds->FindField(m_iconField);
    // Only a blob field holds an icon; any other type draws nothing.
    if (!field || field->DataType() != ftBlob)
        return;
    const QByteArray stream = BlobFieldToStream(field->AsBytes());
    QPixmap icon;
    // An empty or unreadable blob leaves the cell blank.
    if (stream.isEmpty() || !icon.loadFromData(stream))
        return;
    // Drawn one pixel inside the cell's top-left corner, at the icon's own size.
    canvas.drawPixmap(rect.left() + 1, rect.top() + 1, icon);
}

void TfrmHdBk::IconButtonClick()
{
    TFileDialog dialog(this, QStringLiteral("odIcon"), QStringLiteral("Select icon file (16x16)"), QString(),
                       QStringLiteral("Icon(16x16) (*.ico)"));
    dialog.setFileMode(QFileDialog::ExistingFile);
    // A cancelled dialog, or one with no file, stores nothing.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    LoadIconFile(dialog.selectedFiles().constFirst());
}

bool TfrmHdBk::LoadIconFile(const QString& fileName)
{
    TDataSet* ds = DataSet();
    QFile file(fileName);
    QByteArray stream;
    // A file that cannot be opened leaves the stream empty, which fails the read below and shows
    // rs004.
    if (file.open(QIODevice::ReadOnly))
        stream = file.readAll();
    QBuffer buffer(&stream);
    // Decoded as an icon from memory, so the bytes that pass the check are the bytes stored.
    QImageReader reader(&buffer, "ico");
    const QImage image = reader.read();
    // A 32x32 icon, for example, is refused.
    if (image.isNull() || image.size() != QSize(16, 16)) {
        MessageDlg(frm_hdbk::rs004, mtWarning, mbOK);
        return false;
    }
    // Checked after the icon test, so a good icon with no current row is dropped without a
    // message.
    if (!ds || !ds->Active() || ds->IsEmpty())
        return false;
    ds->Edit();
    ds->FieldByName(m_iconField).SetValue(StreamToBlobField(stream));
    ds->Post();
    // Repaints the grid so the new icon shows; the result reports whether the post went through.
    dbg->viewport()->update();
    return !ds->PostFailed();
}

// ---------------------------------------------------------------- layout and closing

void TfrmHdBk::restoreLayout()
{
    // Once per opening, and only with a settings file.
    if (m_layoutRestored || !m_ini)
        return;
    m_layoutRestored = true;
    RestoreLayout(this, m_ini, m_section, hdBkLayoutInfos(), QStringLiteral("frm"));
    RestoreLayout(dbg, m_ini, m_section, hdBkLayoutInfos(), QStringLiteral("dbg"));
}

void TfrmHdBk::saveLayout()
{
    if (!m_ini)
        return;
    SaveLayout(dbg, m_ini, m_section, hdBkLayoutInfos(), QStringLiteral("dbg"));
    SaveLayout(this, m_ini, m_section, hdBkLayoutInfos(), QStringLiteral("frm"));
}

void TfrmHdBk::showEvent(QShowEvent* event)
{
    // The layout of the book comes back once an opening, before the window is first painted.
    restoreLayout();
    QDialog::showEvent(event);
}

void TfrmHdBk::done(int result)
{
    // A pending edit that cannot be stored keeps the window open with what was typed.
    if (!StorePendingRowBeforeClose(DataSet()))
        return;
    // The layout is saved only when the close goes ahead.
    saveLayout();
    QDialog::done(result);
}

THdBkShowInfo FlatBookInfo(TDataSet& dataSet, const QStringList& cols, const QStringList& captions, const QString& key,
                           const char* section, const QString& caption)
{
    // Starts from all-empty values, so the icon, export and up/down options stay off.
    THdBkShowInfo info = DefaultHdBkShowInfo;
    info.DataSet = &dataSet;
    info.Cols = cols;
    info.Captions = captions;
    info.Caption = caption;
    info.KeyField = key;
    // With the key as the result field, the book opens in selection mode and returns the chosen
    // row's key.
    info.ResultField = key;
    info.Ini = &LocalSettings();
    info.Section = QLatin1String(section);
    return info;
}
