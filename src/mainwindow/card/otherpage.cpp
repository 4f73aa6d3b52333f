/*
 * Builds the card's "Разное" sub-page and moves its data in and out. Three memos are bound to
 * repair fields, and each has a lookup picker that appends a typical text to that field. A local
 * complect list is exchanged with the caller as CRLF-joined text. A status grid page adds rows
 * only for a stored repair. AttachControls binds the memos, the status page and the pickers to the
 * data modules, and DetachControls unbinds them and empties the list. The list refits its width on
 * every model change, and the destructor cuts those connections.
 */
#include "mainwindow/card/otherpage.h"

#include "controls/dbfieldwidgets.h"
#include "controls/wudlodbgrid.h"
#include "controls/wudlodblookupedit.h"
#include "core/dm/refbooks.h"
#include "core/dm/repairs.h"
#include "core/dm/statuses.h"
#include "core/pascalformat.h"
#include "core/valuehelpers.h"
#include "mainwindow/card/cardpages_rs.h"
#include "mainwindow/kit/fieldwidgets.h"
#include "mainwindow/kit/gridpage.h"
#include "mainwindow/kit/grids.h"
#include "mainwindow/kit/rights.h"
#include "platform/dataset/prompter.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QListWidget>
#include <QStyle>
#include <QVBoxLayout>

namespace {

// A tool bar of a page: its buttons in a row, then room.
QWidget* toolBar(QWidget* parent, const char* name, std::initializer_list<QToolButton*> buttons)
{
    auto* bar = Named(new QWidget(parent), name);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(2);
    for (QToolButton* b : buttons) {
        // Each button is reparented to the bar, so it is owned and laid out there whatever parent
        // it was created with.
        b->setParent(bar);
        row->addWidget(b);
    }
    // The trailing stretch keeps the buttons packed at the left however wide the bar grows.
    row->addStretch(1);
    return bar;
}

// Matches typed text anywhere in a name, not only at its start; the card's ApplyComboBoxMode may
// override this from the settings.
TwudloDBLookupEdit* picker(QWidget* parent, const char* name, const char* display, const char* key, const QString& hint)
{
    auto* edit = CardLookupEdit(parent, name, display, key);
    edit->SetSearchOnlyFromBegin(false);
    edit->setToolTip(hint);
    edit->setAccessibleName(hint);
    return edit;
}

}  // namespace

TCardOtherPage::TCardOtherPage(QWidget* parent) : TCardSubPage(QStringLiteral("tsOther"), QStringLiteral("Разное"), parent)
{
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(4, 4, 4, 4);
    // Both builders must run before the layout below, which places Statuses, tbrCmpl and lbCmpl
    // and labels dbgSts and lbCmpl.
    buildStatuses();
    buildComplect();

    mDmg = Named(new TDBMemo(this), "mDmg");
    mDmg->DataLink()->SetDataField(QStringLiteral("DmgNm"));
    mFDmg = Named(new TDBMemo(this), "mFDmg");
    mFDmg->DataLink()->SetDataField(QStringLiteral("FDmgNm"));
    dbmNts = Named(new TDBMemo(this), "dbmNts");
    dbmNts->DataLink()->SetDataField(QStringLiteral("Nts"));
    lcAddDmg = picker(this, "lcAddDmg", "DmgNm", "DmgID", QStringLiteral("Добавить типовую неисправность"));
    // Both damage pickers use DmgNm/DmgID, and AttachControls gives both the same dsDmg list.
    lcAddFDmg = picker(this, "lcAddFDmg", "DmgNm", "DmgID", QStringLiteral("Добавить типовую неисправность"));
    lcAddNts = picker(this, "lcAddNts", "NtsNm", "NtsID", QStringLiteral("Добавить типовое примечание"));
    // A pick is written into the memo's field on the repair row, not into the memo widget itself.
    lcAddDmg->OnSelect = [this](TwudloCustomDBLookupEdit& p) { AddPickedText(p, *mDmg, QStringLiteral("DmgNm")); };
    lcAddFDmg->OnSelect = [this](TwudloCustomDBLookupEdit& p) { AddPickedText(p, *mFDmg, QStringLiteral("FDmgNm")); };
    lcAddNts->OnSelect = [this](TwudloCustomDBLookupEdit& p) { AddPickedText(p, *dbmNts, QStringLiteral("Nts")); };

    // Column 0 holds the status page over rows 1 to 3; each other column has its label in row 0,
    // its editor in row 1 and, where present, its picker in row 2.
    grid->addWidget(LabelFor(this, "lbSts", QStringLiteral("С&татусы:"), dbgSts), 0, 0);
    grid->addWidget(Statuses, 1, 0, 3, 1);

    grid->addWidget(LabelFor(this, "lbDmg", QStringLiteral("&Заявленная неисправность:"), mDmg), 0, 1);
    grid->addWidget(mDmg, 1, 1);
    grid->addWidget(lcAddDmg, 2, 1);
    grid->addWidget(LabelFor(this, "lbFDmg", QStringLiteral("&Выявленная неисправность:"), mFDmg), 0, 2);
    grid->addWidget(mFDmg, 1, 2);
    grid->addWidget(lcAddFDmg, 2, 2);

    auto* complect = new QVBoxLayout;
    complect->addWidget(tbrCmpl);
    complect->addWidget(lbCmpl, 1);
    grid->addWidget(LabelFor(this, "lbCmplCap", QStringLiteral("&Комплектность:"), lbCmpl), 0, 3);
    grid->addLayout(complect, 1, 3, 2, 1);
    grid->addWidget(LabelFor(this, "lbNts", QStringLiteral("П&римечания для квитка:"), dbmNts), 0, 4);
    grid->addWidget(dbmNts, 1, 4);
    grid->addWidget(lcAddNts, 2, 4);
    grid->setRowStretch(1, 1);
    grid->setHorizontalSpacing(10);
    // With 1400 px of spare width, the status column takes 6/14 (600 px) and each of the four
    // others 2/14 (200 px).
    grid->setColumnStretch(0, 6);
    for (int c = 1; c <= 4; ++c)
        grid->setColumnStretch(c, 2);
    // The add-complect button is enabled only when reference books are available; ApplyUserRights
    // repeats this check.
    updateBookButtons();
}

