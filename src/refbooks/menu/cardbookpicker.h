#pragma once
// The answer to the repair card's book requests: a flat list opens the flat book, a tree the
// tree book, a check list the check-box picker. A book already open (the value list of an item
// opened from the items' own book) is not reused: a second instance serves the request.
#include "coreui/bookrequest.h"
#include "coreui/checklistrequest.h"

class QWidget;

// The chosen key (Null when nothing was chosen); for a check list the checked texts in the
// picker's order (empty when cancelled).
QVariant PickFromReferenceBook(QWidget* owner, const TCardBookRequest& request);

// The check-box picker with the whole answer: OK or not, the keys and texts ticked.
TCheckListAnswer PickCheckedRows(QWidget* owner, const TCheckListRequest& request);
