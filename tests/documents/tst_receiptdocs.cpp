// The receipt "22. Чек": refused on a page without a source, printed from its template with
// its source mark, or issued on the emulated fiscal register from a money row, whose note then
// tells the receipt; a refund row is refused and the register's journal stays as it was.
#include "documents/docsfixture.h"

#include "core/dm/money.h"
#include "documents/frm_rdm_rs.h"

#include "core/databasefile.h"
#include "core/gunit.h"

#include <QCheckBox>
#include <QPushButton>
#include <QScopeGuard>
#include <sqlcipher/sqlite3.h>

class TestReceiptDocs : public QObject {
    Q_OBJECT

private slots:
    void refusedWithoutSource();
    void printedWithItsSourceMark();
    void moneyRowOnTheRegister();
    void refundRowRefused();
    void receiptNoteKeptWhenTheDatabaseIsBusy();
    void secondReceiptRefused_data();
    void secondReceiptRefused();
    void receiptWindowRefusesASecondReceipt();
};

namespace {
// The money page on a row of the journal.
int moneyRow(DocsFixture& f, double amount, const QString& note)
{
    const int row = f.insert(QStringLiteral("INSERT INTO Csh (Dt, Amt, Nts) VALUES ('2025-05-20 10:00:00', :pAmt, :pNts)"),
                             {{QStringLiteral("pAmt"), amount}, {QStringLiteral("pNts"), note}});
    TDataSet& journal = f.dm->qrCshAll;
    if (journal.Active())
        journal.Refresh();
    else
        journal.Open();
    [&] { QVERIFY(journal.Locate(QStringLiteral("CshID"), row)); }();
    f.main.page = IFPrnMoneyBridge::TPage::Money;
    return row;
}

void toRegister(DocsFixture& f)
{
    LocalSettings().writeBool(QStringLiteral("FR10"), QStringLiteral("Enable"), true);
    Cfg().cbUseFR = true;
    PrnChoices().rgRpt21_PrnTo = PrnTo::Register;
    PrnChoices().PrnToRegisterEnabled = true;
    f.configure();
}
}  // namespace

void TestReceiptDocs::refusedWithoutSource()
{
    DocsFixture f;
    f.newRepair();
    f.main.page = IFPrnMoneyBridge::TPage::Orders;
    f.rdm->PrintRpt22();
    QCOMPARE(f.previews(), 0);
    QCOMPARE(f.promptTexts(), QStringList{frm_rdm::rs022.text()});
    QCOMPARE(f.prompts.first().type, mtError);
}

void TestReceiptDocs::printedWithItsSourceMark()
{
    DocsFixture f;
    // The next repair is number 15.
    f.exec("DELETE FROM sqlite_sequence WHERE name = 'Dvc'");
    f.exec("INSERT INTO sqlite_sequence (name, seq) VALUES ('Dvc', 14)");
    const int repair = f.newRepair();
    QCOMPARE(repair, 15);
    f.addRepairWork(repair, f.addWork(QStringLiteral("Чистка")), 300, 1);
    f.setRepair(repair, {});
    f.main.page = IFPrnMoneyBridge::TPage::RepairList;
    f.rdm->PrintRpt22();
    QVERIFY2(f.prompts.isEmpty(), qPrintable(f.promptTexts().join(QLatin1Char('\n'))));
    QCOMPARE(f.previews(), 1);
    const QString text = f.lastText();
    QVERIFY2(text.contains(QStringLiteral("ЧЕК R15")), qPrintable(text));
    QVERIFY(text.contains(QStringLiteral("Чистка")));
    QVERIFY(text.contains(QStringLiteral("300.00")));
    // The register is not used: the journal is untouched.
    QVERIFY(f.calls().isEmpty());
}

