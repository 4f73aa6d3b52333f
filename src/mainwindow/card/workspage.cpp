/*
 * The works sub-page of the repair card: a grid over DMRepairWorks->qrDvcWrk with add, edit and
 * delete tools, a button on the work-name column that opens the tree book of works, and a
 * performer column edited by the card's borrowed cell editor. A work chosen in the book either
 * fills the row being edited with the work and its book price, or, through the book's pick action,
 * goes to PickForGridRow, which raises the quantity of a matching row or appends a new one.
 * AttachControls and DetachControls bind and unbind the grid and the performer editor together,
 * and ApplyUserRights sets the tools, the book button and the performer column's lock.
 */
#include "mainwindow/card/workspage.h"
#include "platform/dataset/prompter.h"

#include "controls/wudlodbgrid.h"
#include "core/dm/refbooks.h"
#include "core/dm/repairworks.h"
#include "core/valuehelpers.h"
#include "mainwindow/card/cardpages_rs.h"
#include "mainwindow/kit/celleditors.h"
#include "mainwindow/kit/flagcells.h"
#include "mainwindow/kit/gridpage.h"
#include "mainwindow/kit/grids.h"
#include "mainwindow/kit/rights.h"
#include "platform/dataset/datasethelpers.h"

#include <QApplication>
#include <QPalette>
#include <QVBoxLayout>

TCardWorksPage::TCardWorksPage(QWidget* parent) : TCardSubPage(QStringLiteral("tsWrk"), QStringLiteral("Работы"), parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    Works = new TGridPage(CardGrid(nullptr, "dbgDvcWrk"), "tblDvcWrk", this);
    dbgDvcWrk = Works->Grid();
    tblDvcWrk = Works->ToolBar();
    dbgDvcWrk->setAccessibleName(QStringLiteral("Работы"));
    // Enter stores the row, so the repair's totals count a price or quantity as soon as it is typed.
    dbgDvcWrk->PostOnEnterPress = true;
    AddCardDateColumn(*dbgDvcWrk, QStringLiteral("Dt"), QStringLiteral("Дата"), 70, false);
    AddCardColumn(*dbgDvcWrk, QStringLiteral("luWrkNm"), QStringLiteral("Наименование"), 380);
    AddCardColumn(*dbgDvcWrk, QStringLiteral("luPrfm"), QStringLiteral("Исполнитель"), 110);
    AddCardColumn(*dbgDvcWrk, QStringLiteral("Prc"), QStringLiteral("Цена"), 100);
    AddCardColumn(*dbgDvcWrk, QStringLiteral("Qnt"), QStringLiteral("Кол-во"), 64);
    AddCardColumn(*dbgDvcWrk, QStringLiteral("Dsc"), QStringLiteral("Скидка (%)"), 75, true);
    AddCardColumn(*dbgDvcWrk, QStringLiteral("clcAmnt"), QStringLiteral("Сумма"), 100, true);
    AddCardColumn(*dbgDvcWrk, QStringLiteral("clcFlgs"), QStringLiteral("Признаки"), 70, true);
    AddCardColumn(*dbgDvcWrk, QStringLiteral("clcLog"), QStringLiteral(" "), 200, true);
    ItalicAuditColumn(*dbgDvcWrk);
    // Without the right to name the performer its column is read-only and greyed.
    const auto italic = dbgDvcWrk->OnGetCellProps;
    dbgDvcWrk->OnGetCellProps = [italic](TCustomWudloDBGrid& sender, TField* field, QFont& font, QColor& background,
                                         QColor& foreground) {
        italic(sender, field, font, background, foreground);
        const TwudloColumn* performer = sender.Columns().ColumnByFieldName(QStringLiteral("luPrfm"));
        // Only the performer cell is greyed, and only while ApplyUserRights has made its column
        // read-only.
        if (field && performer && performer->ReadOnly() && field->FieldName() == QLatin1String("luPrfm"))
            foreground = QApplication::palette().color(QPalette::Disabled, QPalette::Text);
    };
    // The flags: painted as marks, edited in the flag popup; the price column is selected after.
    WireFlagsColumn(*dbgDvcWrk, 2);
    WorkButton = new TGridColumnButton(*dbgDvcWrk, QStringLiteral("luWrkNm"), [this] { dbgDvcWrkEditButtonClick(); });
    WorkButton->setObjectName(QStringLiteral("btWrkHB"));

    btAddWrk = Works->AddTool(TGridTool::Add, "btAddWrk", QStringLiteral("Добавить работу"), Rights::AddWork);
    btEdtWrk = Works->AddTool(TGridTool::Edit, "btEdtWrk", QStringLiteral("Изменить работу"), Rights::EditWork);
    btDelWrk = Works->AddTool(TGridTool::Delete, "btDelWrk", QStringLiteral("Удалить работу"), Rights::DeleteWork);
    // A row is added and edited on the work's name; a new one takes its work from the book
    // (without the book, from the cell's list).
    Works->SetEntryColumns(1, 1);
    // Returning true reports that the book took over the new row; dbgDvcWrkEditButtonClick cancels
    // that row if nothing is chosen.
    Works->NewRowAdded = [this] {
        if (!BooksAvailable())
            return false;
        dbgDvcWrkEditButtonClick();
        return true;
    };
    layout->addWidget(Works, 1);
    // The button stays off until ApplyUserRights enables it, and only when the books are
    // available.
    WorkButton->SetEnabled(false);
}

