// Device codes driven as a user drives them: the binding dialog opened from the card's code
// field (its modes, the rule for assigning a code, the unlink warning, linking through the
// search), and the search opened from the repair list (a repair's own barcode, codes that are
// not found, opening a found repair, taking a device in again).
#include "mainwindowfixture.h"

#include "controls/dbfieldwidgets.h"
#include "controls/wudlodbgrid.h"
#include "core/barcodenumbers.h"
#include "core/cfgsettings.h"
#include "core/valuehelpers.h"
#include "mainwindow/dialogs/devicecodewindows.h"
#include "mainwindow/dialogs/frm_did.h"
#include "mainwindow/dialogs/frm_dids.h"

#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>

namespace {
// The search box turns red with white text when a code is not found; the normal palette fails this
// check.
bool isNotFoundRed(const QLineEdit* box)
{
    return box->palette().color(QPalette::Base) == QColor(Qt::red) && box->palette().color(QPalette::Text) == QColor(Qt::white);
}

// A code typed key by key, as a scanner sends it, and F11.
void scanAndFind(TfrmDIDs* dialog, const QString& code)
{
    // keyClicks sends one key per character, as a scanner would, and F11 then starts the search.
    QTest::keyClicks(dialog->edFndC, code);
    QTest::keyClick(dialog->edFndC, Qt::Key_F11);
}

// Builds the printed barcode of a repair key, in the format set in init and with the device
// prefix.
QString deviceCode(int key) { return MakeBCode(key, Cfg().rgBarCode, BCodePrefixDevice); }
}  // namespace

// Each test gets a new fixture, logged in as Admin, and new binding and search dialogs parented to
// its window. The tests drive the dialogs from inside whenShown callbacks, because the card and
// the list show them modally.
class TestDeviceCodes : public QObject {
    Q_OBJECT
    std::unique_ptr<MainWindowFixture> f;

    TfrmMain& w() { return *f->window; }
    TRepairCard& card() { return f->card(); }
    TRepairListPage& list() { return f->list(); }
    // The repair's key; when a repair assigns a code, its DID equals this key.
    int key(const char* number) { return f->repairKey(QLatin1String(number)); }

    // Reads a column of a repair straight from the database, bypassing the card's dataset, so it
    // shows only what has been saved. The column name goes into the SQL text through arg and is
    // always a literal from the tests.
    QVariant stored(const char* number, const char* field)
    {
        return db::scalar(DM->DB, QStringLiteral("SELECT %1 FROM Dvc WHERE N = :pN").arg(QLatin1String(field)),
                          {{QStringLiteral("pN"), QLatin1String(number)}});
    }
    // Writes one column of a repair straight to the database; the list sees it only after
    // RefreshRepairList.
    void store(const char* number, const char* field, const QVariant& value)
    {
        db::Statement update(DM->DB, QStringLiteral("UPDATE Dvc SET %1 = :pV WHERE N = :pN").arg(QLatin1String(field)));
        update.bind(QStringLiteral("pV"), value);
        update.bind(QStringLiteral("pN"), QLatin1String(number));
        update.execute();
    }
    // R2 assigns its code; R1 (earlier) and R3 (the latest, of another device type) are
    // linked to it.
    void codeOfR2OnR1AndR3()
    {
        // R2's DID equals R2's own key, so R2 assigns the code, while R1 and R3 carry it as a
        // link.
        for (const char* n : {"R1", "R2", "R3"})
            store(n, "DID", key("R2"));
        store("R1", "SN", QStringLiteral("SN-R1"));
        store("R2", "SN", QStringLiteral("SN-R2"));
        // Only R3 gets WDsc 5 and TDsc 7, so tests that find these values can tell that they came
        // from the latest repair.
        store("R3", "WDsc", 5);
        store("R3", "TDsc", 7);
        // Reloads the list so that qrDvc sees the rows changed directly in the database.
        list().RefreshRepairList();
    }
    void openCard(const char* number)
    {
        QVERIFY(DM->qrDvc.Locate(QStringLiteral("N"), QLatin1String(number)));
        // Page 1 is the repair card, and selecting it must open the card on the located repair.
        QVERIFY(w().SelectPage(1));
        QVERIFY(!card().CardClosed);
    }
    void clickCode() { QTest::mouseClick(card().dbtDID, Qt::LeftButton); }
    void pressCardOk()
    {
        QTest::mouseClick(card().btOk, Qt::LeftButton);
        // Lets queued work after OK finish before the tests read the database.
        QApplication::processEvents();
    }
    QPoint cellCenter(int row) const
    {
        TwudloDBGrid* grid = frmDIDs->dbgDIDs;
        // Column 1 of the search dialog's grid, used as the click target for a row.
        return grid->visualRect(grid->model()->index(row, 1)).center();
    }
    // Every repair's DID and model as stored.
    QStringList storedCodes()
    {
        QStringList rows;
        db::Statement st(DM->DB, QStringLiteral("SELECT N, DID, DvcNm, Clnt FROM Dvc ORDER BY DvcID"));
        while (st.step())
            rows << QStringLiteral("%1:%2:%3:%4").arg(st.text(0), st.text(1), st.text(2), st.text(3));
        return rows;
    }

private slots:
    void init()
    {
        f = std::make_unique<MainWindowFixture>();
        // The EAN13 format is what deviceCode and the altered-digit case assume; cleanup sets
        // Code39 again.
        Cfg().rgBarCode = BCodeFormatEAN13;
        QVERIFY(f->startSession(QStringLiteral("Admin"), fixture::AdminPwd));
        frmDID = new TfrmDID(f->window);
        frmDIDs = new TfrmDIDs(f->window);
        // The card's and the list's commands then show these two dialogs, which the whenShown
        // callbacks watch for.
        ProvideDeviceCodeBinding(*frmDID);
        ProvideDeviceCodeSearch(*frmDIDs);
    }
    void cleanup()
    {
        // The dialogs are deleted before the fixture, which owns the window they are parented to.
        delete frmDID.data();
        delete frmDIDs.data();
        f.reset();
        Cfg().rgBarCode = BCodeFormatCode39;
    }

