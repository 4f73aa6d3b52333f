#pragma once
// The card's notifications sub-page tsDvcNtf ("Уведомления"), shown with right 19.
#include "mainwindow/card/cardsubpage.h"
#include "core/usrprm.h"

class TCardNotificationsPage : public TCardSubPage {
    Q_OBJECT
public:
    explicit TCardNotificationsPage(QWidget* parent = nullptr);
    int ViewRight() const override { return Rights::ViewNotifications; }
};
