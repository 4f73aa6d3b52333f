/*
 * A test calls DocumentSet::build once and then print for each entry of AllDocs. The enum Doc is
 * the key shared by the row list, the dialog item map and the switch in print. build keeps the
 * fixture pointer and the keys of the rows it inserts in public fields that print reads, so build
 * must come first. Before each document, print resets the shared print choices and the fake main
 * window, queues the picker's answers on the fixture's steps, and then calls the report module's
 * routine for that document.
 */
#pragma once
// Every document of the print dialog and of the shop, printed from one small database: a repair
// with its client, work, materials, statuses and money, a receipt and a write-off, an order and
// a shop sale. The texts of the data are the caller's, so that a test may print them in Latin
// letters only.
#include "documents/docsfixture.h"

#include "core/translation.h"
#include "core/usrprm.h"
#include "documents/frm_rdm_rs.h"
#include "documents/reportrights.h"

namespace documentset {

// D12Goods and D16Inv are second templates of D12 and D16 under the same dialog item. DShop and
// DPrices have no dialog item. Values are passed around as int, so PrnItemOf and print cast back
// and forth.
enum Doc {
    D1,
    D2,
    D3,
    D4,
    D5,
    D6,
    D7,
    D8,
    D9,
    D10,
    D11,
    D12,
    D12Goods,
    D13,
    D14,
    D15,
    D16,
    D16Inv,
    D17,
    D18,
    D19,
    D20,
    D21,
    D22,
    D23,
    D24,
    DShop,
    DPrices
};

// Each document by its name in the tests' rows and its template.
struct DocEntry {
    // name labels the test row, and file is the template's file name.
    const char* name;
    Doc doc;
    const char* file;
};

// The print dialog's item of a document; -1 for the shop's, which the dialog does not list.
inline int PrnItemOf(int doc)
{
    // Built once on first call. D12 and D12Goods both map to Barcode, and D16 and D16Inv both map
    // to Bill, so the item alone does not pick the template; print sets rgRpt11 or rbRpt15_Inv for
    // that.
    static const QHash<int, int> items{{D1, PrnItem::AcceptanceAct},
                                       {D2, PrnItem::CompletionAct},
                                       {D3, PrnItem::WarrantyCard},
                                       {D4, PrnItem::ReceiptCopy},
                                       {D5, PrnItem::Availability},
                                       {D6, PrnItem::Turnover},
                                       {D7, PrnItem::TakenIn},
                                       {D8, PrnItem::MastersAndStatuses},
                                       {D9, PrnItem::RequestBlank},
                                       {D10, PrnItem::WarrantyAcceptanceAct},
                                       {D11, PrnItem::Cash},
                                       {D12, PrnItem::Barcode},
                                       {D12Goods, PrnItem::Barcode},
                                       {D13, PrnItem::PerformersAndStatus},
                                       {D14, PrnItem::RequestAct},
                                       {D15, PrnItem::ByClient},
                                       {D16, PrnItem::Bill},
                                       {D16Inv, PrnItem::Bill},
                                       {D17, PrnItem::OrderSheet},
                                       {D18, PrnItem::PerformersDetailed},
                                       {D19, PrnItem::PerformersAndRepairs},
                                       {D20, PrnItem::RepairsAndDevices},
                                       {D21, PrnItem::CashOrder},
                                       {D22, PrnItem::Receipt},
                                       {D23, PrnItem::PriceTags},
                                       {D24, PrnItem::DiagnosticsAct}};
    // DShop and DPrices are absent from the hash, so for them value falls back to -1.
    return items.value(doc, -1);
}
inline const QList<DocEntry>& AllDocs()
{
    // The template numbers do not follow the document numbers: "12, goods" uses mrp16.lrf, and
    // "16, bill" uses mrp17.lrf. Row order is the order the tests see.
    static const QList<DocEntry> docs{{"1", D1, "mrp1.lrf"},
                                      {"2", D2, "mrp2.lrf"},
                                      {"3", D3, "mrp3.lrf"},
                                      {"4", D4, "mrp4.lrf"},
                                      {"5", D5, "mrp5.lrf"},
                                      {"6", D6, "mrp6.lrf"},
                                      {"7", D7, "mrp7.lrf"},
                                      {"8", D8, "mrp8.lrf"},
                                      {"9", D9, "mrp9.lrf"},
                                      {"10", D10, "mrp10.lrf"},
                                      {"11", D11, "mrp11.lrf"},
                                      {"12, repair", D12, "mrp12.lrf"},
                                      {"12, goods", D12Goods, "mrp16.lrf"},
                                      {"13", D13, "mrp13.lrf"},
                                      {"14", D14, "mrp14.lrf"},
                                      {"15", D15, "mrp15.lrf"},
                                      {"16, bill", D16, "mrp17.lrf"},
                                      {"16, invoice", D16Inv, "mrp29.lrf"},
                                      {"17", D17, "mrp18.lrf"},
                                      {"18", D18, "mrp19.lrf"},
                                      {"19", D19, "mrp20.lrf"},
                                      {"20", D20, "mrp21.lrf"},
                                      {"21", D21, "mrp22.lrf"},
                                      {"22", D22, "mrp24.lrf"},
                                      {"23", D23, "mrp27.lrf"},
                                      {"24", D24, "mrp28.lrf"},
                                      {"shop document", DShop, "mrp25.lrf"},
                                      {"shop prices", DPrices, "mrp26.lrf"}};
    return docs;
}

// The texts the database holds.
struct DataTexts {
    // Filled by position in RussianData, so the brace list there must keep this field order.
    QString client, phone, device, serial, damage, work, goods, article, moneyNote, expenseNote;
    QString receiptN, writeOffN, orderN, shopN;
};

inline DataTexts RussianData()
{
    // expenseNote is deliberately long, a whole sentence, unlike the other short texts.
    return {"Иванов Пётр",
            "+7 900 111-22-33",
            "Galaxy S9",
            "SN12345",
            "Не включается",
            "Замена экрана",
            "Экран AMOLED",
            "SCR-9",
            "за ремонт",
            "возврат за неисправный экран, переданный поставщику по акту сверки; деньги выданы из кассы в конце смены",
            "П-5",
            "С-1",
            "O-15",
            "M-3"};
}

// The session's language as the settings choose it; the names of the system statuses and the
// warranty units follow, in the database and in the data module's books.
inline void UseLanguage(DocsFixture& f, LangSetting language)
{
    // After the language is applied, the status and warranty-unit tables are reread so the data
    // module holds the names just written.
    ApplyLanguage(int(language), AppDir, f.dm->DB, QLocale::Russian);
    f.dm->tbDvcSts.Refresh();
    f.dm->tbWrntUnt.Refresh();
}

// Example: At(31, 12) is 31 May 2025 at 12:00, and At(7) is 7 May at 10:00.
inline QDateTime At(int day, int hour = 10) { return QDateTime(QDate(2025, 5, day), QTime(hour, 0)); }

class DocumentSet {
public:
    struct Amounts {
        // The values go into the rows unchanged; an expense of 0 adds no paid-out row at all.
        double work, goodsOut, goodsIn, money, expense;  // expense: a money row paid out, 0 for none
    };

