// The lock of an issued repair: for a user holding right 40 the card of a repair whose last
// status is Issued is read-only. Every data-aware control is locked through its readOnly
// property; a control a user acts with that has none (a button, a list, a data text) through
// Enabled. The state each control had is kept and given back.
#include "mainwindow/card/repaircard.h"

#include "core/dm/repairs.h"
#include "mainwindow/card/cardsubpage.h"
#include "controls/dbfieldwidgets.h"
#include "mainwindow/rightsgate.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QMetaProperty>
#include <QPushButton>

namespace {
const char* const ReadOnlyProperty = "readOnly";

// The readOnly property of a control, when it has one.
QMetaProperty readOnlyProperty(const QWidget* w)
{
    const QMetaObject* meta = w->metaObject();
    const int index = meta->indexOfProperty(ReadOnlyProperty);
    const QMetaProperty property = index >= 0 ? meta->property(index) : QMetaProperty();
    return property.isValid() && property.isWritable() && property.metaType().id() == QMetaType::Bool ? property
                                                                                                      : QMetaProperty();
}

// A control a user acts with that has no readOnly property: locked by Enabled.
bool lockedByEnabled(const QWidget* w)
{
    return qobject_cast<const QAbstractButton*>(w) || qobject_cast<const QAbstractItemView*>(w)
           || qobject_cast<const TDBText*>(w);
}

bool lockedValue(const TCardLockState& s)
{
    QWidget* w = s.control;
    if (!w)
        return false;
    return s.enabledKind ? !w->isEnabled() : w->property(ReadOnlyProperty).toBool();
}

void setLocked(QWidget* w, bool enabledKind, bool value)
{
    if (enabledKind)
        w->setEnabled(value);
    else
        w->setProperty(ReadOnlyProperty, value);
}

// Locks a control; the state before is kept when the lock changed it.
void lockControl(QWidget* w, QList<TCardLockState>& saved)
{
    TCardLockState state{w, !readOnlyProperty(w).isValid(), false};
    state.oldValue = state.enabledKind ? w->isEnabled() : w->property(ReadOnlyProperty).toBool();
    if (state.oldValue != state.enabledKind)
        return;  // already locked: nothing to give back
    setLocked(w, state.enabledKind, !state.enabledKind);
    saved << state;
}
}  // namespace

QList<QWidget*> TRepairCard::CardReadOnlyExceptions() const
{
    QList<QWidget*> list{btOk, btCancel};
    for (const TCardSubPage* page : m_subPages)
        list << page->ReadOnlyExceptions();
    return list;
}

QList<QWidget*> TRepairCard::LockableControls() const
{
    const QList<QWidget*> exceptions = CardReadOnlyExceptions();
    QList<QWidget*> controls;
    // Walk the page in order; a locked control's own children are not walked.
    std::function<void(QWidget*)> walk = [&](QWidget* parent) {
        for (QObject* child : parent->children()) {
            auto* w = qobject_cast<QWidget*>(child);
            if (!w || exceptions.contains(w))
                continue;
            if (readOnlyProperty(w).isValid() || lockedByEnabled(w))
                controls << w;
            else
                walk(w);
        }
    };
    walk(const_cast<TRepairCard*>(this));
    return controls;
}

bool TRepairCard::ControlsHaveAvailability() const
{
    if (m_lockStates.isEmpty())
        return false;
    for (const TCardLockState& s : m_lockStates)
        if (!lockedValue(s))
            return false;
    return true;
}

void TRepairCard::ApplyCardReadOnly()
{
    if (!cardShown() || ControlsHaveAvailability())
        return;
    RestoreCardControls();
    if (DMRepairs && !DMRepairs->CanEditRepair(Rights::NoEditOfIssuedRepair, TRepairPage::Card))
        for (QWidget* w : LockableControls())
            lockControl(w, m_lockStates);
}

void TRepairCard::RestoreCardControls()
{
    for (const TCardLockState& s : m_lockStates)
        if (QWidget* w = s.control)
            setLocked(w, s.enabledKind, s.oldValue);
    m_lockStates.clear();
}
