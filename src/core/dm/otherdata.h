#pragma once
// The data module's other data of a repair: the kinds of other data, the current repair's
// rows (adding needs a saved repair, a row without a kind is dropped silently, deleting asks
// first) and the values offered for one kind (a new value belongs to that kind).
#include "core/dm/dmpart.h"
#include "platform/dataset/datasource.h"
#include "platform/dataset/hzdataset.h"

class TDMOtherData : private TDataModulePart {
public:
    explicit TDMOtherData(TDM& dm);

    THZTable tbADt{&m_db, QStringLiteral("ADt"), QStringLiteral("tbADt")};
    TDataSource dsADt{&tbADt};
    // The other data of the current repair, and the values offered for one kind (:pADt).
    THZQuery qrDvcADt{&m_db, QStringLiteral("qrDvcADt")};
    TDataSource dsDvcADt{&qrDvcADt};
    THZQuery qrADtVal{&m_db, QStringLiteral("qrADtVal")};
    TDataSource dsADtVal{&qrADtVal};

    void qrDvcADtBeforeInsert(TDataSet& ds);
    void qrDvcADtBeforePost(TDataSet& ds);
    void qrDvcADtBeforeDelete(TDataSet& ds);
    void qrDvcADtCalcFields(TDataSet& ds);
    void qrADtValAfterInsert(TDataSet& ds);

    // Once, when the whole module is built: statements, fields and events.
    void WireOtherDataRules();
};

TDMOtherData* OtherDataPartOfDM();
inline constexpr TPartHandle<TDMOtherData> DMOtherData{&OtherDataPartOfDM};
