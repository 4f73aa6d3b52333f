#include "mainwindow/card/otherdatapage.h"

#include "core/dm/notifications.h"

TCardOtherDataPage::TCardOtherDataPage(QWidget* parent)
    : TCardSubPage(QStringLiteral("tsADt"), QStringLiteral("Прочие данные"), parent)
{
}

void TCardOtherDataPage::Leaving()
{
    if (DMNotifications)
        DMNotifications->FlushStsNtf();
}
