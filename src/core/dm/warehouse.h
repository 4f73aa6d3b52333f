#pragma once
// The data module's warehouse: goods and warehouses (one always stays, and one that documents
// name), the availability of goods per warehouse, and the rows loaded from a text file. The
// movement kinds and operation rights are in warehousekinds.h, the documents in
// warehousedocs.h, a repair's materials in repairmaterials.h.
#include "core/dm/dmpart.h"
#include "platform/dataset/datasource.h"
#include "platform/dataset/hzdataset.h"
#include "platform/dataset/memdataset.h"
#include "platform/dataset/query.h"
#include "platform/dataset/updatesql.h"

#include <QString>
#include <QVariant>

class TDMWarehouse : private TDataModulePart {
public:
    explicit TDMWarehouse(TDM& dm);

    // ---- goods and warehouses
    THZTable tbTMC{&m_db, QStringLiteral("TMC"), QStringLiteral("tbTMC")};
    THZTable tbSth{&m_db, QStringLiteral("Sth"), QStringLiteral("tbSth")};
    TDataSource dsSth{&tbSth};
    // Goods with an article (:pTMCArt), and the goods that are not folders with their display names.
    TReadOnlyQuery qrTMCArtDupWarn{&m_db, QStringLiteral("qrTMCArtDupWarn")};
    TReadOnlyQuery qrTMCFotoLst{&m_db, QStringLiteral("qrTMCFotoLst")};

    // ---- availability of goods per warehouse; the shop's list is its twin (qrShopAvl)
    THZQuery qrAvlTMC{&m_db, QStringLiteral("qrAvlTMC")};
    TUpdateSQL udsAvlTMC;
    TDataSource dsAvlTMC{&qrAvlTMC};

    TMemDataSet tbLoadTMC{QStringLiteral("tbLoadTMC")};

    void tbSthBeforeDelete(TDataSet& ds);

    // ---- goods
    void tbTMCAfterInsert(TDataSet& ds);
    void tbTMCBeforeDelete(TDataSet& ds);
    void tbTMCAfterDelete(TDataSet& ds);
    void tbTMCShopChange(TField& field);
    void tbTMCTMCArtChange(TField& field);
    void qrTMCFotoLstCalcFields(TDataSet& ds);
    void qrAvlTMCAvlGetText(TField& field, QString& text, bool displayText);

    // Once, when the whole module is built: statements, fields and events.
    void WireWarehouseRules();

private:
    void WireGoods();

    QVariant m_deletedTMCKey;  // its photos go once the row is gone
};

TDMWarehouse* WarehousePartOfDM();
inline constexpr TPartHandle<TDMWarehouse> DMWarehouse{&WarehousePartOfDM};
