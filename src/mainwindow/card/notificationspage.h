#pragma once
// The card's notifications sub-page tsDvcNtf ("Уведомления"), shown with right 19: the repair's
// notifications, newest first, each with its send state; a double click shows one in the
// notification preview, where only its note may change.
#include "core/usrprm.h"
#include "mainwindow/card/cardsubpage.h"

class TwudloDBGrid;

class TCardNotificationsPage : public TCardSubPage {
    Q_OBJECT
public:
    explicit TCardNotificationsPage(QWidget* parent = nullptr);
    int ViewRight() const override { return Rights::ViewNotifications; }

    TwudloDBGrid* dbgDvcNtf = nullptr;
    void dbgDvcNtfDblClick();

    QList<TDataSet*> DetailDataSets() const override;
    void AttachControls() override;
    void DetachControls() override;
};
