#pragma once
// The report data module: every printed document of the workshop. It owns the one report
// object lrp, the queries and in-memory tables that feed the templates (mrp1.lrf ... in the
// program folder) and one procedure per document. Every procedure follows one pattern: the
// title, its checks, its data, the variable provider, the template, the preview, and a
// clean-up that always runs (TRptRun).
//
// Created once at start, after the data module is connected, and kept until the session ends;
// the data module reaches its act of completed work through the report bridge it installs.
#include "platform/currency.h"
#include "platform/dataset/memdataset.h"
#include "platform/dataset/query.h"
#include "platform/report/report.h"

#include <QObject>
#include <QString>
#include <QVariant>
#include <QVector>
#include <array>
#include <functional>

// One cell of the additional-data table: an item's name and its value.
struct TKeyValRec2D {
    QVariant Key;
    QVariant Value;
};

class TRDM : public QObject {
public:
    explicit TRDM(QObject* parent = nullptr);  // DataModuleCreate
    ~TRDM() override;
    TRDM(const TRDM&) = delete;
    TRDM& operator=(const TRDM&) = delete;

    // ---- the report and its links
    report::Report lrp;
    report::ReportDataLink frDBDS{QStringLiteral("frDBDS")};  // the main band's dataset
    report::ReportDataLink frDBDS1{QStringLiteral("frDBDS1")};  // a second dataset (details)
    report::ReportUserDataset udsRpt1_3{QStringLiteral("udsRpt1_3")};  // rows of ADtTable

    // ---- the repair documents' datasets
    TReadOnlyQuery qrRpt1;  // the repair row with its names and money (pDvcID)
    TReadOnlyQuery qrRpt1_1;  // the branch whose requisites head a document (pSubDivID)
    TReadOnlyQuery qrRpt1_2;  // the repair's additional data (DvcID)
    TMemDataSet qrRpt2;  // the rows of the act of completed work
    TReadOnlyQuery qrRpt2_1;  // works and materials of a repair (p_strWrk, p_strTMC, pIgnFlgs, pDvcID, pTMCDocID)
    TReadOnlyQuery qrRpt2_2;  // works with the cost of their linked materials (p_strWrk, pIgnFlgs, pDvcID)
    TReadOnlyQuery qrRpt2_3;  // the money of a repair (pDvcID)
    TReadOnlyQuery qrRpt16;  // the repairs of an order (pOrdID); qrRpt2_1 follows its row
    // ---- the receipt rows (printed receipt, fiscal receipt, cash posting)
    TMemDataSet qrRpt20_0;  // the rows: Nm, Qnt, Prc, Amt, DscSum, Tp, N, TpNm, MsrUnt, MsrUntNm
    TReadOnlyQuery qrRpt20;  // one money row (pCshID)
    TReadOnlyQuery qrRpt20_1;  // a repair's conducted works and materials (pDvcID, pIgnFlgs)
    TReadOnlyQuery qrRpt20_2;  // a write-off document's conducted rows (pTMCDocID, pIgnFlgs)
    TReadOnlyQuery qrRpt20_3;  // a repair as one service line (pDvcID, pIgnFlgs, pSrvNm)
    TReadOnlyQuery qrRpt21;  // a shop sale's goods by name and price (pShopDocID, pIgnFlgs)
    // ---- the price revaluation of the maintenance window
    TReadOnlyQuery qrReValue_MvID;  // the last receipt movement of every stock position
    TQuery qrReValue_Upd;  // raises one movement's sale price (pPrecent, pMvID)
    // Changes the sale price of the latest receipt movement of every stock position by percent,
    // rounded to two decimals, in one transaction; progress gets the share done (0 to 100).
    void ReValue(double percent, const std::function<void(double done)>& progress = {});

    // ---- state shared by the procedures and their providers
    QString RptSelText;  // the names chosen in a picker
    QString RptSelText2;
    QVector<std::array<TKeyValRec2D, 3>> ADtTable;  // the repair's additional data, three a line
    int UdsRowIndex = 0;  // cursor of the user datasets

    // ---- the repair documents (the current repair of the data module)
    void PrintRpt1();  // acceptance act
    void PrintRpt2();  // act of completed work
    void PrintRpt3();  // warranty card
    void PrintRpt9();  // request and work act: blank, or filled for item 14
    void PrintRpt10();  // warranty acceptance act
    void PrintRpt24();  // diagnostics act

    // The rows of the act of completed work from a source dataset into a destination: mode 0
    // copies every row; mode 1 copies the works, each with the cost of its linked materials
    // added (and refuses while any material of the repair is linked to no work). The field
    // names are those of the linked-materials amount, the amount, the discount, the quantity
    // and the price. error is empty on success.
    void GetRprDetailsList(int mode, const QVariant& repairKey, QString& error, const QString& tmcAmntField,
                           const QString& amntField, const QString& dscField, const QString& qnField, const QString& prcField,
                           TDataSet& destination, TDataSet& source);

    // ---- the receipt rows (rdm_receiptrows.cpp)
    // Fills destination (emptied first) with the receipt rows of mode 1 a repair, 2 a write-off
    // document, 3 a money row, 4 a shop sale, for the key; every line gets a price the register
    // takes and the register's measure unit. total, when given, gets the sum of the amounts.
    // error is empty on success; a missing unit raises unless tolerateMissingUnits (the register
    // not in use), which leaves MsrUnt Null.
    void FRData_Prepare(int mode, const QVariant& key, TMemDataSet& destination, Currency* total, bool tolerateMissingUnits,
                        QString& error);
    // The register's item kind of every row (Tp, TpNm) for the mode, right before printing.
    void SetReceiptItemKinds(TDataSet& destination, int mode);
    // The empty receipt rows, open.
    void ResetReceiptRows();

    // ADtTable from the additional data in table (open), columns cells a line, "----" in the
    // cells left over.
    void qrRpt1_2_to_AddDataTable(TDataSet& table, int columns);

    // ---- the report's events
    bool Rpt1_GetValue(const QString& name, QVariant& value);
    bool lrpUserFunction(const QString& upperName, const report::ExprArguments& arguments, QVariant& result);
    void lrpEnterRect(report::ReportObject& object);
    void udsRpt1_3First() { UdsRowIndex = 0; }
    void udsRpt1_3Next() { ++UdsRowIndex; }
    void udsRpt1_3CheckEOF(bool& eof) const;

private:
    class TRptRun;
    void WireRepairQueries();
    void WireOrderSheetLink();
    void WireReceiptQueries();
    void AddReceiptRow(TDataSet& source, TMemDataSet& destination, bool tolerateMissingUnits, QString& error);
    void ReopenOrderRepair();
    static QString ExpandRevaluationSql();

    // Steps shared by the documents.
    void SetTitle();
    static QVariant RepairKey();
    static QVariant RepairField(const QString& name);
    static QVariant UserBranch();
    void OpenBranch(TRptRun& run, const QVariant& branch);
    void OpenRepairHead(TRptRun& run);  // qrRpt1, qrRpt1_2 with ADtTable, qrRpt1_1 of the repair
    void OpenWorksAndMaterials(TRptRun& run, bool ignoreFlags);
    void PrintWith(TDataSet& main, const QString& templateFile);  // links, provider, template, preview
    // Whether the repair's status history holds one of the statuses; its open state is kept.
    static bool HistoryHolds(std::initializer_list<int> statuses);
    static void Refuse(const QString& message);

    bool m_followsIgnFlgs = false;
};

// The program's report module; null before it is created and after it is freed.
extern TRDM* RDM;

// Fills the start's slot "RDM": the module is created there and freed with the session.
void InstallReportDataModule();
