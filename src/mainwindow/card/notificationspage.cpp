#include "mainwindow/card/notificationspage.h"

TCardNotificationsPage::TCardNotificationsPage(QWidget* parent)
    : TCardSubPage(QStringLiteral("tsDvcNtf"), QStringLiteral("Уведомления"), parent)
{
}