void TestReceiptDocs::moneyRowOnTheRegister()
{
    DocsFixture f;
    toRegister(f);
    const int row = moneyRow(f, 500, QStringLiteral("предоплата"));
    bool optionShown = true;
    f.steps.then(QStringLiteral("frmFPrn"), [&optionShown](QWidget* window) {
        auto* receipt = qobject_cast<TfrmFPrn*>(window);
        QVERIFY(receipt);
        optionShown = receipt->cbToManyTab->isVisible();
        QTest::mouseClick(receipt->btCash, Qt::LeftButton);
    });
    f.rdm->PrintRpt22();
    QCOMPARE(f.steps.remaining(), 0);
    QVERIFY2(f.prompts.isEmpty(), qPrintable(f.promptTexts().join(QLatin1Char('\n'))));
    QVERIFY(!optionShown);  // the money row exists already
    QCOMPARE(f.previews(), 0);
    QCOMPARE(f.scalar("SELECT Nts FROM Csh WHERE CshID = :pKey", {{QStringLiteral("pKey"), row}}).toString(),
             QStringLiteral("предоплата; Наличными; Чек ФР № 7"));
    // No second money row was added for the payment.
    QCOMPARE(f.scalar("SELECT Count(*) FROM Csh").toInt(), 1);
}

void TestReceiptDocs::refundRowRefused()
{
    DocsFixture f;
    toRegister(f);
    moneyRow(f, -100, QStringLiteral("возврат"));
    const QStringList before = f.calls();
    f.rdm->PrintRpt22();
    QCOMPARE(f.promptTexts(), QStringList{frm_rdm::rs023.text()});
    QCOMPARE(f.previews(), 0);
    QCOMPARE(f.calls(), before);
    QCOMPARE(f.scalar("SELECT Nts FROM Csh").toString(), QStringLiteral("возврат"));
}

// The receipt was printed while another copy holds the database: the note that tells it is
// not lost with a cancelled row; the user is asked to try again, and the retry stores it.
void TestReceiptDocs::receiptNoteKeptWhenTheDatabaseIsBusy()
{
    DocsFixture f;
    toRegister(f);
    const int row = moneyRow(f, 500, QStringLiteral("предоплата"));
    sqlite3_busy_timeout(f.dm->DB.handle(), 100);  // the program's wait would be long here
    db::Database other;
    OpenProgramDatabase(other, AppDir);
    f.steps.then(QStringLiteral("frmFPrn"), [&other](QWidget* window) {
        auto* receipt = qobject_cast<TfrmFPrn*>(window);
        QVERIFY(receipt);
        other.exec(QStringLiteral("BEGIN IMMEDIATE"));
        QTest::mouseClick(receipt->btCash, Qt::LeftButton);
    });
    QStringList asked;
    {
        // Every prompt is answered; the question to try again lets the other copy go first.
        ScopedPromptAnswerer answers([&](const TPrompt& prompt) {
            asked << prompt.text;
            if (other.inTransaction())
                other.exec(QStringLiteral("ROLLBACK"));
            return mrYes;
        });
        f.rdm->PrintRpt22();
    }
    QCOMPARE(f.steps.remaining(), 0);
    QVERIFY2(asked.size() >= 1 && asked.last().contains(QStringLiteral("Повторить сохранение?")), qPrintable(asked.join(" | ")));
    QCOMPARE(f.scalar("SELECT Nts FROM Csh WHERE CshID = :pKey", {{QStringLiteral("pKey"), row}}).toString(),
             QStringLiteral("предоплата; Наличными; Чек ФР № 7"));
}

void TestReceiptDocs::secondReceiptRefused_data()
{
    QTest::addColumn<int>("page");  // where the print dialog is asked from
    QTest::addColumn<QString>("note");  // of the payment stored before
    QTest::addColumn<QString>("issued");  // the receipt the refusal names
    QTest::newRow("the money page: this payment's receipt")
        << int(IFPrnMoneyBridge::TPage::Money) << "№ 7 (01.07.2024); Наличными; Чек ФР № 2"
        << "Чек ФР № 2";
    QTest::newRow("the money page: written by an English session") << int(IFPrnMoneyBridge::TPage::Money) << "Cash; Receipt № 9"
                                                                   << "Receipt № 9";
    QTest::newRow("the repair list: a payment of the repair had its receipt")
        << int(IFPrnMoneyBridge::TPage::RepairList) << "Безналичными; Чек ФР № 3"
        << "Чек ФР № 3";
}

