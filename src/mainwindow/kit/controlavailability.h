#pragma once
// Makes a whole part of a window read-only and gives it back: every control whose class is
// named in a class table gets the table's property (readOnly set to true, or enabled set to
// false), and the value it had is kept so that it can be put back afterwards.
//
// - A class matches only by its exact name (metaObject()->className()): a subclass of a listed
//   class does not match.
// - The property is found by its name ignoring case and used only when it is a writable bool.
// - enabled is read and restored as the widget's own state, not the one a disabled parent
//   lends it.
// - Locked controls are kept by QPointer: one deleted meanwhile has lost its lock and is never
//   touched again.
#include <QByteArray>
#include <QList>
#include <QPointer>
#include <QWidget>

enum class TControlAvialable_Property {
    capReadOnly,  // "readOnly" set to true locks
    capEnabled,  // "enabled" set to false locks
};

// A control class (by its exact class name) and the property that locks it.
struct TControlAvialable_Class {
    QByteArray className;
    TControlAvialable_Property property;
};

// A locked control, the property that locked it and the value it had before.
struct TControlAvialable_Status {
    QPointer<QWidget> control;
    TControlAvialable_Property property;
    bool oldValue;
};

using TControlAvialable_Classes = QList<TControlAvialable_Class>;
using TControlAvialable_Statuses = QList<TControlAvialable_Status>;

// Walks the children of parent in order: an excluded child is skipped; a child of a listed
// class is locked (appended to saved when the lock changed it), its own children not walked;
// any other child is walked.
void SetControlsAvailability(QWidget& parent, const TControlAvialable_Classes& classes, const QList<QWidget*>& exclusions,
                             TControlAvialable_Statuses& saved);
// Puts every saved property back to its saved value (deleted controls are skipped).
void RestoreControlsAvailability(const TControlAvialable_Statuses& saved);
// True when saved is not empty and every saved control still exists and holds its lock.
bool ControlsHaveAvailability(const TControlAvialable_Statuses& saved);
