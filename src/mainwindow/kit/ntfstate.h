#pragma once
// The send state of a notification as the two notification grids draw it: the state's text
// with a picture of the stock image list at the cell's right (left in right-to-left grids).
#include <QVariant>

class TCustomWudloDBGrid;

// The stock image of a state: 0 waiting 30, 1 processing 31, 2 sent 32, 11 and above (a
// failure) 33; none (-1) for an empty state, 3 to 10 and negative states.
int NtfStateImage(const QVariant& state);

// Draws the pictures in the grid's column of the state text (clcStsStr).
void DrawNtfStateImages(TCustomWudloDBGrid& grid);

// The width of the state column that shows every state's text whole, with its picture.
int NtfStateColumnWidth(const TCustomWudloDBGrid& grid);