    void bindingOpensInTheRepairsMode_data()
    {
        QTest::addColumn<QString>("repair");
        QTest::addColumn<QString>("button");
        // An empty code means the code label is hidden; otherwise it names the repair whose key is
        // the code, and the label must show that code.
        QTest::addColumn<QString>("code");  // "" hidden, else the repair whose key the code is
        QTest::newRow("no code") << "R5"
                                 << "rbNoDID"
                                 << "";
        QTest::newRow("assigns") << "R2"
                                 << "rbDID"
                                 << "R2";
        QTest::newRow("linked") << "R3"
                                << "rbLnkDID"
                                << "R2";
    }
    void bindingOpensInTheRepairsMode()
    {
        QFETCH(QString, repair);
        QFETCH(QString, button);
        QFETCH(QString, code);
        codeOfR2OnR1AndR3();
        openCard(qPrintable(repair));
        // The card shows the code as printed, in the configured format.
        QCOMPARE(
            card().dbtDID->text(),
            code.isEmpty()
                ? QStringLiteral("X")
                : (repair == code ? QStringLiteral("! (%1)") : QStringLiteral("> (%1)")).arg(deviceCode(key(qPrintable(code)))));
        bool seen = false;
        // whenShown only arms the check; it runs once clickCode opens the modal dialog, and Cancel
        // closes it.
        whenShown(frmDID, [&] {
            seen = true;
            QVERIFY(frmDID->findChild<QRadioButton*>(button)->isChecked());
            QCOMPARE(frmDID->lbCode->isVisible(), !code.isEmpty());
            if (!code.isEmpty())
                QCOMPARE(frmDID->lbCode->text(), deviceCode(key(qPrintable(code))));
            QTest::mouseClick(frmDID->btCancel, Qt::LeftButton);
        });
        clickCode();
        // seen proves that the dialog actually opened, since the checks inside whenShown ran only
        // if it appeared.
        QVERIFY(seen);
        QCOMPARE(frmDID->result(), int(QDialog::Rejected));
        // The device fields are locked while the repair carries a code.
        QCOMPARE(card().lcbDvcTp->isEnabled(), code.isEmpty());
    }

