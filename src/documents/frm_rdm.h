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
#include <memory>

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
    report::ReportUserDataset udsRpt5{QStringLiteral("udsRpt5")};  // the warehouse columns of qrRpt5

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
    TReadOnlyQuery qrRpt21;  // a shop sale's goods by name, price and warranty (pShopDocID, pIgnFlgs)
    // ---- the period reports over repairs and staff
    TReadOnlyQuery qrRpt7;  // repairs taken in (pFDt, pLDt, pIgnFlgs)
    TReadOnlyQuery qrRpt8;  // repairs of masters by their last status in the period
    TReadOnlyQuery qrRpt10;  // the performers' works by one status (pStsID, pFDt, pLDt)
    TReadOnlyQuery qrRpt11;  // repairs of a client (pClnt, pClntTel, pFDt, pLDt, pIgnFlgs)
    TReadOnlyQuery qrRpt14_1;  // the work names of a repair (pDvcID)
    TReadOnlyQuery qrRpt17;  // work rows by the repairs' last status (pIgnFlgs, pFDt, pLDt)
    TReadOnlyQuery qrRpt18;  // performers and their repairs (composed by PrintRpt19)
    TReadOnlyQuery qrRpt18_1;  // a repair's goods of a performer's works (pDvcID, pIgnFlgs, pPrfm)
    TReadOnlyQuery qrRpt18_2;  // a repair's works of a performer (pPrfm, pDvcID, pIgnFlgs)
    TReadOnlyQuery qrRpt18_3;  // a repair's goods not of a performer's works
    TReadOnlyQuery qrRpt18_4;  // a repair's works of the other performers
    TReadOnlyQuery qrRpt19;  // repairs that used goods (pTMC, pWrnt, pDvcTp, pIgnFlgs, pFDt, pLDt)
    // ---- warehouse and cash
    TReadOnlyQuery qrRpt4;  // one warehouse document's rows (pTMCDocID, pIgnFlgs)
    TReadOnlyQuery qrRpt5_Src;  // goods by warehouse with their balance (pIgnFlgs, the warehouses)
    // The availability as a cross table: the goods, a column a warehouse (built anew each time).
    std::unique_ptr<TMemDataSet> qrRpt5;
    TReadOnlyQuery qrRpt6;  // the turnover per warehouse and goods (pIgnFlgs, pFDt, pLDt, pClnt)
    TReadOnlyQuery qrRpt9;  // money rows of the period (pFDt, pLDt, pClntID, the purposes)
    TReadOnlyQuery qrRpt9_1;  // the opening balance (pFDt, pClntID, the purposes)
    TReadOnlyQuery qrRpt9_2;  // the period's money per purpose (pFDt, pLDt, pClntID, the purposes)
    // ---- bills and order sheets
    TReadOnlyQuery qrRpt15_1;  // the client's requisites (pClntID)
    TMemDataSet qrRpt15_2;  // the bill lines: Nm, UntCode, UntNm, Qnt, Prc, Cst, TxR, Tax, Ttl
    TReadOnlyQuery qrRpt15_3;  // the source document's row (pKey)
    TReadOnlyQuery qrRpt15_Rpr;  // a repair's lines (pIgnFlgs, pDvcID)
    TReadOnlyQuery qrRpt15_Sth;  // a write-off document's lines (pTMCDocID, pIgnFlgs)
    TReadOnlyQuery qrRpt15_Ord;  // an order's lines, materials first (pIgnFlgs, pOrdID)
    // ---- labels, price tags and the shop's price list
    TMemDataSet qrRpt23;  // the price tags: Nm, BC, Prc
    TReadOnlyQuery qrRpt22;  // the shop's goods in stock per warehouse with their price (pIgnFlgs)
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
    std::array<QVariant, 3> TMCLabelValues;  // the goods label: key, name, price text

    // ---- the repair documents (the current repair of the data module)
    void PrintRpt1();  // acceptance act
    void PrintRpt2();  // act of completed work
    void PrintRpt3();  // warranty card
    void PrintRpt9();  // request and work act: blank, or filled for item 14
    void PrintRpt10();  // warranty acceptance act
    void PrintRpt24();  // diagnostics act
    // ---- repairs and staff over the print dialog's period (rdm_periodreports.cpp)
    void PrintRpt7();  // repairs taken in
    void PrintRpt8();  // by masters and statuses
    void PrintRpt13();  // the performers' works by one status
    void PrintRpt15();  // the repairs of a client
    void PrintRpt18();  // the performers' works in detail
    void PrintRpt19();  // performers and their repairs
    void PrintRpt20();  // repairs by device type, goods and warranty
    // ---- warehouse and cash (rdm_stockcash.cpp)
    void PrintRpt4();  // copy of the warehouse document
    void PrintRpt5();  // availability per warehouse
    // The availability's cross table qrRpt5 over the warehouses, filtered by the print dialog's
    // choice (qrRpt5_Src is closed afterwards).
    void BuildRpt5(const QList<int>& warehouses);
    void PrintRpt6();  // turnover per warehouse
    void PrintRpt11();  // the cash of the period
    void PrintRpt21();  // the cash order of the money row
    // ---- bills and order sheets (rdm_bills.cpp)
    void PrintRpt16();  // bill for payment or invoice
    void PrintRpt17();  // order sheet
    // ---- labels and price tags (rdm_labels.cpp)
    void PrintRpt12();  // barcode labels
    void PrintRpt23();  // price tags
    // ---- the receipt and the shop's documents (rdm_receipt.cpp)
    void PrintRpt22();  // the receipt, on the printer or on the fiscal register
    void PrintShopDoc(const QVariant& shopDocKey);  // the warranty card of a shop sale
    void PrintShopPrices();  // the shop's price list

    // The rows of the act of completed work from a source dataset into a destination: mode 0
    // copies every row; mode 1 copies the works, each with the cost of its linked materials
    // added (and refuses while any material of the repair is linked to no work). The field
    // names are those of the linked-materials amount, the amount, the discount, the quantity
    // and the price. error is empty on success.
    void GetRprDetailsList(int mode, const QVariant& repairKey, QString& error, const QString& tmcAmntField,
                           const QString& amntField, const QString& dscField, const QString& qnField, const QString& prcField,
                           TDataSet& destination, TDataSet& source);

    // A cross table from source (read twice from its first row): its first keyColumns columns
    // become the destination's key fields, every distinct text of column nameColumn (columns
    // counted from 0) a field of the value column's type, in the order the texts first occur;
    // each source row's value goes into its key's row, under its name. With a caption column
    // the name column is a key: each column gets a field name of its own and the caption of its
    // first row as its display label. The destination is made anew (its old fields and rows go)
    // and left open on its first row.
    static void PivotToBufDataset(TDataSet& source, int keyColumns, int nameColumn, std::unique_ptr<TMemDataSet>& destination,
                                  int valueColumn, int captionColumn = -1);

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
    bool Rpt5_GetValue(const QString& name, QVariant& value);
    bool Rpt6_GetValue(const QString& name, QVariant& value);
    bool Rpt8_GetValue(const QString& name, QVariant& value);
    bool Rpt10_GetValue(const QString& name, QVariant& value);
    bool Rpt11_GetValue(const QString& name, QVariant& value);
    bool Rpt12_GetValue(const QString& name, QVariant& value);
    bool Rpt14_GetValue(const QString& name, QVariant& value);
    bool Rpt16_GetValue(const QString& name, QVariant& value);
    bool Rpt17_GetValue(const QString& name, QVariant& value);
    bool Rpt18_GetValue(const QString& name, QVariant& value);
    bool Rpt19_GetValue(const QString& name, QVariant& value);
    bool Rpt21_GetValue(const QString& name, QVariant& value);
    bool Rpt24_GetValue(const QString& name, QVariant& value);
    bool lrpUserFunction(const QString& upperName, const report::ExprArguments& arguments, QVariant& result);
    void lrpEnterRect(report::ReportObject& object);
    void udsRpt1_3First() { UdsRowIndex = 0; }
    void udsRpt1_3Next() { ++UdsRowIndex; }
    void udsRpt1_3CheckEOF(bool& eof) const;
    void udsRpt5First() { UdsRowIndex = 3; }
    void udsRpt5Next() { ++UdsRowIndex; }
    void udsRpt5CheckEOF(bool& eof) const;
    void qrRpt9CalcFields(TDataSet& ds);
    void qrRpt6FilterRecord(TDataSet& ds, bool& accept);

    // A variable provider of the report (a member above); null clears the report's.
    using TGetValue = bool (TRDM::*)(const QString& name, QVariant& value);

