/*
 * Builds the orders page: a splitter with the read-only order list and its delete button, and the
 * chosen order's date, number and notes editors, all bound to one data source over
 * DMOrders->qrOrd. Deleting an order and showing its repairs are not done here: the buttons look
 * up services that another page provides and pass them the current order's key, after storing any
 * pending edit. Focusing the date editor puts the query into edit, and leaving the page posts or
 * aborts that edit.
 */
#include "mainwindow/orders/orderspage.h"

#include "controls/dbfieldwidgets.h"
#include "controls/wudlodbdateedit.h"
#include "controls/wudlorxdbgrid.h"
#include "core/dm/orders.h"
#include "core/dm/refbooks.h"
#include "coreui/tablewatch.h"
#include "mainwindow/kit/fieldwidgets.h"
#include "mainwindow/kit/gridcommands.h"
#include "mainwindow/kit/orderservices.h"
#include "platform/dataset/datasethelpers.h"
#include "platform/dataset/datasource.h"
#include "platform/dataset/prompter.h"
#include "platform/nullvalue.h"

#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QSplitter>
#include <QToolButton>
#include <QVBoxLayout>

TOrdersPage::TOrdersPage(IMainShell& shell) : TMainPage(shell, QStringLiteral("tsOrd"), QStringLiteral("Наряды"))
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    auto* splitter = Named(new QSplitter(Qt::Horizontal, this), "splOrd");
    layout->addWidget(splitter);

    // ---- the orders: the delete button over the list
    auto* listPanel = Named(new QWidget(splitter), "pnlOrdLst");
    auto* listLayout = new QVBoxLayout(listPanel);
    listLayout->setContentsMargins(0, 0, 0, 0);
    auto* bar = Named(new QWidget(listPanel), "tlbOrdLst");
    auto* barLayout = new QHBoxLayout(bar);
    barLayout->setContentsMargins(0, 0, 0, 0);
    btLstDelOrd = CardToolButton(bar, "btLstDelOrd", QStringLiteral("Удалить"), QStringLiteral("Удалить наряд..."));
    btLstDelOrd->setAutoRaise(true);
    // Without the reference data module the button shows its text only, with no icon.
    if (DMRefBooks) {
        btLstDelOrd->setIcon(DMRefBooks->ImgLst.Image(3));
        btLstDelOrd->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    }
    barLayout->addWidget(btLstDelOrd);
    barLayout->addStretch(1);
    listLayout->addWidget(bar);

    dbgOrdLst = Named(new TwudloRxDBGrid(listPanel), "dbgOrdLst");
    dbgOrdLst->setAccessibleName(QStringLiteral("Наряды"));
    dbgOrdLst->SetOptions(dgTitles | dgIndicator | dgColumnResize | dgColLines | dgRowLines | dgTabs | dgRowSelect |
                          dgAlwaysShowSelection | dgDisableInsert | dgDisableDelete);
    dbgOrdLst->SetReadOnly(true);
    // The date column takes at least the width of a date.
    const int dateWidth = dbgOrdLst->fontMetrics().horizontalAdvance(QStringLiteral("28.12.2024")) + 14;
    dbgOrdLst->Columns().Add(QStringLiteral("Dt"), QStringLiteral("Дата"), std::max(100, dateWidth));
    dbgOrdLst->Columns().Add(QStringLiteral("N"), QStringLiteral("№"), 70);
    // Find (Ctrl+F), sort (Ctrl+S, a title click), filter (Ctrl+T), columns (Ctrl+W).
    OrdLstCommands = new TGridCommands(*dbgOrdLst);
    listLayout->addWidget(dbgOrdLst, 1);

    // ---- the chosen order
    auto* head = Named(new QWidget(splitter), "pnlOrdHead");
    auto* headLayout = new QVBoxLayout(head);
    headLayout->setContentsMargins(4, 0, 0, 0);
    auto* fields = new QGridLayout;
    deOrdDt = Named(new TwudloDBDateEdit(head), "deOrdDt");
    dbeOrdcN = Named(new TDBEdit(head), "dbeOrdcN");
    fields->addWidget(LabelFor(head, "lbOrdDt", QStringLiteral("Дата:"), deOrdDt), 0, 0);
    fields->addWidget(deOrdDt, 0, 1);
    fields->addWidget(LabelFor(head, "lbOrdN", QStringLiteral("№:"), dbeOrdcN), 1, 0);
    fields->addWidget(dbeOrdcN, 1, 1);
    fields->setColumnStretch(2, 1);
    headLayout->addLayout(fields);
    btGotoOrdRpr = Named(new QPushButton(QStringLiteral("Ремонты наряда..."), head), "btGotoOrdRpr");
    auto* gotoRow = new QHBoxLayout;
    gotoRow->addWidget(btGotoOrdRpr);
    gotoRow->addStretch(1);
    headLayout->addLayout(gotoRow);
    gbOrdNts = Named(new QGroupBox(QStringLiteral(" Примечания "), head), "gbOrdNts");
    auto* notesLayout = new QVBoxLayout(gbOrdNts);
    dbmOrdNts = Named(new TDBMemo(gbOrdNts), "dbmOrdNts");
    dbmOrdNts->setAccessibleName(QStringLiteral("Примечания"));
    notesLayout->addWidget(dbmOrdNts);
    headLayout->addWidget(gbOrdNts, 1);
    splitter->addWidget(listPanel);
    splitter->addWidget(head);
    splitter->setStretchFactor(1, 1);
    // The list pane starts as wide as the date column plus the 70 px number column plus 60 px;
    // e.g. a 100 px date column gives 230, and the right pane gets 600.
    splitter->setSizes({dbgOrdLst->Columns()[0].Width() + 70 + 60, 600});

    // Without the orders module the editors stay unbound and no change watch is installed.
    if (DMOrders) {
        m_dsOrd = new TDataSource(&DMOrders->qrOrd, this);
        dbgOrdLst->SetDataSource(m_dsOrd);
        deOrdDt->SetDataSource(m_dsOrd);
        deOrdDt->SetDataField(QStringLiteral("Dt"));
        dbeOrdcN->SetDataSource(m_dsOrd);
        dbeOrdcN->SetDataField(QStringLiteral("N"));
        dbmOrdNts->SetDataSource(m_dsOrd);
        dbmOrdNts->SetDataField(QStringLiteral("Nts"));
        // Orders this copy wrote elsewhere are read again.
        new TTableWatch(this, {QStringLiteral("Ord")}, [](const TChangeNotices& notices) {
            // The lambda reads the global when each notice arrives, so the module is tested again
            // there rather than captured.
            if (DMOrders)
                RefreshRowsNoticed(DMOrders->qrOrd, QStringLiteral("Ord"), notices);
        });
    }
    // Lets eventFilter see the date editor's focus-in, which starts an edit of the current order.
    deOrdDt->installEventFilter(this);
    // Both clicks run through RunShowingErrors, so a refused rule shows its message instead of
    // propagating out of the slot.
    connect(btLstDelOrd, &QToolButton::clicked, this, [this] { RunShowingErrors([this] { btLstDelOrdClick(); }); });
    connect(btGotoOrdRpr, &QPushButton::clicked, this, [this] { RunShowingErrors([this] { btGotoOrdRprClick(); }); });
}

