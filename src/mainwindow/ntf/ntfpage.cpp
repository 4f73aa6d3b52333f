/*
 * Shows every notification in a read-only grid. The constructor sets the columns, state images and
 * resend menu. tsNtfShow opens the query and binds it to the grid, and tsNtfHide detaches the grid
 * and closes the query, so the query is open only while the page is shown. A double click passes
 * the query, positioned on its current row, to the notification preview.
 */
#include "mainwindow/ntf/ntfpage.h"

#include "controls/wudlodbgrid.h"
#include "core/dm/bridges.h"
#include "core/dm/connection.h"
#include "core/dm/notifications.h"
#include "core/waitscope.h"
#include "coreui/kit/pagetexts.h"
#include "mainwindow/kit/ntfstate.h"
#include "platform/dataset/field.h"

#include <QVBoxLayout>

namespace {
// A date column as wide as a date with its time.
void addDateColumn(TwudloDBGrid& grid, const QString& field, const QString& title, int width)
{
    // The width of a sample date with a two-digit day, month and hour sets the column. The column
    // is never narrower than the given width, with 12 px added for margins.
    const QString sample = DateTimeToStr(QDateTime(QDate(2000, 12, 28), QTime(23, 58, 58)));
    grid.Columns().Add(field, title, qMax(width, grid.fontMetrics().horizontalAdvance(sample) + 12));
}
}  // namespace

TNotificationsPage::TNotificationsPage(IMainShell& shell)
    : TMainPage(shell, QStringLiteral("tsNtf"), QStringLiteral("Уведомления"))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    dbgNtfAll = new TwudloDBGrid(this);
    dbgNtfAll->setObjectName(QStringLiteral("dbgNtfAll"));
    dbgNtfAll->setAccessibleName(QStringLiteral("Уведомления"));
    dbgNtfAll->SetOptions(dgTitles | dgIndicator | dgColumnResize | dgColLines | dgRowLines | dgTabs | dgRowSelect |
                          dgAlwaysShowSelection | dgDisableInsert | dgDisableDelete);
    dbgNtfAll->SetReadOnly(true);
    addDateColumn(*dbgNtfAll, QStringLiteral("Dt"), QStringLiteral("Добавлено"), 120);
    dbgNtfAll->Columns().Add(QStringLiteral("Recv"), QStringLiteral("Получатель"), 150);
    dbgNtfAll->Columns().Add(QStringLiteral("Sbj"), QStringLiteral("Тема"), 100);
    dbgNtfAll->Columns().Add(QStringLiteral("clcMsg"), QStringLiteral("Сообщение"), 200);
    addDateColumn(*dbgNtfAll, QStringLiteral("StsDt"), QStringLiteral("Обработано"), 120);
    dbgNtfAll->Columns().Add(QStringLiteral("clcStsStr"), QStringLiteral("Состояние"), NtfStateColumnWidth(*dbgNtfAll));
    dbgNtfAll->Columns().Add(QStringLiteral("Nts"), QStringLiteral("Примечание"), 100);
    dbgNtfAll->Columns().Add(QStringLiteral("DvcN"), QStringLiteral("Ремонт №"), 90);
    DrawNtfStateImages(*dbgNtfAll);
    AddNtfResendMenu(*dbgNtfAll);
    dbgNtfAll->OnDblClick = [this](TCustomWudloDBGrid&) { dbgNtfAllDblClick(); };
    layout->addWidget(dbgNtfAll, 1);
}

void TNotificationsPage::tsNtfShow()
{
    if (!DMNotifications)
        return;
    try {
        const TWaitScope wait(frm_main::rs015);
        DMNotifications->qrNtfAll.Open();
    } catch (const std::exception& e) {
        DMConnection->OnAppException(e);
    }
    dbgNtfAll->SetDataSource(&DMNotifications->dsNtfAll);
}

void TNotificationsPage::tsNtfHide()
{
    // The grid is detached first, so it never shows the query while it is closing.
    dbgNtfAll->SetDataSource(nullptr);
    if (DMNotifications)
        DMNotifications->qrNtfAll.Close();
}

void TNotificationsPage::dbgNtfAllDblClick()
{
    INotificationPreview* preview = NotificationPreview();
    // Nothing happens without the module, a preview, an open query or at least one row.
    if (!DMNotifications || !preview || !DMNotifications->qrNtfAll.Active() || DMNotifications->qrNtfAll.IsEmpty())
        return;
    preview->ShowNotification(DMNotifications->qrNtfAll, 3);
}

QWidget* TNotificationsPage::MainControl() const { return dbgNtfAll; }
