/*
 * Makes the data module's open datasets re-read their localised names and rebuilds the fiscal
 * register's units.
 */
#include "core/localisednames.h"

#include "core/frm_dm.h"
#include "platform/dataset/datasethelpers.h"

void ReadLocalisedNames()
{
    if (!DM)
        return;
    RefreshIfActive(DM->tbDvcSts);
    RefreshIfActive(DM->tbWrntUnt);
    DM->FillFRUnits();
}
