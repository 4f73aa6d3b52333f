#pragma once
// The data module's works of a repair and the repair's totals line: who may add, change and
// delete works, the defaults of a new work, and the totals of works, materials and money with
// the balance.
#include "core/dm/dmpart.h"
#include "platform/dataset/datasource.h"
#include "platform/dataset/hzdataset.h"
#include "platform/dataset/query.h"

class TDMRepairWorks : private TDataModulePart {
public:
    explicit TDMRepairWorks(TDM& dm);

    // The works of the current repair and its totals line (works, materials, money).
    THZQuery qrDvcWrk{&m_db, QStringLiteral("qrDvcWrk")};
    TReadOnlyQuery qrDvc_Ttl{&m_db, QStringLiteral("qrDvc_Ttl")};
    TDataSource dsDvcWrk{&qrDvcWrk};
    TDataSource dsDvc_Ttl{&qrDvc_Ttl};

    void qrDvcWrkBeforeInsert(TDataSet& ds);
    void qrDvcWrkAfterInsert(TDataSet& ds);
    void qrDvcWrkAfterEdit(TDataSet& ds);
    void qrDvcWrkBeforePost(TDataSet& ds);
    void qrDvcWrkAfterPost(TDataSet& ds);  // also after a delete
    void qrDvcWrkBeforeDelete(TDataSet& ds);
    void qrDvcWrkCalcFields(TDataSet& ds);
    void qrDvc_TtlCalcFields(TDataSet& ds);

    // Once, when the whole module is built: statements, fields and events.
    void WireWorkRules();
};

TDMRepairWorks* RepairWorksPartOfDM();
inline constexpr TPartHandle<TDMRepairWorks> DMRepairWorks{&RepairWorksPartOfDM};