bool TOrdersPage::eventFilter(QObject* watched, QEvent* event)
{
    // Only a focus-in on the date editor is acted on; every event is still handed to the base
    // filter, whose answer is returned.
    if (watched == deOrdDt && event->type() == QEvent::FocusIn)
        RunShowingErrors([this] { deOrdDtEnter(); });
    return TMainPage::eventFilter(watched, event);
}

void TOrdersPage::UpdateCommandAvailability()
{
    // Each button is enabled only while some page provides the matching service;
    // InstallOrderCommands provides both only when a repair list exists.
    btLstDelOrd->setEnabled(Commands().Has(Services::DeleteOrder));
    btGotoOrdRpr->setEnabled(Commands().Has(Services::ShowOrderRepairs));
}

// ---------------------------------------------------------------- the order's commands

QVariant TOrdersPage::storedCurrentOrder()
{
    // Null when the order query is missing, closed or empty.
    if (!DMOrders || !DMOrders->qrOrd.Active() || DMOrders->qrOrd.IsEmpty())
        return {};
    TDataSet& orders = DMOrders->qrOrd;
    // The list's filter reads the orders as stored.
    if (!PostIfEditingEx(orders))
        return {};
    // Reached only after a successful post; a refused post returns Null, which the callers treat
    // as no order.
    return orders.FieldByName(QStringLiteral("OrdID")).Value();
}

void TOrdersPage::btLstDelOrdClick()
{
    const QVariant order = storedCurrentOrder();
    // Null means no order or a refused edit, and nothing is passed on.
    if (IsNullValue(order))
        return;
    // If no page provides the service, the click does nothing.
    if (const auto deleteOrder = Commands().Find(Services::DeleteOrder))
        deleteOrder(order);
}

void TOrdersPage::btGotoOrdRprClick()
{
    const QVariant order = storedCurrentOrder();
    if (IsNullValue(order))
        return;
    if (const auto show = Commands().Find(Services::ShowOrderRepairs))
        show(order);
}

void TOrdersPage::deOrdDtEnter()
{
    // Only from browse state: a query already in edit or insert is left alone, so a second
    // focus-in does not restart the edit.
    if (DMOrders && DMOrders->qrOrd.Active() && !DMOrders->qrOrd.IsEmpty() && DMOrders->qrOrd.State() == dsBrowse)
        DMOrders->qrOrd.Edit();
}

// ---------------------------------------------------------------- leaving

void TOrdersPage::tsOrdHide()
{
    if (DMOrders)
        PostPendingOrAbort(DMOrders->qrOrd);
}

void TOrdersPage::Left(TMainPage*)
{
    // Errors raised while storing the edit are shown rather than escaping the page switch.
    RunShowingErrors([this] { tsOrdHide(); });
}

QWidget* TOrdersPage::MainControl() const { return dbgOrdLst; }

void TOrdersPage::PostPendingEdits(int&)
{
    if (DMOrders)
        PostPendingOrAbort(DMOrders->qrOrd);
}

// True when there is no orders module; otherwise false when the pending edit could not be stored.
bool TOrdersPage::StorePendingEdits() { return !DMOrders || PostIfEditingEx(DMOrders->qrOrd); }
