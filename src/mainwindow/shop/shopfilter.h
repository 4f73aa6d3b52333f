#pragma once
// The shop's stock list narrowed as the page's controls ask: the values of the availability's
// parameters [pTMCNm], [pUpID], [pSthID] and [pCmptb], "%" meaning any. The typed name is bound
// as a pattern that finds it anywhere, its own "%" and "_" taken literally.
#include <QString>
#include <QVariant>

struct TShopStockAsk {
    bool nameFilterOn = false;
    QString name;  // what the name filter's edit holds
    bool folderFilterOn = false;
    QVariant folder;  // the chosen folder (0 the root "all"), Null none
    bool warehouseFilterOn = false;
    QVariant warehouse;  // the chosen warehouse, Null none
    QVariant analogueGroup;  // the analogue-only switch's group, Null while it is up
};

struct TShopStockParams {
    QVariant name;
    QVariant folder;
    QVariant warehouse;
    QVariant analogueGroup;
};

TShopStockParams ShopStockParams(const TShopStockAsk& ask);
