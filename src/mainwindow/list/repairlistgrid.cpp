// The repair list's grid: how it paints the status and labels cells, the title click that
// sorts the list in the database and in the dataset, opening, copying and deleting repairs,
// the row selection and the replacement of type, brand and model in the selected repairs.
#include "mainwindow/list/repairlistpage.h"

#include "controls/wudlodbgrid.h"
#include "core/dm/clients.h"
#include "core/dm/connection.h"
#include "core/dm/labels.h"
#include "core/dm/listcolours.h"
#include "core/dm/refbooks.h"
#include "core/dm/repairs.h"
#include "core/dm/statuses.h"
#include "core/gunit.h"
#include "core/ops/replacerepaircolumn.h"
#include "core/pascalformat.h"
#include "core/statuscodes.h"
#include "core/valuehelpers.h"
#include "core/waitscope.h"
#include "coreui/kit/pagehelpers.h"
#include "coreui/kit/pagetexts.h"
#include "mainwindow/kit/rights.h"
#include "mainwindow/list/repairlist_rs.h"
#include "platform/dataset/datasethelpers.h"
#include "platform/dataset/dbbusy.h"
#include "platform/dataset/hzdataset.h"
#include "platform/dataset/prompter.h"
#include "platform/nullvalue.h"
#include "platform/wincolor.h"

#include <QApplication>
#include <QInputDialog>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QScopeGuard>
#include <QToolButton>

namespace {
// Data column index at which dbgDvcDrawColumnCell draws the status icon; LabelsColumn below is
// where it draws the note mark and the label icons.
constexpr int StatusColumn = 9;
constexpr int LabelsColumn = 12;
// Indexes into DMRefBooks->ImgLst; buildGridCommands pads the title image list up to ImgSortDesc,
// so a title image index equals the stock image number.
constexpr int ImgSortAsc = 35, ImgSortDesc = 36, ImgNoteMark = 39;

// The sort of a column: line 6 of the list statement and the dataset's SortedFields.
struct SortKeys {
    QString line6;
    // Semicolon-separated keys passed to SetSortedFields, so the dataset knows the order the
    // statement now gives.
    QString sortedFields;
};

bool sortKeysOf(const QString& field, const QString& D, SortKeys& keys)
{
    // Parallel to sortedNames: the loop takes sortedNames[i] at the index found here, so an entry
    // added to one table must go to the same place in the other.
    static const std::pair<const char*, const char*> columns[] = {
        {"N", "Dvc.N"},
        {"luDvcTpNm", "DvcTp.DvcTpNm"},
        {"luBrndNm", "Brnd.BrndNm"},
        {"DvcNm", "Dvc.DvcNm"},
        {"luClntNm", "Clnt.Nm"},
        {"luClntAdr", "Clnt.Adr"},
        {"luClntTel", "Clnt.Tel"},
        {"luStsNm", "DvcSts.StsNm"},
        {"luMstr", "Usr.UsrNm"},
        {"SN", "Dvc.SN"},
        // The first line of the notes: an expression, so the text collation is named.
        {"ShortPNts", "IIf(InStr(Dvc.PNts,Chr(13))>0,Mid(Dvc.PNts,1,InStr(Dvc.PNts,Chr(13))-1),Dvc.PNts) COLLATE UNOCASE"},
    };
    static const std::pair<const char*, const char*> sortedNames[] = {
        {"N", "N"},
        {"luDvcTpNm", "DvcTpNm"},
        {"luBrndNm", "BrndNm"},
        {"DvcNm", "DvcNm"},
        {"luClntNm", "ClntNm"},
        {"luClntAdr", "ClntAdr"},
        {"luClntTel", "ClntTel"},
        {"luStsNm", "StsNm"},
        {"luMstr", "UsrNm"},
        {"SN", "SN"},
        {"ShortPNts", "ShortPNts"},
    };
    // The date sorts alone with the key as tie-breaker; with "DESC" this gives "Dvc.Dt DESC,
    // Dvc.DvcID DESC;", the order ListInDateOrder recognises.
    if (field == QLatin1String("Dt")) {
        keys.line6 = QStringLiteral("Dvc.Dt ") + D + QStringLiteral(", Dvc.DvcID DESC;");
        keys.sortedFields = QStringLiteral("Dt ") + D + QStringLiteral(";DvcID DESC;");
        return true;
    }
    for (size_t i = 0; i < std::size(columns); ++i)
        if (field == QLatin1String(columns[i].first)) {
            keys.line6 =
                QLatin1String(columns[i].second) + QLatin1Char(' ') + D + QStringLiteral(", Dvc.Dt DESC, Dvc.DvcID DESC;");
            keys.sortedFields =
                QLatin1String(sortedNames[i].second) + QLatin1Char(' ') + D + QStringLiteral(";Dt DESC;DvcID DESC;");
            return true;
        }
    return false;
}

// Enter on a row of the grid opens its card, as a double click does.
class EnterOpensCard : public QObject {
public:
    // Parented to the grid, so it is destroyed together with the grid.
    EnterOpensCard(QObject* parent, std::function<void()> open) : QObject(parent), m_open(std::move(open)) {}

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress) {
            const auto* key = static_cast<QKeyEvent*>(event);
            // Only a bare Return or Enter opens the card; with any modifier held the key goes on
            // to the grid. Returning true keeps the grid from handling it as well.
            if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && key->modifiers() == Qt::NoModifier) {
                m_open();
                return true;
            }
        }
        return false;
    }

