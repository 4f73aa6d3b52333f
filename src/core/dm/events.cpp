/*
 * Points the events handle at the data module's Events member, or null while there is no module.
 */
#include "core/dm/events.h"

#include "core/frm_dm.h"

TDMEvents* EventsPartOfDM() { return DM ? &DM->Events : nullptr; }

TDMEvents::TDMEvents(TDM& dm) : TDataModulePart(dm) {}
