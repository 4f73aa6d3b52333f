#pragma once
// Small routines that the grids of the main window's pages and of the other windows share.
#include "core/formsaver.h"

#include <QColor>
#include <QVariant>

class QFont;
class TCustomWudloDBGrid;
class TwudloColumn;

// The grid column whose field name equals name without regard to case, or null.
TwudloColumn* FindColumnByFieldName(TCustomWudloDBGrid& grid, const QString& name);
// Null, or a text that holds no character above the blank (code 32).
bool IsBlankValue(const QVariant& value);
// The look of a lookup cell whose item is disabled: italic, struck out, in the grey text colour.
void SetGrayedLook(bool enabled, QFont& font, QColor& fontColor);
// A cell painted in the grey text colour (a row the user may not change), otherwise as usual:
// called from a grid's cell properties, which paint the cell with it.
void DrawCellGrayed(QColor& fontColor);
// The main window's layout descriptions: windows with their defaults, grid columns with theirs,
// grids with no properties of their own (their columns only).
const TClassPropIniInfos& LayoutClassInfos();
