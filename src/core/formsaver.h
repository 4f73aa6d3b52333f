#pragma once
// Layouts of windows, of chosen controls and of a grid's columns kept as keys of an INI object
// (the workplace settings) and restored, but only on a screen of the size they were stored on.
//
// Callers name the section, a key prefix and, for each class of control, the properties to keep
// (TClassPropIniInfos). A property goes under prefix + "-" + key ("frm-PsX"); a grid's column under
// prefix + "-dbgcol-" + its field name + "-" + key ("dbgdvclst-dbgcol-ShortPNts-vsbl"); the screen
// of the stored layout under prefix + "-ScrX" and "-ScrY".
//
// The core includes no widgets: the window layer registers each class of control it serves
// (RegisterLayoutClass): how to tell that a control belongs to it, how its properties are read and
// written ("Left", "Width", "WindowState", a column's "Index"...), and for grids their columns.
// A class nobody registered is matched by its Qt class name and read through Qt properties.
#include <QList>
#include <QSize>
#include <QString>
#include <QStringList>
#include <functional>

class IniFile;
class QObject;

// What a property call-back reads or writes: a control, or one column of a grid control
// (column: its display position; -1 for the control itself).
struct TLayoutItem {
    QObject* control = nullptr;
    int column = -1;
};

// Read: false marks the property as one that is not stored (no key is written).
using TPropReadProc = std::function<bool(const TLayoutItem& item, QString& text)>;
using TPropWriteProc = std::function<void(const TLayoutItem& item, const QString& text)>;

struct TPropIniInfo {
    QString PropName;
    QString IniKey;
    TPropReadProc Read;  // empty: the property read by name
    TPropWriteProc Write;  // empty: the property written by name
};
using TPropIniInfos = QList<TPropIniInfo>;

// The layout classes: "TForm" (a window), "TCustomDbGrid" (a data grid), "TColumn" (a grid's
// column), "TTreeView", "TPanel" (a plain container), or any Qt class name.
struct TClassPropIniInfo {
    QString ClassName;
    TPropIniInfos Props;
};
using TClassPropIniInfos = QList<TClassPropIniInfo>;

// A copy of the default row of exactly that class; a class without one gives an entry with no
// properties.
TClassPropIniInfo DefaultClassPropIniInfo(const QString& className);
TClassPropIniInfo MakeClassPropIniInfo(const QString& className, const TPropIniInfos& props);

// Nothing when the entry list is empty, the INI object, the section or the prefix is missing.
// Saving writes the INI object's file afterwards.
void SaveLayout(QObject* control, IniFile* ini, const QString& section, const TClassPropIniInfos& infos, const QString& prefix);
void RestoreLayout(QObject* control, IniFile* ini, const QString& section, const TClassPropIniInfos& infos,
                   const QString& prefix);

// ---- what the window layer registers

struct TLayoutClass {
    QString Name;
    std::function<bool(const QObject& control)> BelongsTo;
    // A property by its name as text. Write ignores a text it cannot take (one that is not a
    // number, say). Both return false for a property the class does not know: the Qt property
    // of that name is used then.
    std::function<bool(const TLayoutItem& item, const QString& property, QString& text)> Read;
    std::function<bool(const TLayoutItem& item, const QString& property, const QString& text)> Write;
    // Around restoring the control: before its properties (a window is made normal), after them
    // (a window is kept on a screen).
    std::function<void(QObject& control)> BeforeRestore;
    std::function<void(QObject& control)> AfterRestore;
    // Grids: the field names of the columns in display order ("" for a column without a field);
    // whether columns may be resized and moved.
    std::function<QStringList(const QObject& grid)> ColumnFields;
    std::function<bool(const QObject& grid)> ColumnsResizable;
    std::function<bool(const QObject& grid)> ColumnsMovable;
};

// Registers (or replaces) a class by its name.
void RegisterLayoutClass(const TLayoutClass& layoutClass);

// The size of the screen layouts are kept for (the primary screen); tests may set one, an empty
// size goes back to the real screen.
QSize LayoutScreenSize();
void SetLayoutScreenSizeForTests(const QSize& size);
