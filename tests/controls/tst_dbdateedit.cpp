// TwudloDBDateEdit: reading and writing a date field, keeping its time, refusing bad dates.
#include "controls/wudlodbdateedit.h"
#include "platform/clock.h"
#include "platform/dataset/datasource.h"
#include "platform/dataset/memdataset.h"
#include "widgetwait.h"

#include <QLineEdit>
#include <QVBoxLayout>
#include <QtTest>

// Qt Test fixture for TwudloDBDateEdit bound to the "Dt" field of an in-memory dataset. init
// builds a fresh two-row dataset, data source and window before every test, and cleanup destroys
// them, so no test sees another test's edits or handlers.
class TestDBDateEdit : public QObject {
    Q_OBJECT

private:
    // Parent of the editor and of m_next; deleting it in cleanup deletes both widgets with it.
    QWidget* m_window = nullptr;
    TwudloDBDateEdit* m_edit = nullptr;
    // A second focusable widget, so that Tab has somewhere to go and the editor loses focus, which
    // is what confirms a typed date.
    QLineEdit* m_next = nullptr;
    std::unique_ptr<TMemDataSet> m_ds;
    std::unique_ptr<TDataSource> m_source;
    // Counts calls of the editor's OnDataUpdate and is reset to 0 in init; tests read it as the
    // number of times the editor wrote its field, 1 for a written date and 0 for a refused one.
    int m_updates = 0;

    // Reads the field of whichever record is current, so after Next it reads row 2 and after
    // Locate the located row.
    TField& dt() { return m_ds->FieldByName("Dt"); }
    // Selects the whole text before typing, so the digits replace the shown date rather than being
    // inserted into it; the tests type digits only, e.g. "07032024" for a date shown as
    // 07.03.2024, and Tab then leaves the editor.
    void typeAndLeave(const QString& digits)
    {
        m_edit->setFocus();
        m_edit->selectAll();
        QTest::keyClicks(m_edit, digits);
        QTest::keyClick(m_edit, Qt::Key_Tab);
    }

private slots:
    // Fixes the clock at 5 March 2024 10:00, the same day as row 1, so handlers comparing with
    // CurrentDate() accept 07.03.2024 and refuse 04.03.2024.
    void initTestCase() { SetCurrentDateTimeForTests(QDateTime(QDate(2024, 3, 5), QTime(10, 0))); }

    void init()
    {
        m_ds = std::make_unique<TMemDataSet>("mdDvc");
        m_ds->AddField("ID", ftInteger);
        m_ds->AddField("Dt", ftDateTime);
        m_ds->CreateDataSet();
        // Row 1 carries a time of day, 14:30, so tests can check that typing a date keeps it; row
        // 2 is null, for the empty-field cases.
        m_ds->AppendRecord({1, QDateTime(QDate(2024, 3, 5), QTime(14, 30))});
        m_ds->AppendRecord({2, QVariant()});
        m_ds->First();
        // The source is given a raw pointer to the dataset, so cleanup resets the source before
        // the dataset.
        m_source = std::make_unique<TDataSource>(m_ds.get());
        m_window = new QWidget;
        auto* layout = new QVBoxLayout(m_window);
        m_edit = new TwudloDBDateEdit(m_window);
        m_edit->setObjectName("edDt");
        m_next = new QLineEdit(m_window);
        layout->addWidget(m_edit);
        layout->addWidget(m_next);
        m_edit->SetDataSource(m_source.get());
        m_edit->SetDataField("Dt");
        m_updates = 0;
        m_edit->OnDataUpdate = [this](TwudloDBDateEdit&) { ++m_updates; };
        // Focus and simulated keys need a visible window, so init fails the test if it cannot be
        // shown.
        QVERIFY(ShowAndWait(m_window, true));
    }
    void cleanup()
    {
        // The editor goes, with the window, before the source and dataset it is bound to.
        delete m_window;
        m_window = nullptr;
        m_source.reset();
        m_ds.reset();
    }

    // Row 1 is shown as dd.MM.yyyy; on the null row 2 Date() is null, and going back with First
    // shows 5.3.2024 again.
    void showsTheFieldAndFollowsTheRow()
    {
        QCOMPARE(m_edit->text(), QString("05.03.2024"));
        m_ds->Next();
        QVERIFY(m_edit->Date().isNull());
        m_ds->First();
        QCOMPARE(m_edit->Date(), QDate(2024, 3, 5));
    }

    // 5.3.2024 14:30 with 07032024 typed becomes 7.3.2024 14:30: only the date part changes, the
    // dataset enters edit, one update is counted, and the post keeps the value.
    void newDateKeepsTheTimeOfDay()
    {
        typeAndLeave("07032024");
        QCOMPARE(m_ds->State(), dsEdit);
        QCOMPARE(dt().AsDateTime(), QDateTime(QDate(2024, 3, 7), QTime(14, 30)));
        QCOMPARE(m_updates, 1);
        m_ds->Post();
        QCOMPARE(dt().AsDateTime(), QDateTime(QDate(2024, 3, 7), QTime(14, 30)));
    }

