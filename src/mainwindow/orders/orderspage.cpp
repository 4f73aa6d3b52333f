#include "mainwindow/orders/orderspage.h"

#include "core/dm/orders.h"
#include "platform/dataset/datasethelpers.h"

TOrdersPage::TOrdersPage(IMainShell& shell) : TMainPage(shell, QStringLiteral("tsOrd"), QStringLiteral("Наряды")) {}

void TOrdersPage::PostPendingEdits(int&)
{
    if (DMOrders)
        PostIfEditing(DMOrders->qrOrd);
}
