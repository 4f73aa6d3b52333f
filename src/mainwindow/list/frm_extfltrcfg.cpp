/*
 * Builds and runs the modal editor of the user's list filters, whose rows are
 * DMQueryHelpers->bdsExtFltrCfg. Each row keeps its options as INI text in its Cfg field.
 * LoadFilterRow parses that text through m_ini into the right-hand controls, and SaveFilterRow
 * writes the controls back and posts only when the text differs. ShowModal chains its own handlers
 * after the data set's existing BeforeScroll, AfterScroll, AfterInsert and AfterDelete, so leaving
 * a row saves it and arriving at a row loads it; the earlier handlers are put back after exec. The
 * lookup lists for statuses, users and branches are bound only while the dialog runs.
 */
#include "mainwindow/list/frm_extfltrcfg.h"

#include "controls/wudlodbchecklistmemo.h"
#include "controls/wudlodbgrid.h"
#include "controls/wudlodblookupedit.h"
#include "core/dm/clients.h"
#include "core/dm/queryhelpers.h"
#include "core/dm/refbooks.h"
#include "core/dm/statuses.h"
#include "core/dm/users.h"
#include "core/gunit.h"
#include "core/valuehelpers.h"
#include "coreui/startup.h"
#include "mainwindow/kit/rights.h"
#include "mainwindow/list/repairlist_rs.h"
#include "platform/dataset/datasethelpers.h"
#include "platform/dataset/datasource.h"
#include "platform/dataset/prompter.h"
#include "platform/filedialog.h"
#include "platform/nullvalue.h"

#include <QBitmap>
#include <QBuffer>
#include <QButtonGroup>
#include <QColorDialog>
#include <QDir>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QRadioButton>
#include <QSet>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

// The single editor. The QPointer becomes null when the dialog is destroyed, so the creation slot
// then makes a new one.
QPointer<TfrmExtFltrCfg> frmExtFltrCfg;

namespace {
// The largest width and height, in pixels, that LoadIconFile accepts for an icon.
constexpr int MaxIconSide = 24;

// A tool button for the row bar. Its icon comes from DMRefBooks' image list only when that data
// module exists; otherwise the button has no icon.
QToolButton* barButton(QWidget* parent, const char* name, int image, const char* hint)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(QLatin1String(name));
    button->setAutoRaise(true);
    button->setToolTip(QString::fromUtf8(hint));
    if (DMRefBooks)
        button->setIcon(DMRefBooks->ImgLst.Image(image));
    return button;
}

QLabel* label(const char* text, QWidget* parent, const char* name)
{
    auto* l = new QLabel(QString::fromUtf8(text), parent);
    l->setObjectName(QLatin1String(name));
    return l;
}

// The key of a user's branch or the user's own key as decimal text, for the rights.
QVariant ownBranch()
{
    if (!DMUsers)
        return {};
    const QVariant branch = DMUsers->GetUsrSubDiv(DMUsers->GetUsrID(CurrentUserName));
    // A null branch and branch 0 both become an invalid QVariant, so the lookup shows no branch
    // rather than key 0.
    return IsNullValue(branch) || branch.toInt() == 0 ? QVariant() : QVariant(branch.toInt());
}

// Returns 0 when DMUsers does not exist.
int ownKey() { return DMUsers ? DMUsers->GetUsrID(CurrentUserName) : 0; }
}  // namespace

QPixmap UserFilterGlyph(const QByteArray& bmp)
{
    // Empty or undecodable bytes give a null pixmap, which shows no icon.
    if (bmp.isEmpty())
        return {};
    QImage image = QImage::fromData(bmp, "BMP");
    if (image.isNull())
        return {};
    QPixmap glyph = QPixmap::fromImage(image);
    if (!image.hasAlphaChannel())
        glyph.setMask(QBitmap::fromImage(image.createMaskFromColor(image.pixel(0, image.height() - 1))));
    return glyph;
}

void InstallExtFltrCfgWindow()
{
    // Registers the slot that makes the window named frmExtFltrCfg. Repeated calls return the same
    // dialog for as long as it lives.
    Startup::SetCreationSlot(QStringLiteral("frmExtFltrCfg"), []() -> QWidget* {
        if (!frmExtFltrCfg)
            frmExtFltrCfg = new TfrmExtFltrCfg;
        return frmExtFltrCfg;
    });
}