TCardOtherPage::~TCardOtherPage()
{
    // The list's model empties itself while the list goes, after this page is gone: its
    // signals must find nobody to fit the list to.
    disconnect(lbCmpl->model(), nullptr, this, nullptr);
}

void TCardOtherPage::buildStatuses()
{
    // The grid is created without a parent and handed to TGridPage; dbgSts and tbrSts are read
    // back from that page.
    Statuses = new TGridPage(CardGrid(nullptr, "dbgSts"), "tbrSts", this);
    dbgSts = Statuses->Grid();
    tbrSts = Statuses->ToolBar();
    AddCardDateColumn(*dbgSts, QStringLiteral("Dt"), QStringLiteral("Дата"), 110, true);
    AddCardColumn(*dbgSts, QStringLiteral("luStsNm"), QStringLiteral("Статус"), 130);
    AddCardColumn(*dbgSts, QStringLiteral("clcLog"), QStringLiteral(" "), 200, true);
    ItalicAuditColumn(*dbgSts);
    btAddSts = Statuses->AddTool(TGridTool::Add, "btAddSts", QStringLiteral("Добавить статус"), Rights::AddStatus);
    btEdtSts = Statuses->AddTool(TGridTool::Edit, "btEdtSts", QStringLiteral("Изменить статус"), Rights::EditStatus);
    btDelSts = Statuses->AddTool(TGridTool::Delete, "btDelSts", QStringLiteral("Удалить статус"), Rights::DeleteStatus);
    Statuses->SetEntryColumns(1, 1);
    // A status needs a saved repair: a repair never saved is saved first, and the next click
    // adds the status.
    Statuses->CanAddRow = [] {
        // With no open repair row, or an empty one, adding a status is refused.
        if (!DMRepairs || !DMRepairs->qrDvc.Active() || DMRepairs->qrDvc.IsEmpty())
            return false;
        TDataSet& repair = DMRepairs->qrDvc;
        if (repair.State() != dsInsert)
            return true;
        // Errors from the post are shown rather than thrown, and false is returned whether the
        // post worked or not, so this click adds nothing.
        RunShowingAppErrors([&repair] { repair.Post(); });
        return false;
    };
}

