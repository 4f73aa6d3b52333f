#pragma once
// The warehouse document's money page tsTMCDocMny ("Деньги"), shown with right 26: the money
// rows of the current document, a grid page with the add, edit and delete buttons, and the add
// menu that writes a row for the document's goods or for what remains to pay. The warehouse
// documents page places it in its page control and stores its pending edit when it is left.
// It records a payment the fiscal receipt window printed (the service AddWarehousePayment).
#include "core/usrprm.h"
#include "mainwindow/kit/moneygrid.h"

#include <QWidget>

class QAction;
class QMenu;
class QToolButton;
class TGridPage;
class TwudloDBGrid;

class TTMCDocMoneyPage : public QWidget {
    Q_OBJECT
public:
    explicit TTMCDocMoneyPage(QWidget* parent = nullptr);

    QString Caption() const;
    static int ViewRight() { return Rights::ViewMoney; }

    TGridPage* Money = nullptr;
    TwudloDBGrid* dbgTMCCsh = nullptr;
    QToolButton *btAddTMCCsh = nullptr, *btEdtTMCCsh = nullptr, *btDelTMCCsh = nullptr;
    QMenu* pmAddTMCCsh = nullptr;
    QAction *miAddTMCCsh = nullptr, *miAddTMCCshRmd = nullptr;

    // The amounts of the two items, computed when the menu drops down.
    Currency AddAmount;
    Currency Remainder;

    // The grid bound to the document's money while the document is open.
    void AttachControls();
    void DetachControls();

    // The menu's amounts and captions for the current document's movement kind.
    void pmAddTMCCshPopup();
    // A row for the item's amount (the remainder item's, else the add item's); the fiscal
    // receipt window adds it for a receipt it printed, with the receipt's text. An error is
    // raised to the caller.
    void miAddTMCCshClick(QAction* item, TMoneyOrigin origin = TMoneyOrigin::User, const QString& receiptText = QString());

private:
    int DocumentKind() const;
};
