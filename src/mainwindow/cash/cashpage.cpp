/*
 * Builds the cash journal page: a grid page over DMMoney's qrCshAll with add, edit and delete
 * tools, a note on owed shop sales above it, and a client button floated over the current cell of
 * the client column. Showing the page posts the related money and document edits and then opens
 * the journal; leaving stores the grid's pending edit and closes it. A table watch on Csh
 * refreshes the rows other windows changed while the page is alive. Both the client button and
 * Ctrl+Enter lead to dbgCshAllEditButtonClick, which picks a client from the book and writes it
 * into the row's Clnt field.
 */
#include "mainwindow/cash/cashpage.h"

#include "controls/wudlodbgrid.h"
#include "core/dm/bridges.h"
#include "core/dm/money.h"
#include "core/dm/warehousedocs.h"
#include "core/valuehelpers.h"
#include "core/waitscope.h"
#include "coreui/kit/clientbook.h"
#include "coreui/kit/pagetexts.h"
#include "mainwindow/cash/cash_rs.h"
#include "mainwindow/kit/fieldwidgets.h"
#include "mainwindow/kit/gridpage.h"
#include "mainwindow/kit/moneygrid.h"
#include "mainwindow/kit/owedsales.h"
#include "mainwindow/kit/rights.h"
#include "platform/dataset/datasethelpers.h"
#include "platform/dataset/prompter.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// The amount is the journal's column 2 (after the date and the row's number).
constexpr int AmountColumn = 2;
// The field name is checked both against the cell being drawn and against the current grid column,
// so the grey look and the button belong to the same column.
const QString ClientField = QStringLiteral("clcClnt");

// Where a row's client comes from (clcClntFrom): none or the row's own one.
bool ownClient(int from) { return from == 0 || from == 4; }
}  // namespace

