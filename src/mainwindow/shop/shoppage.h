#pragma once
// The shop page tsShop ("Магазин"). The page is built by the shop's own issue; F10 runs the shop's
// barcode search btShopFindBC, a command the shop registers.
#include "mainwindow/kit/pagebase.h"

class TShopPage : public TMainPage {
    Q_OBJECT
public:
    explicit TShopPage(IMainShell& shell);

    bool KeyPressed(int key, Qt::KeyboardModifiers modifiers) override;
};