    // The database of the documents; the clock stands at the last day of May 2025, noon.
    void build(DocsFixture& fixture, const Amounts& amounts, const DataTexts& t)
    {
        f = &fixture;
        // The clock stands at 3 May while the client and repair are created, so they carry that
        // date; it then moves to 31 May noon for everything after.
        SetCurrentDateTimeForTests(At(3, 9));
        const int client = f->addClient(t.client, t.phone);
        repair = f->newRepair();
        SetCurrentDateTimeForTests(At(31, 12));
        // LSts 5 is the same status key that print reads back as the "ready" name, and the last
        // status row below is also 5.
        f->setRepair(repair, {{QStringLiteral("N"), QStringLiteral("R-77")},
                              {QStringLiteral("Clnt"), client},
                              {QStringLiteral("DvcNm"), t.device},
                              {QStringLiteral("SN"), t.serial},
                              {QStringLiteral("Mstr"), f->userKey},
                              {QStringLiteral("LSts"), 5},
                              {QStringLiteral("DmgNm"), t.damage}});
        const int work = f->addWork(t.work);
        f->insert(
            QStringLiteral("INSERT INTO DvcWrk (Dvc, Wrk, Prc, Qnt, Flgs, Prfm) VALUES (:pDvc, :pWrk, :pPrc, 1, 1, :pPrfm)"),
            {{QStringLiteral("pDvc"), repair},
             {QStringLiteral("pWrk"), work},
             {QStringLiteral("pPrc"), amounts.work},
             {QStringLiteral("pPrfm"), f->userKey}});
        const int screen = f->addGoods(t.goods, t.article);
        // Every goods row is marked for the shop, so the shop documents list the screen.
        f->exec("UPDATE TMC SET Shop = 1");
        // The receipt and the write-off differ by which argument position holds mainSth. The
        // receipt is dated 2 May and the write-off 5 May, both inside the May period print sets.
        receipt = f->addDocument(f->mainSth, QVariant(), QVariant(), t.receiptN, QVariant(), At(2));
        f->addRow(receipt, screen, 4, amounts.goodsOut, QVariant(), 1, amounts.goodsIn);
        document = f->addDocument(QVariant(), f->mainSth, QVariant(), t.writeOffN, QVariant(), At(5));
        f->addRow(document, screen, 1, amounts.goodsOut);
        // A third, unnumbered document tied to the repair on 6 May. Its key is not kept.
        f->addRow(f->addDocument(QVariant(), f->mainSth, repair, QString(), QVariant(), At(6)), screen, 1, amounts.goodsOut);
        // Status 4 on 7 May, then 5 on 8 May, so the later row agrees with LSts.
        f->addStatusRow(repair, 4, At(7));
        f->addStatusRow(repair, 5, At(8));
        // The money row's key is kept so D21 can locate it in qrCshAll.
        money = f->insert(QStringLiteral("INSERT INTO Csh (Dt, Amt, Nts, Dvc) VALUES (:pDt, :pAmt, :pNts, :pDvc)"),
                          {{QStringLiteral("pDt"), At(9)},
                           {QStringLiteral("pAmt"), amounts.money},
                           {QStringLiteral("pNts"), t.moneyNote},
                           {QStringLiteral("pDvc"), repair}});
        // This paid-out row has no repair and falls on 28 May at 22:58, late in the evening but
        // still inside the period.
        if (amounts.expense != 0)
            f->insert(QStringLiteral("INSERT INTO Csh (Dt, Amt, Nts) VALUES (:pDt, :pAmt, :pNts)"),
                      {{QStringLiteral("pDt"), QDateTime(QDate(2025, 5, 28), QTime(22, 58))},
                       {QStringLiteral("pAmt"), amounts.expense},
                       {QStringLiteral("pNts"), t.expenseNote}});
        // The order is tied to the repair through DvcOrd, and D17 filters the list by its key.
        order = f->insert(QStringLiteral("INSERT INTO Ord (Dt, N) VALUES ('2025-05-10 10:00:00', :pN)"),
                          {{QStringLiteral("pN"), t.orderN}});
        f->insert(QStringLiteral("INSERT INTO DvcOrd (Ord, Dvc) VALUES (:pOrd, :pDvc)"),
                  {{QStringLiteral("pOrd"), order}, {QStringLiteral("pDvc"), repair}});
        shopDoc = f->insert(QStringLiteral("INSERT INTO ShopDoc (Dt, N) VALUES ('2025-05-11 12:00:00', :pN)"),
                            {{QStringLiteral("pN"), t.shopN}});
        // The write-off becomes the shop document's row set; DShop prints by shopDoc.
        f->insert(QStringLiteral("UPDATE TMCDoc SET ShopDoc = :pShop WHERE TMCDocID = :pDoc"),
                  {{QStringLiteral("pShop"), shopDoc}, {QStringLiteral("pDoc"), document}});
        // The queries are reread or opened after the inserts so they see the new rows, and the
        // repair is made the current record that the reports read.
        f->dm->qrOrd.Refresh();
        f->dm->qrDvc.Refresh();
        QVERIFY(f->dm->qrDvc.Locate(QStringLiteral("DvcID"), repair));
        f->dm->qrCshAll.Open();
        f->dm->qrTMCDocLst.Open();
        f->dm->qrTMCDoc_Tbl.Open();
        // The current user gets each report right and money viewing, so no report stops for lack
        // of rights.
        for (int right : {int(ReportRights::Availability), int(ReportRights::Turnover), int(ReportRights::TakenIn),
                          int(ReportRights::MastersAndStatuses), int(ReportRights::PerformersAndStatus),
                          int(ReportRights::PerformersDetailed), int(ReportRights::PerformersAndRepairs), int(Rights::ViewMoney)})
            CurrentUserRights->SetPrm(right, true);
    }

