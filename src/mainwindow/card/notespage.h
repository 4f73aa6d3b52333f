#pragma once
// The card's notes and labels sub-page tsNts ("Заметки и метки").
#include "mainwindow/card/cardsubpage.h"

class TCardNotesPage : public TCardSubPage {
    Q_OBJECT
public:
    explicit TCardNotesPage(QWidget* parent = nullptr);
    void ApplyUserRights() override;
};
