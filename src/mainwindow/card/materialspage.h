#pragma once
// The card's materials sub-page tsDvcTMC ("Материалы"): the goods used on the repair.
#include "mainwindow/card/cardsubpage.h"

#include <functional>

class TCardMaterialsPage : public TCardSubPage {
    Q_OBJECT
public:
    explicit TCardMaterialsPage(QWidget* parent = nullptr);

    // Adds a material found by its barcode (F10); installed with the materials' commands.
    std::function<void()> AddRepairMaterialByBarcode;

    // Its buttons are enabled by the window's table of rights (rightsgate.cpp).
    bool KeyPressed(int key, Qt::KeyboardModifiers modifiers) override;
};
