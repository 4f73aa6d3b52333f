/*
 * A red, bold label listing the shop sales that still owe money. A TTableWatch on the sale,
 * document, movement and cash tables calls Reload whenever they change, with any error shown.
 * Reload reads the owed sales, names up to ShownSales of them followed by a count of the rest, and
 * adds where to take the money; with none owed the label is cleared and hidden.
 */
#include "mainwindow/kit/owedsales.h"

#include "core/dm/connection.h"
#include "core/ops/shopsale.h"
#include "core/valuehelpers.h"
#include "coreui/tablewatch.h"
#include "platform/dataset/prompter.h"
#include "platform/i18n/resourcestring.h"

VLBRK_RESOURCESTRING(frm_main, rs730, "Не оплачены продажи: %1.")
VLBRK_RESOURCESTRING(frm_main, rs731, "%1 от %2 - остаток %3")
VLBRK_RESOURCESTRING(frm_main, rs732, "и ещё %1")
VLBRK_RESOURCESTRING(frm_main, rs733, "Оплатить: вкладка <Склад>, документ продажи, вкладка <Деньги>, пункт <Остаток>.")

namespace {
// With 8 owed sales, 5 are named and the remaining 3 are summed up through rs732.
constexpr int ShownSales = 5;
}

TOwedSalesNote::TOwedSalesNote(QWidget* parent) : QLabel(parent)
{
    setObjectName(QStringLiteral("lbOwedSales"));
    setAccessibleName(QStringLiteral("Неоплаченные продажи"));
    setWordWrap(true);
    setTextFormat(Qt::PlainText);
    QFont bold = font();
    bold.setBold(true);
    setFont(bold);
    setStyleSheet(QStringLiteral("QLabel { color: #a00000; }"));
    hide();
    m_watch = new TTableWatch(
        this, {QStringLiteral("ShopDoc"), QStringLiteral("TMCDoc"), QStringLiteral("TMCMv"), QStringLiteral("Csh")},
        [this](const TChangeNotices&) { RunShowingErrors([this] { Reload(); }); });
}

void TOwedSalesNote::Reload()
{
    m_watch->Discard();
    // With no connection module the list is empty, so the note is hidden.
    const QList<TOwedShopSale> owed = DMConnection ? OwedShopSales(DMConnection->DB) : QList<TOwedShopSale>();
    if (owed.isEmpty()) {
        clear();
        hide();
        return;
    }
    QStringList sales;
    for (int i = 0; i < owed.size() && i < ShownSales; ++i) {
        const TOwedShopSale& sale = owed.at(i);
        // Each entry gives the sale's number, its short date and its remainder formatted as money.
        sales << frm_main::rs731.text().arg(sale.number, ShortDateText(sale.date), FmtMoney(sale.balance.Remainder()));
    }
    if (owed.size() > ShownSales)
        sales << frm_main::rs732.text().arg(owed.size() - ShownSales);
    // The entries are joined with "; " into rs730, then rs733 follows after a space.
    setText(frm_main::rs730.text().arg(sales.join(QStringLiteral("; "))) + QLatin1Char(' ') + frm_main::rs733.text());
    show();
}