TfrmExtFltrCfg::TfrmExtFltrCfg(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmExtFltrCfg"));
    setWindowTitle(QStringLiteral("Настройка фильтров"));
    buildWindow();
    // The options panel stays disabled until ShowModal finds rows, or until a row is inserted.
    pnlCfg->setEnabled(false);
    ClearFilterControls();
}

TfrmExtFltrCfg::~TfrmExtFltrCfg() = default;

// Every row operation goes through this shared data set. ShowModal checks DMQueryHelpers before it
// is used.
TDataSet& TfrmExtFltrCfg::rows() const { return DMQueryHelpers->bdsExtFltrCfg; }

void TfrmExtFltrCfg::buildWindow()
{
    resize(700, 354);
    auto* main = new QHBoxLayout(this);

    // ---- the filter rows
    auto* left = new QVBoxLayout;
    auto* bar = new QHBoxLayout;
    tbAdd = barButton(this, "tbAdd", 1, "Добавить");
    tbDel = barButton(this, "tbDel", 3, "Удалить");
    tbUp = barButton(this, "tbUp", 35, "Вверх");
    tbDown = barButton(this, "tbDown", 36, "Вниз");
    bar->addWidget(tbAdd);
    bar->addWidget(tbDel);
    bar->addSpacing(8);
    bar->addWidget(tbUp);
    bar->addWidget(tbDown);
    bar->addStretch();
    left->addLayout(bar);
    dbg = new TwudloDBGrid(this);
    dbg->setObjectName(QStringLiteral("dbg"));
    // In-place editing is on for the name column, while dgDisableInsert and dgDisableDelete leave
    // adding and removing rows to tbAdd and tbDel.
    dbg->SetOptions(dgEditing | dgTitles | dgIndicator | dgColumnResize | dgColLines | dgRowLines | dgTabs |
                    dgAlwaysShowSelection | dgDisableInsert | dgDisableDelete);
    dbg->Columns().Add(QStringLiteral("Nm"), QStringLiteral("Название"), 200);
    // Without DMQueryHelpers the grid gets no data source and stays empty.
    if (DMQueryHelpers) {
        m_dsFilters = new TDataSource(&rows(), this);
        dbg->SetDataSource(m_dsFilters);
    }
    dbg->setMinimumWidth(240);
    left->addWidget(dbg, 1);
    main->addLayout(left);

    // ---- the options of the current row
    pnlCfg = new QWidget(this);
    pnlCfg->setObjectName(QStringLiteral("pnlCfg"));
    auto* grid = new QGridLayout(pnlCfg);
    int r = 0;
    auto* look = new QHBoxLayout;
    btColor = new QToolButton(pnlCfg);
    btColor->setObjectName(QStringLiteral("btColor"));
    btColor->setText(QStringLiteral("Цвет"));
    // Auto-fill lets the palette colour set by setColor paint the button's face.
    btColor->setAutoFillBackground(true);
    btIco = new QToolButton(pnlCfg);
    btIco->setObjectName(QStringLiteral("btIco"));
    btIco->setText(QStringLiteral("Значок"));
    btIco->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    btIco->setAutoFillBackground(true);
    look->addWidget(btColor);
    look->addWidget(btIco);
    look->addStretch();
    grid->addLayout(look, r++, 0, 1, 4);

    lbSubDiv = label("Филиал:", pnlCfg, "lbSubDiv");
    lcbSubDiv = new TwudloDBLookupEdit(pnlCfg);
    lcbSubDiv->setObjectName(QStringLiteral("lcbSubDiv"));
    // Only values from the lookup list can be chosen, so the branch key is always a listed key or
    // null.
    lcbSubDiv->SetOnlyFromListValues(true);
    lbSubDiv->setBuddy(lcbSubDiv->Edit());
    btSubDiv_Clear = new QToolButton(pnlCfg);
    btSubDiv_Clear->setObjectName(QStringLiteral("btSubDiv_Clear"));
    btSubDiv_Clear->setText(QStringLiteral("X"));
    btSubDiv_Clear->setAccessibleName(QStringLiteral("Очистить филиал"));
    grid->addWidget(lbSubDiv, r, 0);
    grid->addWidget(lcbSubDiv, r, 1, 1, 2);
    grid->addWidget(btSubDiv_Clear, r++, 3);

    rgWrnt = new QGroupBox(QStringLiteral("Гарантия"), pnlCfg);
    rgWrnt->setObjectName(QStringLiteral("rgWrnt"));
    rgWrntItems = new QButtonGroup(rgWrnt);
    auto* wrnt = new QHBoxLayout(rgWrnt);
    // Makes three warranty choices with button ids 0, 1 and 2. These ids are what the Wrnt option
    // stores, and ClearFilterControls checks id 2 as the default.
    for (int i = 0; i < 3; ++i) {
        const ResourceString& text = i == 0 ? frm_extfltrcfg::rs001 : i == 1 ? frm_extfltrcfg::rs002 : frm_extfltrcfg::rs003;
        auto* item = new QRadioButton(text.text(), rgWrnt);
        item->setObjectName(QStringLiteral("rgWrnt_%1").arg(i));
        rgWrntItems->addButton(item, i);
        wrnt->addWidget(item);
    }
    grid->addWidget(rgWrnt, r++, 0, 1, 4);

    gbSts = new QGroupBox(QStringLiteral("Статусы"), pnlCfg);
    gbSts->setObjectName(QStringLiteral("gbSts"));
    auto* sts = new QVBoxLayout(gbSts);
    clmSts = new TwudloDBCheckListMemo(gbSts);
    clmSts->setObjectName(QStringLiteral("clmSts"));
    clmSts->SetKeyField(QStringLiteral("StsID"));
    clmSts->SetListField(QStringLiteral("StsNm"));
    clmSts->setAccessibleName(QStringLiteral("Статусы"));
    sts->addWidget(clmSts);
    grid->addWidget(gbSts, r++, 0, 1, 4);

    lbStsDays = label("Дней с даты установки", pnlCfg, "lbStsDays");
    grid->addWidget(lbStsDays, r++, 0, 1, 4);
    rbStsDaysFromList = new QRadioButton(QStringLiteral("последнего(установленного ремонту) из выше выбранных статусов"), pnlCfg);
    rbStsDaysFromList->setObjectName(QStringLiteral("rbStsDaysFromList"));
    grid->addWidget(rbStsDaysFromList, r++, 0, 1, 4);
    rbStsDaysFromSts = new QRadioButton(QStringLiteral("статуса"), pnlCfg);
    rbStsDaysFromSts->setObjectName(QStringLiteral("rbStsDaysFromSts"));
    lcbStsDaysFromSts = new TwudloDBLookupEdit(pnlCfg);
    lcbStsDaysFromSts->setObjectName(QStringLiteral("lcbStsDaysFromSts"));
    lcbStsDaysFromSts->setAccessibleName(QStringLiteral("статуса"));
    lcbStsDaysFromSts->SetOnlyFromListValues(true);
    grid->addWidget(rbStsDaysFromSts, r, 0);
    grid->addWidget(lcbStsDaysFromSts, r++, 1, 1, 3);
    auto* days = new QHBoxLayout;
    lbStsPrd = label("не менее", pnlCfg, "lbStsPrd");
    seStsDaysMin = new QSpinBox(pnlCfg);
    seStsDaysMin->setObjectName(QStringLiteral("seStsDaysMin"));
    lbStsPrd1 = label("и не более", pnlCfg, "lbStsPrd1");
    seStsDaysMax = new QSpinBox(pnlCfg);
    seStsDaysMax->setObjectName(QStringLiteral("seStsDaysMax"));
    for (QSpinBox* spin : {seStsDaysMin, seStsDaysMax}) {
        // -1 is both the lowest value and the cleared value, so -1 marks a bound left unset.
        spin->setRange(-1, 99999);
        spin->setValue(-1);
    }
    lbStsPrd->setBuddy(seStsDaysMin);
    lbStsPrd1->setBuddy(seStsDaysMax);
    days->addWidget(lbStsPrd);
    days->addWidget(seStsDaysMin);
    days->addWidget(lbStsPrd1);
    days->addWidget(seStsDaysMax);
    days->addStretch();
    grid->addLayout(days, r++, 0, 1, 4);
    lbMstr = label("Мастера:", pnlCfg, "lbMstr");
    clmMstr = new TwudloDBCheckListMemo(pnlCfg);
    clmMstr->setObjectName(QStringLiteral("clmMstr"));
    clmMstr->SetKeyField(QStringLiteral("UsrID"));
    clmMstr->SetListField(QStringLiteral("UsrNm"));
    clmMstr->setAccessibleName(QStringLiteral("Мастера"));
    grid->addWidget(lbMstr, r, 0);
    grid->addWidget(clmMstr, r++, 1, 1, 3);
    // The empty row below the last control takes the spare height, which keeps the controls at the
    // top.
    grid->setRowStretch(r, 1);
    main->addWidget(pnlCfg, 1);

    connect(tbAdd, &QToolButton::clicked, this, [this] { tbAddClick(); });
    connect(tbDel, &QToolButton::clicked, this, [this] { tbDelClick(); });
    connect(tbUp, &QToolButton::clicked, this, [this] { tbUpClick(); });
    connect(tbDown, &QToolButton::clicked, this, [this] { tbDownClick(); });
    connect(btColor, &QToolButton::clicked, this, [this] { btColorClick(); });
    connect(btIco, &QToolButton::clicked, this, [this] { btIcoClick(); });
    connect(btSubDiv_Clear, &QToolButton::clicked, this, [this] { btSubDiv_ClearClick(); });
    // The status lookup is enabled only while counting days from a single status is chosen.
    connect(rbStsDaysFromSts, &QRadioButton::toggled, this, [this] { rbStsDaysFromStsChange(); });
}

