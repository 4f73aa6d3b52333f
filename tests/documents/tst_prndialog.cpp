// The print dialog as a user drives it: the copies of each document kept in the program
// settings (by a user who may change them), where the receipt goes with the register off and
// on, the barcode label's choices following the main window's page, the report plug-in's item,
// closing the register's shift without a register, and the settings read again after a
// reconnection.
#include "documents/docsfixture.h"

#include "core/dm/connection.h"
#include "core/dm/money.h"
#include "core/usrprm.h"
#include "coreui/rptplugin.h"
#include "documents/frm_prn.h"

#include <QFile>
#include <QGroupBox>
#include <QRadioButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTemporaryDir>

class TestPrnDialog : public QObject {
    Q_OBJECT

private slots:
    void copiesKeptPerDocument_data();
    void copiesKeptPerDocument();
    void receiptOutput_data();
    void receiptOutput();
    void receiptGoesWhereChosen_data();
    void receiptGoesWhereChosen();
    void barcodeChoicesFollowThePage_data();
    void barcodeChoicesFollowThePage();
    void pluginItem();
    void pluginAcceptedAtTheStartIsTheLastItem();
    void closingTheShiftWithoutRegister();
    void reconnectionReadsTheCopies();
    void copiesGoToTheDocument();
};

namespace {
void useRegister(bool on)
{
    // The local FR10/Enable setting and Cfg().cbUseFR are always set together to the same value.
    LocalSettings().writeBool(QStringLiteral("FR10"), QStringLiteral("Enable"), on);
    Cfg().cbUseFR = on;
}

void choose(TfrmPrn& dialog, int item)
{
    // Clicks as a user would, 6 pixels from the left edge at mid-height where the radio indicator
    // is drawn, then checks that ItemIndex followed the click.
    QRadioButton* button = dialog.rgRptItems.at(item);
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(6, button->height() / 2));
    QCOMPARE(dialog.ItemIndex(), item);
}

void typeCopies(TfrmPrn& dialog, int copies)
{
    // Selecting all first makes the typed digits replace the value rather than add to it: with 1
    // selected, typing "2" gives 2, not 12.
    dialog.seCps->setFocus();
    dialog.seCps->selectAll();
    QTest::keyClicks(dialog.seCps, QString::number(copies));
    QCOMPARE(dialog.seCps->value(), copies);
}

// The program settings are kept as text in Cfg.Data; tests look in it for keys such as Rpt_2.
QString storedSettings(DocsFixture& f) { return f.scalar("SELECT Data FROM Cfg").toString(); }
}  // namespace

void TestPrnDialog::copiesKeptPerDocument_data()
{
    QTest::addColumn<bool>("right7");
    QTest::newRow("with right 7") << true;
    QTest::newRow("without right 7") << false;
}

void TestPrnDialog::copiesKeptPerDocument()
{
    QFETCH(bool, right7);
    DocsFixture f;
    CurrentUserRights->SetPrm(Rights::PrintCopies, right7);
    {
        TfrmPrn dialog;
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        // Two copies are typed for the warranty card, then Escape hides the dialog without
        // printing. Showing it again rereads the stored copies.
        choose(dialog, PrnItem::WarrantyCard);
        typeCopies(dialog, 2);
        QTest::keyClick(&dialog, Qt::Key_Escape);
        QVERIFY(!dialog.isVisible());

        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        choose(dialog, PrnItem::AcceptanceAct);
        QCOMPARE(dialog.seCps->value(), 1);
        choose(dialog, PrnItem::WarrantyCard);
        // Showing reads the stored copies: only a user with right 7 kept his.
        QCOMPARE(dialog.seCps->value(), right7 ? 2 : 1);
        choose(dialog, PrnItem::Bill);
        QCOMPARE(dialog.seCps->value(), 1);
        // Rejecting the dialog ends this block, so the stored settings are checked after the
        // dialog is destroyed.
        dialog.reject();
    }
    // Rpt_2 is the warranty card's key, as reconnectionReadsTheCopies also shows. Only with right
    // 7 is "Rpt_2=2" written.
    QCOMPARE(storedSettings(f).contains(QStringLiteral("Rpt_2=2")), right7);
    // A new dialog reads what was stored: 2 copies with right 7, the default 1 without it.
    TfrmPrn again;
    again.show();
    choose(again, PrnItem::WarrantyCard);
    QCOMPARE(again.seCps->value(), right7 ? 2 : 1);
    again.reject();
}

