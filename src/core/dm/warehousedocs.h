#pragma once
// The data module's warehouse documents: the list of documents, the current document's rows
// and totals, the repairs a document may belong to and the last prices of goods in earlier
// documents, with their rules (defaults, the movement check before a save, numbering, the rows'
// amounts and the conversion of purchase prices, the totals line). The document page follows
// the list through its bridge; without one the rules run alone.
#include "core/dm/dmpart.h"
#include "platform/dataset/datasource.h"
#include "platform/dataset/hzdataset.h"
#include "platform/dataset/query.h"
#include "platform/dataset/updatesql.h"

#include <QString>

class TDMWarehouseDocs : private TDataModulePart {
public:
    explicit TDMWarehouseDocs(TDM& dm);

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

    // The kind of the document chosen in the documents list (see TDMWarehouseKinds::GetSthMvTp).
    int CurrentDocSthMvTp();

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
    // ---- rows
    void qrTMCDoc_TblBeforeInsert(TDataSet& ds);
    void qrTMCDoc_TblAfterInsert(TDataSet& ds);
    void qrTMCDoc_TblBeforePost(TDataSet& ds);
    void qrTMCDoc_TblAfterPost(TDataSet& ds);
    void qrTMCDoc_TblBeforeDelete(TDataSet& ds);
    void qrTMCDoc_TblAfterDelete(TDataSet& ds);
    void qrTMCDoc_TblCalcFields(TDataSet& ds);
    void qrTMCDoc_TblCurPrcInChange(TField& field);
    void qrTMCDocTbl_TMCNmArt_GetText(TField& field, QString& text, bool displayText);
    // ---- totals and repairs
    void qrTMCDoc_TtlBeforeOpen(TDataSet& ds);
    void qrTMCDoc_TtlCalcFields(TDataSet& ds);
    void qrTMCDoc_DvcCalcFields(TDataSet& ds);

    // Once, when the whole module is built: statements, fields and events.
    void WireWarehouseDocRules();

private:
    // The rows of the current document are not changed when it belongs to an issued repair and
    // the user holds right 40.
    void RefuseRowsOfIssuedRepair();
    // The document page's half of moving in the document list.
    void LeaveOpenDocument();
    void ReopenDocumentLater();
    // Read with the totals: what is wrong with the rows of the current document that no line
    // can hold, one line a row (the totals leave such rows out and say so), and, for a shop
    // sale's document, what the sale still owes.
    void ReadDocumentNotes();

    QString m_rowProblems;
    QString m_saleOwed;
};

TDMWarehouseDocs* WarehouseDocsPartOfDM();
inline constexpr TPartHandle<TDMWarehouseDocs> DMWarehouseDocs{&WarehouseDocsPartOfDM};
