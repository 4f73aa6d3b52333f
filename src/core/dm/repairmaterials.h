#pragma once
// The data module's materials of a repair: the current repair's write-off documents and their
// rows, who may add, change and delete them, their defaults, and the texts shown beside a
// material row (its document, its work, whether it may be changed). Materials can be changed
// only while some warehouse allows the write-off to a repair (qrDvc_TMCMv's Tag, set with the
// user's rights by TDMWarehouseKinds::ApplyWarehouseOpRights).
#include "core/dm/dmpart.h"
#include "platform/dataset/datasource.h"
#include "platform/dataset/hzdataset.h"

class TDMRepairMaterials : private TDataModulePart {
public:
    explicit TDMRepairMaterials(TDM& dm);

    THZQuery qrDvc_TMCDoc{&m_db, QStringLiteral("qrDvc_TMCDoc")};
    THZQuery qrDvc_TMCMv{&m_db, QStringLiteral("qrDvc_TMCMv")};
    TDataSource dsDvc_TMCMv{&qrDvc_TMCMv};

    void qrDvc_TMCDocBeforeInsert(TDataSet& ds);
    void qrDvc_TMCDocBeforePost(TDataSet& ds);
    void qrDvc_TMCMvBeforeInsert(TDataSet& ds);
    void qrDvc_TMCMvAfterInsert(TDataSet& ds);
    void qrDvc_TMCMvAfterEdit(TDataSet& ds);
    void qrDvc_TMCMvBeforePost(TDataSet& ds);
    void qrDvc_TMCMvAfterPost(TDataSet& ds);  // also after a delete
    void qrDvc_TMCMvBeforeDelete(TDataSet& ds);
    void qrDvc_TMCMvCalcFields(TDataSet& ds);

    // Once, when the whole module is built: statements, fields and events.
    void WireRepairMaterialRules();
};

TDMRepairMaterials* RepairMaterialsPartOfDM();
inline constexpr TPartHandle<TDMRepairMaterials> DMRepairMaterials{&RepairMaterialsPartOfDM};
