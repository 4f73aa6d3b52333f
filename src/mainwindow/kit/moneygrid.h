#pragma once
// What the three grids of money rows share (the repair's, the warehouse document's and the
// journal of all money): their columns and look, the image of an amount's operation, and the
// place that runs a user's action on them. Their add, edit and delete buttons are a grid
// page's (gridpage.h).
#include "platform/currency.h"

#include <QList>
#include <QVariant>
#include <functional>

class QAction;
class QWidget;
class TCustomWudloDBGrid;
class TDataSet;

struct TMoneyColumn {
    const char* field;
    const char* title;
    int width;
    bool readOnly = false;
};

// Who adds a money row: the user in this window, or the fiscal receipt window for a receipt it
// printed (its text then goes into the note, and the grid is left alone).
enum class TMoneyOrigin { User, FiscalReceipt };

// The grid's columns, the bold amount and the italic audit text; editing, deletion confirmed,
// no row added or deleted by the keyboard.
void SetupMoneyGrid(TCustomWudloDBGrid& grid, const QList<TMoneyColumn>& columns, const QString& hint = QString());
// The current row's cell of a column (its index in the grid's columns).
void SelectGridColumn(TCustomWudloDBGrid& grid, int column);
// After a row was added for the user from a menu: the column selected, the grid focused, its
// editor open.
void FocusMoneyCell(TCustomWudloDBGrid& grid, int column);

// The stock image of an operation: 43 income, 44 expense, -1 none.
int MoneyImageIndex(Currency amount);
// The operation column (clcOpr) shows the image of the row's amount beside its text: at the
// cell's right − 18, or at its left + 2 when mirrorable and the grid runs right to left.
void DrawOperationImages(TCustomWudloDBGrid& grid, bool mirrorable);
// A menu item shows the stock image of that index (-1: none), kept as its "imageIndex".
void SetItemImage(QAction* item, int index);
int ItemImage(const QAction* item);

// Runs a user's action: a silent abort ends it quietly, any other error is shown.
bool RunMoneyAction(const std::function<void()>& action);
