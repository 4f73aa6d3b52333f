#pragma once
// The card's money sub-page tsDvcCsh ("Деньги"), shown with right 26: the repair's money rows
// (positive amounts income, negative ones expense), a grid page with the add, edit and delete
// buttons, and the add menu that writes a row for the repair's parts, works, both, or what
// remains to pay.
// The cash posting button btAddRprToCsh ("Провести по кассе...") belongs here too; the card
// places it in its bottom panel. It stays disabled until the cash posting dialog is installed.
#include "core/usrprm.h"
#include "mainwindow/card/cardsubpage.h"
#include "mainwindow/kit/moneygrid.h"

#include <QVariant>
#include <functional>

class QAction;
class QMenu;
class QPushButton;
class QToolButton;
class TGridPage;
class TwudloDBGrid;

// The cash posting dialog on a new money row (the dataset's current row, being inserted):
// 1 (OK) posts the row, any other result cancels it.
struct TCshRecRequest {
    TDataSet* dataSet = nullptr;
    QString amountField;
    QString destPayField;
    QString noteField;
    int mode = 0;  // 1 a repair, 4 a shop sale
    QVariant key;
};
using TShowCshRec = std::function<int(const TCshRecRequest& request)>;

class TCardMoneyPage : public TCardSubPage {
    Q_OBJECT
public:
    explicit TCardMoneyPage(QWidget* parent = nullptr);

    TGridPage* Money = nullptr;
    TwudloDBGrid* dbgDvcCsh = nullptr;
    QToolButton *btAddCsh = nullptr, *btEdtCsh = nullptr, *btDelCsh = nullptr;
    QMenu* pmAddDvcCsh = nullptr;
    QAction *miAddDvcCshT = nullptr, *miAddDvcCshW = nullptr, *miAddDvcCshTW = nullptr, *miAddDvcCshTW1 = nullptr,
            *miAddDvcCshRmd = nullptr;
    QPushButton* btAddRprToCsh = nullptr;

    // The cash posting dialog, installed with it (slot frmCshRec).
    void SetShowCshRec(TShowCshRec show);

    // ---- the add menu: its captions, computed again each time it opens, and its items (an
    // error is raised to the caller; the menu shows it)
    void pmAddDvcCshPopup();
    void miAddDvcCshTClick();
    void miAddDvcCshWClick();
    void miAddDvcCshTWClick();
    // One row for parts and works together; the fiscal receipt window adds it for a receipt it
    // printed, with the receipt's text.
    void miAddDvcCshTW1Click(TMoneyOrigin origin = TMoneyOrigin::User, const QString& receiptText = QString());
    // One row for what remains to pay; posted unless it is for the cash posting dialog.
    void miAddDvcCshRmdClick(bool forCashPosting = false);
    void btAddRprToCshClick();

    int ViewRight() const override { return Rights::ViewMoney; }
    QList<TDataSet*> DetailDataSets() const override;
    void AttachControls() override;
    void DetachControls() override;
    void Leaving() override;
    void ApplyUserRights() override;
    // The link of a payment to its document stays usable on a read-only card.
    QList<QWidget*> ReadOnlyExceptions() const override;

private:
    struct Totals {
        Currency goods, works, money;
    };
    Totals RepairTotals() const;
    // The caption of a sibling sub-page as its tab shows it.
    QString PageCaption(const char* name) const;
    // "№ <number> (<date>": the card's editors, or the repair row's fields as shown.
    QString NoteHead(bool fromRow) const;
    void AddRow(Currency amount, const QVariant& destPay, const QString& note, bool post);
    void UpdateCashPostingButton();

    TShowCshRec m_showCshRec;
};
