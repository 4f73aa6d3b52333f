#pragma once
// The documents of the print dialog on a real database: the report module with its templates,
// the main window faked by the page it shows and its order filter, the reference books and the
// check-box picker answering through the command registry as in the program, and helpers that
// act in the picker as a user does (tick rows by their texts, OK or Cancel).
#include "fiscalfixture.h"

#include "coreui/commands.h"
#include "documents/frm_fprn.h"
#include "documents/frm_prn.h"
#include "refbooks/menu/cardbookpicker.h"
#include "refbooks/selinhbfrm.h"

#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QStyleOptionViewItem>

// The main window as the documents see it: the page shown and the repair list's order filter.
class FakeMainWindow : public IFPrnMoneyBridge {
public:
    TPage page = TPage::RepairList;
    TOrderFilter orderFilter;
    QStringList repairPayments, warehousePayments;
    TPage ShownPage() const override { return page; }
    TOrderFilter ListOrderFilter() const override { return orderFilter; }
    void AddRepairPayment(const QString& text) override { repairPayments << text; }
    void AddWarehousePayment(const QString& text) override { warehousePayments << text; }
};

// The picker's rows ticked by a user: a click in each row's check box, then OK.
inline void TickAndConfirm(QWidget* window, const QStringList& texts, bool ok = true)
{
    auto* picker = qobject_cast<TfrmHBChkBxs*>(window);
    QVERIFY(picker);
    for (const QString& text : texts) {
        const QList<QListWidgetItem*> found = picker->clb->findItems(text, Qt::MatchExactly);
        QVERIFY2(found.size() == 1, qPrintable(text));
        QStyleOptionViewItem option;
        option.initFrom(picker->clb);
        option.rect = picker->clb->visualItemRect(found.first());
        option.features |= QStyleOptionViewItem::HasCheckIndicator;
        const QRect box = picker->clb->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, picker->clb);
        QTest::mouseClick(picker->clb->viewport(), Qt::LeftButton, {}, box.center());
        QCOMPARE(found.first()->checkState(), Qt::Checked);
    }
    QTest::mouseClick(ok ? picker->btOk : picker->btCancel, Qt::LeftButton);
}

// A document of the print dialog's list run as a user runs it: the dialog shown, the document
// clicked in the list, its options set (by clicks in the dialog), then "Просмотр".
inline void PrintFromDialog(int item, const std::function<void(TfrmPrn&)>& options = {})
{
    TfrmPrn dialog;
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QRadioButton* button = dialog.rgRptItems.at(item);
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(6, button->height() / 2));
    QCOMPARE(dialog.ItemIndex(), item);
    if (options)
        options(dialog);
    QTest::mouseClick(dialog.btPrewiev, Qt::LeftButton);
    dialog.reject();
}

class DocsFixture : public FiscalFixture {
public:
    DocsFixture()
    {
        // Numbers in the C form, as the warehouse fixture writes them.
        QLocale::setDefault(QLocale::c());
        SetFPrnMoneyBridge(&main);
        Commands().Provide(
            Services::PickFromBook, [](const TCardBookRequest& request) { return PickFromReferenceBook(nullptr, request); },
            &owner);
        Commands().Provide(
            Services::PickChecked, [](const TCheckListRequest& request) { return PickCheckedRows(nullptr, request); }, &owner);
        PrnChoices() = TPrnChoices();
        PrnChoices().SetDefaultPeriod();
    }
    ~DocsFixture()
    {
        SetFPrnMoneyBridge(nullptr);
        PrnChoices() = TPrnChoices();
        delete frmHBChkBxs.data();
    }

    // The picker answers the next opening: the rows of these texts ticked, then OK (or Cancel).
    void pickNext(const QStringList& texts, bool ok = true)
    {
        steps.then(QStringLiteral("frmHBChkBxs"), [texts, ok](QWidget* window) { TickAndConfirm(window, texts, ok); });
    }

    // The picker answers the next opening: every row ticked with its select-all box, then OK.
    void pickAllNext()
    {
        steps.then(QStringLiteral("frmHBChkBxs"), [](QWidget* window) {
            auto* picker = qobject_cast<TfrmHBChkBxs*>(window);
            QVERIFY(picker);
            QTest::mouseClick(picker->cbAll, Qt::LeftButton, {}, QPoint(6, picker->cbAll->height() / 2));
            QTest::mouseClick(picker->btOk, Qt::LeftButton);
        });
    }

    // A status of the statuses book, and a row of its history.
    int status(const QString& name) { return scalar("SELECT StsID FROM DvcSts WHERE StsNm = :pKey", {{"pKey", name}}).toInt(); }
    int addUser(const QString& name)
    {
        const int key = insert(QStringLiteral("INSERT INTO Usr (UsrNm, Enabled, SubDiv, FltrOn) VALUES (:pNm, 1, 1, 0)"),
                               {{QStringLiteral("pNm"), name}});
        dm->tbUsr.Refresh();
        return key;
    }
    // Reads the report's PDF back: its words, any run of blanks as one.
    QString lastPdfText(const QString& name = QStringLiteral("last.pdf")) { return pdfText(exportPdf(name)); }

    FakeMainWindow main;
    QObject owner;
    ModalSteps steps;
};