private:
    std::function<void()> m_open;
};

// Gives an empty icon while DMRefBooks is not yet created.
QIcon stockIcon(int number) { return DMRefBooks ? QIcon(DMRefBooks->ImgLst.Image(number)) : QIcon(); }
}  // namespace

// ---------------------------------------------------------------- building

void TRepairListPage::buildGridCommands()
{
    // Title pictures: the sort marks.
    QList<QIcon> titleImages;
    // Blank icons fill every index except the two sort marks, so SetTitleImageIndex can use the
    // stock numbers directly.
    for (int i = 0; i <= ImgSortDesc; ++i)
        titleImages << (i == ImgSortAsc || i == ImgSortDesc ? stockIcon(i) : QIcon());
    dbgDvc->TitleImages = titleImages;
    // Column 0 starts marked descending; dbgDvcTitleClick reads the marks to choose the next
    // direction.
    dbgDvc->Columns()[0].SetTitleImageIndex(ImgSortDesc);
    for (int i = 0; i < dbgDvc->Columns().Count(); ++i)
        dbgDvc->Columns()[i].SetAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    dbgDvc->OnDrawColumnCell = [this](TCustomWudloDBGrid&, QPainter& canvas, const QRect& rect, int dataCol, TwudloColumn& column,
                                      const TGridDrawState& state) {
        dbgDvcDrawColumnCell(canvas, rect, dataCol, column, state);
    };
    dbgDvc->OnTitleClick = [this](TCustomWudloDBGrid&, TwudloColumn& column) { dbgDvcTitleClick(column); };
    dbgDvc->OnDblClick = [this](TCustomWudloDBGrid&) { dbgDvcDblClick(); };
    dbgDvc->installEventFilter(new EnterOpensCard(dbgDvc, [this] { dbgDvcDblClick(); }));

    // Columns that hold typical values uncut: a serial number, a phone number.
    const QFontMetrics metrics = dbgDvc->fontMetrics();
    // Columns 5 and 8 are widened to fit the sample text plus 14 pixels; std::max never makes a
    // wider stored width narrower.
    const std::pair<int, const char*> typical[] = {{5, "WM8X2QH7K4DM"}, {8, "+7 (999) 123-45-67"}};
    for (const auto& [index, sample] : typical) {
        TwudloColumn& column = dbgDvc->Columns()[index];
        column.SetWidth(std::max(column.Width(), metrics.horizontalAdvance(QLatin1String(sample)) + 14));
    }
    dbgDvc->Columns()[10].SetTitle(dbgDvc->Columns()[10].Title());  // italic through the cell props below
    // Runs for each cell painted; row colouring goes through paintedRowColour so the colour rules
    // are not evaluated once per cell.
    dbgDvc->OnGetCellProps = [this](TCustomWudloDBGrid&, TField* field, QFont& font, QColor& background, QColor&) {
        if (field && field->FieldName() == QLatin1String("luMstr"))
            font.setItalic(true);
        // A colour rule colours the whole row (the labels cell alone lies off-screen at the
        // window's first width); the selected row keeps its highlight, to be seen.
        if (!dbgDvc->PaintingSelected()) {
            // An invalid value means no rule holds, and the grid's own background stays.
            const QVariant colour = paintedRowColour();
            if (colour.isValid())
                background = WinColorToQColor(NvlInt(colour));
        }
    };

    // The pop-up's further items.
    miLstCols->setIcon(stockIcon(73));
    pmLst->addSeparator();
    // Select all and clear selection stay disabled until miLstSelModeClick turns selection mode
    // on.
    miLstSelMode = pmLst->addAction(QStringLiteral("Режим выбора строк"));
    miLstSelMode->setObjectName(QStringLiteral("miLstSelMode"));
    miLstSelMode->setCheckable(true);
    miLstSelAll = pmLst->addAction(stockIcon(74), QStringLiteral("Выбрать все"));
    miLstSelAll->setObjectName(QStringLiteral("miLstSelAll"));
    miLstUnSelAll = pmLst->addAction(stockIcon(75), QStringLiteral("Очистить выбор"));
    miLstUnSelAll->setObjectName(QStringLiteral("miLstUnSelAll"));
    miLstSelAll->setEnabled(false);
    miLstUnSelAll->setEnabled(false);
    pmLst->addSeparator();
    miLstRepDvcTp = pmLst->addAction(stockIcon(76), QStringLiteral("Заменить тип устройства в выбранных"));
    miLstRepDvcTp->setObjectName(QStringLiteral("miLstRepDvcTp"));
    miLstRepBrnd = pmLst->addAction(stockIcon(76), QStringLiteral("Заменить производителя в выбранных"));
    miLstRepBrnd->setObjectName(QStringLiteral("miLstRepBrnd"));
    miLstRepMdl = pmLst->addAction(stockIcon(76), QStringLiteral("Заменить модель в выбранных"));
    miLstRepMdl->setObjectName(QStringLiteral("miLstRepMdl"));
    connect(miLstSelMode, &QAction::triggered, this, [this] { miLstSelModeClick(); });
    connect(miLstSelAll, &QAction::triggered, this, [this] { miLstSelAllClick(); });
    connect(miLstUnSelAll, &QAction::triggered, this, [this] { miLstUnSelAllClick(); });
    connect(miLstRepDvcTp, &QAction::triggered, this, [this] { miLstRepDvcTpClick(); });
    connect(miLstRepBrnd, &QAction::triggered, this, [this] { miLstRepBrndClick(); });
    connect(miLstRepMdl, &QAction::triggered, this, [this] { miLstRepMdlClick(); });
    // Re-evaluated each time the pop-up opens, so the replace items follow whether the books are
    // available at that moment.
    connect(pmLst, &QMenu::aboutToShow, this, [this] { UpdateReplaceItems(); });
    UpdateReplaceItems();

    // The list's tool bar.
    const std::pair<QToolButton*, int> images[] = {{tbAdd, 1}, {ToolButton3, 2}, {btDel, 3}, {btCopyRpr, 54}};
    for (const auto& [button, image] : images)
        button->setIcon(stockIcon(image));
    connect(ToolButton3, &QToolButton::clicked, this, [this] { ToolButton3Click(); });
    connect(btDel, &QToolButton::clicked, this, [this] { btDelClick(); });
    connect(btCopyRpr, &QToolButton::clicked, this, [this] { btCopyRprClick(); });
}

