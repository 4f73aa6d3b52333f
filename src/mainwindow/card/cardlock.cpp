// The lock of an issued repair: for a user holding right 40 the card of a repair whose last
// status is Issued is read-only. The controls of the card's class table are locked through
// their readOnly property, or through Enabled where they have none; OK, Cancel and the money
// link never. The state each control had is kept and given back.
#include "core/dm/repairrights.h"
#include "mainwindow/card/repaircard.h"

#include "mainwindow/card/cardsubpage.h"
#include "mainwindow/kit/rights.h"

#include <QPushButton>

const TControlAvialable_Classes& TRepairCard::CardLockClasses()
{
    using P = TControlAvialable_Property;
    // Matched by exact class name: the cell editors the card's grids borrow (subclasses of the
    // lookup edit) are left alone.
    static const TControlAvialable_Classes classes{
        {"TwudloDBLookupEdit", P::capReadOnly}, {"TwudloDBDateEdit", P::capReadOnly}, {"TDBEdit", P::capReadOnly},
        {"TDBCheckBox", P::capReadOnly},        {"TDBText", P::capEnabled},           {"QPushButton", P::capEnabled},
        {"TRxDBSpinEdit", P::capReadOnly},      {"TDBMemo", P::capReadOnly},          {"QToolButton", P::capEnabled},
        {"TwudloDBGrid", P::capReadOnly},       {"TwudloDBEdit", P::capReadOnly},  // the data-aware lookup combo with typed text
        {"QListWidget", P::capEnabled},         {"TwudloRxDBGrid", P::capReadOnly},
    };
    return classes;
}

QList<QWidget*> TRepairCard::CardReadOnlyExceptions() const
{
    QList<QWidget*> list{btOk, btCancel};
    for (const TCardSubPage* page : m_subPages)
        list << page->ReadOnlyExceptions();
    return list;
}

bool TRepairCard::ControlsHaveAvailability() const { return ::ControlsHaveAvailability(m_lockStates); }

void TRepairCard::ApplyCardReadOnly()
{
    if (!cardShown() || ControlsHaveAvailability())
        return;
    RestoreCardControls();
    if (DMRepairRights && !DMRepairRights->CanEditRepair(Rights::NoEditOfIssuedRepair, TRepairPage::Card))
        SetControlsAvailability(*this, CardLockClasses(), CardReadOnlyExceptions(), m_lockStates);
}

void TRepairCard::RestoreCardControls()
{
    RestoreControlsAvailability(m_lockStates);
    m_lockStates.clear();
}
