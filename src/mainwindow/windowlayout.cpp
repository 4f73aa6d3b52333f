/*
 * Saves and restores a window's place and a grid's columns in one IniFile section, every key
 * starting with the caller's prefix. Restoring a window reads nothing unless a width was saved.
 * Grid keys carry the column's field name (prefix_Field_Index, _Width, _Visible), so saved values
 * follow a column by its field rather than by its position.
 */
#include "windowlayout.h"

#include "controls/wudlodbgrid.h"
#include "platform/ini/inifile.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

void SaveLayout(const QWidget& window, IniFile& settings, const QString& section, const QString& prefix)
{
    // The normal geometry, when Qt keeps one, stores the unmaximized size, so a maximized window
    // does not save the whole screen as its size.
    const QRect r = window.normalGeometry().isValid() ? window.normalGeometry() : window.geometry();
    settings.writeInteger(section, prefix + QStringLiteral("Left"), r.left());
    settings.writeInteger(section, prefix + QStringLiteral("Top"), r.top());
    settings.writeInteger(section, prefix + QStringLiteral("Width"), r.width());
    settings.writeInteger(section, prefix + QStringLiteral("Height"), r.height());
    settings.writeBool(section, prefix + QStringLiteral("Maximized"), window.isMaximized());
}

void RestoreLayout(QWidget& window, const IniFile& settings, const QString& section, const QString& prefix)
{
    // The saved width is the marker: without it the window keeps its current place and state.
    if (!settings.valueExists(section, prefix + QStringLiteral("Width")))
        return;
    QRect r(settings.readInteger(section, prefix + QStringLiteral("Left"), window.x()),
            settings.readInteger(section, prefix + QStringLiteral("Top"), window.y()),
            settings.readInteger(section, prefix + QStringLiteral("Width"), window.width()),
            settings.readInteger(section, prefix + QStringLiteral("Height"), window.height()));
    // A place saved on a screen that is gone comes back onto the primary screen.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect available = screen->availableVirtualGeometry();
        // Only the top-left corner moves; the saved size is kept.
        if (!available.intersects(r))
            r.moveTopLeft(available.topLeft());
    }
    // A size of 100 or less on either side leaves the geometry as it is (for example 80 by 600),
    // but the maximized flag below is still applied.
    if (r.width() > 100 && r.height() > 100)
        window.setGeometry(r);
    // The maximized flag is added after the geometry, so leaving the maximized state returns the
    // window to the restored place.
    if (settings.readBool(section, prefix + QStringLiteral("Maximized"), false))
        window.setWindowState(window.windowState() | Qt::WindowMaximized);
}

void SaveGridLayout(const TCustomWudloDBGrid& grid, IniFile& settings, const QString& section, const QString& prefix)
{
    const TwudloDBGridColumns& columns = grid.Columns();
    for (int i = 0; i < columns.Count(); ++i) {
        const TwudloColumn& column = columns[i];
        // For example, prefix "Doc" and field "Price" give keys such as "Doc_Price_Width".
        const QString key = prefix + QLatin1Char('_') + column.FieldName() + QLatin1Char('_');
        settings.writeInteger(section, key + QStringLiteral("Index"), i);
        settings.writeInteger(section, key + QStringLiteral("Width"), column.Width());
        settings.writeBool(section, key + QStringLiteral("Visible"), column.Visible());
    }
}

void RestoreGridLayout(TCustomWudloDBGrid& grid, const IniFile& settings, const QString& section, const QString& prefix)
{
    TwudloDBGridColumns& columns = grid.Columns();
    // Order first (by the saved index), then widths and visibility.
    for (int target = 0; target < columns.Count(); ++target) {
        for (int i = 0; i < columns.Count(); ++i) {
            const QString key = prefix + QLatin1Char('_') + columns[i].FieldName() + QStringLiteral("_Index");
            // If two columns share a saved index, the first one found wins.
            if (settings.valueExists(section, key) && settings.readInteger(section, key, -1) == target && i != target) {
                columns.Move(i, target);
                break;
            }
        }
    }
    for (int i = 0; i < columns.Count(); ++i) {
        TwudloColumn& column = columns[i];
        const QString key = prefix + QLatin1Char('_') + column.FieldName() + QLatin1Char('_');
        const int width = settings.readInteger(section, key + QStringLiteral("Width"), column.Width());
        // A zero or negative saved width keeps the current width.
        if (width > 0)
            column.SetWidth(width);
        column.SetVisible(settings.readBool(section, key + QStringLiteral("Visible"), column.Visible()));
    }
}