// The model is typed into a text box, so its item needs no book and is always enabled.
void TRepairListPage::UpdateReplaceItems()
{
    // Type and brand are chosen in the reference books, which come with their own part.
    miLstRepDvcTp->setEnabled(BooksAvailable());
    miLstRepBrnd->setEnabled(BooksAvailable());
    miLstRepMdl->setEnabled(true);
}

// ---------------------------------------------------------------- painting

QVariant TRepairListPage::paintedRowColour()
{
    // The rules are worked out once a row in each paint, not once a cell.
    const int row = dbgDvc->PaintingRow();
    // The cache is keyed by paint pass and row: for one row in one pass the first cell computes
    // LstClrOfRow and the rest reuse it; a new pass recomputes even the same row, so changed data
    // or rules show on repaint.
    if (m_colouredPass != dbgDvc->PaintPass() || m_colouredRow != row) {
        m_rowColour = DMListColours ? DMListColours->LstClrOfRow(row) : QVariant();
        m_colouredPass = dbgDvc->PaintPass();
        m_colouredRow = row;
    }
    return m_rowColour;
}

void TRepairListPage::dbgDvcDrawColumnCell(QPainter& canvas, const QRect& rect, int dataCol, TwudloColumn&, const TGridDrawState&)
{
    // Nothing custom is drawn while the list is closed or empty.
    if (!DMRepairs || !DMRepairs->qrDvc.Active() || DMRepairs->qrDvc.IsEmpty())
        return;
    TDataSet& list = DMRepairs->qrDvc;
    if (dataCol == StatusColumn) {
        const QVariant status = list.FieldByName(QStringLiteral("LSts")).Value();
        // A repair with a null status gets no icon.
        if (IsNullValue(status) || !DMStatuses)
            return;
        // The icon's 18-pixel slot sits at the cell's right edge, or 2 pixels from the left edge
        // in a right-to-left layout.
        const int left = layoutDirection() == Qt::RightToLeft ? rect.left() + 2 : rect.right() + 1 - 18;
        DMStatuses->DrawStsIcon(status.toInt(), canvas, left, rect.top() + 1);
        return;
    }
    if (dataCol != LabelsColumn)
        return;
    // The colour of the first rule that holds for the row, else the grid's own.
    const QVariant colour = paintedRowColour();
    // The cell is filled first, as the icons are drawn over it, with the same colour the rest of
    // the row gets.
    canvas.fillRect(rect, colour.isValid() ? WinColorToQColor(NvlInt(colour)) : dbgDvc->palette().color(QPalette::Base));
    // Counts 17-pixel icon slots from the left; a non-blank note takes slot 0 and pushes the
    // labels one slot right.
    int place = 0;
    if (!IsBlankValue(list.FieldByName(QStringLiteral("PNts")).Value())) {
        if (DMRefBooks)
            canvas.drawPixmap(rect.left(), rect.top() + 1, DMRefBooks->ImgLst.Image(ImgNoteMark));
        ++place;
    }
    // The labels: a run of "{key}" groups.
    QString labels = NvlStr(list.FieldByName(QStringLiteral("Lbls")).Value());
    // Each pass takes the text up to the first '}' and removes it. Example: "{3}{12}" draws label
    // 3, leaves "{12}", then draws 12 in the next slot. The loop ends once no '{' or no '}' is
    // left, and at once without DMLabels.
    while (DMLabels) {
        const int open = labels.indexOf(QLatin1Char('{'));
        const int close = labels.indexOf(QLatin1Char('}'));
        if (open < 0 || close < 0)
            break;
        // A group with '}' before '{' gives an empty key, which fails toInt below.
        const QString key = close > open ? labels.mid(open + 1, close - open - 1) : QString();
        labels.remove(0, close + 1);
        bool ok = false;
        const int label = key.toInt(&ok);
        // A key that is not a number draws nothing but still uses up a slot.
        if (ok)
            DMLabels->DrawLblIcon(label, canvas, rect.left() + 17 * place, rect.top() + 1);
        ++place;
    }
}

