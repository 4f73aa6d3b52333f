#pragma once
// The card's files sub-page tsDvcFoto ("Файлы"): the repair's attached files, in the folder
// Files/Rpr/<DvcID>/; files and pictures need a saved repair.
#include "mainwindow/card/cardsubpage.h"

class TframDBFlsLst;

class TCardFilesPage : public TCardSubPage {
    Q_OBJECT
public:
    explicit TCardFilesPage(QWidget* parent = nullptr);
    bool CanEnter() override;
    void Entered() override;
    void Leaving() override;
    void DetachControls() override;

    TframDBFlsLst* framDBFlsList = nullptr;
};