    void assigningNeedsClientAndDevice_data()
    {
        QTest::addColumn<QString>("missing");
        QTest::newRow("nothing") << "";
        QTest::newRow("client name") << "client";
        QTest::newRow("type") << "DvcTp";
        QTest::newRow("maker") << "Brnd";
        QTest::newRow("model") << "model";
    }
    void assigningNeedsClientAndDevice()
    {
        QFETCH(QString, missing);
        openCard("R5");
        // The client name is cleared through the keyboard, the model through the card's setter,
        // and the other fields by clearing them in the dataset in edit mode.
        if (missing == QLatin1String("client")) {
            QLineEdit* name = card().leClntNm->Edit();
            name->setFocus();
            name->selectAll();
            QTest::keyClick(name, Qt::Key_Backspace);
        } else if (missing == QLatin1String("model")) {
            card().SetModelText(QString());
        } else if (!missing.isEmpty()) {
            DM->qrDvc.Edit();
            DM->qrDvc.FieldByName(missing).Clear();
        }
        bool seen = false;
        whenShown(frmDID, [&] {
            seen = true;
            // Assigning is offered only when all four fields are filled; otherwise the tooltip
            // names the fields to fill.
            QCOMPARE(frmDID->rbDID->isEnabled(), missing.isEmpty());
            QCOMPARE(frmDID->rbDID->toolTip(),
                     missing.isEmpty() ? QString()
                                       : QStringLiteral("Для назначения кода необходимо заполнить поля <Наименование/ФИО>, "
                                                        "<Тип>, <Изготовитель>, <Модель>."));
            if (missing.isEmpty()) {
                // Assigning: the repair's own key is its code, once OK is pressed.
                QTest::mouseClick(frmDID->rbDID, Qt::LeftButton);
                // The label shows R5's own code as soon as the mode is chosen, before OK is
                // pressed.
                QCOMPARE(frmDID->lbCode->text(), deviceCode(key("R5")));
                QTest::mouseClick(frmDID->btOk, Qt::LeftButton);
            }
        });
        clickCode();
        QVERIFY(seen);
        // With a field missing, the dialog was left open with nothing chosen, so there is nothing
        // more to check.
        if (!missing.isEmpty())
            return;
        // The binding writes only to the card's record; the database gets the DID after the card's
        // OK.
        QCOMPARE(DM->qrDvc.FieldByName(QStringLiteral("DID")).AsInteger(), key("R5"));
        QVERIFY(!card().lcbDvcTp->isEnabled());
        pressCardOk();
        QCOMPARE(stored("R5", "DID").toInt(), key("R5"));
    }

    void newRepairIsSavedToAssignItsCode()
    {
        // tbAdd starts a new repair on the card in dsInsert, so it has no key yet.
        QTest::mouseClick(list().tbAdd, Qt::LeftButton);
        QCOMPARE(DM->qrDvc.State(), dsInsert);
        QLineEdit* name = card().leClntNm->Edit();
        name->setFocus();
        fixture::typeText(name, QStringLiteral("Сидоров"));
        // Type and maker are set to 1 directly in the fields, the client and model through the
        // card's widgets.
        DM->qrDvc.FieldByName(QStringLiteral("DvcTp")).SetValue(1);
        DM->qrDvc.FieldByName(QStringLiteral("Brnd")).SetValue(1);
        card().SetModelText(QStringLiteral("Z1"));
        whenShown(frmDID, [&] {
            QVERIFY(frmDID->rbDID->isEnabled());
            QTest::mouseClick(frmDID->rbDID, Qt::LeftButton);
            // "..." stands in the label while the new repair has no key to build a code from.
            QCOMPARE(frmDID->lbCode->text(), QStringLiteral("..."));  // no key yet
            QTest::mouseClick(frmDID->btOk, Qt::LeftButton);
        });
        clickCode();
        // Saved to get its key, which is now its code.
        const int newKey = db::scalar(DM->DB, QStringLiteral("SELECT DvcID FROM Dvc WHERE DvcNm = 'Z1'")).toInt();
        QVERIFY(newKey > 0);
        QCOMPARE(DM->qrDvc.FieldByName(QStringLiteral("DID")).AsInteger(), newKey);
        QCOMPARE(card().dbtDID->text(), QStringLiteral("! (%1)").arg(deviceCode(newKey)));
        pressCardOk();
        QCOMPARE(db::scalar(DM->DB, QStringLiteral("SELECT DID FROM Dvc WHERE DvcID = :p"), {{"p", newKey}}).toInt(), newKey);
    }