// ---------------------------------------------------------------- sorting

void TRepairListPage::dbgDvcTitleClick(TwudloColumn& column)
{
    // Columns tagged 1 are not sortable.
    if (column.Tag == 1 || !DMRepairs)
        return;
    // The title click goes to the grid, as a mouse press on it does.
    dbgDvc->setFocus();
    // ASC when the column is unmarked or marked descending, DESC when marked ascending; ASC as
    // well if the grid did not take focus. Example: the first click on an unmarked column sorts
    // ascending, the second descending.
    const QString D = column.TitleImageIndex() == ImgSortDesc || column.TitleImageIndex() == -1 || !dbgDvc->hasFocus()
                          ? QStringLiteral("ASC")
                          : QStringLiteral("DESC");
    SortKeys keys;
    if (!sortKeysOf(column.FieldName(), D, keys))
        return;
    const TWaitScope wait(frm_main::rs015);
    TQuery& list = DMRepairs->qrDvc;
    list.Close();
    list.SQL[6] = keys.line6;
    list.SetSortedFields(keys.sortedFields);
    list.Open();
    // Computed from the old mark, which must be read before the loop below clears every column's
    // mark.
    const int image = column.TitleImageIndex() == ImgSortDesc || column.TitleImageIndex() == -1 ? ImgSortAsc : ImgSortDesc;
    for (int i = 0; i < dbgDvc->Columns().Count(); ++i)
        dbgDvc->Columns()[i].SetTitleImageIndex(-1);
    column.SetTitleImageIndex(image);
}

// ---------------------------------------------------------------- repairs

