#pragma once
// The shop page tsShop ("Магазин"). The page is built by the shop's own issue; F10 finds goods
// by their barcode.
#include "mainwindow/kit/pagebase.h"

#include <functional>

class TShopPage : public TMainPage {
    Q_OBJECT
public:
    explicit TShopPage(IMainShell& shell);

    // Finds goods by their barcode (F10); installed with the shop's commands.
    std::function<void()> FindByBarcode;

    bool KeyPressed(int key, Qt::KeyboardModifiers modifiers) override;
};
