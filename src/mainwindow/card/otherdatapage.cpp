#include "mainwindow/card/otherdatapage.h"

#include "core/dm/bridges.h"

TCardOtherDataPage::TCardOtherDataPage(QWidget* parent)
    : TCardSubPage(QStringLiteral("tsADt"), QStringLiteral("Прочие данные"), parent)
{
}

void TCardOtherDataPage::Leaving()
{
    if (INotificationBridge* ntf = NotificationBridge())
        ntf->FlushStsNtf();
}
