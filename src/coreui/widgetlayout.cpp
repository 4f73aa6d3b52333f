/*
 * Registers four layout classes with the layout saver: windows, data grids, tree views and plain
 * containers. Each class has a BelongsTo test plus Read and Write callbacks that turn a named
 * property into text and back. Bounds are kept as Left/Top/Width/Height, taken from the normal
 * geometry while a window is maximised, minimised or full screen. Grid items with a column index
 * keep that column's Index, Width and Visible. A window also keeps WindowState as an ordinal, is
 * set to normal by BeforeRestore, and is pulled back onto a screen by AfterRestore.
 */
#include "coreui/widgetlayout.h"

#include "controls/wudlodbgrid.h"
#include "core/formsaver.h"

#include <QGuiApplication>
#include <QScreen>
#include <QSplitter>
#include <QTreeView>
#include <QWidget>
#include <limits>

namespace {

// Null when the item's control is not a QWidget; every reader and writer below then returns false.
QWidget* widgetOf(const TLayoutItem& item) { return qobject_cast<QWidget*>(item.control); }

// Spaces around the number are allowed, and value is overwritten even on failure, so callers look
// only at the returned flag.
bool toNumber(const QString& text, int& value)
{
    bool ok = false;
    value = text.trimmed().toInt(&ok);
    return ok;
}

// "True"/"False" as stored; "1"/"0" are read too.
bool toBool(const QString& text, bool& value)
{
    // Case is ignored, so "TRUE" and "true" both read. On an unrecognised text, value is left as
    // it was and false is returned.
    const QString t = text.trimmed();
    if (t.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 || t == QLatin1String("1"))
        value = true;
    else if (t.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0 || t == QLatin1String("0"))
        value = false;
    else
        return false;
    return true;
}

// The capitalised form is what toBool reads back, so a written value round-trips.
QString boolText(bool value) { return value ? QStringLiteral("True") : QStringLiteral("False"); }

bool windowShownOtherThanNormal(const QWidget& w)
{
    // Any one of the three display flags counts; other state flags, such as Qt::WindowActive, are
    // ignored.
    return w.windowState() & (Qt::WindowMaximized | Qt::WindowMinimized | Qt::WindowFullScreen);
}

// The bounds a window keeps: its normal ones while it is maximised or minimised.
QRect keptBounds(const QWidget& w)
{
    // An invalid normal geometry falls back to the current one, so the result is always a usable
    // rectangle.
    if (w.isWindow() && windowShownOtherThanNormal(w) && w.normalGeometry().isValid())
        return w.normalGeometry();
    return w.geometry();
}

// A window is placed by its frame, so that the title bar comes back where it was (whether a
// window manager draws one or not); its size is that of its inside. Another widget: its place
// in its parent.
QPoint keptPosition(const QWidget& w)
{
    if (!w.isWindow())
        return w.geometry().topLeft();
    if (windowShownOtherThanNormal(w) && w.normalGeometry().isValid())
        return w.normalGeometry().topLeft() - (w.geometry().topLeft() - w.frameGeometry().topLeft());
    return w.frameGeometry().topLeft();
}

// Left and Top come from keptPosition and Width and Height from keptBounds, so a maximised window
// reports its normal size. Any other property name returns false and leaves text untouched.
bool readBounds(const QWidget& w, const QString& property, QString& text)
{
    const QRect r = keptBounds(w);
    if (property == QLatin1String("Left"))
        text = QString::number(keptPosition(w).x());
    else if (property == QLatin1String("Top"))
        text = QString::number(keptPosition(w).y());
    else if (property == QLatin1String("Width"))
        text = QString::number(r.width());
    else if (property == QLatin1String("Height"))
        text = QString::number(r.height());
    else
        return false;
    return true;
}

// A width given to a widget that a splitter holds goes to the splitter's share of it.
bool setSplitterWidth(QWidget& w, int width)
{
    // Only a horizontal splitter that is the widget's direct parent takes the width; otherwise the
    // caller sets the geometry itself.
    auto* splitter = qobject_cast<QSplitter*>(w.parentWidget());
    if (!splitter || splitter->orientation() != Qt::Horizontal)
        return false;
    const int index = splitter->indexOf(&w);
    QList<int> sizes = splitter->sizes();
    if (index < 0 || index >= sizes.size())
        return false;
    // The widest other pane absorbs the change, and ties go to the first such pane. For example,
    // sizes [300,500,200] with pane 0 set to 400 give pane 1 500+300-400 = 400, so the sizes
    // become [400,400,200].
    int widest = -1;
    for (int i = 0; i < sizes.size(); ++i)
        if (i != index && (widest < 0 || sizes.at(i) > sizes.at(widest)))
            widest = i;
    // A splitter with a single pane has no other pane to take the difference; the pane's share is
    // still set. A shrink below zero is clamped to 0.
    if (widest >= 0)
        sizes[widest] = qMax(0, sizes.at(widest) + sizes.at(index) - width);
    sizes[index] = width;
    splitter->setSizes(sizes);
    return true;
}

bool writeBounds(QWidget& w, const QString& property, const QString& text)
{
    // A known name returns true even when its text is not a number, so an unusable saved value
    // counts as handled rather than unknown.
    const bool known = property == QLatin1String("Left") || property == QLatin1String("Top") ||
                       property == QLatin1String("Width") || property == QLatin1String("Height");
    int value = 0;
    if (!known || !toNumber(text, value))
        return known;  // a text that is not a number is ignored
    // Zero or negative widths and heights are skipped, and a window's width never goes through a
    // splitter.
    if (w.isWindow()) {
        // move() places a window's frame; resize() sizes its inside.
        if (property == QLatin1String("Left"))
            w.move(value, w.pos().y());
        else if (property == QLatin1String("Top"))
            w.move(w.pos().x(), value);
        else if (value > 0)
            w.resize(property == QLatin1String("Width") ? QSize(value, w.height()) : QSize(w.width(), value));
        return true;
    }
    QRect r = w.geometry();
    if (property == QLatin1String("Left"))
        r.moveLeft(value);
    else if (property == QLatin1String("Top"))
        r.moveTop(value);
    else if (property == QLatin1String("Width")) {
        // A zero or negative width is ignored. A width taken by a horizontal splitter leaves the
        // geometry alone.
        if (value <= 0 || (!w.isWindow() && setSplitterWidth(w, value)))
            return true;
        r.setWidth(value);
    } else {
        if (value <= 0)
            return true;
        r.setHeight(value);
    }
    // Only one property changes per call: a changed top-left means Left or Top was written and
    // needs a move, otherwise Width or Height needs a resize.
    if (r.topLeft() != w.pos())
        w.move(r.topLeft());
    else
        w.resize(r.size());
    return true;
}

bool readWidget(const TLayoutItem& item, const QString& property, QString& text)
{
    const QWidget* w = widgetOf(item);
    // A column index of 0 or more names a grid column, which this reader does not handle, so only
    // whole widgets (column < 0) are read.
    return w && item.column < 0 && readBounds(*w, property, text);
}

bool writeWidget(const TLayoutItem& item, const QString& property, const QString& text)
{
    QWidget* w = widgetOf(item);
    return w && item.column < 0 && writeBounds(*w, property, text);
}

// ---------------------------------------------------------------- windows

int stateOrdinal(const QWidget& w)
{
    // Full screen wins over maximised, and maximised over minimised. For example,
    // minimised|maximised reads as lwsMaximized.
    const Qt::WindowStates s = w.windowState();
    if (s & Qt::WindowFullScreen)
        return lwsFullScreen;
    if (s & Qt::WindowMaximized)
        return lwsMaximized;
    if (s & Qt::WindowMinimized)
        return lwsMinimized;
    return lwsNormal;
}

bool readWindow(const TLayoutItem& item, const QString& property, QString& text)
{
    const QWidget* w = widgetOf(item);
    // Only WindowState is handled here; the bounds fall through to readWidget.
    if (w && property == QLatin1String("WindowState")) {
        text = QString::number(stateOrdinal(*w));
        return true;
    }
    return readWidget(item, property, text);
}

bool writeWindow(const TLayoutItem& item, const QString& property, const QString& text)
{
    QWidget* w = widgetOf(item);
    if (!w || property != QLatin1String("WindowState"))
        return writeWidget(item, property, text);
    int ordinal = 0;
    // A text that is not a number is ignored but still reported as handled.
    if (!toNumber(text, ordinal))
        return true;
    // Only the display flags are replaced; flags such as Qt::WindowActive are carried over into
    // every new state.
    const Qt::WindowStates plain = w->windowState() & ~(Qt::WindowMaximized | Qt::WindowMinimized | Qt::WindowFullScreen);
    switch (ordinal) {
    case lwsNormal:
        w->setWindowState(plain);
        break;
    case lwsMinimized:
        w->setWindowState(plain | Qt::WindowMinimized);
        break;
    case lwsMaximized:
        w->setWindowState(plain | Qt::WindowMaximized);
        break;
    case lwsFullScreen:
        w->setWindowState(plain | Qt::WindowFullScreen);
        break;
    default:
        break;  // no such state
    }
    return true;
}

// A window whose title bar shows on no available screen moves onto the nearest one, made no
// larger than that screen.
void keepOnScreen(QWidget& w)
{
    // Works on the frame rectangle at the kept position, so a maximised window is judged and
    // placed by its normal bounds.
    const QRect inside = keptBounds(w);
    const QPoint position = keptPosition(w);
    const QSize frameExtra = w.frameGeometry().size() - w.geometry().size();
    const QRect bounds(position, inside.size() + frameExtra);
    const QList<QScreen*> screens = QGuiApplication::screens();
    // With no screen at all, the window is left where it is.
    if (screens.isEmpty())
        return;
    // The title bar: the frame above the inside (without a window manager, the inside's top line).
    const int titleY = position.y() + qMax(0, inside.top() - position.y()) / 2;
    // Three points are tested, each at most 20 px in from an edge. A window 30 wide uses 15 px, so
    // its left and right points never pass each other.
    const int reach = qMin(20, bounds.width() / 2);
    const QPoint titlePoints[] = {
        {bounds.left() + reach, titleY}, {bounds.center().x(), titleY}, {bounds.right() - reach, titleY}};
    const QScreen* nearest = nullptr;
    qint64 best = std::numeric_limits<qint64>::max();
    for (const QScreen* screen : screens) {
        const QRect area = screen->availableGeometry();
        // If any of the three title points lies in any screen's available area, the window is left
        // unchanged.
        for (const QPoint& point : titlePoints)
            if (area.contains(point))
                return;
        // The squared distance between centres is computed in 64 bits, so large coordinates cannot
        // overflow.
        const QPoint d = area.center() - bounds.center();
        const qint64 distance = qint64(d.x()) * d.x() + qint64(d.y()) * d.y();
        if (distance < best) {
            best = distance;
            nearest = screen;
        }
    }
    const QRect area = nearest->availableGeometry();
    // The frame is first shrunk to fit the area, then shifted inside it.
    QRect r(bounds.topLeft(), bounds.size().boundedTo(area.size()));
    // For example, with an area of 0..1919, a width of 800 and a left of 1500, the upper bound is
    // 1919-800+1 = 1120, so left becomes 1120.
    r.moveLeft(qBound(area.left(), r.left(), area.right() - r.width() + 1));
    r.moveTop(qBound(area.top(), r.top(), area.bottom() - r.height() + 1));
    // The inside shrinks by the same amount the frame lost, so the frame margins stay as they
    // were.
    const QSize size = inside.size() - (bounds.size() - r.size());
    const Qt::WindowStates state = w.windowState();
    const bool other = windowShownOtherThanNormal(w);
    // The window is set normal for the resize and move, so they set its normal bounds; the saved
    // state is then put back.
    if (other)
        w.setWindowState(state & ~(Qt::WindowMaximized | Qt::WindowMinimized | Qt::WindowFullScreen));
    w.resize(size);
    w.move(r.topLeft());
    if (other)
        w.setWindowState(state);
}

// ---------------------------------------------------------------- grids

TCustomWudloDBGrid* gridOf(const QObject& control) { return qobject_cast<TCustomWudloDBGrid*>(const_cast<QObject*>(&control)); }

// A negative column means the grid widget itself, handled like any other widget.
bool readGrid(const TLayoutItem& item, const QString& property, QString& text)
{
    TCustomWudloDBGrid* grid = gridOf(*item.control);
    if (!grid || item.column < 0)
        return readWidget(item, property, text);
    // An out-of-range column is not handled and returns false.
    if (item.column >= grid->Columns().Count())
        return false;
    const TwudloColumn& column = grid->Columns()[item.column];
    if (property == QLatin1String("Index"))
        text = QString::number(item.column);
    else if (property == QLatin1String("Width"))
        text = QString::number(column.Width());
    else if (property == QLatin1String("Visible"))
        text = boolText(column.Visible());
    else
        return false;
    return true;
}

bool writeGrid(const TLayoutItem& item, const QString& property, const QString& text)
{
    TCustomWudloDBGrid* grid = gridOf(*item.control);
    if (!grid || item.column < 0)
        return writeWidget(item, property, text);
    TwudloDBGridColumns& columns = grid->Columns();
    if (item.column >= columns.Count())
        return false;
    int number = 0;
    bool flag = false;
    if (property == QLatin1String("Index")) {
        // The column moves from its current index to the saved one; an out-of-range target is
        // ignored but still counts as handled.
        if (toNumber(text, number) && number >= 0 && number < columns.Count())
            columns.Move(item.column, number);
    } else if (property == QLatin1String("Width")) {
        // Zero or negative widths are ignored.
        if (toNumber(text, number) && number > 0)
            columns[item.column].SetWidth(number);
    } else if (property == QLatin1String("Visible")) {
        if (toBool(text, flag))
            columns[item.column].SetVisible(flag);
    } else {
        return false;
    }
    return true;
}

// Returns the field names in column order, or an empty list for a control that is not a grid.
QStringList gridColumnFields(const QObject& control)
{
    QStringList fields;
    if (const TCustomWudloDBGrid* grid = gridOf(control))
        for (int i = 0; i < grid->Columns().Count(); ++i)
            fields << grid->Columns()[i].FieldName();
    return fields;
}

}  // namespace

