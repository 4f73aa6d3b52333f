// The repair list's tool bar commands registered under their buttons' names (the device-code
// search, the orders), which of the list's commands can be used now, and what the list offers
// the device-code dialogs.
#include "mainwindow/list/repairlistpage.h"

#include "controls/wudlodblookupedit.h"
#include "coreui/commands.h"
#include "mainwindow/kit/devicecodeservices.h"

#include <QCheckBox>
#include <QToolButton>

namespace {
// The list's buttons whose commands come with other parts of the program, by their names.
QList<QToolButton*> registeredCommandButtons(const TRepairListPage& page)
{
    return {page.btFndBC, page.btAddToNewOrd, page.btAddToOrd, page.btDelFromOrd, page.btDelOrd, page.btChOrdSts};
}
}  // namespace

void TRepairListPage::connectListCommands()
{
    connect(tbAdd, &QToolButton::clicked, this, [this] { NewRepair(); });
    for (QToolButton* button : registeredCommandButtons(*this))
        connect(button, &QToolButton::clicked, this, [button] { Commands().Run(button->objectName()); });

    // The device-code dialogs take a device in again as a new repair, find a repair the filters
    // hide and open the card on the repair found.
    Commands().Provide(
        Services::NewRepair,
        [this] {
            if (tbAdd->isEnabled())
                NewRepair();
        },
        this);
    Commands().Provide(
        Services::ResetListFilter, [this] { ResetListFilter(); }, this);
    Commands().Provide(
        Services::OpenRepairCard, [this] { dbgDvcDblClick(); }, this);
}

void TRepairListPage::UpdateCommandAvailability()
{
    // The order filter locks the intake commands; the order commands need the order filter's
    // controls; a command no part of the program registered stays disabled.
    const bool ordered = cbOrdFltr->isChecked();
    tbAdd->setEnabled(!ordered);
    btCopyRpr->setEnabled(!ordered);
    btFndBC->setEnabled(!ordered && Commands().Enabled(btFndBC->objectName()));
    const bool ordEnabled = cbOrdFltr->isEnabled() && !m_orderControlsLocked;
    lcbOrdFltr->setEnabled(ordEnabled);
    for (QToolButton* button : {btChOrdSts, btAddToNewOrd, btAddToOrd, btDelFromOrd, btDelOrd})
        button->setEnabled(ordEnabled && Commands().Enabled(button->objectName()));
    // Type and brand are replaced through the reference books.
    if (miLstRepDvcTp)
        UpdateReplaceItems();
}