// A payment that has its fiscal receipt gets no second one on the register from the print
// dialog: the refusal names the first receipt and the copy's way, the register's journal and
// the payment's note stay as they were, the receipt window does not open.
void TestReceiptDocs::secondReceiptRefused()
{
    QFETCH(int, page);
    QFETCH(QString, note);
    QFETCH(QString, issued);
    DocsFixture f;
    toRegister(f);
    const int repair = f.newRepair();
    f.addRepairWork(repair, f.addWork(QStringLiteral("Замена экрана")), 21731, 1);
    const int row = moneyRow(f, 21731, note);
    f.exec(QStringLiteral("UPDATE Csh SET Dvc = %1 WHERE CshID = %2").arg(repair).arg(row).toUtf8().constData());
    f.setRepair(repair, {});
    f.main.page = IFPrnMoneyBridge::TPage(page);
    bool windowShown = false;
    f.steps.then(QStringLiteral("frmFPrn"), [&windowShown](QWidget* window) {
        windowShown = true;
        window->close();
    });
    const QStringList before = f.calls();
    f.rdm->PrintRpt22();
    QVERIFY(!windowShown);
    QCOMPARE(f.calls(), before);
    QCOMPARE(f.promptTexts().size(), 1);
    QVERIFY2(f.promptTexts().constFirst().contains(issued), qPrintable(f.promptTexts().constFirst()));
    QVERIFY2(f.promptTexts().constFirst().contains(QStringLiteral("На принтере")), qPrintable(f.promptTexts().constFirst()));
    QCOMPARE(f.scalar("SELECT Nts FROM Csh WHERE CshID = :pKey", {{QStringLiteral("pKey"), row}}).toString(), note);
    QCOMPARE(f.scalar("SELECT Count(*) FROM Csh").toInt(), 1);

    // The lost paper copy goes to the printer.
    PrnChoices().rgRpt21_PrnTo = PrnTo::Printer;
    f.prompts.clear();
    f.rdm->PrintRpt22();
    QVERIFY2(f.prompts.isEmpty(), qPrintable(f.promptTexts().join(QLatin1Char('\n'))));
    QCOMPARE(f.previews(), 1);
    QCOMPARE(f.calls(), before);
}

// The receipt window itself, told its source: a source with a receipt shows it on the
// buttons and prints nothing; a receipt another copy issues while the window is open stops the
// click before the register is touched.
void TestReceiptDocs::receiptWindowRefusesASecondReceipt()
{
    DocsFixture f;
    toRegister(f);
    const int row = moneyRow(f, 500, QStringLiteral("предоплата"));
    frmFPrn = new TfrmFPrn;
    const auto remove = qScopeGuard([] { delete frmFPrn.data(); });
    QString error;
    f.rdm->ResetReceiptRows();
    f.rdm->FRData_Prepare(3, row, f.rdm->qrRpt20_0, nullptr, false, error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    const QStringList before = f.calls();
    f.steps.then(QStringLiteral("frmFPrn"), [&](QWidget*) {
        QVERIFY(frmFPrn->btCash->isEnabled());
        // Another copy issues the receipt of the payment meanwhile.
        f.exec(QStringLiteral("UPDATE Csh SET Nts = 'предоплата; Наличными; Чек ФР № 4' WHERE CshID = %1")
                   .arg(row)
                   .toUtf8()
                   .constData());
        QTest::mouseClick(frmFPrn->btCash, Qt::LeftButton);
    });
    QCOMPARE(frmFPrn->ShowModal(3, row), int(TfrmFPrn::mrAbort));
    QCOMPARE(f.steps.remaining(), 0);
    QCOMPARE(f.calls(), before);
    QVERIFY2(f.promptTexts().join(QLatin1Char('\n')).contains(QStringLiteral("Чек ФР № 4")),
             qPrintable(f.promptTexts().join(QLatin1Char('\n'))));

    // Shown again, the window says which receipt the payment has, and offers nothing.
    f.steps.then(QStringLiteral("frmFPrn"), [&](QWidget* window) {
        QVERIFY(!frmFPrn->btCash->isEnabled());
        QVERIFY(!frmFPrn->btCard->isEnabled());
        QVERIFY2(frmFPrn->btCash->text().contains(QStringLiteral("Чек ФР № 4")), qPrintable(frmFPrn->btCash->text()));
        window->close();
    });
    QCOMPARE(frmFPrn->ShowModal(3, row), int(mrCancel));
    QCOMPARE(f.calls(), before);
}

QTEST_MAIN(TestReceiptDocs)
#include "tst_receiptdocs.moc"
