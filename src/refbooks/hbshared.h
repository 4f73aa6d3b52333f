#pragma once
// What the reference books share: the pictures of the books and their grids' layout entries.
#include "core/formsaver.h"

#include <QIcon>

class TDataSet;

// Pictures of the books' image list by their numbers: 4/5 a folder (closed, selected), 8 an
// element, 18/19 the root (closed, selected); an icon with the selected picture in its
// selected mode for the folder (4) and the root (18).
QIcon BookImage(int number);
// Tool-bar pictures by name ("list-add", "list-remove", "go-up", "go-down", "view-list-tree",
// "view-preview", "go-parent-folder").
QIcon BookToolIcon(const char* name);

// The layout saver's entries for a book's grid columns: their defaults, but their visibility is
// not restored (a book shows the columns its caller asks for).
TClassPropIniInfo BookColumnLayoutInfo();

// Before a book closes its pending row is stored. A write that fails keeps the row as typed and
// the user is told why (the dataset's report, a rule's message); true when no row is left
// pending, also when a rule threw the row away.
bool StorePendingRowBeforeClose(TDataSet* dataSet);