void TCardOtherPage::buildComplect()
{
    lbCmpl = Named(new QListWidget(this), "lbCmpl");
    btAddCmpl = CardToolButton(this, "btAddCmpl", QStringLiteral("+"), QStringLiteral("Добавить деталь комплекта"));
    btEdtCmpl = CardToolButton(this, "btEdtCmpl", QStringLiteral("✎"), QStringLiteral("Редактировать деталь комплекта"));
    btDelCmpl = CardToolButton(this, "btDelCmpl", QStringLiteral("−"), QStringLiteral("Удалить деталь комплекта"));
    tbrCmpl = toolBar(this, "tbrCmpl", {btAddCmpl, btEdtCmpl, btDelCmpl});
    connect(btAddCmpl, &QToolButton::clicked, this, [this] { btAddCmplClick(); });
    connect(btEdtCmpl, &QToolButton::clicked, this, [this] { btEdtCmplClick(); });
    connect(btDelCmpl, &QToolButton::clicked, this, [this] { btDelCmplClick(); });
    connect(lbCmpl, &QListWidget::itemDoubleClicked, this, [this] { lbCmplDblClick(); });
    // The list keeps room for its longest part's name (within reason), at least for a usual one.
    auto fitComplect = [this] {
        // Starting from a usual name's width: if the widest item is 300 px and the average char is
        // 7 px, the cap 24*7 = 168 px wins, and the minimum becomes 168 plus two frames, the
        // scroll bar and 12 px.
        const QFontMetrics metrics = lbCmpl->fontMetrics();
        int widest = metrics.horizontalAdvance(QStringLiteral("Зарядное устройство"));
        for (int i = 0; i < lbCmpl->count(); ++i)
            widest = qMax(widest, metrics.horizontalAdvance(lbCmpl->item(i)->text()));
        const int chrome = 2 * lbCmpl->frameWidth() + lbCmpl->style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 12;
        lbCmpl->setMinimumWidth(qMin(widest, 24 * metrics.averageCharWidth()) + chrome);
    };
    // Any change to the items refits the list: addItems, clear, an edited text or a deleted item.
    // These connections are the ones the destructor cuts.
    QAbstractItemModel* items = lbCmpl->model();
    connect(items, &QAbstractItemModel::rowsInserted, this, fitComplect);
    connect(items, &QAbstractItemModel::rowsRemoved, this, fitComplect);
    connect(items, &QAbstractItemModel::dataChanged, this, fitComplect);
    connect(items, &QAbstractItemModel::modelReset, this, fitComplect);
    // Fitted once while the list is still empty, so a minimum width exists before any repair is
    // loaded.
    fitComplect();
}

void TCardOtherPage::updateBookButtons()
{
    // The check-box picker of complect parts comes with the reference books.
    btAddCmpl->setEnabled(BooksAvailable());
}

// ---------------------------------------------------------------- complect

QString TCardOtherPage::ComplectText() const
{
    // Items "Сумка" and "Кабель" give "Сумка\r\nКабель"; an empty list gives an empty string.
    QStringList items;
    for (int i = 0; i < lbCmpl->count(); ++i)
        items << lbCmpl->item(i)->text();
    return items.join(QStringLiteral("\r\n"));
}

void TCardOtherPage::SetComplectText(const QString& text)
{
    lbCmpl->clear();
    // Without this return, splitting an empty text would add one blank item.
    if (text.isEmpty())
        return;
    QString lines = text;
    // Both line endings split alike: "A\r\nB\nC" gives three items. A trailing line break yields a
    // last empty item.
    lines.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    lbCmpl->addItems(lines.split(QLatin1Char('\n')));
}

void TCardOtherPage::btAddCmplClick()
{
    // Needs both the books and their data module; otherwise the click does nothing.
    if (!BooksAvailable() || !DMRefBooks)
        return;
    TCardBookRequest request;
    request.dataSet = &DMRefBooks->tbCmpl;
    request.fields = {QStringLiteral("CmplNm")};
    // One empty caption for the one shown field.
    request.captions = {QString()};
    request.caption = frm_main::rs029;
    request.keyField = QStringLiteral("CmplID");
    request.kind = TCardBookKind::CheckList;
    request.textField = QStringLiteral("CmplNm");
    // The picked names are appended after the present items with no duplicate check, so picking an
    // item again lists it twice.
    lbCmpl->addItems(PickFromBook(request).toStringList());
}