private:
    class TRptRun;
    void WireRepairQueries();
    void WireOrderSheetLink();
    void WireReceiptQueries();
    void WirePeriodReports();
    void WireStockAndCash();
    void WireBills();
    void WireLabels();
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
    // Links, the provider, the template, the preview.
    void PrintWith(TDataSet& main, const QString& templateFile, TGetValue provider = &TRDM::Rpt1_GetValue);
    // The provider and the template, the report prepared and shown (the links as they stand).
    void PrepareAndShow(const QString& templateFile, TGetValue provider);
    void SetProvider(TGetValue provider);
    // Whether the repair's status history holds one of the statuses; its open state is kept.
    static bool HistoryHolds(std::initializer_list<int> statuses);
    static void Refuse(const QString& message);
    // The user holds the right, else the refusal "Нет разрешения." was shown.
    static bool Allowed(int right);
    // The period of the print dialog as the documents bind it: :pFDt the first day, :pLDt the
    // day after the last (whole days: a row counts from pFDt up to, not including, pLDt).
    static void BindPeriod(TQuery& query);
    // The values every period report knows: "vCurrName", "vFDt", "vLDt", and "vUserName" for
    // the page footers.
    static bool PeriodValue(const QString& name, QVariant& value);
    static void BindIgnFlgs(TQuery& query);
    // The check-box picker over a table: false when it was cancelled, or when nothing was
    // chosen (then the caption is shown as the message).
    static bool PickChecked(TDataSet& table, const QString& keyField, const QString& displayField, const QString& caption,
                            bool selectAllBox, QList<int>& keys, QString& names);
    // The joined names of a query's column for the current repair of a report row.
    static QString JoinedNames(TQuery& query, const QString& field, const QString& separator, bool withNotes);

    bool m_followsIgnFlgs = false;
};

// The program's report module; null before it is created and after it is freed.
extern TRDM* RDM;

// Fills the start's slot "RDM": the module is created there and freed with the session.
void InstallReportDataModule();
