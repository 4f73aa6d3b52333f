#pragma once
// The card's other data sub-page tsADt ("Прочие данные"): leaving it sends a status
// notification held back while it was shown.
#include "mainwindow/card/cardsubpage.h"

class TCardOtherDataPage : public TCardSubPage {
    Q_OBJECT
public:
    explicit TCardOtherDataPage(QWidget* parent = nullptr);
    void Leaving() override;
};
