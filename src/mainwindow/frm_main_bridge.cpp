#include "frm_main_bridge.h"

#include "controls/wudlodbgrid.h"
#include "mainwindow/frm_main.h"

#include <QScrollArea>
#include <QToolButton>

bool TMainWindowBridge::MainWindowExists() const { return m_window != nullptr; }

bool TMainWindowBridge::RepairCardShown() const
{
    return m_window->pcMain && m_window->pcMain->ActivePage() == m_window->tsDvc;
}

void TMainWindowBridge::RebuildStatusViews(bool restoreState)
{
    TLstFltr_Status state;
    m_window->BuildStatusFilterButtons(true, state);
    if (restoreState) {
        TfrmMain::EnableFiltersByOrderFilter(state);
        m_window->ApplyListFilterState(state, nullptr);
    }
}

void TMainWindowBridge::PrepareRepairListFilter() { m_window->BuildRepairListQuery(true, false); }

bool TMainWindowBridge::GetListFilterState(bool& fltrOn, int& fltrPnlHeight)
{
    fltrOn = m_window->btExtFltr->isChecked();
    fltrPnlHeight = m_window->sbxExtFltr->height();
    return true;
}

void TMainWindowBridge::SetListFilterState(bool fltrOn, int fltrPnlHeight)
{
    m_window->btExtFltr->setChecked(fltrOn);
    m_window->sbxExtFltr->setVisible(fltrOn);
    if (fltrPnlHeight > 0)
        m_window->sbxExtFltr->resize(m_window->sbxExtFltr->width(), fltrPnlHeight);
}

void TMainWindowBridge::MarkUserFilterCountsStale() { UserFilterCountsValid = false; }

void TMainWindowBridge::ClearRepairSelection()
{
    if (m_window->dbgDvc)
        m_window->dbgDvc->ClearSelection();
}