void TCardWorksPage::SetPerformerEditor(TUsrDBGLookupEditor* editor)
{
    // Kept so AttachControls can rebind the same editor to the dataset and to the grid's columns.
    m_performerEditor = editor;
    SelectCellEditor(*dbgDvcWrk, QStringLiteral("luPrfm"), editor);
}

// ---------------------------------------------------------------- the works book

void TCardWorksPage::dbgDvcWrkEditButtonClick()
{
    TDataSet& works = DMRepairWorks->qrDvcWrk;
    // The book opens only from the work-name column (index 1) of a non-empty, open dataset.
    if (!BooksAvailable() || !works.Active() || works.IsEmpty() || SelectedIndex(*dbgDvcWrk) != 1)
        return;
    if (works.State() == dsBrowse && !RunShowingAppErrors([&works] { works.Edit(); }))
        return;
    // If the edit did not raise an error but the row is still browsing, a rule refused the change.
    if (works.State() == dsBrowse)
        return;  // the rules refused the change
    TCardBookRequest request;
    request.dataSet = &DMRefBooks->tbWrk;
    request.fields = {QStringLiteral("WrkNm"), QStringLiteral("WrkPrc"), QStringLiteral("WrkNts")};
    request.captions = {frm_main::rs012, frm_main::rs013, frm_main::rs059};
    request.caption = frm_main::rs014;
    request.section = QStringLiteral("WrkHB");
    request.keyField = QStringLiteral("WrkID");
    request.kind = TCardBookKind::Tree;
    // The book opens on the row's current work.
    request.initialKey = works.FieldByName(QStringLiteral("Wrk")).Value();
    request.editRight = Rights::WorksBook;
    request.parentField = QStringLiteral("UpID");
    request.folderField = QStringLiteral("IsFld");
    // A pick made inside the book adds or counts rows at once, apart from the key the book
    // returns.
    request.pick = [this](const QVariant& key) { PickForGridRow(key); };
    const QVariant chosen = PickFromBook(request);
    // The state is checked again because a pick during the dialog posts or cancels the row.
    if (!IsNullValue(chosen) && (works.State() == dsEdit || works.State() == dsInsert)) {
        const QVariant price = DMRefBooks->tbWrk.Lookup(QStringLiteral("WrkID"), chosen, QStringLiteral("WrkPrc"));
        RunShowingAppErrors([&] {
            works.FieldByName(QStringLiteral("Wrk")).SetValue(chosen);
            works.FieldByName(QStringLiteral("Prc")).SetValue(QVariant::fromValue(NvlCurr(price)));
        });
        // Selection moves to column index 2, the performer, in the column order above.
        SetSelectedIndex(*dbgDvcWrk, 2);
        dbgDvcWrk->setFocus();
    } else if (IsNullValue(chosen) && works.State() == dsInsert) {
        // A new row left without a work is dropped, so no empty work row remains.
        works.Cancel();
    }
}

