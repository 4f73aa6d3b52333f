#pragma once
// The card's files sub-page tsDvcFoto ("Файлы"): files and pictures need a saved repair.
#include "mainwindow/card/cardsubpage.h"

class TCardFilesPage : public TCardSubPage {
    Q_OBJECT
public:
    explicit TCardFilesPage(QWidget* parent = nullptr);
    bool CanEnter() override;
};
