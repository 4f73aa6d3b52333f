#pragma once
// The data module's warehouse: goods, warehouses (also with the current user's operation
// rights), the movement kinds of a warehouse document and the one check every warehouse write
// asks (SthMvAllowed), the availability of goods, the warehouse documents with their rows and
// totals, the materials of the current repair, and the rows loaded from a text file.
//
// The rules live in several files: warehouse.cpp (goods, warehouses, availability, wiring),
// warehousekinds.cpp (movement kinds and operation rights), warehousedocs.cpp (documents, rows
// and totals) and repairmaterials.cpp (the repair's material documents and rows).
#include "core/dm/dmpart.h"
#include "platform/dataset/datasource.h"
#include "platform/dataset/hzdataset.h"
#include "platform/dataset/memdataset.h"
#include "platform/dataset/query.h"
#include "platform/dataset/updatesql.h"

#include <QList>
#include <QStringList>
#include <QVariant>

class TDMWarehouse : private TDataModulePart {
public:
    explicit TDMWarehouse(TDM& dm);

    // ---- goods and warehouses
    THZTable tbTMC{&m_db, QStringLiteral("TMC"), QStringLiteral("tbTMC")};
    THZTable tbSth{&m_db, QStringLiteral("Sth"), QStringLiteral("tbSth")};
    TDataSource dsSth{&tbSth};
    // The warehouses with one calculated Boolean per warehouse operation (prm0..prm2), added
    // by PrepareSthDatasets.
    THZTable tbSthWithUsrPrm{&m_db, QStringLiteral("Sth"), QStringLiteral("tbSthWithUsrPrm")};
    // The movement kinds (ID, Nm), filled by PrepareSthDatasets.
    TMemDataSet tbSthMvTp{QStringLiteral("tbSthMvTp")};
    TDataSource dsSthMvTp{&tbSthMvTp};
    // The names of the warehouse operations rights are kept for (index = operation).
    QStringList WarehouseOpNames;
    // Goods with an article (:pTMCArt), and the goods that are not folders with their display names.
    TReadOnlyQuery qrTMCArtDupWarn{&m_db, QStringLiteral("qrTMCArtDupWarn")};
    TReadOnlyQuery qrTMCFotoLst{&m_db, QStringLiteral("qrTMCFotoLst")};

    // ---- availability of goods per warehouse; the shop's list is its twin (qrShopAvl)
    THZQuery qrAvlTMC{&m_db, QStringLiteral("qrAvlTMC")};
    TUpdateSQL udsAvlTMC;
    TDataSource dsAvlTMC{&qrAvlTMC};

    // ---- warehouse documents, the current document's rows and totals, the repairs a
    // document may belong to
    THZQuery qrTMCDocLst{&m_db, QStringLiteral("qrTMCDocLst")};
    TUpdateSQL usTMCDocLst;
    TDataSource dsTMCDocLst{&qrTMCDocLst};
    THZQuery qrTMCDoc_Tbl{&m_db, QStringLiteral("qrTMCDoc_Tbl")};
    TUpdateSQL usTMCDoc_Tbl;
    TDataSource dsTMCDoc_Tbl{&qrTMCDoc_Tbl};
    TReadOnlyQuery qrTMCDoc_Ttl{&m_db, QStringLiteral("qrTMCDoc_Ttl")};
    TDataSource dsTMCDoc_Ttl{&qrTMCDoc_Ttl};
    TReadOnlyQuery qrTMCDoc_Dvc{&m_db, QStringLiteral("qrTMCDoc_Dvc")};
    TDataSource dsTMCDoc_Dvc{&qrTMCDoc_Dvc};
    // The last prices (CurPrcIn, PrcIn, PrcOut) of goods :pTMC in the latest document dated on or
    // before :pDt whose warehouse fields give the direction :pMvTp (1 receiving only, 2 issuing
    // only, 3 both), leaving out row :pSID; only counted rows (:pIgnFlgs). At most one row.
    TReadOnlyQuery qrTMCMvLastPrices{&m_db, QStringLiteral("qrTMCMvLastPrices")};