    void unassigningAsksAndUnlinksEveryCarrier()
    {
        codeOfR2OnR1AndR3();
        openCard("R2");
        const QString code = deviceCode(key("R2"));
        whenShown(frmDID, [&] {
            // No keeps the code.
            f->answer = mrNo;
            QTest::mouseClick(frmDID->rbNoDID, Qt::LeftButton);
            QCOMPARE(f->prompts.size(), 1);
            QCOMPARE(f->prompts.last().text, QStringLiteral("Будет выполнена отвязка кода <%1> от ремонтов. "
                                                            "Отменить это действие будет невозможно.")
                                                 .arg(code));
            // Answering No puts the dialog back in the assigning mode and keeps the code label.
            QVERIFY(frmDID->rbDID->isChecked());
            QVERIFY(!frmDID->rbNoDID->isChecked());
            QVERIFY(frmDID->lbCode->isVisible());
            // Yes lets it go.
            f->answer = mrYes;
            QTest::mouseClick(frmDID->rbNoDID, Qt::LeftButton);
            QCOMPARE(f->prompts.size(), 2);
            QVERIFY(frmDID->rbNoDID->isChecked());
            QVERIFY(!frmDID->lbCode->isVisible());
            QTest::mouseClick(frmDID->btOk, Qt::LeftButton);
        });
        clickCode();
        // The others lost the code at once; this repair once the card is saved.
        QVERIFY(stored("R1", "DID").isNull());
        QVERIFY(stored("R3", "DID").isNull());
        QCOMPARE(stored("R2", "DID").toInt(), key("R2"));
        QVERIFY(DM->qrDvc.FieldByName(QStringLiteral("DID")).IsNull());
        QCOMPARE(card().dbtDID->text(), QStringLiteral("X"));
        QVERIFY(card().lcbDvcTp->isEnabled());
        pressCardOk();
        QVERIFY(stored("R2", "DID").isNull());
    }

    void cancelledBindingChangesNothing()
    {
        codeOfR2OnR1AndR3();
        openCard("R2");
        whenShown(frmDID, [&] {
            // The prompt is answered with the fixture's default answer; Cancel must then undo even
            // the unlinking.
            QTest::mouseClick(frmDID->rbNoDID, Qt::LeftButton);  // answered Yes
            QTest::mouseClick(frmDID->btCancel, Qt::LeftButton);
        });
        // The snapshot is taken after whenShown is armed but before the dialog opens.
        const QStringList before = storedCodes();
        clickCode();
        QCOMPARE(storedCodes(), before);
        QCOMPARE(DM->qrDvc.FieldByName(QStringLiteral("DID")).AsInteger(), key("R2"));
    }

