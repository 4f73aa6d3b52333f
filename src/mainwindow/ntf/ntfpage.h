#pragma once
// The notifications page tsNtf ("Уведомления"), shown with right 19: every notification of
// every repair, newest first, with the repair's number. The list opens when the page is shown
// and closes when it is left; a double click shows a notification in the preview, read-only.
#include "core/usrprm.h"
#include "mainwindow/kit/pagebase.h"

class TwudloDBGrid;

class TNotificationsPage : public TMainPage {
    Q_OBJECT
public:
    explicit TNotificationsPage(IMainShell& shell);

    TwudloDBGrid* dbgNtfAll = nullptr;

    int ViewRight() const override { return Rights::ViewNotifications; }
    void Entered(TMainPage* previous) override { tsNtfShow(); }
    void Left(TMainPage* next) override { tsNtfHide(); }
    QWidget* MainControl() const override;

    void tsNtfShow();
    void tsNtfHide();
    void dbgNtfAllDblClick();
};