// Data sources are made once, on the first bind, and then kept. Each is made only when its data
// module exists, so a missing module leaves that control bound to null. Unbinding clears the list
// sources and the lookup fields, so the closed dialog holds no link to the tables.
void TfrmExtFltrCfg::bindLists(bool bind)
{
    if (bind) {
        if (DMStatuses && !m_dsSts)
            m_dsSts = new TDataSource(&DMStatuses->tbDvcSts, this);
        if (DMUsers && !m_dsUsr)
            m_dsUsr = new TDataSource(&DMUsers->tbUsr, this);
        if (DMClients && !m_dsSubDiv)
            m_dsSubDiv = new TDataSource(&DMClients->tbSelf, this);
    }
    clmSts->SetListSource(bind ? m_dsSts : nullptr);
    clmMstr->SetListSource(bind ? m_dsUsr : nullptr);
    // The two lookups share one loop: lcbSubDiv takes the branch table tbSelf keyed by SubDivID,
    // and lcbStsDaysFromSts takes the status table keyed by StsID, shown by StsNm.
    for (TwudloDBLookupEdit* edit : {lcbSubDiv, lcbStsDaysFromSts}) {
        const bool branch = edit == lcbSubDiv;
        edit->SetLookupSource(bind ? (branch ? m_dsSubDiv : m_dsSts) : nullptr);
        edit->SetLookupField(bind ? QString::fromLatin1(branch ? "SubDivID" : "StsID") : QString());
        edit->SetLookupDisplay(bind ? QString::fromLatin1(branch ? "Nm" : "StsNm") : QString());
    }
}

