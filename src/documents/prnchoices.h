#pragma once
// The choices of the print dialog that the documents read: the chosen document (whose text is
// the report's title), the period, the act's item mode and the copies of every document. The
// dialog edits this object; the documents and the data module's automatic act read it, so the
// act has its copies before the dialog was ever shown. Fields carry the dialog's control names.
#include <QDate>
#include <QString>
#include <QVector>

class IniFile;

// The documents of the print dialog's list, by index.
namespace PrnItem {
enum : int {
    AcceptanceAct = 0,  // 1. Акт приемки
    CompletionAct = 1,  // 2. Акт выполненных работ
    WarrantyCard = 2,  // 3. Гарантийный талон
    ReceiptCopy = 3,
    Availability = 4,
    Turnover = 5,
    TakenIn = 6,
    MastersAndStatuses = 7,
    RequestBlank = 8,  // 9. Заявка - Акт вып. работ (бланк)
    WarrantyAcceptanceAct = 9,  // 10. Гарантийный акт приемки
    Cash = 10,
    Barcode = 11,
    PerformersAndStatus = 12,
    RequestAct = 13,  // 14. Заявка - Акт вып. работ
    ByClient = 14,
    Bill = 15,
    OrderSheet = 16,
    PerformersDetailed = 17,
    PerformersAndRepairs = 18,
    RepairsAndDevices = 19,
    CashOrder = 20,
    Receipt = 21,
    PriceTags = 22,
    DiagnosticsAct = 23,  // 24. Акт диагностики
    Count = 24,
};
}

// The list text of a document ("1. Акт приемки"), empty for an index outside the list.
QString PrnItemText(int item);

// The act of completed work lists its rows (rgRpt02_ItemMode).
namespace ItemMode {
enum : int {
    WorksAndMaterials = 0,  // every work and material a line
    WorksWithMaterials = 1,  // works only, each with the cost of its linked materials
};
}
QString ItemModeText(int mode);

class TPrnChoices {
public:
    int rgRpt = -1;  // the chosen document, -1 for none
    QDate deFDt;  // the period, first and last day
    QDate deLDt;
    int rgRpt02_ItemMode = ItemMode::WorksAndMaterials;
    QVector<int> CopiesByItem;  // the copies of every document of the list

    // The text of the chosen document: the title of the report; empty with none chosen.
    QString rgRptItemText() const;
    // The period of the dialog's creation: from the same day a month back to today.
    void SetDefaultPeriod();
    // CopiesByItem from the stored print settings: section "RptCopies", key "Rpt_" + index,
    // one for each document of the list, 1 when missing.
    void LoadCopiesByItem(const IniFile& settings);
    // The copies of a document, 1 for one the list does not have.
    int CopiesOf(int item) const;
};

// The program's one set of print choices.
TPrnChoices& PrnChoices();
