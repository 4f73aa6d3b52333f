// The repair list's tool bar commands that come with other parts of the program, and which of
// the list's commands can be used now.
#include "mainwindow/list/repairlistpage.h"

#include "controls/wudlodblookupedit.h"

#include <QCheckBox>
#include <QToolButton>

namespace {
void runIfInstalled(const std::function<void()>& command)
{
    if (command)
        command();
}
}  // namespace

void TRepairListPage::connectListCommands()
{
    connect(tbAdd, &QToolButton::clicked, this, [this] { NewRepair(); });
    const std::pair<QToolButton*, std::function<void()> TRepairListPage::*> installed[] = {
        {btFndBC, &TRepairListPage::btFndBCClick},       {btAddToNewOrd, &TRepairListPage::btAddToNewOrdClick},
        {btAddToOrd, &TRepairListPage::btAddToOrdClick}, {btDelFromOrd, &TRepairListPage::btDelFromOrdClick},
        {btDelOrd, &TRepairListPage::btDelOrdClick},     {btChOrdSts, &TRepairListPage::btChOrdStsClick},
    };
    for (const auto& [button, command] : installed)
        connect(button, &QToolButton::clicked, this, [this, command = command] { runIfInstalled(this->*command); });
}

void TRepairListPage::UpdateCommandAvailability()
{
    // The order filter locks the intake commands; the order commands need the order filter's
    // controls; each command whose part of the program is not built yet stays disabled.
    const bool ordered = cbOrdFltr->isChecked();
    tbAdd->setEnabled(!ordered);
    btCopyRpr->setEnabled(!ordered);
    btFndBC->setEnabled(!ordered && bool(btFndBCClick));
    const bool ordEnabled = cbOrdFltr->isEnabled();
    lcbOrdFltr->setEnabled(ordEnabled);
    const std::pair<QToolButton*, const std::function<void()>*> orderCommands[] = {{btChOrdSts, &btChOrdStsClick},
                                                                                   {btAddToNewOrd, &btAddToNewOrdClick},
                                                                                   {btAddToOrd, &btAddToOrdClick},
                                                                                   {btDelFromOrd, &btDelFromOrdClick},
                                                                                   {btDelOrd, &btDelOrdClick}};
    for (const auto& [button, command] : orderCommands)
        button->setEnabled(ordEnabled && bool(*command));
}
