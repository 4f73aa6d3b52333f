#include "core/dm/shop.h"

#include "core/frm_dm.h"

TDMShop* ShopPartOfDM() { return DM; }

TDMShop::TDMShop(TDM& dm) : TDataModulePart(dm) {}

void TDMShop::CreateShopBasket()
{
    bdsShopBsk.Close();
    if (bdsShopBsk.FieldCount() > 0)
        bdsShopBsk.CreateDataSet();
}
