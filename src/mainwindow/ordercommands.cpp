/*
 * Finds the repair list among the shell's pages. It registers that list's order buttons as
 * commands and its order-filter members as services, each registered against the list. Every
 * callback holds a QPointer to the list, so a call that arrives after the list is destroyed does
 * nothing instead of reaching a dangling page.
 */
#include "mainwindow/ordercommands.h"

#include "core/usrprm.h"
#include "coreui/commands.h"
#include "mainwindow/kit/orderservices.h"
#include "mainwindow/list/repairlistpage.h"
#include "platform/dataset/prompter.h"

#include <QCheckBox>
#include <QPointer>

void InstallOrderCommands(const QList<TMainPage*>& pages)
{
    // If several pages cast to a repair list, the last one in the list is used.
    TRepairListPage* found = nullptr;
    for (TMainPage* candidate : pages)
        if (auto* typed = qobject_cast<TRepairListPage*>(candidate))
            found = typed;
    if (!found)
        return;
    TRepairListPage& list = *found;
    const QPointer<TRepairListPage> page(&list);
    // A command of the list, run with its errors shown (a refused rule ends it with its message).
    auto command = [page](void (TRepairListPage::*member)()) {
        // The closure keeps the member pointer by value, so one helper serves all five buttons;
        // once the list is gone a press does nothing.
        return [page, member] {
            if (page)
                RunShowingErrors([page, member] { (page->*member)(); });
        };
    };
    // The availability test shared by the three buttons that need a chosen order; it is false once
    // the list is destroyed.
    auto orderChosen = [page] { return page && page->OrderChosen(); };
    // The -1 sits where the status command below passes Rights::AddStatus. Adding to a new order
    // has no availability test.
    Commands().Register(QStringLiteral("btAddToNewOrd"), {command(&TRepairListPage::btAddToNewOrdClick), {}, -1, {}}, &list);
    Commands().Register(QStringLiteral("btAddToOrd"), {command(&TRepairListPage::btAddToOrdClick), orderChosen, -1, {}}, &list);
    Commands().Register(QStringLiteral("btDelFromOrd"), {command(&TRepairListPage::btDelFromOrdClick), orderChosen, -1, {}},
                        &list);
    Commands().Register(QStringLiteral("btDelOrd"), {command(&TRepairListPage::btDelOrdClick), orderChosen, -1, {}}, &list);
    // A new status for the order's repairs: with the order filter on and the right to add statuses.
    Commands().Register(QStringLiteral("btChOrdSts"),
                        {command(&TRepairListPage::btChOrdStsClick),
                         [page] { return page && page->cbOrdFltr->isChecked() && page->OrderChosen(); },
                         Rights::AddStatus,
                         {}},
                        &list);

    // The orders page calls these services with an order key; a call is dropped if the list no
    // longer exists.
    Commands().Provide(
        Services::ShowOrderRepairs,
        [page](const QVariant& order) {
            if (page)
                page->ShowOrderRepairs(order);
        },
        &list);
    Commands().Provide(
        Services::DeleteOrder,
        [page](const QVariant& order) {
            if (page)
                page->DeleteOrder(order);
        },
        &list);
}