void TRepairListPage::dbgDvcDblClick()
{
    // The card page opens only when the list has a current repair.
    if (DMRepairs && DMRepairs->qrDvc.Active() && !DMRepairs->qrDvc.IsEmpty())
        Shell().SelectPage(QStringLiteral("tsDvc"));
}

void TRepairListPage::ToolButton3Click()
{
    // The same as a double click on the row.
    if (DMRepairs && DMRepairs->qrDvc.Active() && !DMRepairs->qrDvc.IsEmpty())
        Shell().SelectPage(QStringLiteral("tsDvc"));
}

void TRepairListPage::btDelClick()
{
    if (!DMRepairs || !DMRepairs->qrDvc.Active() || DMRepairs->qrDvc.IsEmpty())
        return;
    TDataSet& list = DMRepairs->qrDvc;
    // Cancelling in the data module's dialogs ends as EAbort: the list is left as it is, without
    // recounting.
    try {
        // The data module checks the right, refuses a repair that assigns a device code, asks
        // and removes the repair with everything that belongs to it.
        list.Delete();
    } catch (const EAbort&) {
        return;
    }
    // A deletion that failed leaves the counts alone.
    if (list.DeleteFailed())
        return;
    // After a deletion the repair count and the user filters' counts and list are refreshed.
    UpdateRepairCount();
    RefreshUserFilterCountsAndList();
}

void TRepairListPage::btCopyRprClick()
{
    // The button's state is checked here too, so a call while it is disabled does nothing.
    if (!btCopyRpr->isEnabled() || !DMRepairs || !DMRepairs->qrDvc.Active() || DMRepairs->qrDvc.IsEmpty())
        return;
    TDataSet& list = DMRepairs->qrDvc;
    // Pending edits are posted first, so the values copied are those of the saved row.
    PostIfEditing(list);
    // The values are read before Append, which makes the new empty record the current one.
    static const char* const copied[] = {"Clnt", "WDsc", "TDsc", "DvcTp", "Brnd", "DvcNm", "Cmpl", "DmgNm", "Nts", "SN"};
    QVariantList values;
    for (const char* name : copied)
        values << list.FieldByName(QLatin1String(name)).Value();
    list.Append();
    for (size_t i = 0; i < std::size(copied); ++i)
        list.FieldByName(QLatin1String(copied[i])).SetValue(values.at(int(i)));
    // If the card page cannot be shown, the new record is cancelled rather than left pending
    // unseen.
    if (!Shell().PageAvailable(QStringLiteral("tsDvc")) || !Shell().SelectPage(QStringLiteral("tsDvc"))) {
        if (list.State() == dsInsert)
            list.Cancel();
    }
}

// ---------------------------------------------------------------- row selection

void TRepairListPage::miLstSelModeClick()
{
    const bool on = miLstSelMode->isChecked();
    dbgDvc->SetMultiSelectMode(on);
    // Switching the mode either way drops the selection; switching it on then selects the current
    // row.
    dbgDvc->ClearSelection();
    if (on && DMRepairs && DMRepairs->qrDvc.Active() && !DMRepairs->qrDvc.IsEmpty())
        dbgDvc->SelectCurrentRow(true);
    miLstSelAll->setEnabled(on);
    miLstUnSelAll->setEnabled(on);
}

void TRepairListPage::miLstSelAllClick()
{
    if (!DMRepairs || !DMRepairs->qrDvc.Active())
        return;
    TDataSet& list = DMRepairs->qrDvc;
    const TWaitScope wait(frm_main::rs015);
    list.DisableControls();
    // DisableControls keeps the grid from repainting at every row of the walk; the position is
    // restored only if its bookmark is still valid.
    const TBookmark position = list.GetBookmark();
    for (list.First(); !list.Eof(); list.Next())
        if (!dbgDvc->CurrentRowSelected())
            dbgDvc->SelectCurrentRow(true);
    if (list.BookmarkValid(position))
        list.GotoBookmark(position);
    list.EnableControls();
    dbgDvc->viewport()->update();
}

void TRepairListPage::miLstUnSelAllClick()
{
    dbgDvc->ClearSelection();
    dbgDvc->viewport()->update();
}

// ---------------------------------------------------------------- replacement in the selected

bool TRepairListPage::canReplaceInSelected()
{
    if (!DMRepairs || !DMRepairs->qrDvc.Active() || DMRepairs->qrDvc.IsEmpty())
        return false;
    // Tells the user nothing is selected, whereas a closed or empty list returns false silently.
    if (dbgDvc->SelectedCount() == 0) {
        MessageDlg(frm_main::rs950, mtInformation, mbOK);
        return false;
    }
    return true;
}

