#pragma once
// The flags of a work, material or warehouse document row (field Flgs, Null counts as 1): bit 0
// posted ("Проведен"), bit 1 warranty ("Гарантия"). One painter and one click routine serve
// every grid that shows them in its clcFlgs column; the flag popup edits them.
#include <QPainter>
#include <QStringList>
#include <functional>

class TCustomWudloDBGrid;
struct TGridDrawState;

// Edits flags as one check box per text (bit i for text i): 1 confirmed, 2 cancelled. The flag
// popup installs it when it is created; with none installed the flags cells are not edited.
using TEditFlagsProc = std::function<int(const QStringList& texts, int& flags)>;
void SetFlagsEditor(TEditFlagsProc editor);
bool FlagsEditorInstalled();

// The names of the flags, from bit 0 up.
QStringList FlagNames();

// The marks of a row's flags laid out from the cell's left edge: the posted mark first, the
// warranty mark second; a mark whose bit is clear keeps its place empty.
struct TFlagMark {
    QString text;
    QColor background;
    QRect rect;
};
QList<TFlagMark> FlagMarks(int flags, const QRect& cell, const QFontMetrics& metrics);

// Paints the flags cell of the grid's row being painted (an empty dataset shows none).
void DrawFlagsCell(TCustomWudloDBGrid& grid, QPainter& canvas, const QRect& rect, const TGridDrawState& state);
// A click on the flags cell: the popup on the current row's flags; a confirmed change is written
// and posted. The grid's selected column becomes returnColumn in every case.
void FlagsCellClick(TCustomWudloDBGrid& grid, int returnColumn);
// Paints the grid's clcFlgs column and edits it on a click (the selection returns to returnColumn).
void WireFlagsColumn(TCustomWudloDBGrid& grid, int returnColumn);
