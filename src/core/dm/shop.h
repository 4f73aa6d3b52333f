#pragma once
// The data module's shop: the goods on sale, the basket, and the rows a sale writes (the shop
// document, its warehouse document with the goods moved, its money) with their small rules:
// dates and defaults of new rows, stamps, the basket's amounts.
#include "core/dm/dmpart.h"
#include "platform/dataset/datasource.h"
#include "platform/dataset/hzdataset.h"
#include "platform/dataset/memdataset.h"
#include "platform/dataset/query.h"

class TDMShop : private TDataModulePart {
public:
    explicit TDMShop(TDM& dm);

    TReadOnlyQuery qrShopAvl{&m_db, QStringLiteral("qrShopAvl")};
    // The basket: SthID, SthNm, TMCID, TMCArt, TMCNm, Qnt, Prc, Wrnt, WrntUnt, the warranty
    // unit's name luWrntUnt and the amount clcAmnt (no discount).
    TMemDataSet bdsShopBsk{QStringLiteral("bdsShopBsk")};
    TDataSource dsShopBsk{&bdsShopBsk};
    // The basket starts empty with every connection.
    void CreateShopBasket();

    // ---- a sale: the shop document (:pShopDoc), its warehouse documents, their rows
    // (:pTMCDoc) and its money rows
    THZQuery qrShopDoc{&m_db, QStringLiteral("qrShopDoc")};
    THZQuery qrShopTMCDoc{&m_db, QStringLiteral("qrShopTMCDoc")};
    THZQuery qrShopTMCMv{&m_db, QStringLiteral("qrShopTMCMv")};
    THZQuery qrShopCsh{&m_db, QStringLiteral("qrShopCsh")};
    // The warranty (Wrnt, WrntUnt) of the latest shop sale of a goods item (:pTMCID) that gave
    // one; the rows counted as the totals count them (:pIgnFlgs).
    TReadOnlyQuery qrShopTMCLastWrnt{&m_db, QStringLiteral("qrShopTMCLastWrnt")};

    void qrShopCshAfterInsert(TDataSet& ds);
    void qrShopCshBeforePost(TDataSet& ds);
    void qrShopTMCDocAfterInsert(TDataSet& ds);
    void qrShopTMCDocBeforePost(TDataSet& ds);
    void qrShopTMCMvAfterInsert(TDataSet& ds);
    void qrShopTMCMvBeforePost(TDataSet& ds);
    void bdsShopBskCalcFields(TDataSet& ds);

    // Once, when the whole module is built: statements, fields and events.
    void WireShopRules();
};

TDMShop* ShopPartOfDM();
inline constexpr TPartHandle<TDMShop> DMShop{&ShopPartOfDM};