void TestPrnDialog::receiptOutput_data()
{
    // With the register off, the conditions group is hidden and the register option is disabled,
    // whatever PrnTo says. With the register on, a stored 1 picks the register and 0 picks the
    // printer.
    QTest::addColumn<bool>("registerInUse");
    QTest::addColumn<int>("storedPrnTo");
    QTest::addColumn<bool>("conditionsShown");
    QTest::addColumn<bool>("registerChosen");
    QTest::newRow("register off, stored 1") << false << 1 << false << false;
    QTest::newRow("register on, stored 1") << true << 1 << true << true;
    QTest::newRow("register on, stored 0") << true << 0 << true << false;
}

void TestPrnDialog::receiptOutput()
{
    QFETCH(bool, registerInUse);
    QFETCH(int, storedPrnTo);
    QFETCH(bool, conditionsShown);
    QFETCH(bool, registerChosen);
    DocsFixture f;
    useRegister(registerInUse);
    // Rtp21/PrnTo is written before the dialog is built, so the dialog finds it when it shows the
    // receipt item.
    LocalSettings().writeInteger(QStringLiteral("Rtp21"), QStringLiteral("PrnTo"), storedPrnTo);
    TfrmPrn dialog;
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    choose(dialog, PrnItem::Receipt);
    QCOMPARE(dialog.gbRptCnd->isVisible(), conditionsShown);
    QCOMPARE(dialog.rbRpt21_FR->isEnabled(), registerInUse);
    QCOMPARE(dialog.rbRpt21_FR->isChecked(), registerChosen);
    QCOMPARE(dialog.rbRpt21_Printer->isChecked(), !registerChosen);
    // isVisibleTo(&dialog) tells whether the button would show with its dialog. isVisible would be
    // false in the first row anyway, because gbRptCnd is hidden there.
    QCOMPARE(dialog.btFRCloseSess->isVisibleTo(&dialog), registerChosen);
    dialog.reject();
}

void TestPrnDialog::receiptGoesWhereChosen_data()
{
    QTest::addColumn<bool>("toRegister");
    QTest::newRow("on the printer") << false;
    QTest::newRow("on the fiscal register") << true;
}

// The receipt of a money row from the dialog: the output the user clicked is the one used.
void TestPrnDialog::receiptGoesWhereChosen()
{
    QFETCH(bool, toRegister);
    DocsFixture f;
    useRegister(true);
    f.configure();
    // A 500 payment noted "предоплата" becomes the current row of qrCshAll, so the Money page has
    // a row to issue the receipt from.
    const int row = f.insert(QStringLiteral("INSERT INTO Csh (Dt, Amt, Nts) VALUES ('2025-05-20 10:00:00', 500, 'предоплата')"));
    f.dm->qrCshAll.Open();
    QVERIFY(f.dm->qrCshAll.Locate(QStringLiteral("CshID"), row));
    f.main.page = IFPrnMoneyBridge::TPage::Money;
    // The queued step answers the receipt window by paying in cash. On the printer path the window
    // never opens, so the step stays unused.
    f.steps.then(QStringLiteral("frmFPrn"), [](QWidget* window) {
        auto* receipt = qobject_cast<TfrmFPrn*>(window);
        QVERIFY(receipt);
        QTest::mouseClick(receipt->btCash, Qt::LeftButton);
    });

    TfrmPrn dialog;
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    choose(dialog, PrnItem::Receipt);
    QRadioButton* output = toRegister ? dialog.rbRpt21_FR : dialog.rbRpt21_Printer;
    QTest::mouseClick(output, Qt::LeftButton, {}, QPoint(6, output->height() / 2));
    QVERIFY(output->isChecked());
    QTest::mouseClick(dialog.btPrewiev, Qt::LeftButton);
    QVERIFY2(f.prompts.isEmpty(), qPrintable(f.promptTexts().join(QLatin1Char('\n'))));
    // Worked: the printer leaves 1 step, makes 1 preview and keeps the note. The register uses the
    // step, calls closeReceipt, makes no preview and extends the note with "; Наличными; Чек ФР №
    // 7".
    QCOMPARE(f.steps.remaining(), toRegister ? 0 : 1);
    QCOMPARE(f.previews(), toRegister ? 0 : 1);
    QCOMPARE(f.calls().contains(QStringLiteral("closeReceipt")), toRegister);
    QCOMPARE(f.scalar("SELECT Nts FROM Csh WHERE CshID = :pKey", {{QStringLiteral("pKey"), row}}).toString(),
             toRegister ? QStringLiteral("предоплата; Наличными; Чек ФР № 7") : QStringLiteral("предоплата"));
    dialog.reject();
}

