#pragma once
// The data module's shop: the goods on sale and the basket. The rules of a sale come with the
// shop page.
#include "core/dm/dmpart.h"
#include "platform/dataset/memdataset.h"
#include "platform/dataset/query.h"

class TDMShop : private TDataModulePart {
public:
    explicit TDMShop(TDM& dm);

    TReadOnlyQuery qrShopAvl{&m_db, QStringLiteral("qrShopAvl")};
    TMemDataSet bdsShopBsk{QStringLiteral("bdsShopBsk")};
    // The basket starts empty with every connection (once its fields are defined).
    void CreateShopBasket();
};

TDMShop* ShopPartOfDM();
inline constexpr TPartHandle<TDMShop> DMShop{&ShopPartOfDM};