void TCardWorksPage::PickForGridRow(const QVariant& workKey)
{
    TDataSet& works = DMRepairWorks->qrDvcWrk;
    // A null key or a closed dataset is ignored.
    if (IsNullValue(workKey) || !works.Active())
        return;
    const QVariant price = DMRefBooks->tbWrk.Lookup(QStringLiteral("WrkID"), workKey, QStringLiteral("WrkPrc"));
    RunShowingAppErrors([&] {
        // An unposted new row, such as the blank one the Add tool opened, is dropped rather than
        // stored empty.
        if (works.State() == dsInsert)
            works.Cancel();
        else
            PostIfEditing(works);
        const Currency workPrice = NvlCurr(price);
        bool found = false;
        // The loop stops at the first row with the same work and the same price. For example, work
        // 5 at 100 with quantity 2, picked again at a book price of 100, becomes quantity 3. At a
        // book price of 120 it gets a new row instead.
        for (int row = 0; row < works.RecordCount() && !found; ++row) {
            found = NvlInt(works.RowValue(row, works.FieldByName(QStringLiteral("Wrk")))) == NvlInt(workKey) &&
                    NvlCurr(works.RowValue(row, works.FieldByName(QStringLiteral("Prc")))) == workPrice;
            if (found) {
                // RecNo counts from 1, while RowValue counts rows from 0.
                works.SetRecNo(row + 1);
                works.Edit();
                works.FieldByName(QStringLiteral("Qnt")).SetValue(NvlFloat(works.FieldByName(QStringLiteral("Qnt")).Value()) + 1);
            }
        }
        // Any error in these steps is shown by RunShowingAppErrors and stops the steps after it,
        // including the post.
        if (!found) {
            works.Append();
            works.FieldByName(QStringLiteral("Qnt")).SetValue(1);
            works.FieldByName(QStringLiteral("Wrk")).SetValue(workKey);
            works.FieldByName(QStringLiteral("Prc")).SetValue(QVariant::fromValue(workPrice));
        }
        works.Post();
    });
}

// ---------------------------------------------------------------- the page

QList<TDataSet*> TCardWorksPage::DetailDataSets() const
{
    // Without the data module the page has no detail rows for the card to open or save.
    if (!DMRepairWorks)
        return {};
    return {&DMRepairWorks->qrDvcWrk};
}

void TCardWorksPage::AttachControls()
{
    // Without the data module the grid is bound to nothing.
    Works->SetDataSource(DMRepairWorks ? &DMRepairWorks->dsDvcWrk : nullptr);
    if (m_performerEditor) {
        m_performerEditor->SetDataSource(DMRepairWorks ? &DMRepairWorks->dsDvcWrk : nullptr);
        SelectCellEditor(*dbgDvcWrk, QStringLiteral("luPrfm"), m_performerEditor);  // on the grid's new columns
    }
}

void TCardWorksPage::DetachControls()
{
    // The performer editor is unbound first, before the grid it edits.
    if (m_performerEditor)
        m_performerEditor->SetDataSource(nullptr);
    Works->SetDataSource(nullptr);
}

// A pending edit of the grid is stored before the page is left.
void TCardWorksPage::Leaving() { Works->StorePendingEdit(); }

void TCardWorksPage::ApplyUserRights()
{
    Works->ApplyUserRights();
    // The tree book of works comes with the reference books.
    WorkButton->SetEnabled(BooksAvailable());
    // Without the right the performer is shown read-only in grey.
    if (TwudloColumn* performer = dbgDvcWrk->Columns().ColumnByFieldName(QStringLiteral("luPrfm"))) {
        const bool held = HeldRight(Rights::WorkPerformer);
        performer->SetReadOnly(!held);
        // An invalid QColor gives the column its default colour back.
        performer->SetFontColor(held ? QColor() : dbgDvcWrk->palette().color(QPalette::Disabled, QPalette::Text));
    }
    // The viewport is repainted so the changed lock and grey show at once.
    dbgDvcWrk->viewport()->update();
}
