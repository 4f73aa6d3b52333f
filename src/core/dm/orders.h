#pragma once
// The data module's orders that group repairs: the orders (a new one is dated today, one saved
// without a number is numbered "O-" and the next number of its counter, deleting one asks first)
// and the repairs that belong to them.
#include "core/dm/dmpart.h"
#include "platform/dataset/hzdataset.h"

class TDMOrders : private TDataModulePart {
public:
    explicit TDMOrders(TDM& dm);

    THZQuery qrOrd{&m_db, QStringLiteral("qrOrd")};
    THZTable tbDvcOrd{&m_db, QStringLiteral("DvcOrd"), QStringLiteral("tbDvcOrd")};

    void qrOrdAfterInsert(TDataSet& ds);
    void qrOrdAfterPost(TDataSet& ds);
    void qrOrdBeforeDelete(TDataSet& ds);

    // Once, when the whole module is built: statements and events.
    void WireOrderRules();
};

TDMOrders* OrdersPartOfDM();
inline constexpr TPartHandle<TDMOrders> DMOrders{&OrdersPartOfDM};