void InstallWidgetLayoutClasses()
{
    // A function-local flag makes every call after the first return at once, so each class is
    // registered only once.
    static bool installed = false;
    if (installed)
        return;
    installed = true;

    TLayoutClass form;
    form.Name = QStringLiteral("TForm");
    // Any top-level widget counts as a form.
    form.BelongsTo = [](const QObject& c) { return c.isWidgetType() && static_cast<const QWidget&>(c).isWindow(); };
    form.Read = readWindow;
    form.Write = writeWindow;
    // Clearing the display flags before the properties are written lets the bounds go to the
    // normal geometry; a saved WindowState can then set the state again.
    form.BeforeRestore = [](QObject& c) {
        auto& w = static_cast<QWidget&>(c);
        w.setWindowState(w.windowState() & ~(Qt::WindowMaximized | Qt::WindowMinimized | Qt::WindowFullScreen));
    };
    form.AfterRestore = [](QObject& c) { keepOnScreen(static_cast<QWidget&>(c)); };
    RegisterLayoutClass(form);

    TLayoutClass grid;
    grid.Name = QStringLiteral("TCustomDbGrid");
    grid.BelongsTo = [](const QObject& c) { return gridOf(c) != nullptr; };
    grid.Read = readGrid;
    grid.Write = writeGrid;
    grid.ColumnFields = gridColumnFields;
    // gridOf is dereferenced without a check, so these two need a control that BelongsTo accepted.
    grid.ColumnsResizable = [](const QObject& c) { return gridOf(c)->Options().testFlag(dgColumnResize); };
    grid.ColumnsMovable = [](const QObject& c) { return gridOf(c)->Options().testFlag(dgColumnMove); };
    RegisterLayoutClass(grid);

    TLayoutClass tree;
    tree.Name = QStringLiteral("TTreeView");
    // qobject_cast also matches subclasses of QTreeView.
    tree.BelongsTo = [](const QObject& c) { return qobject_cast<const QTreeView*>(&c) != nullptr; };
    tree.Read = readWidget;
    tree.Write = writeWidget;
    RegisterLayoutClass(tree);

    // Plain containers only: a grid or a tree is no panel.
    TLayoutClass panel;
    panel.Name = QStringLiteral("TPanel");
    panel.BelongsTo = [](const QObject& c) {
        // className is the most-derived class, so any subclass of QWidget or QFrame, grids and
        // trees included, fails this test.
        const char* name = c.metaObject()->className();
        return c.isWidgetType() && !static_cast<const QWidget&>(c).isWindow() &&
               (qstrcmp(name, "QWidget") == 0 || qstrcmp(name, "QFrame") == 0);
    };
    panel.Read = readWidget;
    panel.Write = writeWidget;
    RegisterLayoutClass(panel);
}