    // ---- the current repair's write-off documents and their rows (its materials)
    THZQuery qrDvc_TMCDoc{&m_db, QStringLiteral("qrDvc_TMCDoc")};
    THZQuery qrDvc_TMCMv{&m_db, QStringLiteral("qrDvc_TMCMv")};
    TDataSource dsDvc_TMCMv{&qrDvc_TMCMv};

    TMemDataSet tbLoadTMC{QStringLiteral("tbLoadTMC")};

    // ---- movement kinds and operation rights
    // The kind of a document from which of its references are set: 0 posting, 1 write-off,
    // 2 write-off to a repair, 3 transfer, 4 posting from a repair, 5 shop write-off, 255 none.
    static int GetSthMvTp(const QVariant& sthI, const QVariant& sthO, const QVariant& shopDoc, const QVariant& dvc);
    // The kind of the document on the dataset's current row (its SthI, SthO, ShopDoc, Dvc); 255
    // when the dataset is closed or empty.
    static int RowSthMvTp(TDataSet& doc);
    // The kind of the document chosen in the documents list.
    int CurrentDocSthMvTp() { return RowSthMvTp(qrTMCDocLst); }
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

    void tbSthBeforeDelete(TDataSet& ds);
    void tbSthWithUsrPrmCalcFields(TDataSet& ds);

    // ---- goods
    void tbTMCAfterInsert(TDataSet& ds);
    void tbTMCBeforeDelete(TDataSet& ds);
    void tbTMCAfterDelete(TDataSet& ds);
    void tbTMCShopChange(TField& field);
    void tbTMCTMCArtChange(TField& field);
    void qrTMCFotoLstCalcFields(TDataSet& ds);
    void qrAvlTMCAvlGetText(TField& field, QString& text, bool displayText);

    // ---- documents
    void qrTMCDocLstAfterInsert(TDataSet& ds);
    void qrTMCDocLstBeforePost(TDataSet& ds);
    void qrTMCDocLstAfterPost(TDataSet& ds);
    void qrTMCDocLstBeforeDelete(TDataSet& ds);
    void qrTMCDocLstCalcFields(TDataSet& ds);
    void qrTMCDocLstBeforeScroll(TDataSet& ds);
    void qrTMCDocLstAfterScroll(TDataSet& ds);
    void qrTMCDocLstAfterCancel(TDataSet& ds);
    void qrTMCDocLst_SthMvTp_Change(TField& field);
    void qrTMCDoc_TblBeforeInsert(TDataSet& ds);
    void qrTMCDoc_TblAfterInsert(TDataSet& ds);
    void qrTMCDoc_TblBeforePost(TDataSet& ds);
    void qrTMCDoc_TblAfterPost(TDataSet& ds);
    void qrTMCDoc_TblBeforeDelete(TDataSet& ds);
    void qrTMCDoc_TblAfterDelete(TDataSet& ds);
    void qrTMCDoc_TblCalcFields(TDataSet& ds);
    void qrTMCDoc_TblCurPrcInChange(TField& field);
    void qrTMCDocTbl_TMCNmArt_GetText(TField& field, QString& text, bool displayText);
    void qrTMCDoc_TtlBeforeOpen(TDataSet& ds);
    void qrTMCDoc_TtlCalcFields(TDataSet& ds);
    void qrTMCDoc_DvcCalcFields(TDataSet& ds);

    // ---- the repair's materials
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
    void WireWarehouseRules();

private:
    void WireGoods();
    void WireDocuments();
    void WireRepairMaterials();
    // The row of a warehouse in tbSthWithUsrPrm, -1 when it is not there.
    int SthRow(const QVariant& sthID);
    bool KindAllowedInRow(int row, const QVariant& kind);
    bool KindsAllowedInRow(int row, const QList<int>& kinds, bool any);
    // The document page's half of moving in the document list.
    void LeaveOpenDocument();
    void ReopenDocumentLater();

    QVariant m_deletedTMCKey;  // its photos go once the row is gone
};

TDMWarehouse* WarehousePartOfDM();
inline constexpr TPartHandle<TDMWarehouse> DMWarehouse{&WarehousePartOfDM};
