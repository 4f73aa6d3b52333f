#pragma once
// The card's money sub-page tsDvcCsh ("Касса"), shown with right 26.
#include "mainwindow/card/cardsubpage.h"
#include "core/usrprm.h"

class TCardMoneyPage : public TCardSubPage {
    Q_OBJECT
public:
    explicit TCardMoneyPage(QWidget* parent = nullptr);
    int ViewRight() const override { return Rights::ViewMoney; }
    // The link of a payment to its document stays usable on a read-only card.
    QList<QWidget*> ReadOnlyExceptions() const override;
};