int TfrmExtFltrCfg::ShowModal()
{
    // Returns Rejected without opening when the data module is missing or the rows are closed.
    if (!DMQueryHelpers)
        return QDialog::Rejected;
    TDataSet& ds = rows();
    if (!ds.Active())
        return QDialog::Rejected;
    // m_ini is cleared both before and after the session, so no row's text carries over into the
    // next one.
    m_ini.clear();
    bindLists(true);
    pnlCfg->setEnabled(!ds.IsEmpty());
    // Called directly because the toggled signal fires only on a change, and the radio button may
    // already be in the state the loaded row wants.
    rbStsDaysFromStsChange();
    LoadFilterRow();
    // The handlers already set on the data set are kept, and each new handler calls the kept one
    // first so other listeners still run. All four are restored after exec.
    m_prevBeforeScroll = ds.BeforeScroll;
    m_prevAfterScroll = ds.AfterScroll;
    m_prevAfterInsert = ds.AfterInsert;
    m_prevAfterDelete = ds.AfterDelete;
    ds.BeforeScroll = [this](TDataSet& d) {
        if (m_prevBeforeScroll)
            m_prevBeforeScroll(d);
        // Saving before the scroll writes the options into the row being left while it is still
        // current.
        SaveFilterRow();
    };
    ds.AfterScroll = [this](TDataSet& d) {
        if (m_prevAfterScroll)
            m_prevAfterScroll(d);
        LoadFilterRow();
    };
    // A new row starts with default options and an enabled panel.
    ds.AfterInsert = [this](TDataSet& d) {
        if (m_prevAfterInsert)
            m_prevAfterInsert(d);
        ClearFilterControls();
        pnlCfg->setEnabled(true);
    };
    ds.AfterDelete = [this](TDataSet& d) {
        if (m_prevAfterDelete)
            m_prevAfterDelete(d);
        // When the last row is deleted there is nothing left to edit, so the panel is cleared and
        // disabled.
        if (d.IsEmpty()) {
            ClearFilterControls();
            pnlCfg->setEnabled(false);
        }
    };
    // m_open tells done() that the handlers are installed, so the closing save happens only during
    // this run.
    m_open = true;
    const int result = exec();
    m_open = false;
    bindLists(false);
    m_ini.clear();
    // A row still in edit state, such as a name typed in the grid, is posted before the old
    // handlers come back.
    PostIfEditing(ds);
    ds.BeforeScroll = m_prevBeforeScroll;
    ds.AfterScroll = m_prevAfterScroll;
    ds.AfterInsert = m_prevAfterInsert;
    ds.AfterDelete = m_prevAfterDelete;
    return result;
}

