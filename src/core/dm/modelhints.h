#pragma once
// The repair card's model hint list (TDMClients::qrSelectDvcMdl): the distinct non-empty models
// of all repairs with their maker and type.
#include <QVariant>

class TReadOnlyQuery;

// Narrows the model hint list to a device type's and a maker's models (keys; Null for any) and
// closes it: the next Open reads it so.
void SetModelHintFilter(TReadOnlyQuery& hints, const QVariant& type, const QVariant& maker);