TCashPage::TCashPage(IMainShell& shell) : TMainPage(shell, QStringLiteral("tsCsh"), QStringLiteral("Касса"))
{
    auto* layout = new QVBoxLayout(this);
    // A payment taken in another window (the fiscal receipt, the cash posting) shows at once.
    m_moneyWatch = new TTableWatch(this, {QStringLiteral("Csh")}, [](const TChangeNotices& notices) {
        if (DMMoney)
            RefreshRowsNoticed(DMMoney->qrCshAll, QStringLiteral("Csh"), notices);
    });
    Journal = new TGridPage(Named(new TwudloDBGrid, "dbgCshAll"), nullptr, this);
    dbgCshAll = Journal->Grid();
    btAddCshAll = Journal->AddTool(TGridTool::Add, "btAddCshAll", QStringLiteral("Добавить запись"));
    btEdtCshAll = Journal->AddTool(TGridTool::Edit, "btEdtCshAll", QStringLiteral("Изменить запись"));
    btDelCshAll = Journal->AddTool(TGridTool::Delete, "btDelCshAll", QStringLiteral("Удалить запись"));
    Journal->SetEntryColumns(AmountColumn, AmountColumn);

    SetupMoneyGrid(*dbgCshAll,
                   {{"Dt", "Дата", 120},
                    {"CshID", "№", 60, true},
                    {"Amt", "Сумма", 100},
                    {"luDestPayNm", "Назначение", 85},
                    {"clcOpr", "Операция", 100, true},
                    {"Nts", "Примечания", 290},
                    {"clcDocN", "Док. №", 100, true},
                    {"clcClnt", "Клиент", 110, true},
                    {"clcLog", " ", 180, true}},
                   QStringLiteral("Положительные суммы - приход, отрицательные - расход."));
    // A client that comes from the row's repair or document is drawn grey.
    auto look = dbgCshAll->OnGetCellProps;
    // The look SetupMoneyGrid installed is captured before this assignment and called first. That
    // way the bold amount and the italic log stay, and only the client cell's foreground is
    // changed afterwards.
    dbgCshAll->OnGetCellProps = [look](TCustomWudloDBGrid& grid, TField* field, QFont& font, QColor& background,
                                       QColor& foreground) {
        if (look)
            look(grid, field, font, background, foreground);
        if (!field || field->FieldName() != ClientField)
            return;
        const int from = NvlInt(field->DataSet().FieldByName(QStringLiteral("clcClntFrom")).Value());
        if (!ownClient(from))
            foreground = QApplication::palette().color(QPalette::Disabled, QPalette::Text);
    };
    DrawOperationImages(*dbgCshAll, true);
    lbOwedSales = new TOwedSalesNote(this);
    layout->addWidget(lbOwedSales);
    layout->addWidget(Journal, 1);
    // Without DMMoney the grid stays unbound. Every handler below checks DMMoney before it touches
    // the journal.
    if (DMMoney)
        Journal->SetDataSource(&DMMoney->dsCshAll);

    // The button is a child of the viewport, so its geometry uses the same coordinates as the
    // grid's visualRect.
    btCshAllClnt = Named(new QToolButton(dbgCshAll->viewport()), "btCshAllClnt");
    btCshAllClnt->setText(QStringLiteral("..."));
    btCshAllClnt->setToolTip(QStringLiteral("Клиент из справочника"));
    btCshAllClnt->setAccessibleName(btCshAllClnt->toolTip());
    // NoFocus keeps the keyboard focus in the grid when the button is clicked. The button starts
    // hidden and disabled; placeClientButton shows it and UpdateCommandAvailability enables it.
    btCshAllClnt->setFocusPolicy(Qt::NoFocus);
    btCshAllClnt->hide();
    btCshAllClnt->setEnabled(false);

    connect(btCshAllClnt, &QToolButton::clicked, this, [this] { dbgCshAllEditButtonClick(); });
    // The button follows the current cell.
    const auto follow = [this] { placeClientButton(); };
    // Scrolling, resizing a column or moving a column shifts the cell under the button, so each of
    // these places it again.
    if (dbgCshAll->selectionModel())
        connect(dbgCshAll->selectionModel(), &QItemSelectionModel::currentChanged, this, follow);
    connect(dbgCshAll->horizontalScrollBar(), &QScrollBar::valueChanged, this, follow);
    connect(dbgCshAll->verticalScrollBar(), &QScrollBar::valueChanged, this, follow);
    connect(dbgCshAll->horizontalHeader(), &QHeaderView::sectionResized, this, follow);
    connect(dbgCshAll->horizontalHeader(), &QHeaderView::sectionMoved, this, follow);
    // The grid itself receives the key presses, and its viewport receives the resizes.
    dbgCshAll->installEventFilter(this);
    dbgCshAll->viewport()->installEventFilter(this);
}

// The click handler checks BooksAvailable again, so a stale enabled state does nothing.
void TCashPage::UpdateCommandAvailability() { btCshAllClnt->setEnabled(BooksAvailable()); }

// ---------------------------------------------------------------- showing and leaving

void TCashPage::Entered(TMainPage*) { tsCshShow(); }

void TCashPage::Left(TMainPage*) { tsCshHide(); }

QWidget* TCashPage::MainControl() const { return dbgCshAll; }

void TCashPage::tsCshShow()
{
    // While a repair card is open its edits are not stored yet: the card's leaving shows the
    // journal once it has saved them.
    if (const IRepairCardBridge* card = RepairCardBridge(); card && card->RepairCardLoaded())
        return;
    if (!DMMoney)
        return;
    // The pending edits of the repair's money, the document money and the document list are posted
    // before qrCshAll opens, so what it reads includes them.
    RunMoneyAction([] {
        const TWaitScope wait(frm_main::rs015);
        PostIfEditing(DMMoney->qrDvcCsh);
        PostIfEditing(DMMoney->qrTMCDoc_Csh);
        if (DMWarehouseDocs)
            PostIfEditing(DMWarehouseDocs->qrTMCDocLst);
        DMMoney->qrCshAll.Open();
    });
    // Notices about changes made before this read are dropped, so they do not trigger a second
    // refresh.
    m_moneyWatch->Discard();  // read just now
    // An error reloading the owed-sales note is shown and does not stop the page from showing.
    RunShowingErrors([this] { lbOwedSales->Reload(); });
    // The button is placed after the journal opens, because placeClientButton hides it while the
    // data set is inactive.
    placeClientButton();
}

