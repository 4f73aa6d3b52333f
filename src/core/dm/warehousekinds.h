#pragma once
// The data module's movement kinds and warehouse operation rights: the kinds a warehouse
// document can have (posting, write-off, write-off to a repair, transfer, posting from a
// repair, shop write-off), the warehouses with the current user's operation rights, and the
// one check every warehouse write asks (SthMvAllowed).
#include "core/dm/dmpart.h"
#include "platform/dataset/datasource.h"
#include "platform/dataset/hzdataset.h"
#include "platform/dataset/memdataset.h"

#include <QList>
#include <QStringList>
#include <QVariant>

class TDMWarehouseKinds : private TDataModulePart {
public:
    explicit TDMWarehouseKinds(TDM& dm);

    // The warehouses with one calculated Boolean per warehouse operation (prm0..prm2), added
    // by PrepareSthDatasets.
    THZTable tbSthWithUsrPrm{&m_db, QStringLiteral("Sth"), QStringLiteral("tbSthWithUsrPrm")};
    // The movement kinds (ID, Nm), filled by PrepareSthDatasets.
    TMemDataSet tbSthMvTp{QStringLiteral("tbSthMvTp")};
    TDataSource dsSthMvTp{&tbSthMvTp};
    // The names of the warehouse operations rights are kept for (index = operation).
    QStringList WarehouseOpNames;

    // The kind of a document from which of its references are set: 0 posting, 1 write-off,
    // 2 write-off to a repair, 3 transfer, 4 posting from a repair, 5 shop write-off, 255 none.
    static int GetSthMvTp(const QVariant& sthI, const QVariant& sthO, const QVariant& shopDoc, const QVariant& dvc);
    // The kind of the document on the dataset's current row (its SthI, SthO, ShopDoc, Dvc); 255
    // when the dataset is closed or empty.
    static int RowSthMvTp(TDataSet& doc);
    // Whether the logged-in user may make that movement.
    bool SthMvAllowed(const QVariant& sthI, const QVariant& sthO, const QVariant& shopDoc, const QVariant& dvc);
    // Whether a movement of the kind may start from or end in the warehouse.
    bool SthMvTpAllowed(const QVariant& kind, const QVariant& sthID);
    // The first warehouse other than the excluded one that allows every kind of the list, 0 none.
    int FindSthWithOps(const QList<int>& kinds, int excludedSthID);
    bool NoSthOpsAllowed();
    // On the current warehouse row: every kind allowed (any false) or at least one (any true);
    // false for an empty list.
    bool KindsAllowedHere(const QList<int>& kinds, bool any);
    bool KindAllowedHere(const QVariant& kind);
    // Once after connecting, before the login: the operation fields and the kinds.
    void PrepareSthDatasets();
    // With the user's rights applied: the materials of a repair can be changed only while a
    // warehouse allows the write-off to a repair (the switch is qrDvc_TMCMv's Tag).
    void ApplyWarehouseOpRights();
    // The name of a kind in tbSthMvTp, "?" for none.
    QString SthMvTpName(int kind);

    void tbSthWithUsrPrmCalcFields(TDataSet& ds);

    // Once, when the whole module is built: the events.
    void WireWarehouseKindRules();

private:
    // The row of a warehouse in tbSthWithUsrPrm, -1 when it is not there.
    int SthRow(const QVariant& sthID);
    bool KindAllowedInRow(int row, const QVariant& kind);
    bool KindsAllowedInRow(int row, const QList<int>& kinds, bool any);
};

TDMWarehouseKinds* WarehouseKindsPartOfDM();
inline constexpr TPartHandle<TDMWarehouseKinds> DMWarehouseKinds{&WarehouseKindsPartOfDM};
