#include "frm_main_bridge.h"

#include "controls/wudlodbgrid.h"
#include "mainwindow/frm_main.h"
#include "mainwindow/frm_main_card.h"
#include "core/frm_dm.h"
#include "platform/errors.h"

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

// ---------------------------------------------------------------- the repair card

void TMainWindowBridge::ShowRepairCard()
{
    if (m_window->Card && !RepairCardShown())
        m_window->pcMain->SetActivePage(m_window->tsDvc);
}

bool TMainWindowBridge::RepairCardLoaded() const { return m_window->Card && !m_window->Card->CardClosed; }

void TMainWindowBridge::StoreCardEdits()
{
    TRepairCard* card = m_window->Card;
    if (!card || card->CardClosed)
        return;
    // Every path that saves a new repair from the card (also a status added to it) needs the
    // client's name and phone when the user's rights say so.
    if (DM && DM->qrDvc.State() == dsInsert && !card->CheckRequiredClientFields())
        Abort();
    card->StoreCardEdits(true, true, true);
}

void TMainWindowBridge::ReloadCardEdits()
{
    if (m_window->Card && !m_window->Card->CardClosed)
        m_window->Card->ReloadCardEdits();
}

void TMainWindowBridge::ShowCardModel(const QString& model)
{
    if (m_window->Card && !m_window->Card->CardClosed)
        m_window->Card->SetModelText(model);
}

void TMainWindowBridge::TakeRepairSnapshot()
{
    if (m_window->Card)
        m_window->Card->TakeRepairSnapshot();
}

int TMainWindowBridge::CheckCollision(TDataSet& storedRow)
{
    TRepairCard* card = m_window->Card;
    if (!card || !card->Collision.CheckCollision)
        return 1;
    bool changed = false;
    return card->Collision.CheckCollision(storedRow, false, changed);
}

void TMainWindowBridge::ApplyCardReadOnly()
{
    if (m_window->Card)
        m_window->Card->ApplyCardReadOnly();
}