void TestPrnDialog::barcodeChoicesFollowThePage_data()
{
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QStringList>("enabled");
    using P = IFPrnMoneyBridge::TPage;
    // The page decides the preselected label source. The goods option is enabled on every page,
    // and the money page offers only that one.
    QTest::newRow("warehouse page") << int(P::Warehouse) << "rbRpt11_TMCDoc" << QStringList{"rbRpt11_TMCDoc", "rbRpt11_TMC"};
    QTest::newRow("money page") << int(P::Money) << "rbRpt11_TMC" << QStringList{"rbRpt11_TMC"};
    QTest::newRow("repair card") << int(P::RepairCard) << "rbRpt11_Dvc" << QStringList{"rbRpt11_Dvc", "rbRpt11_TMC"};
    QTest::newRow("repair list") << int(P::RepairList) << "rbRpt11_Dvc" << QStringList{"rbRpt11_Dvc", "rbRpt11_TMC"};
}

void TestPrnDialog::barcodeChoicesFollowThePage()
{
    QFETCH(int, page);
    QFETCH(QString, chosen);
    QFETCH(QStringList, enabled);
    DocsFixture f;
    f.main.page = IFPrnMoneyBridge::TPage(page);
    TfrmPrn dialog;
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    choose(dialog, PrnItem::Barcode);
    // The barcode item shows its own page nbpRpt11 and hides the period group.
    QCOMPARE(dialog.nbRptCnd->currentWidget(), dialog.nbpRpt11);
    QVERIFY(!dialog.gbPrd->isVisible());
    for (QRadioButton* button : {dialog.rbRpt11_Dvc, dialog.rbRpt11_TMCDoc, dialog.rbRpt11_TMC}) {
        // Each of the three buttons must be checked only when it is the row's chosen one, and
        // enabled only when it is listed.
        QCOMPARE(button->isChecked(), button->objectName() == chosen);
        QCOMPARE(button->isEnabled(), enabled.contains(button->objectName()));
    }
    dialog.reject();
}

void TestPrnDialog::pluginItem()
{
    DocsFixture f;
    {
        TfrmPrn without;
        // Without a plug-in entry there are 24 items, each with its copies slot. Registering an
        // entry adds a 25th item at index 24.
        QCOMPARE(without.rgRptItems.size(), 24);
        QCOMPARE(without.CopiesByItem.size(), 24);
    }
    QList<QWidget*> frames;
    int reports = 0;
    // The first function receives the container to build options into, and the second runs the
    // report; frames and reports record both calls.
    SetSpecRptEntry({[&frames](QWidget* container) { frames << container; }, [&reports] { ++reports; }});
    struct Reset {
        // The destructor clears the entry when the test leaves this scope, even when a QCOMPARE
        // returns early, so later tests see no plug-in item.
        ~Reset() { SetSpecRptEntry({}); }
    } reset;
    TfrmPrn dialog;
    QCOMPARE(dialog.rgRptItems.size(), 25);
    QCOMPARE(dialog.CopiesByItem.size(), 25);
    QCOMPARE(dialog.rgRptItems.last()->text(), QStringLiteral("Специальные отчеты"));
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    choose(dialog, 24);
    // Choosing the item passes nbpSpecRpt to the first function once. Copies and period are hidden
    // because the plug-in owns its options.
    QCOMPARE(frames, QList<QWidget*>{dialog.nbpSpecRpt});
    QCOMPARE(dialog.nbRptCnd->currentWidget(), dialog.nbpSpecRpt);
    QVERIFY(!dialog.seCps->isVisible());
    QVERIFY(!dialog.gbPrd->isVisible());
    QTest::mouseClick(dialog.btPrewiev, Qt::LeftButton);
    // The preview button runs the plug-in's report once and makes no built-in preview.
    QCOMPARE(reports, 1);
    QCOMPARE(f.previews(), 0);
    dialog.reject();
}

