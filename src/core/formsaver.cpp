/*
 * Keeps control layouts as INI keys and puts them back. SaveLayout takes the first entry whose
 * class the control belongs to. It writes the screen size, then the entry's properties, then, for
 * a registered class with ColumnFields, each column under the "TColumn" entry, and finally writes
 * the file. RestoreLayout runs only when the stored screen matches the current one. It runs
 * BeforeRestore, writes the stored properties, reorders and sizes the columns, then runs
 * AfterRestore. Each property is read or written by its own call-back first, then by the
 * registered class, then as a Qt property of the control.
 */
#include "core/formsaver.h"

#include "platform/ini/inifile.h"

#include <QGuiApplication>
#include <QMetaProperty>
#include <QObject>
#include <QScreen>
#include <algorithm>

namespace {

const QString ColumnClass = QStringLiteral("TColumn");
const QString IndexProp = QStringLiteral("Index");
const QString WidthProp = QStringLiteral("Width");

// Shared by every call; RegisterLayoutClass replaces an entry by name, so each name appears at
// most once.
QList<TLayoutClass>& registry()
{
    static QList<TLayoutClass> classes;
    return classes;
}

// Default-constructed, so invalid, and LayoutScreenSize uses the real screen until a test sets
// one.
QSize& screenSizeForTests()
{
    static QSize size;
    return size;
}

const TLayoutClass* registeredClass(const QString& name)
{
    for (const TLayoutClass& c : registry())
        if (c.Name == name)
            return &c;
    return nullptr;
}

bool belongsTo(const QObject& control, const QString& className)
{
    // A registered name is decided by its call-back alone: one registered without BelongsTo
    // matches nothing, and the inherits test is not tried for it.
    if (const TLayoutClass* c = registeredClass(className))
        return c->BelongsTo && c->BelongsTo(control);
    return control.inherits(className.toLatin1().constData());
}

// The first entry whose class the control belongs to.
const TClassPropIniInfo* entryFor(const QObject& control, const TClassPropIniInfos& infos)
{
    // "TColumn" entries describe columns rather than controls and are found by columnEntry. The
    // first match wins, so the order of the list matters.
    for (const TClassPropIniInfo& info : infos)
        if (info.ClassName != ColumnClass && belongsTo(control, info.ClassName))
            return &info;
    return nullptr;
}

const TClassPropIniInfo* columnEntry(const TClassPropIniInfos& infos)
{
    for (const TClassPropIniInfo& info : infos)
        if (info.ClassName == ColumnClass)
            return &info;
    return nullptr;
}

// key("frm", "PsX") gives "frm-PsX".
QString key(const QString& prefix, const QString& name) { return prefix + QLatin1Char('-') + name; }
QString columnPrefix(const QString& prefix, const QString& field) { return prefix + QStringLiteral("-dbgcol-") + field; }

// A stored number; false for a missing key or a text that is not a whole number.
bool readNumber(const IniFile& ini, const QString& section, const QString& name, int& value)
{
    if (!ini.valueExists(section, name))
        return false;
    bool ok = false;
    // " 120 " reads as 120; "12px" fails, and callers treat it as not stored.
    value = ini.readString(section, name).trimmed().toInt(&ok);
    return ok;
}

// The Qt property of that name, for a class nobody registered.
QString readQtProperty(const QObject& control, const QString& name)
{
    const QVariant value = control.property(name.toLatin1().constData());
    if (!value.isValid())
        return {};  // a missing property gives an empty value
    // Stored as "True"/"False", which writeQtProperty reads back case-insensitively.
    if (value.typeId() == QMetaType::Bool)
        return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    return value.toString();
}

void writeQtProperty(QObject& control, const QString& name, const QString& text)
{
    const QMetaObject* meta = control.metaObject();
    const int index = meta->indexOfProperty(name.toLatin1().constData());
    if (index < 0)
        return;
    const QMetaProperty property = meta->property(index);
    if (!property.isWritable())
        return;
    QVariant value;
    bool ok = true;
    // Booleans take true/false in any case or 1/0, so "yes" leaves the property untouched. Other
    // types go through QVariant::convert and are skipped when it fails.
    switch (property.metaType().id()) {
    case QMetaType::Int:
        value = text.trimmed().toInt(&ok);
        break;
    case QMetaType::Bool: {
        const QString t = text.trimmed();
        ok = t.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 || t == QLatin1String("1") ||
             t.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0 || t == QLatin1String("0");
        value = t.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 || t == QLatin1String("1");
        break;
    }
    case QMetaType::QString:
        value = text;
        break;
    default:
        value = text;
        ok = value.convert(property.metaType());
        break;
    }
    if (ok)
        property.write(&control, value);  // a failing write is ignored
}

// Read as the entry says; false when the property is not stored.
bool readProperty(const TLayoutItem& item, const TLayoutClass* cls, const TPropIniInfo& prop, QString& text)
{
    // A property's own Read decides outright, and its false means not stored. Otherwise the class
    // is asked, then the Qt property. The result is true even when nothing answered, so an empty
    // key is written.
    if (prop.Read)
        return prop.Read(item, text);
    text.clear();
    if (cls && cls->Read && cls->Read(item, prop.PropName, text))
        return true;
    // A column has no QObject of its own, so Qt properties serve only the control itself.
    if (item.column < 0)
        text = readQtProperty(*item.control, prop.PropName);
    return true;
}

void writeProperty(const TLayoutItem& item, const TLayoutClass* cls, const TPropIniInfo& prop, const QString& text)
{
    if (prop.Write) {
        prop.Write(item, text);
        return;
    }
    // Same order as reading; a column property that no class writes is dropped.
    if (cls && cls->Write && cls->Write(item, prop.PropName, text))
        return;
    if (item.column < 0)
        writeQtProperty(*item.control, prop.PropName, text);
}

void saveProperties(const TLayoutItem& item, const TLayoutClass* cls, const TPropIniInfos& props, IniFile& ini,
                    const QString& section, const QString& prefix)
{
    for (const TPropIniInfo& prop : props) {
        QString text;
        if (readProperty(item, cls, prop, text))
            ini.writeString(section, key(prefix, prop.IniKey), text);
    }
}

void saveColumns(QObject& grid, const TLayoutClass& cls, const TClassPropIniInfos& infos, IniFile& ini, const QString& section,
                 const QString& prefix)
{
    const TClassPropIniInfo* entry = columnEntry(infos);
    if (!entry)
        return;
    // A column without a field has no name to store under and is skipped. Keys carry the field
    // name, not the position, so a reordered grid still finds its columns.
    const QStringList fields = cls.ColumnFields(grid);
    for (int i = 0; i < fields.size(); ++i)
        if (!fields.at(i).isEmpty())
            saveProperties({&grid, i}, &cls, entry->Props, ini, section, columnPrefix(prefix, fields.at(i)));
}

// The columns come back in their stored order. A column whose field is gone is ignored, a column
// stored for no field (a new one) keeps its position, and the stored columns fill the other
// positions in the order of their stored indices.
void restoreColumns(QObject& grid, const TLayoutClass& cls, const TClassPropIniInfos& infos, const IniFile& ini,
                    const QString& section, const QString& prefix)
{
    const TClassPropIniInfo* entry = columnEntry(infos);
    if (!entry)
        return;
    const QStringList fields = cls.ColumnFields(grid);
    const int count = int(fields.size());
    const bool movable = cls.ColumnsMovable && cls.ColumnsMovable(grid);
    const bool resizable = cls.ColumnsResizable && cls.ColumnsResizable(grid);
    const TPropIniInfo* indexProp = nullptr;
    for (const TPropIniInfo& prop : entry->Props)
        if (prop.PropName == IndexProp)
            indexProp = &prop;

    // Stored index of each column as it stands (-1: none stored).
    std::vector<int> stored(size_t(count), -1);
    // Whether any key of the column exists; a column with none gets no properties written.
    std::vector<bool> known(size_t(count), false);
    for (int i = 0; i < count; ++i) {
        if (fields.at(i).isEmpty())
            continue;
        const QString colPrefix = columnPrefix(prefix, fields.at(i));
        for (const TPropIniInfo& prop : entry->Props)
            known[size_t(i)] = known[size_t(i)] || ini.valueExists(section, key(colPrefix, prop.IniKey));
        int value = -1;
        // A negative or unreadable index counts as none stored.
        if (indexProp && readNumber(ini, section, key(colPrefix, indexProp->IniKey), value) && value >= 0)
            stored[size_t(i)] = value;
    }

    // target[j]: the column (by its position before restoring) that goes to position j.
    std::vector<int> target(size_t(count), -1);
    std::vector<int> ordered;
    // When the grid is not movable, every column keeps its position.
    for (int i = 0; i < count; ++i) {
        if (movable && stored[size_t(i)] >= 0)
            ordered.push_back(i);
        else
            target[size_t(i)] = i;
    }
    // A stable sort keeps columns with equal stored indices in their current order.
    std::stable_sort(ordered.begin(), ordered.end(), [&](int a, int b) { return stored[size_t(a)] < stored[size_t(b)]; });
    // There are exactly as many free positions as ordered columns, so next never runs past the
    // end.
    auto next = ordered.begin();
    for (int j = 0; j < count; ++j)
        if (target[size_t(j)] < 0)
            target[size_t(j)] = *next++;

    std::vector<int> current(static_cast<size_t>(count));  // current[p]: the column now at position p
    for (int p = 0; p < count; ++p)
        current[size_t(p)] = p;
    // Example: fields A, B, C, stored indices A=2, B=0, C none. C keeps position 2, B fills 0 and
    // A fills 1, so target is [1,0,2]. At j=0, B sits at 1 and is given Index 0, making current
    // [1,0,2]. A and C are then already in place.
    for (int j = 0; j < count; ++j) {
        const int column = target[size_t(j)];
        const int at = int(std::find(current.begin(), current.end(), column) - current.begin());
        const TLayoutItem item{&grid, at};
        // Positions before j are settled, so at ≥ j. current mirrors the Index write as a move
        // from at to j, so later lookups find each column where the grid now has it.
        if (movable && at != j && indexProp) {
            writeProperty(item, &cls, *indexProp, QString::number(j));
            current.erase(current.begin() + at);
            current.insert(current.begin() + j, column);
        }
        if (!known[size_t(column)])
            continue;
        const QString colPrefix = columnPrefix(prefix, fields.at(column));
        // The column is now at j, so its other properties go to position j.
        const TLayoutItem placed{&grid, j};
        for (const TPropIniInfo& prop : entry->Props) {
            const QString name = key(colPrefix, prop.IniKey);
            if (prop.PropName == IndexProp || !ini.valueExists(section, name))
                continue;
            const QString text = ini.readString(section, name);
            // Width is written only for a resizable grid and a positive whole number, so "0" or
            // "abc" leaves the width as it is.
            if (prop.PropName == WidthProp) {
                int width = 0;
                if (!resizable || !readNumber(ini, section, name, width) || width <= 0)
                    continue;
            }
            writeProperty(placed, &cls, prop, text);
        }
    }
}

bool sameScreen(const IniFile& ini, const QString& section, const QString& prefix)
{
    // A missing or non-positive stored size counts as the same screen, so layouts stored without
    // ScrX/ScrY still restore. A stored width of 1280 on a 1920 screen gives 1.5 and blocks the
    // restore.
    const QSize screen = LayoutScreenSize();
    auto scale = [&](const QString& name, int current) {
        int stored = 0;
        if (!readNumber(ini, section, key(prefix, name), stored) || stored <= 0)
            return 1.0;
        return double(current) / double(stored);
    };
    return scale(QStringLiteral("ScrX"), screen.width()) == 1.0 && scale(QStringLiteral("ScrY"), screen.height()) == 1.0;
}

TPropIniInfos boundsProps()
{
    return {{QStringLiteral("Left"), QStringLiteral("PsX"), {}, {}},
            {QStringLiteral("Top"), QStringLiteral("PsY"), {}, {}},
            {QStringLiteral("Width"), QStringLiteral("SzX"), {}, {}},
            {QStringLiteral("Height"), QStringLiteral("SzY"), {}, {}}};
}

}  // namespace

