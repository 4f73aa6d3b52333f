/*
 * Locks the listed controls under a parent by writing a bool property found through Qt's
 * meta-object system, then puts them back from a saved list. SetControlsAvailability walks the
 * children recursively and records only the controls whose property it actually changed.
 * RestoreControlsAvailability writes those recorded values back, and ControlsHaveAvailability
 * checks that every recorded lock still holds. The saved list is the only state; the caller owns
 * it and passes the same list to all three calls, filled by the first.
 */
#include "mainwindow/kit/controlavailability.h"

#include <QMetaProperty>

namespace {
QByteArray propertyName(TControlAvialable_Property kind)
{
    // Upper-cased, because lockProperty compares it with the upper-cased property name, so
    // "readOnly" and "enabled" both match.
    return kind == TControlAvialable_Property::capReadOnly ? QByteArrayLiteral("READONLY") : QByteArrayLiteral("ENABLED");
}

// The value that locks: true for readOnly, false for enabled.
bool lockingValue(TControlAvialable_Property kind) { return kind == TControlAvialable_Property::capReadOnly; }

// The control's property of that kind, found by name ignoring case; invalid unless it is a
// writable bool.
QMetaProperty lockProperty(const QWidget& w, TControlAvialable_Property kind)
{
    const QByteArray wanted = propertyName(kind);
    const QMetaObject* meta = w.metaObject();
    // Searched from the highest index down, so a property declared by the most derived class is
    // found before a same-named one of a base class.
    for (int i = meta->propertyCount() - 1; i >= 0; --i) {
        const QMetaProperty p = meta->property(i);
        if (QByteArray(p.name()).toUpper() != wanted)
            continue;
        // The first name match decides: a match that is not a readable, writable bool gives an
        // invalid property without looking further.
        return p.metaType().id() == QMetaType::Bool && p.isReadable() && p.isWritable() ? p : QMetaProperty();
    }
    return QMetaProperty();
}

// QWidget's own enabled state: isEnabled() also reports a disabled parent.
bool isWidgetEnabledProperty(const QMetaProperty& p) { return p.enclosingMetaObject() == &QWidget::staticMetaObject; }

bool readLock(QWidget& w, const QMetaProperty& p)
{
    // WA_ForceDisabled is set only by the widget's own setEnabled(false). For example, an
    // untouched child of a disabled parent reads true here, so the lock saves true and the restore
    // gives it back its own state.
    if (isWidgetEnabledProperty(p))
        return !w.testAttribute(Qt::WA_ForceDisabled);
    return p.read(&w).toBool();
}

void writeLock(QWidget& w, const QMetaProperty& p, bool value) { p.write(&w, value); }

const TControlAvialable_Class* matchingClass(const QWidget& w, const TControlAvialable_Classes& classes)
{
    const QByteArray className = w.metaObject()->className();
    for (const TControlAvialable_Class& c : classes)
        if (c.className == className)
            return &c;
    return nullptr;
}
}  // namespace

void SetControlsAvailability(QWidget& parent, const TControlAvialable_Classes& classes, const QList<QWidget*>& exclusions,
                             TControlAvialable_Statuses& saved)
{
    const QObjectList children = parent.children();
    for (QObject* child : children) {
        if (!child->isWidgetType())
            continue;
        auto* w = static_cast<QWidget*>(child);
        if (exclusions.contains(w))
            continue;
        // A matched control is locked as a whole; its children are not visited.
        const TControlAvialable_Class* row = matchingClass(*w, classes);
        if (!row) {
            SetControlsAvailability(*w, classes, exclusions, saved);
            continue;
        }
        const QMetaProperty p = lockProperty(*w, row->property);
        if (!p.isValid())
            continue;
        const bool locked = lockingValue(row->property);
        const bool old = readLock(*w, p);
        // A control already holding the locking value is not saved, so a restore never unlocks
        // what this lock did not change.
        if (old == locked)
            continue;
        saved.append({w, row->property, old});
        writeLock(*w, p, locked);
    }
}

void RestoreControlsAvailability(const TControlAvialable_Statuses& saved)
{
    for (const TControlAvialable_Status& s : saved) {
        QWidget* w = s.control;
        // The QPointer is null once the control is deleted.
        if (!w)
            continue;
        const QMetaProperty p = lockProperty(*w, s.property);
        if (p.isValid())
            writeLock(*w, p, s.oldValue);
    }
}

bool ControlsHaveAvailability(const TControlAvialable_Statuses& saved)
{
    // An empty list answers false, so a lock that changed nothing counts as no lock.
    if (saved.isEmpty())
        return false;
    for (const TControlAvialable_Status& s : saved) {
        QWidget* w = s.control;
        if (!w)
            return false;
        const QMetaProperty p = lockProperty(*w, s.property);
        // A control unlocked in the meantime, or whose property can no longer be found, makes the
        // whole answer false.
        if (!p.isValid() || readLock(*w, p) != lockingValue(s.property))
            return false;
    }
    return true;
}
