/*
 * Links the data module and the main window in both directions. The constructor registers the
 * object as both the repair-card bridge and the repair-list bridge, which the data module's rules
 * query, and it subscribes the window to the data module's events. The queries read the window's
 * page control, its extended-filter button and panel, and the repair card. The event handlers
 * rebuild the status filter buttons, clear the list's selection, switch to the card or push
 * reloaded values into it.
 */
#include "frm_main_bridge.h"

#include "controls/wudlodbgrid.h"
#include "core/dm/events.h"
#include "core/frm_dm.h"
#include "mainwindow/frm_main.h"
#include "mainwindow/frm_main_card.h"
#include "platform/errors.h"

#include <QScrollArea>
#include <QToolButton>

TMainWindowBridge::TMainWindowBridge(TfrmMain* window) : m_window(window)
{
    // Registration comes before the events are connected, so the rules can already reach the
    // bridge when the first event arrives.
    SetRepairCardBridge(this);
    SetRepairListBridge(this);
    connectEvents();
}

TMainWindowBridge::~TMainWindowBridge()
{
    // Each slot is cleared only while it still holds this bridge, so a bridge registered later
    // stays in place.
    if (RepairCardBridge() == this)
        SetRepairCardBridge(nullptr);
    if (RepairListBridge() == this)
        SetRepairListBridge(nullptr);
}

void TMainWindowBridge::connectEvents()
{
    TDMEvents* events = DMEvents.get();
    // Without the data module's event object the window gets no notifications, but the query
    // methods below still work.
    if (!events)
        return;
    // Each connection uses the window as its context object, so Qt drops the handler when the
    // window is destroyed.
    TfrmMain* w = m_window;
    QObject::connect(events, &TDMEvents::StatusViewsOutOfDate, w, [w](bool restoreState) {
        // The state is filled by BuildStatusFilterButtons. It is applied to the order filter and
        // the list only when restoreState is set; otherwise only the buttons are rebuilt.
        TLstFltr_Status state;
        w->BuildStatusFilterButtons(true, state);
        if (restoreState) {
            TfrmMain::EnableFiltersByOrderFilter(state);
            w->ApplyListFilterState(state, nullptr);
        }
    });
    // This only marks the counts invalid. Leaving the card for the list refreshes them when this
    // flag is false (tsDvcHide).
    QObject::connect(events, &TDMEvents::UserFilterCountsStale, w, [] { UserFilterCountsValid = false; });
    QObject::connect(events, &TDMEvents::RepairListClosed, w, [w] {
        if (w->dbgDvc)
            w->dbgDvc->ClearSelection();
    });
    QObject::connect(events, &TDMEvents::ListFilterStateLoaded, w, [w](bool fltrOn, int fltrPnlHeight) {
        w->btExtFltr->setChecked(fltrOn);
        w->sbxExtFltr->setVisible(fltrOn);
        // A height of zero or less keeps the panel's current height; only the visibility and the
        // button follow the loaded state.
        if (fltrPnlHeight > 0)
            w->sbxExtFltr->resize(w->sbxExtFltr->width(), fltrPnlHeight);
    });
    QObject::connect(events, &TDMEvents::RepairNeedsCard, w, [w] {
        // The page is switched only when a card exists and is not already shown, so the page guard
        // is not run for nothing.
        if (w->Card && w->pcMain->ActivePage() != w->tsDvc)
            w->pcMain->SetActivePage(w->tsDvc);
    });
    QObject::connect(events, &TDMEvents::RepairReloaded, w, [w] {
        if (w->Card && !w->Card->CardClosed)
            w->Card->ReloadCardEdits();
    });
    QObject::connect(events, &TDMEvents::RepairModelChanged, w, [w](const QString& model) {
        // The model text is pushed only into an open card whose page is shown.
        if (w->Card && !w->Card->CardClosed && w->pcMain->ActivePage() == w->tsDvc)
            w->Card->SetModelText(model);
    });
    QObject::connect(events, &TDMEvents::RepairSaved, w, [w] {
        if (w->Card && w->pcMain->ActivePage() == w->tsDvc)
            w->Card->TakeRepairSnapshot();
    });
    QObject::connect(events, &TDMEvents::LastStatusChanged, w, [w] {
        if (w->Card)
            w->Card->ApplyCardReadOnly();
    });
}

bool TMainWindowBridge::RepairCardShown() const
{
    // With no page control yet, the card counts as not shown.
    return m_window->pcMain && m_window->pcMain->ActivePage() == m_window->tsDvc;
}

bool TMainWindowBridge::GetListFilterState(bool& fltrOn, int& fltrPnlHeight)
{
    fltrOn = m_window->btExtFltr->isChecked();
    fltrPnlHeight = m_window->sbxExtFltr->height();
    // Always succeeds; the values are read live from the button and the panel.
    return true;
}

// ---------------------------------------------------------------- the repair card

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

int TMainWindowBridge::CheckCollision(TDataSet& storedRow)
{
    TRepairCard* card = m_window->Card;
    // Without a card or an installed collision checker the answer is 1, the result that
    // pcMainChanging treats as "go on and save".
    if (!card || !card->Collision.CheckCollision)
        return 1;
    bool changed = false;
    // The false argument and the local changed flag are passed as they are; the flag the checker
    // reports is not handed back to the caller.
    return card->Collision.CheckCollision(storedRow, false, changed);
}