TClassPropIniInfo DefaultClassPropIniInfo(const QString& className)
{
    // An unknown class gives no properties. It still matches in SaveLayout, which then writes only
    // the screen keys.
    TClassPropIniInfo info{className, {}};
    if (className == QLatin1String("TForm")) {
        info.Props = boundsProps();
        info.Props << TPropIniInfo{QStringLiteral("WindowState"), QStringLiteral("WndState"), {}, {}};
    } else if (className == QLatin1String("TCustomDbGrid") || className == QLatin1String("TTreeView") ||
               className == QLatin1String("TPanel")) {
        info.Props = boundsProps();
    } else if (className == ColumnClass) {
        info.Props = {{IndexProp, QStringLiteral("idx"), {}, {}},
                      {WidthProp, QStringLiteral("wdth"), {}, {}},
                      {QStringLiteral("Visible"), QStringLiteral("vsbl"), {}, {}}};
    }
    return info;
}

TClassPropIniInfo MakeClassPropIniInfo(const QString& className, const TPropIniInfos& props)
{
    return TClassPropIniInfo{className, props};
}

void SaveLayout(QObject* control, IniFile* ini, const QString& section, const TClassPropIniInfos& infos, const QString& prefix)
{
    // When no entry matches, only updateFile runs.
    if (infos.isEmpty() || !control || !ini || section.isEmpty() || prefix.isEmpty())
        return;
    const TClassPropIniInfo* entry = entryFor(*control, infos);
    if (entry) {
        const TLayoutClass* cls = registeredClass(entry->ClassName);
        const QSize screen = LayoutScreenSize();
        ini->writeString(section, key(prefix, QStringLiteral("ScrX")), QString::number(screen.width()));
        ini->writeString(section, key(prefix, QStringLiteral("ScrY")), QString::number(screen.height()));
        saveProperties({control, -1}, cls, entry->Props, *ini, section, prefix);
        if (cls && cls->ColumnFields)
            saveColumns(*control, *cls, infos, *ini, section, prefix);
    }
    ini->updateFile();
}

