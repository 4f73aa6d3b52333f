#pragma once
// The data module's warehouse: goods, warehouses (also with the current user's operation
// rights), the availability of goods, the warehouse document list and the documents of a
// repair, and the rows loaded from a text file. The rules of documents and movements come with
// the warehouse pages.
#include "core/dm/dmpart.h"
#include "platform/dataset/hzdataset.h"
#include "platform/dataset/memdataset.h"
#include "platform/dataset/query.h"
#include "platform/dataset/updatesql.h"

class TDMWarehouse : private TDataModulePart {
public:
    explicit TDMWarehouse(TDM& dm);

    THZTable tbTMC{&m_db, QStringLiteral("TMC"), QStringLiteral("tbTMC")};
    THZTable tbSth{&m_db, QStringLiteral("Sth"), QStringLiteral("tbSth")};
    THZTable tbSthWithUsrPrm{&m_db, QStringLiteral("Sth"), QStringLiteral("tbSthWithUsrPrm")};
    // Their statements come with the warehouse pages; their parameters are prepared by the
    // query helpers.
    THZQuery qrAvlTMC{&m_db, QStringLiteral("qrAvlTMC")};
    TUpdateSQL udsAvlTMC;
    THZQuery qrTMCDocLst{&m_db, QStringLiteral("qrTMCDocLst")};
    TReadOnlyQuery qrTMCDoc_Dvc{&m_db, QStringLiteral("qrTMCDoc_Dvc")};
    TMemDataSet tbLoadTMC{QStringLiteral("tbLoadTMC")};
};

TDMWarehouse* WarehousePartOfDM();
inline constexpr TPartHandle<TDMWarehouse> DMWarehouse{&WarehousePartOfDM};