void TRepairListPage::replaceByBook(TDataSet& book, const QString& keyField, const QString& nameField, const QString& title,
                                    const QString& caption, const QString& section, const QString& field, const QString& question)
{
    if (!canReplaceInSelected() || !BooksAvailable())
        return;
    TCardBookRequest request;
    request.dataSet = &book;
    request.fields = {nameField};
    request.captions = {title};
    request.caption = caption;
    request.section = section;
    request.keyField = keyField;
    const QVariant key = ::PickFromBook(request);
    // A null or zero key counts as no choice.
    if (IsNullValue(key) || key.toInt() == 0)
        return;  // the book was closed without a choice
    // The chosen name is shown in the confirmation question only; the key is what gets written.
    const QString name = NvlStr(book.Lookup(keyField, key, nameField));
    replaceInSelected(field, key.toInt(), question, name);
}

void TRepairListPage::miLstRepDvcTpClick()
{
    if (DMClients)
        replaceByBook(DMClients->tbDvcTp, QStringLiteral("DvcTpID"), QStringLiteral("DvcTpNm"), frm_main::rs035, frm_main::rs036,
                      QStringLiteral("DvcTpHB"), QStringLiteral("DvcTp"), frm_main::rs951);
}

void TRepairListPage::miLstRepBrndClick()
{
    if (DMClients)
        replaceByBook(DMClients->tbBrnd, QStringLiteral("BrndID"), QStringLiteral("BrndNm"), frm_main::rs020, frm_main::rs021,
                      QStringLiteral("BrndHB"), QStringLiteral("Brnd"), frm_main::rs952);
}

void TRepairListPage::miLstRepMdlClick()
{
    if (!canReplaceInSelected())
        return;
    QInputDialog box(this);
    box.setObjectName(QStringLiteral("dlgRepMdl"));
    box.setWindowTitle(frm_main::rs954.text());
    box.setLabelText(frm_main::rs955.text());
    // The box starts with the current row's model.
    box.setTextValue(NvlStr(DMRepairs->qrDvc.FieldByName(QStringLiteral("DvcNm")).Value()));
    if (box.exec() != QDialog::Accepted)
        return;
    const QString model = box.textValue();
    replaceInSelected(QStringLiteral("DvcNm"), model, frm_main::rs953, model);
}

void TRepairListPage::replaceInSelected(const QString& field, const QVariant& value, const QString& question, const QString& name)
{
    TRepairQuery& list = DMRepairs->qrDvc;
    // An issued repair stays as it is for a user who may not edit issued repairs.
    QList<qint64> keys;
    const bool keepIssued = HeldRight(Rights::NoEditOfIssuedRepair);
    const TField& status = list.FieldByName(QStringLiteral("LSts"));
    const TField& key = list.FieldByName(QStringLiteral("DvcID"));
    // Rows whose bookmark no longer maps to a row of the list are skipped.
    for (const TBookmark& bookmark : dbgDvc->SelectedRows()) {
        const int row = list.BookmarkRow(bookmark);
        if (row < 0)
            continue;
        // Issued repairs are skipped only for a user who holds the NoEditOfIssuedRepair right.
        if (keepIssued && NvlInt(list.RowValue(row, status)) == StatusIssued)
            continue;
        keys << list.RowValue(row, key).toLongLong();
    }
    const int n = int(keys.size());
    // The question gets the number of repairs to be written, not counting skipped ones, and the
    // new value's name; the question is asked even when that number is 0.
    if (MessageDlg(PascalFormat(question, {QString::number(n), name}), mtConfirmation, mbYesNo) != mrYes)
        return;
    const TWaitScope wait(frm_main::rs015);
    // The replaced column alone, for all of them in one write: what other copies stored in the
    // rest of these repairs since the list read them stays. The repair rules do not run for it.
    try {
        // EAbort is rethrown for the caller; other application errors are reported against the
        // list and end the replacement without a write.
        ReplaceRepairColumn(DMConnection->DB, field, value, keys);
    } catch (const EAbort&) {
        throw;
    } catch (const EAppError& e) {
        ReportWriteFailure(list, e);
        return;
    }
    // The list reads the written rows again from the change notices of the write.
}
