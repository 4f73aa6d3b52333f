#pragma once
// The orders page tsOrd ("Наряды"): the list of orders. The page is built by the orders' own
// issue; an order being edited is posted with the pending edits. Its tab is available only
// while the list's order filter may be used.
#include "mainwindow/kit/pagebase.h"

class TOrdersPage : public TMainPage {
    Q_OBJECT
public:
    explicit TOrdersPage(IMainShell& shell);
    void PostPendingEdits(int& progress) override;
};