void TfrmExtFltrCfg::done(int result)
{
    // done runs before exec returns, so the current row's options are saved while the dialog's
    // handlers are still in place.
    if (m_open)
        SaveFilterRow();
    QDialog::done(result);
}

void TfrmExtFltrCfg::setColor(int color)
{
    // The colour is kept as its stored integer value and painted on both the colour button and the
    // icon button.
    m_color = color;
    for (QToolButton* button : {btColor, btIco}) {
        QPalette palette = button->palette();
        palette.setColor(QPalette::Button, WinColorToQColor(color));
        palette.setColor(QPalette::Window, WinColorToQColor(color));
        button->setPalette(palette);
    }
}

void TfrmExtFltrCfg::setIcon(const QByteArray& bmp)
{
    // The raw BMP bytes are what SaveFilterRow stores; an empty array shows no icon.
    m_icon = bmp;
    btIco->setIcon(QIcon(UserFilterGlyph(bmp)));
}

void TfrmExtFltrCfg::LoadFilterRow()
{
    TDataSet& ds = rows();
    // Nothing is loaded from a closed or empty set; the controls keep what they already show.
    if (!ds.Active() || ds.IsEmpty())
        return;
    // NvlStr turns a null Cfg into empty text, which reads as a row with no options set.
    m_ini.setText(NvlStr(ds.FieldByName(QStringLiteral("Cfg")).Value()));
    const TUserFilterOptions o = ReadUserFilterOptions(m_ini);
    setColor(o.Color);
    clmSts->SetValue(KeyListText(o.Sts));
    // With the OwnBranchOnly right the user's own branch is shown whatever the row stored.
    // Likewise, with OwnRepairsOnly the masters list is just the user's own key; for example, user
    // key 17 gives the text "17".
    lcbSubDiv->SetKeyValue(HeldRight(Rights::OwnBranchOnly) ? ownBranch() : o.SubDiv);
    // A stored Wrnt that matches no button id leaves the previous choice checked.
    if (QAbstractButton* item = rgWrntItems->button(o.Wrnt))
        item->setChecked(true);
    clmMstr->SetValue(HeldRight(Rights::OwnRepairsOnly) ? QString::number(ownKey()) : KeyListText(o.Mstr));
    seStsDaysMin->setValue(o.StsDaysMin);
    seStsDaysMax->setValue(o.StsDaysMax);
    (o.StsDaysFrom != 0 ? rbStsDaysFromSts : rbStsDaysFromList)->setChecked(true);
    lcbStsDaysFromSts->SetKeyValue(o.StsDaysFromSts);
    setIcon(o.Ico);
}

