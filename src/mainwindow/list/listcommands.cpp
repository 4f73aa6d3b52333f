// The repair list's commands: open the card on the current repair, delete it, copy it into a
// new one; the tool bar's buttons and which of them can be used now.
#include "mainwindow/list/repairlistpage.h"

#include "controls/wudlodbgrid.h"
#include "controls/wudlodblookupedit.h"
#include "core/dm/repairs.h"
#include "platform/dataset/datasethelpers.h"
#include "platform/dataset/prompter.h"

#include <QCheckBox>
#include <QToolButton>

namespace {
// The fields a copied repair takes from the one it is copied from, in this order.
const char* const CopiedFields[] = {"Clnt", "WDsc", "TDsc", "DvcTp", "Brnd", "DvcNm", "Cmpl", "DmgNm", "Nts", "SN"};

void runIfInstalled(const std::function<void()>& command)
{
    if (command)
        command();
}
}  // namespace

void TRepairListPage::connectListCommands()
{
    connect(tbAdd, &QToolButton::clicked, this, [this] { NewRepair(); });
    connect(ToolButton3, &QToolButton::clicked, this, [this] { ToolButton3Click(); });
    connect(btDel, &QToolButton::clicked, this, [this] { btDelClick(); });
    connect(btCopyRpr, &QToolButton::clicked, this, [this] { btCopyRprClick(); });
    dbgDvc->OnDblClick = [this](TCustomWudloDBGrid&) { ToolButton3Click(); };
    const std::pair<QToolButton*, std::function<void()> TRepairListPage::*> installed[] = {
        {btFndBC, &TRepairListPage::btFndBCClick},           {btAddToNewOrd, &TRepairListPage::btAddToNewOrdClick},
        {btAddToOrd, &TRepairListPage::btAddToOrdClick},     {btDelFromOrd, &TRepairListPage::btDelFromOrdClick},
        {btDelOrd, &TRepairListPage::btDelOrdClick},         {btChOrdSts, &TRepairListPage::btChOrdStsClick},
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
    const std::pair<QToolButton*, const std::function<void()>*> orderCommands[] = {
        {btChOrdSts, &btChOrdStsClick}, {btAddToNewOrd, &btAddToNewOrdClick}, {btAddToOrd, &btAddToOrdClick},
        {btDelFromOrd, &btDelFromOrdClick}, {btDelOrd, &btDelOrdClick}};
    for (const auto& [button, command] : orderCommands)
        button->setEnabled(ordEnabled && bool(*command));
}

void TRepairListPage::ToolButton3Click()
{
    Shell().SelectPage(QStringLiteral("tsDvc"));
}

void TRepairListPage::btDelClick()
{
    if (!DMRepairs || !DMRepairs->qrDvc.Active() || DMRepairs->qrDvc.IsEmpty())
        return;
    // The data module checks the right and the device code, asks, and removes the files; a
    // refusal ends the command.
    try {
        DMRepairs->qrDvc.Delete();
    } catch (const EAbort&) {
        return;
    }
    if (RefreshUserFilterCounts)
        RefreshUserFilterCounts();
    UpdateRepairCount();
}

void TRepairListPage::btCopyRprClick()
{
    if (!btCopyRpr->isEnabled() || !DMRepairs || !DMRepairs->qrDvc.Active() || DMRepairs->qrDvc.IsEmpty())
        return;
    TDataSet& list = DMRepairs->qrDvc;
    PostIfEditing(list);
    QVariantList values;
    for (const char* name : CopiedFields)
        values << list.FieldByName(QLatin1String(name)).Value();
    list.Append();
    for (int i = 0; i < values.size(); ++i)
        list.FieldByName(QLatin1String(CopiedFields[i])).SetValue(values.at(i));
    if (!Shell().PageAvailable(QStringLiteral("tsDvc")) || !Shell().SelectPage(QStringLiteral("tsDvc"))) {
        if (list.State() == dsInsert)
            list.Cancel();
    }
}