    void linkingThroughTheSearchCopiesTheDevice()
    {
        codeOfR2OnR1AndR3();
        // R3 is the latest repair carrying the code, and the link must take its client.
        const int latestClient = stored("R3", "Clnt").toInt();
        const QString latestName = fixture::ClientNames.at(2);
        openCard("R5");
        whenShown(frmDID, [&] {
            // The inner callback arms the search, which the rbLnkDID click opens from inside the
            // binding dialog.
            whenShown(frmDIDs, [&] {
                // Every code is listed to choose from; the code is found by its barcode.
                QVERIFY(frmDIDs->rbDvc->isChecked() && frmDIDs->rbDvc->isEnabled());
                QVERIFY(!frmDIDs->rbHst->isEnabled());
                // Only one code exists here, R2's, so the device mode lists a single record to
                // choose from.
                QCOMPARE(frmDIDs->qrDIDs.RecordCount(), 1);
                QVERIFY(frmDIDs->btOk->isEnabled());
                QVERIFY(!frmDIDs->btRcv->isEnabled() && !frmDIDs->btGotoRpr->isEnabled());
                scanAndFind(frmDIDs, deviceCode(key("R2")));
                QVERIFY(!isNotFoundRed(frmDIDs->edFndC));
                QCOMPARE(frmDIDs->dbtDvcStr->text(),
                         QStringLiteral("Код: %1\nУстройство: Телефон Acme Model 2\nСер.№: SN-R2").arg(deviceCode(key("R2"))));
                QTest::mouseClick(frmDIDs->btOk, Qt::LeftButton);
            });
            QTest::mouseClick(frmDID->rbLnkDID, Qt::LeftButton);
            QVERIFY(frmDID->rbLnkDID->isChecked());
            QCOMPARE(frmDID->lbCode->text(), deviceCode(key("R2")));
            QTest::mouseClick(frmDID->btOk, Qt::LeftButton);
        });
        clickCode();
        TDataSet& ds = DM->qrDvc;
        QCOMPARE(ds.FieldByName(QStringLiteral("DID")).AsInteger(), key("R2"));
        // The device type comes from R2, the repair that assigns the code, even though R3, the
        // latest, has another type.
        QCOMPARE(ds.FieldByName(QStringLiteral("DvcTp")).AsInteger(), stored("R2", "DvcTp").toInt());
        // Model and serial number come from R2; the client and WDsc/TDsc come from R3, where only
        // those values were set.
        QCOMPARE(ds.FieldByName(QStringLiteral("DvcNm")).AsString(), QStringLiteral("Model 2"));
        QCOMPARE(ds.FieldByName(QStringLiteral("SN")).AsString(), QStringLiteral("SN-R2"));
        QCOMPARE(ds.FieldByName(QStringLiteral("Clnt")).AsInteger(), latestClient);
        QCOMPARE(ds.FieldByName(QStringLiteral("WDsc")).AsInteger(), 5);
        QCOMPARE(ds.FieldByName(QStringLiteral("TDsc")).AsInteger(), 7);
        QCOMPARE(card().ModelText(), QStringLiteral("Model 2"));
        QCOMPARE(card().leClntNm->GetText(), latestName);
        QCOMPARE(card().dbtDID->text(), QStringLiteral("> (%1)").arg(deviceCode(key("R2"))));
        QVERIFY(!card().lcbDvcTp->isEnabled());
        pressCardOk();
        QCOMPARE(stored("R5", "DID").toInt(), key("R2"));
        QCOMPARE(stored("R5", "SN").toString(), QStringLiteral("SN-R2"));
        QCOMPARE(stored("R5", "Clnt").toInt(), latestClient);
    }

    // A link that leads nowhere puts the dialog back in the repair's mode, and OK then changes
    // nothing.
    void linkToNothingKeepsTheMode_data()
    {
        QTest::addColumn<QString>("repair");
        QTest::addColumn<QString>("how");
        QTest::newRow("search cancelled") << "R5"
                                          << "cancel";
        QTest::newRow("no code to choose") << "R5"
                                           << "none listed";
        QTest::newRow("code gone meanwhile") << "R5"
                                             << "gone";
        QTest::newRow("own code") << "R2"
                                  << "own";
        QTest::newRow("linked, search cancelled") << "R3"
                                                  << "cancel";
    }
    void linkToNothingKeepsTheMode()
    {
        QFETCH(QString, repair);
        QFETCH(QString, how);
        // For "none listed" the codes are not set up, so no repair carries a code and the search
        // has nothing to show.
        if (how != QLatin1String("none listed"))
            codeOfR2OnR1AndR3();
        openCard(qPrintable(repair));
        // The numbers match DeviceCodeModeOfCurrent: 1 for no code (R5), 2 for assigning (R2), 3
        // for linked (R3).
        const int oldMode = repair == QLatin1String("R5") ? 1 : repair == QLatin1String("R2") ? 2 : 3;
        const QStringList before = storedCodes();
        whenShown(frmDID, [&] {
            whenShown(frmDIDs, [&] {
                // Esc in the search box cancels the search without choosing.
                if (how == QLatin1String("cancel")) {
                    QTest::keyClick(frmDIDs->edFndC, Qt::Key_Escape);
                    return;
                }
                if (how == QLatin1String("none listed"))
                    QVERIFY(frmDIDs->qrDIDs.IsEmpty());
                // Every code is removed while the search is open, so the row chosen by OK no
                // longer leads to a code.
                if (how == QLatin1String("gone"))
                    DM->DB.exec(QStringLiteral("UPDATE Dvc SET DID = Null"));
                QTest::mouseClick(frmDIDs->btOk, Qt::LeftButton);
            });
            // On a linked repair rbLnkDID is already checked, so the test checks rbNoDID first and
            // the next click checks rbLnkDID anew, which opens the search.
            if (oldMode == 3)
                QTest::mouseClick(frmDID->rbNoDID, Qt::LeftButton);
            QTest::mouseClick(frmDID->rbLnkDID, Qt::LeftButton);
            // Whatever the reason the link came to nothing, the dialog falls back to the repair's
            // mode at entry.
            QCOMPARE(frmDID->ChosenDeviceCodeMode(), oldMode);
            QCOMPARE(frmDID->lbCode->isVisible(), oldMode != 1);
            if (oldMode != 1)
                QCOMPARE(frmDID->lbCode->text(), deviceCode(key("R2")));
            QTest::mouseClick(frmDID->btOk, Qt::LeftButton);
        });
        clickCode();
        // The card's record keeps its old mode after the dialog's OK.
        QCOMPARE(DeviceCodeModeOfCurrent(), oldMode);
        if (how != QLatin1String("gone"))  // there the test itself took the codes away
            QCOMPARE(storedCodes(), before);
    }

