#pragma once
// The grids of the pages (first the card's, hence the names): the options they share, the
// columns, the selected column, the cell editor opened from code, the audit column in italics,
// and the button of a column that opens a reference book for the current row.
#include "controls/wudlodbgrid.h"

#include <QObject>
#include <QPointer>
#include <functional>

// A grid of a card page: editing with titles, resizable columns, row lines, tabs, the selection
// always shown, a question before a delete, rows neither added nor deleted by the keyboard
// (the page's buttons do that); with indicator and column lines unless plain.
TwudloDBGrid* CardGrid(QWidget* parent, const char* name, bool plain = false);
TwudloColumn& AddCardColumn(TCustomWudloDBGrid& grid, const QString& field, const QString& title, int width,
                            bool readOnly = false);
// A date column at least as wide as its texts: a date, or a date with its time.
TwudloColumn& AddCardDateColumn(TCustomWudloDBGrid& grid, const QString& field, const QString& title, int width, bool withTime);
// Widens the column of that field so that each of the texts shows whole; never narrows it.
void WidenColumnToTexts(TCustomWudloDBGrid& grid, const QString& field, const QStringList& texts);
// The column index (among the grid's columns) of the current cell, -1 with none.
int SelectedIndex(const TCustomWudloDBGrid& grid);
// Makes the column of that index the current cell's column on the current row.
void SetSelectedIndex(TCustomWudloDBGrid& grid, int columnIndex);
// Opens the cell editor on the current cell (as F2 does).
void OpenCellEditor(TCustomWudloDBGrid& grid);
// The audit column (clcLog) in italics.
void ItalicAuditColumn(TCustomWudloDBGrid& grid);

// The button drawn at the right of a column's cell on the current row: a click on it, or
// Ctrl+Enter in that column, runs the action. A disabled button is drawn disabled and does
// nothing.
class TGridColumnButton : public QObject {
    Q_OBJECT
public:
    TGridColumnButton(TCustomWudloDBGrid& grid, const QString& fieldName, std::function<void()> action);

    bool Enabled() const { return m_enabled; }
    void SetEnabled(bool enabled);
    // The button's rectangle on the current row, in the grid's viewport; empty when not shown.
    QRect ButtonRect() const;
    void Click();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void draw(QPainter& canvas, const QRect& cell, bool current) const;

    QPointer<TCustomWudloDBGrid> m_grid;
    QString m_fieldName;
    std::function<void()> m_action;
    bool m_enabled = true;
};
