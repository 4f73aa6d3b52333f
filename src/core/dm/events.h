#pragma once
// What the data module tells the windows about the repair being edited and its views: Qt
// signals, each sent once the write transaction it belongs to is over (at once when none is
// open), never while one is open. What was written (rows added, changed, removed) reaches the
// windows as change notices after the commit (core/changenotices.h), not from here.
#include "core/dm/dmpart.h"
#include "core/writescope.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <type_traits>

class TDMEvents : public QObject, private TDataModulePart {
    Q_OBJECT
public:
    explicit TDMEvents(TDM& dm);

    // Sends a signal of this class with its values once the write transaction that is open
    // is over (at once when none is): Send(&TDMEvents::LastStatusChanged).
    template <typename... Args>
    void Send(void (TDMEvents::*signal)(Args...), std::decay_t<Args>... values)
    {
        QPointer<TDMEvents> self(this);
        RunAfterWrite(m_db, [self, signal, values...] {
            if (self)
                (self.data()->*signal)(values...);
        });
    }

signals:
    // The statuses changed: the status filter buttons and the change-status menu are rebuilt
    // (restoring the buttons' saved state when asked); the status icons are loaded already.
    void StatusViewsOutOfDate(bool restoreFilterState);
    // The current repair was stored: the reference of the next conflict check is taken now.
    void RepairSaved();
    // The current repair took the values stored by another workplace: the card's own editors
    // read them again.
    void RepairReloaded();
    // The model of the current repair changed.
    void RepairModelChanged(const QString& model);
    // The last status of the current repair changed (an issued repair may become read-only).
    void LastStatusChanged();
    // The repair list was closed (its rows and their selection are gone).
    void RepairListClosed();
    // A required field of the repair is empty: the card is brought forward.
    void RepairNeedsCard();
    // The user's list filter state was read again after a reconnection.
    void ListFilterStateLoaded(bool fltrOn, int fltrPnlHeight);
    // The settings window stored the program settings: the pages apply what they show of them
    // (the lookup editors' search and filter modes, the additional currency's name).
    void SettingsSaved();
};

TDMEvents* EventsPartOfDM();
inline constexpr TPartHandle<TDMEvents> DMEvents{&EventsPartOfDM};
