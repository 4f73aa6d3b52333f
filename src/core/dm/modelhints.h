#pragma once
// The repair card's model hint list (TDMClients::qrSelectDvcMdl): the distinct non-empty models
// of all repairs with their maker and type.
#include <QVariant>

class TReadOnlyQuery;

// Narrows the model hint list to a device type's and a maker's models (keys; Null for any). A
// list of another filter is closed, so that the next Open reads it so; one of the same filter
// stays as it is (its ReadsSameRowsAgain tells whether it is still current).
void SetModelHintFilter(TReadOnlyQuery& hints, const QVariant& type, const QVariant& maker);

// Opens a list that is not open yet with its columns and no rows: an editor can be bound to it
// before it is read (SetModelHintFilter, then Open again).
void OpenModelHintsUnread(TReadOnlyQuery& hints);