    void repairBarcodeOpensItsCardThroughTheFilters_data()
    {
        QTest::addColumn<bool>("byKey");  // F10 on the list, or the list's code button
        QTest::newRow("F10") << true;
        QTest::newRow("button") << false;
    }
    void repairBarcodeOpensItsCardThroughTheFilters()
    {
        QFETCH(bool, byKey);
        // R1 (status 1) is hidden by the status filter.
        QTest::mouseClick(list().StatusButton(1), Qt::LeftButton);
        QVERIFY(!f->listed().contains(QStringLiteral("R1")));
        bool seen = false;
        whenShown(frmDIDs, [&] {
            seen = true;
            // Opened from the list, the search runs in history mode; the device mode is disabled
            // and there is no OK to press.
            QVERIFY(frmDIDs->rbHst->isChecked() && !frmDIDs->rbDvc->isEnabled());
            QVERIFY(!frmDIDs->btOk->isEnabled());
            // A repair barcode uses the repair prefix with the repair's key, and a found repair
            // closes the dialog.
            scanAndFind(frmDIDs, MakeBCode(key("R1"), Cfg().rgBarCode, BCodePrefixRepair));
            QVERIFY(!frmDIDs->isVisible());
        });
        if (byKey)
            QTest::keyClick(list().dbgDvc, Qt::Key_F10);
        else
            QTest::mouseClick(list().btFndBC, Qt::LeftButton);
        QVERIFY(seen);
        // The filter stays as it was, yet the card opens on the hidden R1.
        QVERIFY(list().StatusButton(1)->isChecked());
        QCOMPARE(w().pcMain->currentWidget(), w().Page(QStringLiteral("tsDvc")));
        QCOMPARE(card().edN->text(), QStringLiteral("R1"));
    }