void TCashPage::tsCshHide()
{
    // The button is hidden before the DMMoney check, so it never stays over the grid after the
    // page is left.
    btCshAllClnt->hide();
    if (!DMMoney)
        return;
    // The grid's unfinished cell edit is stored before Close, so it is not lost with the closed
    // set.
    Journal->StorePendingEdit();
    DMMoney->qrCshAll.Close();
}

void TCashPage::PostPendingEdits(int&)
{
    if (DMMoney)
        PostPendingOrAbort(DMMoney->qrCshAll);
}

// Returns true when there is no money module; otherwise it returns the result of posting the
// journal.
bool TCashPage::StorePendingEdits() { return !DMMoney || PostIfEditingEx(DMMoney->qrCshAll); }

// ---------------------------------------------------------------- the client of a row

bool TCashPage::clientColumnCurrent() const
{
    const QModelIndex current = dbgCshAll->currentIndex();
    // columnAt turns the view column into the grid's column; an invalid current index gives null
    // and therefore false.
    const TwudloColumn* column = current.isValid() ? dbgCshAll->columnAt(current.column()) : nullptr;
    return column && column->FieldName() == ClientField;
}

void TCashPage::placeClientButton()
{
    TDataSet* ds = dbgCshAll->DataSet();
    // The button is hidden for a missing, closed or empty journal, and whenever the current cell
    // is in another column.
    if (!ds || !ds->Active() || ds->IsEmpty() || !clientColumnCurrent()) {
        btCshAllClnt->hide();
        return;
    }
    // Example: for a cell spanning x 200..299 that is 20 high, right() is 299, so the 20×20 button
    // sits at x 280, flush with the cell's right end.
    const QRect cell = dbgCshAll->visualRect(dbgCshAll->currentIndex());
    const int side = cell.height();
    btCshAllClnt->setGeometry(cell.right() - side + 1, cell.top(), side, side);
    btCshAllClnt->show();
}

bool TCashPage::eventFilter(QObject* watched, QEvent* event)
{
    // A viewport resize changes the cell rectangles, so the button follows.
    if (watched == dbgCshAll->viewport() && event->type() == QEvent::Resize)
        placeClientButton();
    // Ctrl+Enter in the client column is the button's key.
    if (watched == dbgCshAll && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Both the main Return key and the keypad Enter count. Requiring isEnabled applies the
        // same condition as a click on the button. Returning true keeps the grid from also acting
        // on the key.
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && (key->modifiers() & Qt::ControlModifier) &&
            clientColumnCurrent() && btCshAllClnt->isEnabled()) {
            dbgCshAllEditButtonClick();
            return true;
        }
    }
    return TMainPage::eventFilter(watched, event);
}

void TCashPage::dbgCshAllEditButtonClick()
{
    // The checks are repeated here, because this is reached both from the button and from the
    // keyboard.
    if (!DMMoney || !BooksAvailable())
        return;
    TDataSet& journal = DMMoney->qrCshAll;
    if (!journal.Active() || journal.IsEmpty())
        return;
    // A client that comes from the row's repair or document is theirs to change.
    if (!ownClient(NvlInt(journal.FieldByName(QStringLiteral("clcClntFrom")).Value())))
        return;
    if (!HeldRight(Rights::ClientsBook)) {
        MessageDlg(frm_rdm::rs004, mtInformation, mbOK);
        return;
    }
    const QVariant chosen = PickFromBook(ClientBookRequest());
    // A null key or a key of zero or below means no client was chosen.
    if (IsNullValue(chosen) || chosen.toLongLong() <= 0)
        return;
    RunMoneyAction([&] {
        // Edit is called only when the row is not already being edited or inserted, so a row being
        // inserted keeps its insert state.
        if (journal.State() != dsEdit && journal.State() != dsInsert)
            journal.Edit();
        journal.FieldByName(QStringLiteral("Clnt")).SetValue(chosen);
        // Moving to the amount column changes the current cell, which through currentChanged also
        // hides the client button.
        SelectGridColumn(*dbgCshAll, AmountColumn);
    });
}