void TCardOtherPage::btEdtCmplClick()
{
    const QList<QListWidgetItem*> selected = lbCmpl->selectedItems();
    // The target is the first selected item, else the current one; with neither, nothing happens.
    QListWidgetItem* item = selected.isEmpty() ? lbCmpl->currentItem() : selected.first();
    if (!item)
        return;
    QInputDialog box(this);
    box.setObjectName(QStringLiteral("InputQuery"));
    box.setWindowTitle(frm_main::rs037);
    box.setLabelText(frm_main::rs038);
    box.setTextValue(item->text());
    // The text is set only on an accepted, changed value, so an unchanged OK triggers no refit.
    if (box.exec() == QDialog::Accepted && box.textValue() != item->text())
        item->setText(box.textValue());
}

void TCardOtherPage::btDelCmplClick()
{
    const QList<QListWidgetItem*> selected = lbCmpl->selectedItems();
    QListWidgetItem* item = selected.isEmpty() ? lbCmpl->currentItem() : selected.first();
    if (!item)
        return;
    // Deleting the item removes it from the list, which fires rowsRemoved and refits the width.
    if (MessageDlg(PascalFormat(frm_main::rs034, {item->text()}), mtConfirmation, mbYesNo) == mrYes)
        delete item;
}

void TCardOtherPage::lbCmplDblClick()
{
    // Disabling the edit button therefore also blocks editing by double-click.
    if (btEdtCmpl->isEnabled())
        btEdtCmplClick();
}

// ---------------------------------------------------------------- pickers

void TCardOtherPage::AddPickedText(TwudloCustomDBLookupEdit& picker, TDBMemo& memo, const QString& fieldName)
{
    const QString picked = picker.GetText();
    // With an empty pick or no repair row, nothing is written and the picker keeps its text.
    if (picked.isEmpty() || !DMRepairs || !DMRepairs->qrDvc.Active() || DMRepairs->qrDvc.IsEmpty())
        return;
    TDataSet& repair = DMRepairs->qrDvc;
    // The memo's text is the base: "Не включается" plus the pick "Разбит экран" gives "Не
    // включается\nРазбит экран"; an empty memo gets just the pick.
    const QString text = memo.toPlainText();
    RunShowingAppErrors([&] {
        // A row already in edit or insert is left in that state rather than having Edit called on
        // it.
        if (repair.State() != dsEdit && repair.State() != dsInsert)
            repair.Edit();
        repair.FieldByName(fieldName).SetValue(text.isEmpty() ? picked : text + QLatin1Char('\n') + picked);
    });
    // The picker is cleared even when writing the field failed and the error was shown.
    picker.SetText(QString());
}

// ---------------------------------------------------------------- the page

bool TCardOtherPage::NotesHaveFocus() const { return dbmNts->hasFocus(); }

QList<TDataSet*> TCardOtherPage::DetailDataSets() const
{
    // Without the statuses module the page names no rows for the card to open or close.
    if (!DMStatuses)
        return {};
    return {&DMStatuses->qrDvcStsHst};
}

void TCardOtherPage::AttachControls()
{
    // A missing data module leaves these controls unbound.
    TDataSource* repair = DMRepairs ? &DMRepairs->dsDvc : nullptr;
    for (TDBMemo* m : {mDmg, mFDmg, dbmNts})
        m->SetDataSource(repair);
    Statuses->SetDataSource(DMStatuses ? &DMStatuses->dsDvcSts : nullptr);
    lcAddDmg->SetLookupSource(DMRefBooks ? &DMRefBooks->dsDmg : nullptr);
    lcAddFDmg->SetLookupSource(DMRefBooks ? &DMRefBooks->dsDmg : nullptr);
    lcAddNts->SetLookupSource(DMRefBooks ? &DMRefBooks->dsNts : nullptr);
}

void TCardOtherPage::DetachControls()
{
    for (TDBMemo* m : {mDmg, mFDmg, dbmNts})
        m->SetDataSource(nullptr);
    Statuses->SetDataSource(nullptr);
    for (TwudloDBLookupEdit* p : {lcAddDmg, lcAddFDmg, lcAddNts}) {
        p->SetLookupSource(nullptr);
        p->SetText(QString());
    }
    // The list has no data binding, so it is emptied here; the card fills it again with
    // SetComplectText when shown.
    lbCmpl->clear();
}

void TCardOtherPage::Leaving()
{
    // A pending status edit is stored when the page is left.
    Statuses->StorePendingEdit();
}

void TCardOtherPage::ApplyUserRights()
{
    // The status tools follow their rights, and the complect add button follows the books'
    // availability.
    Statuses->ApplyUserRights();
    updateBookButtons();
}
