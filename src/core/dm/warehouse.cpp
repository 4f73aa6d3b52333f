#include "core/dm/warehouse.h"

#include "core/frm_dm.h"

TDMWarehouse* WarehousePartOfDM() { return DM; }

TDMWarehouse::TDMWarehouse(TDM& dm) : TDataModulePart(dm)
{
    tbTMC.SetIndexFieldNames(QStringLiteral("TMCNm"));
    tbLoadTMC.CreateDataSet();
}
