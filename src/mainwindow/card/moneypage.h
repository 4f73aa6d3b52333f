#pragma once
// The card's money sub-page tsDvcCsh ("Деньги"), shown with right 26: the repair's money rows
// (positive amounts income, negative ones expense), a grid page with the add, edit and delete
// buttons, and the add menu that writes a row for the repair's parts, works, both, or what
// remains to pay.
// The cash posting button btAddRprToCsh ("Провести по кассе...") belongs here too; the card
// places it in its bottom panel. It stays disabled while the cash posting dialog is not there
// (the service ShowCshRec). The page records a payment the fiscal receipt window printed (the
// service AddRepairPayment).
#include "core/usrprm.h"
#include "mainwindow/card/cardsubpage.h"
#include "mainwindow/kit/moneygrid.h"
#include "platform/i18n/resourcestring.h"

#include <QVariant>
#include <optional>

VLBRK_RESOURCESTRING(frm_main, rs975,
                     "Запись о деньгах не сохранена. Карточка останется открытой, пока запись не будет сохранена.")

class QAction;
class QMenu;
class QPushButton;
class QToolButton;
class TGridPage;
class TwudloDBGrid;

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

    // The cash posting dialog is there and the user may see money: the cash posting button is
    // enabled.
    bool CashPostingPossible() const;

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
    bool StoreHeldRows() override;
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
    // A new row of the amount; its payment purpose when given, else the one the new row got
    // (the user's default).
    // How a new row is left: being added, posted, or stored through a failed write (StoreMoneyRow).
    enum class TRowPost { None, Post, Keep };
    void AddRow(Currency amount, const std::optional<QVariant>& destPay, const QString& note, TRowPost post);
    void UpdateCashPostingButton();
    // The printed receipt's payment: one row for parts and works with the totals and the money
    // rows read for it.
    void addReceiptPayment(const QString& receiptText);
    // Stores money taken (a printed receipt, a confirmed cash posting) through a failed write;
    // a row the user left unsaved is held until it is stored.
    void storeTakenMoney(TDataSet& money);
    bool heldRowPending() const;

    // The pending money row is money taken that a failed write left unsaved.
    bool m_heldRow = false;
};