    // A document as the print dialog runs it, the pickers answered with the database's names.
    void print(int doc)
    {
        TRDM& rdm = *f->rdm;
        TPrnChoices& c = PrnChoices();
        // Reset so options set for an earlier document, such as rgRpt11 or rbRpt15_Inv, do not
        // carry over. The period covers every date build wrote, from 2 May to 28 May.
        c = TPrnChoices();
        c.rgRpt = PrnItemOf(doc);  // the document chosen in the print dialog
        c.deFDt = QDate(2025, 5, 1);
        c.deLDt = QDate(2025, 5, 31);
        // Reset so the page or order filter set for D21, D23 or D17 does not leak into the next
        // document.
        f->main = FakeMainWindow();
        QVERIFY(f->dm->qrDvc.Locate(QStringLiteral("DvcID"), repair));
        // The receipt is the current warehouse document by default; D4 moves to the write-off
        // instead.
        QVERIFY(f->dm->qrTMCDocLst.Locate(QStringLiteral("TMCDocID"), receipt));
        // Names are read from the database, not written in, so they follow whatever language
        // UseLanguage applied.
        const QString ready = name("SELECT StsNm FROM DvcSts WHERE StsID = 5");
        const QString master = name("SELECT UsrNm FROM Usr WHERE UsrID = :pKey", f->userKey);
        switch (Doc(doc)) {
        case D1:
            rdm.PrintRpt1();
            break;
        case D2:
            rdm.PrintRpt2();
            break;
        case D3:
            rdm.PrintRpt3();
            break;
        case D4:
            QVERIFY(f->dm->qrTMCDocLst.Locate(QStringLiteral("TMCDocID"), document));
            rdm.PrintRpt4();
            break;
        case D5:
            // Answers are queued before the report runs, because the picker opens inside the call.
            // With two pickers, as in D8 and D19, they are answered in queue order: master first,
            // then status.
            f->pickNext({name("SELECT SthNm FROM Sth WHERE SthID = :pKey", f->mainSth)});
            rdm.PrintRpt5();
            break;
        case D6:
            rdm.PrintRpt6();
            break;
        case D7:
            rdm.PrintRpt7();
            break;
        case D8:
            f->pickNext({master});
            f->pickNext({ready});
            rdm.PrintRpt8();
            break;
        case D9:
            rdm.PrintRpt9();
            break;
        case D10:
            rdm.PrintRpt10();
            break;
        case D11:
            f->pickNext({frm_rdm::rs010.text()});
            rdm.PrintRpt11();
            break;
        case D12:
            c.rgRpt11 = Rpt11::Repair;
            rdm.PrintRpt12();
            break;
        case D12Goods:
            c.rgRpt11 = Rpt11::WarehouseDocument;
            // The fixture's answer to the question asked during this print is Yes.
            f->answer = mrYes;
            rdm.PrintRpt12();
            break;
        case D13:
            f->pickNext({ready});
            rdm.PrintRpt13();
            break;
        case D14:
            // D14 calls the same routine as D9; only c.rgRpt, set from RequestAct, tells the two
            // apart.
            rdm.PrintRpt9();
            break;
        case D15:
            f->pickNext({ready});
            rdm.PrintRpt15();
            break;
        case D16:
            rdm.PrintRpt16();
            break;
        case D16Inv:
            c.rbRpt15_Inv = true;
            rdm.PrintRpt16();
            break;
        case D17:
            // The repair list shows as filtered to the one order build created.
            f->main.orderFilter = {true, order};
            rdm.PrintRpt17();
            break;
        case D18:
            f->pickNext({ready});
            rdm.PrintRpt18();
            break;
        case D19:
            f->pickNext({master});
            f->pickNext({ready});
            rdm.PrintRpt19();
            break;
        case D20:
            rdm.PrintRpt20();
            break;
        case D21:
            // The money page is shown, so the cash order takes the located money row.
            f->main.page = IFPrnMoneyBridge::TPage::Money;
            QVERIFY(f->dm->qrCshAll.Locate(QStringLiteral("CshID"), money));
            rdm.PrintRpt21();
            break;
        case D22:
            rdm.PrintRpt22();
            break;
        case D23:
            f->main.page = IFPrnMoneyBridge::TPage::Warehouse;
            rdm.PrintRpt23();
            break;
        case D24:
            rdm.PrintRpt24();
            break;
        case DShop:
            rdm.PrintShopDoc(shopDoc);
            break;
        case DPrices:
            rdm.PrintShopPrices();
            break;
        }
    }

    DocsFixture* f = nullptr;
    int repair = 0, document = 0, receipt = 0, order = 0, money = 0, shopDoc = 0;

private:
    // Binds pKey only when a key is given; an invalid key runs the query without parameters, as
    // for the status-5 lookup.
    QString name(const char* sql, const QVariant& key = QVariant()) const
    {
        return f->scalar(sql, key.isValid() ? QVariantMap{{QStringLiteral("pKey"), key}} : QVariantMap{}).toString();
    }
};

}  // namespace documentset