void RestoreLayout(QObject* control, IniFile* ini, const QString& section, const TClassPropIniInfos& infos, const QString& prefix)
{
    if (infos.isEmpty() || !control || !ini || section.isEmpty() || prefix.isEmpty())
        return;
    const TClassPropIniInfo* entry = entryFor(*control, infos);
    if (!entry || !sameScreen(*ini, section, prefix))
        return;
    const TLayoutClass* cls = registeredClass(entry->ClassName);
    if (cls && cls->BeforeRestore)
        cls->BeforeRestore(*control);
    const TLayoutItem item{control, -1};
    // Missing keys are skipped, so a partly stored layout applies what it has.
    for (const TPropIniInfo& prop : entry->Props) {
        const QString name = key(prefix, prop.IniKey);
        if (ini->valueExists(section, name))
            writeProperty(item, cls, prop, ini->readString(section, name));
    }
    if (cls && cls->ColumnFields)
        restoreColumns(*control, *cls, infos, *ini, section, prefix);
    if (cls && cls->AfterRestore)
        cls->AfterRestore(*control);
}

void RegisterLayoutClass(const TLayoutClass& layoutClass)
{
    // A replaced entry keeps its place in the list.
    for (TLayoutClass& c : registry()) {
        if (c.Name == layoutClass.Name) {
            c = layoutClass;
            return;
        }
    }
    registry() << layoutClass;
}

QSize LayoutScreenSize()
{
    // A test size counts only when valid. Without a primary screen the result is an invalid size.
    if (screenSizeForTests().isValid())
        return screenSizeForTests();
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->geometry().size() : QSize();
}

void SetLayoutScreenSizeForTests(const QSize& size) { screenSizeForTests() = size; }
