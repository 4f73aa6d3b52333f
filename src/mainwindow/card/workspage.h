#pragma once
// The card's works sub-page tsWrk ("Работы").
#include "mainwindow/card/cardsubpage.h"

class TCardWorksPage : public TCardSubPage {
    Q_OBJECT
public:
    explicit TCardWorksPage(QWidget* parent = nullptr);
    void ApplyUserRights() override;
};