void TfrmExtFltrCfg::SaveFilterRow()
{
    TDataSet& ds = rows();
    // Nothing is written to a closed or empty set.
    if (!ds.Active() || ds.IsEmpty())
        return;
    TUserFilterOptions o;
    o.Color = m_color;
    o.Sts = ParseKeyList(clmSts->Value());
    const QVariant branch = lcbSubDiv->KeyValue();
    // A branch key is stored as an integer, or as an invalid variant when no branch is chosen.
    o.SubDiv = IsNullValue(branch) ? QVariant() : QVariant(branch.toInt());
    // checkedId is -1 when no warranty button is checked, and max turns that into 0.
    o.Wrnt = std::max(0, rgWrntItems->checkedId());
    o.Mstr = ParseKeyList(clmMstr->Value());
    o.StsDaysMin = seStsDaysMin->value();
    o.StsDaysMax = seStsDaysMax->value();
    // Only 0 or 1 is ever written here.
    o.StsDaysFrom = rbStsDaysFromList->isChecked() ? 0 : 1;
    const QVariant fromSts = lcbStsDaysFromSts->KeyValue();
    o.StsDaysFromSts = IsNullValue(fromSts) ? QVariant() : QVariant(fromSts.toInt());
    o.Ico = m_icon;
    WriteUserFilterOptions(m_ini, o);
    const QString text = m_ini.text();
    // In browse state with unchanged text the row is left alone, so moving through the rows does
    // not mark them edited. In edit or insert state the text is always written and posted.
    if (ds.State() == dsBrowse && NvlStr(ds.FieldByName(QStringLiteral("Cfg")).Value()) == text)
        return;  // nothing changed: the row stays as it is
    // Runs inside BeforeScroll, so the row being left is stored before the data set moves.
    ds.Edit();
    ds.FieldByName(QStringLiteral("Cfg")).SetValue(text);
    ds.Post();
}

void TfrmExtFltrCfg::ClearFilterControls()
{
    // clBtnFace is also m_color's initial value, so a cleared row shows the default button colour.
    setColor(clBtnFace);
    setIcon({});
    // Button id 2 is the default warranty choice.
    if (QAbstractButton* all = rgWrntItems->button(2))
        all->setChecked(true);
    clmSts->SetValue(QString());
    seStsDaysMin->setValue(-1);
    seStsDaysMax->setValue(-1);
    // The rights apply here as in LoadFilterRow, so a new row starts already limited to the user's
    // own branch and repairs.
    lcbSubDiv->SetKeyValue(HeldRight(Rights::OwnBranchOnly) ? ownBranch() : QVariant());
    clmMstr->SetValue(HeldRight(Rights::OwnRepairsOnly) ? QString::number(ownKey()) : QString());
    rbStsDaysFromList->setChecked(true);
    lcbStsDaysFromSts->SetKeyValue(QVariant());
}

// Returns the smallest positive N that no row uses, or one more than the largest. For example,
// rows 1, 2, 4 give 3; rows 1, 2, 3 give 4; no rows give 1. A null N reads as 0 through NvlInt and
// so fills no gap.
int TfrmExtFltrCfg::NextFilterNumber()
{
    TDataSet& ds = rows();
    // The rows are read without moving, so no handler runs.
    PostIfEditing(ds);
    const TField& number = ds.FieldByName(QStringLiteral("N"));
    QSet<int> used;
    int largest = 0;
    for (int row = 0; row < ds.RecordCount(); ++row) {
        const int n = NvlInt(ds.RowValue(row, number));
        used.insert(n);
        largest = std::max(largest, n);
    }
    for (int n = 1; n <= largest; ++n)
        if (!used.contains(n))
            return n;
    return largest + 1;
}

void TfrmExtFltrCfg::tbAddClick()
{
    TDataSet& ds = rows();
    if (!ds.Active())
        return;
    // The number is taken before Append, so the new empty row is not counted.
    const int n = NextFilterNumber();
    ds.Append();
    ds.FieldByName(QStringLiteral("N")).SetValue(n);
    // Posting at once stores N, and Edit reopens the row so the grid's editor can take the name.
    ds.Post();
    ds.Edit();
    dbg->setFocus();
    const int column = 0;
    // Column 0 is the name column Nm, the only column the grid has.
    const QModelIndex cell = dbg->model()->index(ds.CurrentRow(), column);
    dbg->setCurrentIndex(cell);
    dbg->QAbstractItemView::edit(cell);
}

void TfrmExtFltrCfg::tbDelClick()
{
    TDataSet& ds = rows();
    if (!ds.Active() || ds.IsEmpty())
        return;
    // The row is removed only on Yes; the AfterDelete handler then clears the panel if no rows
    // remain.
    if (MessageDlg(frm_extfltrcfg::rs004, mtConfirmation, mbYesNo) == mrYes)
        ds.Delete();
}

