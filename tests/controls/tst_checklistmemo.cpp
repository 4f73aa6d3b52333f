// TwudloDBCheckListMemo: the key list Value, the names shown, the dialog.
#include "controls/wudlodbchecklistmemo.h"
#include "platform/dataset/datasource.h"
#include "platform/dataset/memdataset.h"

#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>

// Each test gets a fresh list of users 1, 3, 5 and 7 named N1, N3, N5 and N7, and a parentless
// memo keyed on UsrID that shows UsrNm.
class TestCheckListMemo : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<TMemDataSet> m_ds;
    std::unique_ptr<TDataSource> m_source;
    TwudloDBCheckListMemo* m_memo = nullptr;

private slots:
    void init()
    {
        m_ds = std::make_unique<TMemDataSet>("mdUsr");
        m_ds->AddField("UsrID", ftInteger);
        m_ds->AddField("UsrNm", ftString, 50);
        m_ds->KeyFields = "UsrID";
        m_ds->CreateDataSet();
        for (int id : {1, 3, 5, 7})
            m_ds->AppendRecord({id, QString("N%1").arg(id)});
        m_source = std::make_unique<TDataSource>(m_ds.get());
        // Without a parent the memo is owned by the test and deleted in cleanup.
        m_memo = new TwudloDBCheckListMemo;
        m_memo->setObjectName("clmMstr");
        m_memo->SetListSource(m_source.get());
        m_memo->SetKeyField("UsrID");
        m_memo->SetListField("UsrNm");
    }
    void cleanup()
    {
        // The memo goes first, so it never outlives the source and data set it was given.
        delete m_memo;
        m_memo = nullptr;
        m_source.reset();
        m_ds.reset();
    }

    // Each row gives a Value to set, the names the memo must then show joined by "; ", and the key
    // list Value gives back.
    void valueSelectsAndReadsBack_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("readBack");
        // A non-numeric item is skipped: "3,x,7" shows N3 and N7 and reads back as "3,7".
        QTest::newRow("non-numeric item skipped") << "3,x,7"
                                                  << "N3; N7"
                                                  << "3,7";
        // Key 9 is not in the list, so it drops out of both the names and the value.
        QTest::newRow("absent key dropped") << "3,9"
                                            << "N3"
                                            << "3";
        // The value's order, not the list's, decides the order of the names.
        QTest::newRow("order of the value") << "7,1"
                                            << "N7; N1"
                                            << "7,1";
        // Blanks around keys are ignored and gone from the read-back.
        QTest::newRow("blanks around keys") << " 5 , 1"
                                            << "N5; N1"
                                            << "5,1";
        QTest::newRow("empty") << ""
                               << ""
                               << "";
    }
    void valueSelectsAndReadsBack()
    {
        QFETCH(QString, value);
        QFETCH(QString, shown);
        QFETCH(QString, readBack);
        m_memo->SetValue(value);
        QCOMPARE(m_memo->Memo()->toPlainText(), shown);
        QCOMPARE(m_memo->Value(), readBack);
        // The text is checked again to show that reading Value leaves the shown names as they
        // were.
        QCOMPARE(m_memo->Memo()->toPlainText(), shown);
    }

    // Closing the data set disables the button and empties both Value and the text. Reopening
    // enables the button again, and SetEnabled(false) disables it along with Enabled.
    void closedListGivesNothingAndDisablesTheButton()
    {
        QVERIFY(m_memo->Button()->isEnabled());
        m_memo->SetValue("3");
        m_ds->Close();
        QVERIFY(!m_memo->Button()->isEnabled());
        QCOMPARE(m_memo->Value(), QString());
        QCOMPARE(m_memo->Memo()->toPlainText(), QString());
        m_ds->Open();
        QVERIFY(m_memo->Button()->isEnabled());
        m_memo->SetEnabled(false);
        QVERIFY(!m_memo->Button()->isEnabled());
        QVERIFY(!m_memo->Enabled());
    }

    // A memo on a panel that is disabled while bound, and enabled later, offers its button.
    void buttonFollowsTheEnablingOfItsWindow()
    {
        QWidget panel;
        panel.setEnabled(false);
        m_memo->setParent(&panel);
        // Setting the source to null and back binds the memo again while its panel is disabled, so
        // its button starts disabled.
        m_memo->SetListSource(nullptr);
        m_memo->SetListSource(m_source.get());
        QVERIFY(!m_memo->Button()->isEnabled());
        panel.setEnabled(true);
        QVERIFY(m_memo->Button()->isEnabled());
        m_memo->setEnabled(false);
        QVERIFY(!m_memo->Button()->isEnabled());
        // Detaching before panel leaves scope keeps the stack widget from deleting the memo, which
        // cleanup deletes.
        m_memo->setParent(nullptr);
    }

    void dialogChoiceIsKeptEvenWhenClosedByTheWindow_data()
    {
        QTest::addColumn<bool>("byOk");
        QTest::newRow("OK") << true;
        QTest::newRow("window closed") << false;
    }
    // The grid's rows 0 to 3 are users 1, 3, 5 and 7. Starting from key 3, clicking row 3 ticks 7
    // and clicking row 1 unticks 3. The result is "7" whether the dialog ends by OK or by being
    // closed.
    void dialogChoiceIsKeptEvenWhenClosedByTheWindow()
    {
        QFETCH(bool, byOk);
        m_memo->SetValue("3");
        // The click on the button does not return until the dialog is gone, so the dialog is
        // driven from a zero timer that runs meanwhile.
        QTimer::singleShot(0, this, [this, byOk] {
            TDialogForm* dialog = m_memo->Dialog();
            QVERIFY(dialog->isVisible());
            auto* grid = dialog->Grid();
            QVERIFY(QTest::qWaitForWindowExposed(dialog));
            const int nameColumn = grid->gridModel()->columnOf("UsrNm");
            // tick 7, untick 3
            QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                              grid->visualRect(grid->model()->index(3, nameColumn)).center());
            QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                              grid->visualRect(grid->model()->index(1, nameColumn)).center());
            if (byOk)
                QTest::mouseClick(dialog->OkButton(), Qt::LeftButton);
            else
                dialog->close();
        });
        QTest::mouseClick(m_memo->Button(), Qt::LeftButton);
        QCOMPARE(m_memo->Memo()->toPlainText(), QString("N7"));
        QCOMPARE(m_memo->Value(), QString("7"));
    }

    // The chooser grid shows no headers, has two columns with UsrNm second, and cannot be edited
    // in place.
    void listGridLooksAsAList()
    {
        auto* grid = m_memo->Dialog()->Grid();
        QVERIFY(!grid->horizontalHeader()->isVisibleTo(grid));
        QVERIFY(!grid->verticalHeader()->isVisibleTo(grid));
        QCOMPARE(grid->Columns().Count(), 2);
        QCOMPARE(grid->Columns()[1].FieldName(), QString("UsrNm"));
        QCOMPARE(grid->editTriggers(), QAbstractItemView::NoEditTriggers);
    }
};

QTEST_MAIN(TestCheckListMemo)
#include "tst_checklistmemo.moc"