    // Row 2 has no time to keep, so the typed date is stored at 00:00.
    void dateIntoAnEmptyFieldIsMidnight()
    {
        m_ds->Next();
        typeAndLeave("07032024");
        QCOMPARE(dt().AsDateTime(), QDateTime(QDate(2024, 3, 7), QTime(0, 0)));
    }

    // Delete empties the selected text; leaving the editor then writes null, counted as one
    // update.
    void clearedTextStoresNull()
    {
        m_edit->setFocus();
        m_edit->selectAll();
        QTest::keyClick(m_edit, Qt::Key_Delete);
        QTest::keyClick(m_edit, Qt::Key_Tab);
        QVERIFY(dt().IsNull());
        QCOMPARE(m_updates, 1);
    }

    // Neither row is a date: 31 February does not exist, and "3102" leaves the year unfilled.
    void dateThatDoesNotExistKeepsTheField_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::newRow("31.02.2024") << "31022024";
        QTest::newRow("half typed") << "3102";
    }
    // A bad date writes nothing and does not enter edit; the editor blinks, Date() still gives the
    // field's date, and within 3 s the blinking stops and the text shows the field's date again
    // with the editor still enabled.
    void dateThatDoesNotExistKeepsTheField()
    {
        QFETCH(QString, typed);
        typeAndLeave(typed);
        QVERIFY(m_edit->Blinking());
        QCOMPARE(m_edit->Date(), QDate(2024, 3, 5));
        QCOMPARE(dt().AsDateTime(), QDateTime(QDate(2024, 3, 5), QTime(14, 30)));
        QCOMPARE(m_ds->State(), dsBrowse);
        QCOMPARE(m_updates, 0);
        QTRY_VERIFY_WITH_TIMEOUT(!m_edit->Blinking(), 3000);
        QCOMPARE(m_edit->text(), QString("05.03.2024"));
        QVERIFY(m_edit->isEnabled());
        QCOMPARE(dt().AsDateTime(), QDateTime(QDate(2024, 3, 5), QTime(14, 30)));
    }

    void refusedByTheHandlerKeepsTheField()
    {
        // Accepts only dates from CurrentDate() (5.3.2024) on, so 04.03.2024 is refused and the
        // field and dataset state stay as they were.
        m_edit->OnAcceptUserDate = [](TCustomWudloDateEdit&, QDate& date, bool& accept) { accept = date >= CurrentDate(); };
        typeAndLeave("04032024");
        QCOMPARE(m_edit->Date(), QDate(2024, 3, 5));
        QCOMPARE(m_ds->State(), dsBrowse);
        QTRY_VERIFY_WITH_TIMEOUT(!m_edit->Blinking(), 3000);
        QCOMPARE(dt().AsDateTime(), QDateTime(QDate(2024, 3, 5), QTime(14, 30)));
    }

    // A date typed but not yet confirmed belongs to the record that is posted or left.
    void typedDateGoesIntoThePostedRecord_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("post") << "post";
        QTest::newRow("next row") << "next";
    }
    void typedDateGoesIntoThePostedRecord()
    {
        QFETCH(QString, how);
        // Edit first, and no Tab: the typed date stays pending in the focused editor while the
        // record is already editable, as the focus check and the unchanged field show.
        m_ds->Edit();
        m_edit->setFocus();
        m_edit->selectAll();
        QTest::keyClicks(m_edit, "07032024");
        QVERIFY(m_edit->hasFocus());
        QCOMPARE(dt().AsDateTime(), QDateTime(QDate(2024, 3, 5), QTime(14, 30)));  // not yet
        // Both a post and a move to the next row must carry the pending date into row 1 before it
        // leaves edit; Locate returns to row 1 to read it.
        if (how == "post")
            m_ds->Post();
        else
            m_ds->Next();
        QCOMPARE(m_ds->State(), dsBrowse);
        QVERIFY(m_ds->Locate("ID", 1));
        QCOMPARE(dt().AsDateTime(), QDateTime(QDate(2024, 3, 7), QTime(14, 30)));
        QCOMPARE(m_updates, 1);
    }

    // Refused at the post: the post goes on with the other fields, the date field keeps its value
    // and the editor blinks back to it.
    void refusedTypedDateAtPostKeepsTheOldValue_data()
    {
        // "04032024" parses and reaches the handler, which refuses it as before 5.3.2024;
        // "31022024" is not a date, so the handler is never asked, hence the expected count of 1
        // or 0.
        QTest::addColumn<QString>("typed");
        QTest::newRow("refused by the handler") << "04032024";
        QTest::newRow("not a date") << "31022024";
    }
    void refusedTypedDateAtPostKeepsTheOldValue()
    {
        QFETCH(QString, typed);
        int asked = 0;
        m_edit->OnAcceptUserDate = [&asked](TCustomWudloDateEdit&, QDate& date, bool& accept) {
            ++asked;
            accept = date >= CurrentDate();
        };
        m_ds->Edit();
        // Changing ID shows that the post still writes the other fields while the date is refused.
        m_ds->FieldByName("ID").SetValue(10);
        m_edit->setFocus();
        m_edit->selectAll();
        QTest::keyClicks(m_edit, typed);
        m_ds->Post();
        QCOMPARE(asked, typed == "04032024" ? 1 : 0);
        QCOMPARE(m_ds->State(), dsBrowse);
        QCOMPARE(m_ds->FieldByName("ID").AsInteger(), 10);
        QCOMPARE(dt().AsDateTime(), QDateTime(QDate(2024, 3, 5), QTime(14, 30)));
        QCOMPARE(m_updates, 0);
        QVERIFY(m_edit->Blinking());  // the refusal is shown
        QTRY_VERIFY_WITH_TIMEOUT(!m_edit->Blinking(), 3000);
        QCOMPARE(m_edit->text(), QString("05.03.2024"));
        QVERIFY(m_edit->isEnabled());
    }

    // A date put into the field by code is not offered to OnAcceptUserDate at the post, and the
    // editor shows the new date.
    void programDateIsNotOfferedAtPost()
    {
        int asked = 0;
        m_edit->OnAcceptUserDate = [&asked](TCustomWudloDateEdit&, QDate&, bool&) { ++asked; };
        m_ds->Edit();
        dt().SetValue(QDateTime(QDate(2024, 4, 1), QTime(9, 0)));
        m_ds->Post();
        QCOMPARE(asked, 0);
        QCOMPARE(m_edit->Date(), QDate(2024, 4, 1));
    }

    // Keypad plus moves 5.3.2024 to 6.3.2024; Tab writes it with the time 14:30 kept.
    void keypadPlusWritesTheNextDay()
    {
        m_edit->setFocus();
        QTest::keyClick(m_edit, Qt::Key_Plus, Qt::KeypadModifier);
        QTest::keyClick(m_edit, Qt::Key_Tab);
        QCOMPARE(dt().AsDateTime(), QDateTime(QDate(2024, 3, 6), QTime(14, 30)));
    }

    // Escape puts the field's date back into the text, so Tab finds nothing to write and the
    // dataset stays in browse.
    void escapeBringsTheFieldBack()
    {
        m_edit->setFocus();
        m_edit->selectAll();
        QTest::keyClicks(m_edit, "01012025");
        QTest::keyClick(m_edit, Qt::Key_Escape);
        QCOMPARE(m_edit->text(), QString("05.03.2024"));
        QTest::keyClick(m_edit, Qt::Key_Tab);
        QCOMPARE(m_ds->State(), dsBrowse);
    }

    void disabledWhenTheFieldCannotBeEdited_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("read-only field") << "readonly";
        QTest::newRow("closed dataset") << "closed";
        QTest::newRow("unknown field") << "nofield";
        QTest::newRow("program's Enabled") << "enabled";
    }
    // Each of the four ways leaves the widget disabled, while Enabled() reports only the program's
    // own setting, false just for SetEnabled(false); reopening a closed dataset enables the widget
    // again.
    void disabledWhenTheFieldCannotBeEdited()
    {
        QFETCH(QString, how);
        QVERIFY(m_edit->isEnabled());
        if (how == "readonly") {
            dt().ReadOnly = true;
            // The field is bound again after being marked read-only, and the disabled check
            // follows that rebinding.
            m_edit->SetDataField("Dt");
        } else if (how == "closed") {
            m_ds->Close();
        } else if (how == "nofield") {
            m_edit->SetDataField("Nope");
        } else {
            m_edit->SetEnabled(false);
        }
        QVERIFY(!m_edit->isEnabled());
        QCOMPARE(m_edit->Enabled(), how != "enabled");  // the program's value
        if (how == "closed") {
            m_ds->Open();
            QVERIFY(m_edit->isEnabled());
        }
    }

    // Destroying the source clears the editor's DataSource() and disables it; cleanup's later
    // reset of m_source then has nothing to destroy.
    void dataSourceGoingAwayUnbinds()
    {
        m_source.reset();
        QVERIFY(m_edit->DataSource() == nullptr);
        QVERIFY(!m_edit->isEnabled());
    }
};

QTEST_MAIN(TestDBDateEdit)
#include "tst_dbdateedit.moc"
