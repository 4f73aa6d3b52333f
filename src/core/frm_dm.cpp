#include "frm_dm.h"

// The data core builds on the platform layer alone: nothing it links may bring Qt Widgets in.
#ifdef QT_WIDGETS_LIB
#error "The data core links no Qt Widgets"
#endif

TDM* DM = nullptr;

TDataModulePart::TDataModulePart(TDM& dm) : m_dm(dm), m_db(dm.DB) {}

TDM::TDM()
    : TDMConnection(*this), TDMUsers(*this), TDMRefBooks(*this), TDMLabels(*this), TDMOtherData(*this), TDMModelDocs(*this),
      TDMClients(*this), TDMWarehouse(*this), TDMAnalogues(*this), TDMWarehouseKinds(*this), TDMWarehouseDocs(*this),
      TDMRepairMaterials(*this), TDMMoney(*this), TDMMoneyDefaults(*this), TDMShop(*this), TDMRepairs(*this),
      TDMRepairWorks(*this), TDMRepairRights(*this), TDMListColours(*this), TDMOrders(*this), TDMStatuses(*this),
      TDMNotifications(*this), TDMQueryHelpers(*this), TDMMaintenance(*this)
{
    // The repair list and the document lists match every branch and master until the main
    // window sets its filters.
    qrDvc.FindOrAddParam(QStringLiteral("pOrdID")).Value = 0;
    qrDvc.FindOrAddParam(QStringLiteral("pOrdCnt")).Value = 0;
    for (TQuery* query : std::initializer_list<TQuery*>{&qrDvc, &qrTMCDocLst, &qrTMCDoc_Dvc}) {
        query->FindOrAddParam(QStringLiteral("pSubDiv")).Value = QStringLiteral("%");
        query->FindOrAddParam(QStringLiteral("pMstr")).Value = QStringLiteral("%");
    }

    WireWorkRules();
    WireWarehouseRules();
    WireAnalogueRules();
    WireWarehouseKindRules();
    WireWarehouseDocRules();
    WireRepairMaterialRules();
    WireMoneyRules();
    WireMoneyDefaultRules();
    WireShopRules();
    PrepAvlTMCParams();
    PrepShopAvlParams();
    SetIgnFlgs(false);
    SetDvcStsStatement();

    FillFRUnits();
    WireRepairRules();
    WireListColourRules();
    WireStatusRules();
    WireUserRules();
    WireLabelRules();
    WireOtherDataRules();
    WireModelDocRules();
    WireOrderRules();
    WireNotificationRules();
}

TDM::~TDM()
{
    Destroying = true;
    DisconnectDB();
    // The details let go of their masters' sources before those go (the parts are destroyed in
    // turn, the repair list's source before the details of the parts built ahead of it).
    for (TDataSet* detail :
         std::initializer_list<TDataSet*>{&qrDvcStsHst, &qrDvcWrk, &qrDvc_Ttl, &qrDvc_TMCDoc, &qrDvc_TMCMv, &qrTMCDoc_Tbl,
                                          &qrTMCDoc_Ttl, &qrDvcLbl, &qrDvcADt, &qrDvcCsh, &qrTMCDoc_Csh, &qrNtf})
        detail->SetMasterSource(nullptr);
}