void TestPrnDialog::pluginAcceptedAtTheStartIsTheLastItem()
{
    DocsFixture f;
    QTemporaryDir folder;
    const QString library = folder.filePath(QStringLiteral("reports.vkp"));
    QVERIFY(QFile::copy(QStringLiteral(VKP_DIR "/vkp_good.vkp"), library));
    // The copied library is made readable and executable before LoadRptPlugin offers it, which is
    // what puts its item last.
    QFile::setPermissions(library, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup |
                                       QFile::ReadOther | QFile::ExeOther);
    struct Reset {
        ~Reset() { SetSpecRptEntry({}); }
    } reset;
    QVERIFY(LoadRptPlugin(folder.path(), {}, OfferRptPlugin));
    TfrmPrn dialog;
    QCOMPARE(dialog.rgRptItems.size(), 25);
    QCOMPARE(dialog.rgRptItems.last()->text(), QStringLiteral("Специальные отчеты"));
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    choose(dialog, 24);
    // A "vkpOptions" child shows the loaded library built its options into the plug-in page.
    QVERIFY(dialog.nbpSpecRpt->findChild<QWidget*>(QStringLiteral("vkpOptions")));
    dialog.reject();
}

void TestPrnDialog::closingTheShiftWithoutRegister()
{
    DocsFixture f;
    useRegister(true);
    // FreeFRDrv leaves no register driver, so closing the shift ends in one error prompt and is
    // not carried out.
    FreeFRDrv();
    TfrmPrn dialog;
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    choose(dialog, PrnItem::Receipt);
    QTest::mouseClick(dialog.rbRpt21_FR, Qt::LeftButton, {}, QPoint(6, dialog.rbRpt21_FR->height() / 2));
    QVERIFY(dialog.btFRCloseSess->isVisible());
    QTest::mouseClick(dialog.btFRCloseSess, Qt::LeftButton);
    QCOMPARE(f.prompts.size(), 1);
    QCOMPARE(f.prompts.first().text, QStringLiteral("Ошибка ФР.\n\r(): FR not connected."));
    QCOMPARE(f.prompts.first().type, mtError);
    dialog.reject();
}

void TestPrnDialog::reconnectionReadsTheCopies()
{
    DocsFixture f;
    TfrmPrn dialog;
    QCOMPARE(dialog.CopiesByItem.at(PrnItem::WarrantyCard), 1);
    // Another workplace stores the copies meanwhile.
    f.dm->DB.exec(QStringLiteral("UPDATE Cfg SET Data = '[RptCopies]' || char(10) || 'Rpt_2=3' || char(10)"));
    f.dm->DisconnectDB();
    // After reconnecting, the dialog that already exists shows 3 without being built again, both
    // in CopiesByItem and in seCps once the item is set.
    f.dm->ConnectDB({}, true, false);
    QCOMPARE(dialog.CopiesByItem.at(PrnItem::WarrantyCard), 3);
    dialog.SetItemIndex(PrnItem::WarrantyCard);
    QCOMPARE(dialog.seCps->value(), 3);
}

void TestPrnDialog::copiesGoToTheDocument()
{
    DocsFixture f;
    CurrentUserRights->SetPrm(Rights::PrintCopies, true);
    f.newRepair();
    TfrmPrn dialog;
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    choose(dialog, PrnItem::WarrantyCard);
    typeCopies(dialog, 2);
    QTest::mouseClick(dialog.btPrewiev, Qt::LeftButton);
    QCOMPARE(f.previews(), 1);
    // The typed 2 reaches the preview as its copies, under the warranty card's numbered title.
    QCOMPARE(f.lastPreview().copies, 2);
    QCOMPARE(f.lastPreview().title, QStringLiteral("3. Гарантийный талон"));
    // The dialog is whole again after the document.
    QVERIFY(dialog.btPrewiev->isEnabled());
    QVERIFY(dialog.seCps->isEnabled());
    dialog.reject();
}

QTEST_MAIN(TestPrnDialog)
#include "tst_prndialog.moc"