// Moves the current row up (-1) or down (+1) by exchanging its N with the neighbour's; for
// example, rows with N 3 and 5 become 5 and 3. Nothing happens at either end or with fewer than
// two rows.
void TfrmExtFltrCfg::swapWithRow(int offset)
{
    TDataSet& ds = rows();
    if (!ds.Active() || ds.IsEmpty() || ds.RecordCount() < 2)
        return;
    const int row = ds.CurrentRow();
    const int other = row + offset;
    if (other < 0 || other >= ds.RecordCount())
        return;
    ds.DisableControls();
    PostIfEditing(ds);
    // The current row's options are saved here because the scroll handlers that would save them
    // are switched off below.
    SaveFilterRow();
    const TField& number = ds.FieldByName(QStringLiteral("N"));
    const QVariant mine = ds.RowValue(row, number), theirs = ds.RowValue(other, number);
    // Bookmarks, not row positions, are used to return to each row after its neighbour has been
    // changed.
    const TBookmark current = ds.RowBookmark(row), neighbour = ds.RowBookmark(other);
    // The handlers stay out of the way while the two rows change places.
    const auto before = ds.BeforeScroll;
    const auto after = ds.AfterScroll;
    ds.BeforeScroll = nullptr;
    ds.AfterScroll = nullptr;
    ds.GotoBookmark(neighbour);
    ds.Edit();
    ds.FieldByName(QStringLiteral("N")).SetValue(mine);
    ds.Post();
    ds.GotoBookmark(current);
    ds.Edit();
    ds.FieldByName(QStringLiteral("N")).SetValue(theirs);
    ds.Post();
    // Returning to current once more leaves the moved row selected.
    ds.GotoBookmark(current);
    ds.BeforeScroll = before;
    ds.AfterScroll = after;
    // Pairs with DisableControls above and runs after the handlers are restored.
    ds.EnableControls();
}

void TfrmExtFltrCfg::tbUpClick() { swapWithRow(-1); }

void TfrmExtFltrCfg::tbDownClick() { swapWithRow(1); }

void TfrmExtFltrCfg::btColorClick()
{
    // Cancelling the colour dialog gives an invalid colour, which keeps the old one.
    const QColor chosen = QColorDialog::getColor(WinColorToQColor(m_color), this);
    if (chosen.isValid())
        setColor(QColorToWinColor(chosen));
}

bool TfrmExtFltrCfg::LoadIconFile(const QString& fileName)
{
    // The file is read as ICO only. A read failure gives a null image and the same warning as an
    // icon that is too large.
    QImageReader reader(fileName, "ICO");
    const QImage image = reader.read();
    if (image.isNull() || image.width() > MaxIconSide || image.height() > MaxIconSide) {
        MessageDlg(frm_extfltrcfg::rs005, mtWarning, mbOK);
        return false;
    }
    QByteArray bmp;
    QBuffer buffer(&bmp);
    buffer.open(QIODevice::WriteOnly);
    // Stored as BMP bytes, the format UserFilterGlyph decodes.
    image.save(&buffer, "BMP");
    setIcon(bmp);
    return true;
}

void TfrmExtFltrCfg::btIcoClick()
{
    // Made when asked for and gone after; it opens in the user's home.
    dlgOpenIco =
        new TFileDialog(this, QStringLiteral("dlgOpenIco"), QString(), QDir::homePath(), QStringLiteral("Icon(24x24px) (*.ico)"));
    dlgOpenIco->setFileMode(QFileDialog::ExistingFile);
    // An accepted dialog with no file selected counts as no choice.
    const bool chosen = dlgOpenIco->exec() == QDialog::Accepted && !dlgOpenIco->selectedFiles().isEmpty();
    const QString file = chosen ? dlgOpenIco->selectedFiles().constFirst() : QString();
    // The dialog is deleted right after use and the member reset, so it never points at a
    // destroyed dialog.
    delete dlgOpenIco;
    dlgOpenIco = nullptr;
    if (chosen)
        LoadIconFile(file);
}

// Clearing stores a null branch. A user with OwnBranchOnly gets their own branch back at the next
// load.
void TfrmExtFltrCfg::btSubDiv_ClearClick() { lcbSubDiv->SetKeyValue(QVariant()); }

void TfrmExtFltrCfg::rbStsDaysFromStsChange() { lcbStsDaysFromSts->setEnabled(rbStsDaysFromSts->isChecked()); }
