#pragma once
// The choices of the print dialog that the documents read: the chosen document (whose text is
// the report's title), the period, the options of each document's conditions page and the
// copies of every document. The dialog edits this object; the documents and the data module's
// automatic act read it, so the act has its copies before the dialog was ever shown. Fields
// carry the dialog's control names.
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
    ReceiptCopy = 3,  // 4. Копия чека
    Availability = 4,  // 5. Наличие на складе
    Turnover = 5,  // 6. Оборот по складу за период
    TakenIn = 6,  // 7. Принятые за период
    MastersAndStatuses = 7,  // 8. По мастерам и статусам
    RequestBlank = 8,  // 9. Заявка - Акт вып. работ (бланк)
    WarrantyAcceptanceAct = 9,  // 10. Гарантийный акт приемки
    Cash = 10,  // 11. Касса
    Barcode = 11,  // 12. Штрих-код
    PerformersAndStatus = 12,  // 13. По исполнителям и статусу за период
    RequestAct = 13,  // 14. Заявка - Акт вып. работ
    ByClient = 14,  // 15. По клиенту за период
    Bill = 15,  // 16. Счет
    OrderSheet = 16,  // 17. Наряд
    PerformersDetailed = 17,  // 18. Подробно по исполнителям и статусу за период
    PerformersAndRepairs = 18,  // 19. Исполнители и ремонты
    RepairsAndDevices = 19,  // 20. По ремонтам и устройствам
    CashOrder = 20,  // 21. Кассовый ордер
    Receipt = 21,  // 22. Чек
    PriceTags = 22,  // 23. Ценники
    DiagnosticsAct = 23,  // 24. Акт диагностики
    Count = 24,  // the program's own documents; a report plug-in adds one after them
};
}

// The list text of a document ("1. Акт приемки"), of the plug-in's item ("Специальные отчеты")
// at the plug-in's index; empty for an index outside the list.
QString PrnItemText(int item);

// The act of completed work lists its rows (rgRpt02_ItemMode).
namespace ItemMode {
enum : int {
    WorksAndMaterials = 0,  // every work and material a line
    WorksWithMaterials = 1,  // works only, each with the cost of its linked materials
};
}
QString ItemModeText(int mode);

// The availability report keeps (rbRpt04_All, rbRpt04_Avl, rbRpt04_NAvl).
namespace Rpt04 {
enum : int { All = 0, Available = 1, NotAvailable = 2 };
}
// The barcode label is for (rbRpt11_Dvc, rbRpt11_TMCDoc, rbRpt11_TMC).
namespace Rpt11 {
enum : int { Repair = 0, WarehouseDocument = 1, Goods = 2 };
}
// The price tags are for (rbRpt22_Sth, rbRpt22_Gds, rbRpt22_SthPos).
namespace Rpt22 {
enum : int { WarehouseDocument = 0, Goods = 1, DocumentLine = 2 };
}
// Where the receipt goes (rgRpt21_PrnTo).
namespace PrnTo {
enum : int { Printer = 0, Register = 1 };
}

// A row chosen in a reference book for a document: its name as shown and its key (0: none).
struct TChosenKey {
    QString text;
    int key = 0;
    void clear() { *this = TChosenKey(); }
};

class TPrnChoices {
public:
    int rgRpt = -1;  // the chosen document, -1 for none
    QDate deFDt;  // the period, first and last day
    QDate deLDt;
    int rgRpt02_ItemMode = ItemMode::WorksAndMaterials;
    int rgRpt04 = Rpt04::All;
    // documents 6 and 11: the client ("Клиент" checked, the client chosen)
    bool cbRpt10_Clnt = false;
    TChosenKey edRpt10_Clnt;
    int rgRpt11 = Rpt11::Goods;
    // document 15: the client's name or phone as a pattern
    QString edClnt;
    bool rbClntTel = false;  // the pattern is a phone ("Телефон"), else a name ("Наименование")
    // document 16: an invoice (else a bill for payment), with tax at the rate typed
    bool rbRpt15_Inv = false;
    bool cbRpt15_Tax = false;
    QString edRpt15_TaxRate = QStringLiteral("20");
    // document 19: the status mode and the warranty filter
    bool rbRpt18_AnySts = false;  // "по присутствию статуса ...", else "по последнему статусу ..."
    bool cbRpt18_OnlyNotWrnt = false;
    // document 20: device type, goods item and warranty flag, each while its box is checked
    bool cbRpt19_DvcTp = false;
    TChosenKey edRpt19_DvcTp;
    bool cbRpt19_TMC = false;
    TChosenKey edRpt19_TMC;
    bool cbRpt19_WrntRpr = false;
    int lcbRpt19_WrntRpr = 0;  // 0 "Нет", 1 "Да"
    // document 22: the printer or the fiscal register (the latter only while it is offered)
    int rgRpt21_PrnTo = PrnTo::Printer;
    bool PrnToRegisterEnabled = false;
    // document 23
    int rgRpt22 = Rpt22::WarehouseDocument;
    int seRpt22_Cnt = 1;
    QVector<int> CopiesByItem;  // the copies of every document of the list
    int SpecRptIndex = -1;  // the report plug-in's item, -1 without one

    // The text of the chosen document: the title of the report; empty with none chosen.
    QString rgRptItemText() const;
    // The period of the dialog's creation: from the same day a month back to today.
    void SetDefaultPeriod();
    // CopiesByItem from the stored print settings: section "RptCopies", key "Rpt_" + index,
    // one for each item of the list (the plug-in's too), 1 when missing.
    void LoadCopiesByItem(const IniFile& settings);
    // The number of items of the list: the documents and the plug-in's.
    int ItemCount() const { return SpecRptIndex >= 0 ? SpecRptIndex + 1 : int(PrnItem::Count); }
    // The copies of a document, 1 for one the list does not have.
    int CopiesOf(int item) const;
    // The receipt goes to the fiscal register: chosen, and offered while the register is in use.
    bool ReceiptToRegister() const { return PrnToRegisterEnabled && rgRpt21_PrnTo == PrnTo::Register; }
};

// The program's one set of print choices.
TPrnChoices& PrnChoices();

// The option captions the documents print (the availability report's choice, the status mode
// and the warranty filter of document 19), in the interface language.
QString Rpt04Caption(int mode);
QString Rpt18StatusModeCaption(bool anyStatus);
QString Rpt18OnlyNotWarrantyCaption();