    void codesNotFoundTurnTheBoxRed_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("too short") << "123";
        QTest::newRow("wrong check character") << "wrong check";
        QTest::newRow("goods code") << "goods";
        QTest::newRow("code nobody carries") << "no carrier";
        QTest::newRow("repair that does not exist") << "no repair";
    }
    void codesNotFoundTurnTheBoxRed()
    {
        QFETCH(QString, kind);
        codeOfR2OnR1AndR3();
        // For "too short" the kind itself, "123", is the code; the other kinds replace it below.
        QString code = kind;
        if (kind == QLatin1String("wrong check")) {
            code = deviceCode(key("R2"));
            // The character at index 11 is raised by one, with 9 wrapping to 0, so the string no
            // longer matches a valid code.
            code[11] = code[11] == u'9' ? u'0' : QChar(code[11].unicode() + 1);
        } else if (kind == QLatin1String("goods")) {
            // A real key, but with the goods prefix instead of a repair or device prefix.
            code = MakeBCode(key("R1"), Cfg().rgBarCode, BCodePrefixGoods);
        } else if (kind == QLatin1String("no carrier")) {
            // A well-formed device code that no repair carries: R4's DID was never set to R4's
            // key.
            code = deviceCode(key("R4"));
        } else if (kind == QLatin1String("no repair")) {
            // A repair barcode for key 4000, a repair that does not exist in the fixture's data.
            code = MakeBCode(4000, Cfg().rgBarCode, BCodePrefixRepair);
        }
        bool seen = false;
        whenShown(frmDIDs, [&] {
            seen = true;
            scanAndFind(frmDIDs, code);
            QVERIFY(frmDIDs->isVisible());
            QVERIFY(isNotFoundRed(frmDIDs->edFndC));
            QVERIFY(!frmDIDs->btRcv->isEnabled() && !frmDIDs->btGotoRpr->isEnabled());
            // The whole text is left selected, so the next scan replaces it.
            QCOMPARE(frmDIDs->edFndC->selectedText(), code);  // ready for the next scan
            // Typing gives the box its colours back.
            QTest::keyClick(frmDIDs->edFndC, Qt::Key_0);
            QVERIFY(!isNotFoundRed(frmDIDs->edFndC));
        });
        QTest::keyClick(list().dbgDvc, Qt::Key_F10);
        QVERIFY(seen);
        // A failed search leaves the user on the repair list page.
        QCOMPARE(w().pcMain->currentWidget(), w().Page(QStringLiteral("tsDvcLst")));
    }

    void historyOpensTheChosenRepair_data()
    {
        QTest::addColumn<bool>("doubleClick");
        QTest::newRow("button") << false;
        QTest::newRow("double click") << true;
    }
    void historyOpensTheChosenRepair()
    {
        QFETCH(bool, doubleClick);
        codeOfR2OnR1AndR3();
        whenShown(frmDIDs, [&] {
            scanAndFind(frmDIDs, deviceCode(key("R2")));
            QVERIFY(!isNotFoundRed(frmDIDs->edFndC));
            // Every repair carrying the code, the newest first.
            QCOMPARE(frmDIDs->qrDIDs.RecordCount(), 3);
            QVERIFY(frmDIDs->btGotoRpr->isEnabled() && frmDIDs->btRcv->isEnabled() && !frmDIDs->btOk->isEnabled());
            // A click on a row puts its code into the search box.
            frmDIDs->edFndC->clear();
            QTest::mouseClick(frmDIDs->dbgDIDs->viewport(), Qt::LeftButton, {}, cellCenter(2));
            QCOMPARE(frmDIDs->qrDIDs.FieldByName(QStringLiteral("N")).AsString(), QStringLiteral("R1"));
            QCOMPARE(frmDIDs->edFndC->text(), deviceCode(key("R2")));
            // The double click and the button must both open the chosen row's repair, not the
            // assigning R2.
            if (doubleClick)
                QTest::mouseDClick(frmDIDs->dbgDIDs->viewport(), Qt::LeftButton, {}, cellCenter(2));
            else
                QTest::mouseClick(frmDIDs->btGotoRpr, Qt::LeftButton);
        });
        QTest::mouseClick(list().btFndBC, Qt::LeftButton);
        QCOMPARE(w().pcMain->currentWidget(), w().Page(QStringLiteral("tsDvc")));
        QCOMPARE(card().edN->text(), QStringLiteral("R1"));
    }

    void takeAgainStartsALinkedRepair()
    {
        codeOfR2OnR1AndR3();
        // Counted before the search, so the check after the card's OK proves that exactly one
        // repair was added.
        const int before = db::scalar(DM->DB, QStringLiteral("SELECT Count(*) FROM Dvc")).toInt();
        whenShown(frmDIDs, [&] {
            scanAndFind(frmDIDs, deviceCode(key("R2")));
            // R1's row is chosen, yet the device of the new repair comes from R2, the one that
            // assigns the code.
            QTest::mouseClick(frmDIDs->dbgDIDs->viewport(), Qt::LeftButton, {}, cellCenter(2));
            QTest::mouseClick(frmDIDs->btRcv, Qt::LeftButton);
        });
        QTest::mouseClick(list().btFndBC, Qt::LeftButton);
        // A new repair on the card: the device of the assigning repair, the client of the latest.
        QCOMPARE(w().pcMain->currentWidget(), w().Page(QStringLiteral("tsDvc")));
        // The new repair is on the card unsaved, in dsInsert, until the card's OK.
        QCOMPARE(DM->qrDvc.State(), dsInsert);
        QCOMPARE(card().ModelText(), QStringLiteral("Model 2"));
        QCOMPARE(card().leClntNm->GetText(), fixture::ClientNames.at(2));
        QCOMPARE(card().dbtDID->text(), QStringLiteral("> (%1)").arg(deviceCode(key("R2"))));
        QVERIFY(!card().lcbDvcTp->isEnabled());
        pressCardOk();
        QCOMPARE(db::scalar(DM->DB, QStringLiteral("SELECT Count(*) FROM Dvc")).toInt(), before + 1);
        // The highest DvcID is the repair just added.
        db::Statement added(DM->DB, QStringLiteral("SELECT DID, DvcTp, Brnd, DvcNm, SN, Clnt, WDsc, TDsc FROM Dvc "
                                                   "ORDER BY DvcID DESC LIMIT 1"));
        QVERIFY(added.step());
        QCOMPARE(added.int64(0), key("R2"));
        QCOMPARE(added.int64(1), stored("R2", "DvcTp").toLongLong());
        QCOMPARE(added.int64(2), stored("R2", "Brnd").toLongLong());
        QCOMPARE(added.text(3), QStringLiteral("Model 2"));
        QCOMPARE(added.text(4), QStringLiteral("SN-R2"));
        // The client comes from R3, the latest carrier, while the other device fields come from
        // R2.
        QCOMPARE(added.int64(5), stored("R3", "Clnt").toLongLong());
        QCOMPARE(added.int64(6), 5);
        QCOMPARE(added.int64(7), 7);
    }

    void takeAgainWithTheOrderFilterChangesNothing()
    {
        codeOfR2OnR1AndR3();
        // The order filter disables adding and the barcode search on the list.
        list().cbOrdFltr->setChecked(true);
        QVERIFY(!list().tbAdd->isEnabled());
        QVERIFY(!list().btFndBC->isEnabled());
        // The list's command is refused as well.
        bool opened = false;
        // whenShown returns the timer that watches for the dialog; deleting it disarms the
        // watcher, so it cannot fire on the dialog opened below.
        QTimer* guard = whenShown(frmDIDs, [&] { opened = true; });
        QTest::keyClick(list().dbgDvc, Qt::Key_F10);
        QVERIFY(!opened);
        delete guard;
        const QStringList before = storedCodes();
        // The callback is armed first, and the FindDeviceCode call below shows the dialog
        // directly, bypassing the disabled list commands.
        whenShown(frmDIDs, [&] {
            scanAndFind(frmDIDs, deviceCode(key("R2")));
            QVERIFY(frmDIDs->btRcv->isEnabled());
            QTest::mouseClick(frmDIDs->btRcv, Qt::LeftButton);
        });
        qint32 code = 0;
        frmDIDs->FindDeviceCode(code, 2);
        // Take-again is enabled in the dialog, but with the filter on, pressing it starts no
        // repair and stores nothing.
        QCOMPARE(storedCodes(), before);
        QCOMPARE(DM->qrDvc.State(), dsBrowse);
        QCOMPARE(w().pcMain->currentWidget(), w().Page(QStringLiteral("tsDvcLst")));
    }

private:
    // Mode of the card's record: 1 for a null DID, 2 when DID equals the record's own DvcID, and 3
    // otherwise. For R3, DID holds R2's key, which differs from R3's DvcID, so the result is 3.
    int DeviceCodeModeOfCurrent()
    {
        const QVariant did = DM->qrDvc.FieldByName(QStringLiteral("DID")).Value();
        if (IsNullValue(did))
            return 1;
        return did.toInt() == DM->qrDvc.FieldByName(QStringLiteral("DvcID")).AsInteger() ? 2 : 3;
    }
};

QTEST_MAIN(TestDeviceCodes)
#include "tst_devicecodes.moc"
