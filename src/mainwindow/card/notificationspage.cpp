/*
 * Builds the card's notifications page: one grid over DMNotifications->qrNtf with fixed columns,
 * selecting whole rows and never editing them in place. A double click passes the current
 * notification to the notification preview, and the grid is bound to dsNtf only between
 * AttachControls and DetachControls.
 */
#include "mainwindow/card/notificationspage.h"
#include "platform/dataset/prompter.h"

#include "core/dm/bridges.h"
#include "core/dm/notifications.h"
#include "mainwindow/kit/grids.h"
#include "mainwindow/kit/ntfstate.h"

#include <QVBoxLayout>

TCardNotificationsPage::TCardNotificationsPage(QWidget* parent)
    : TCardSubPage(QStringLiteral("tsDvcNtf"), QStringLiteral("Уведомления"), parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    dbgDvcNtf = CardGrid(this, "dbgDvcNtf");
    dbgDvcNtf->setAccessibleName(QStringLiteral("Уведомления"));
    // Whole rows, never edited in place: the preview edits the note.
    dbgDvcNtf->SetOptions((dbgDvcNtf->Options() & ~TDBGridOptions(dgEditing)) | dgRowSelect);
    AddCardDateColumn(*dbgDvcNtf, QStringLiteral("Dt"), QStringLiteral("Добавлено"), 110, true);
    AddCardColumn(*dbgDvcNtf, QStringLiteral("Sbj"), QStringLiteral("Тема"), 150, true);
    AddCardColumn(*dbgDvcNtf, QStringLiteral("clcMsg"), QStringLiteral("Сообщение"), 450, true);
    AddCardDateColumn(*dbgDvcNtf, QStringLiteral("StsDt"), QStringLiteral("Обработано"), 110, true);
    // The state column's width comes from NtfStateColumnWidth for this grid rather than a fixed
    // number.
    AddCardColumn(*dbgDvcNtf, QStringLiteral("clcStsStr"), QStringLiteral("Состояние"), NtfStateColumnWidth(*dbgDvcNtf), true);
    AddCardColumn(*dbgDvcNtf, QStringLiteral("Nts"), QStringLiteral("Примечания"), 150, true);
    DrawNtfStateImages(*dbgDvcNtf);
    dbgDvcNtf->OnDblClick = [this](TCustomWudloDBGrid&) { dbgDvcNtfDblClick(); };
    layout->addWidget(dbgDvcNtf, 1);
}

void TCardNotificationsPage::dbgDvcNtfDblClick()
{
    INotificationPreview* preview = NotificationPreview();
    // Needs the module, a preview and a current row; otherwise the double click is ignored.
    if (!DMNotifications || !preview || !DMNotifications->qrNtf.Active() || DMNotifications->qrNtf.IsEmpty())
        return;
    RunShowingAppErrors([&] { preview->ShowNotification(DMNotifications->qrNtf, 1); });
}

QList<TDataSet*> TCardNotificationsPage::DetailDataSets() const
{
    if (!DMNotifications)
        return {};
    return {&DMNotifications->qrNtf};
}

void TCardNotificationsPage::AttachControls() { dbgDvcNtf->SetDataSource(DMNotifications ? &DMNotifications->dsNtf : nullptr); }

void TCardNotificationsPage::DetachControls() { dbgDvcNtf->SetDataSource(nullptr); }
