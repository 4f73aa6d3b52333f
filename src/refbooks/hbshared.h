#pragma once
// What the reference books share: running a step of the user's that may fail as the event loop
// would (a silent abort ends it, any other error is shown), and the pictures of the books.
#include "core/formsaver.h"

#include <QIcon>
#include <functional>

// Runs the step; false when it ended with an exception (shown unless it was a silent abort).
bool RunBookStep(const std::function<void()>& step);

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
