#pragma once
// The goods selection window of a bench, opened as a document's rows open it (a quantity given,
// the warehouse changeable), with what the bench measures run inside its modal loop, as a user
// meets it.
#include "mainwindow/dialogs/frm_tmcsel.h"

#include <QTimer>
#include <functional>

// Runs inside the open window, then closes it; gives the warehouse the window ended with.
inline int InGoodsSelection(const std::function<void(TfrmTMCSel& window)>& inside)
{
    auto* window = new TfrmTMCSel;
    window->resize(1000, 700);
    QTimer::singleShot(0, window, [&] {
        inside(*window);
        window->reject();
    });
    int goods = 0, warehouse = 0;
    double quantity = 1;
    Currency price;
    window->SelectTMC(goods, warehouse, &quantity, price, true, nullptr, nullptr);
    delete window;
    return warehouse;
}
