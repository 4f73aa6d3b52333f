// Lookup editor while the user types: the delayed search, list filtering with the list's own
// filter put back, Enter and Esc, the entry snapshot, the leave check and the strike-out.
#include "lookupfixture.h"

#include <QtTest>

class TestLookupSearch : public QObject {
    Q_OBJECT
private slots:
    void searchModes_data();
    void searchModes();
    void exactTextSetsKeyAndField();
    void onePausedSearchForFiveKeys();
    void numericColumnNeverMatches();
    void filterShowsMatchingRows();
    void ownFilterComesBack();
    void ownFilterComesBackWhenDestroyed();
    void acceptRecordReducesAtOnce();
    void keystrokesReachTextWhilePopupShows();
    void clickOutsideClosesAndChecks();
    void clickInsideChoosesTheRow();
    void enterAcceptsAndEscReturnsToIt();
    void escWithoutChoiceKeepsTypedText();
    void onlyFromListValues();
    void escWritesOldValueBack();
    void tabBeforeTheSearchTakesWhatWasTyped_data();
    void tabBeforeTheSearchTakesWhatWasTyped();
};

void TestLookupSearch::searchModes_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("fromBegin");
    QTest::addColumn<QString>("current");  // the list's record after the search
    QTest::addColumn<bool>("popupOpen");
    // The list stands on the second record before typing, and matching ignores case.
    QTest::newRow("start, lower case") << "ив" << true << "Иванов" << true;
    // Text found only inside a name gives no match when matching from the start, so the list stays
    // where it was and the popup closes.
    QTest::newRow("start, inside only") << "ванов" << true << "Петров" << false;
    // Matching anywhere takes the first match in list order, even though the list stood on a later
    // record.
    QTest::newRow("anywhere, first in list order") << "ванов" << false << "Иванов" << true;
    QTest::newRow("anywhere, inside") << "дор" << false << "Сидоров-Иванов" << true;
}

void TestLookupSearch::searchModes()
{
    QFETCH(QString, typed);
    QFETCH(bool, fromBegin);
    QFETCH(QString, current);
    QFETCH(bool, popupOpen);
    LookupFixture f;
    auto* e = f.makeEditor(false);
    e->SetSearchOnlyFromBegin(fromBegin);
    f.clients.Next();  // the list stands on Петров
    f.focusEditor();
    typeText(e->Edit(), typed);
    QVERIFY(e->IsPopupVisible());
    // The hourglass shows while the search waits for its delay, and is gone once it has run.
    QVERIFY(e->PopUp()->HourGlassShown());
    QTRY_VERIFY(!e->SearchPending());
    QCOMPARE(f.currentName(), current);
    QCOMPARE(e->IsPopupVisible(), popupOpen);
    // None of these texts is a whole name, so no key is set and the typed text stays.
    QVERIFY(!e->KeyValue().isValid());
    QCOMPARE(e->GetText(), typed);
    QVERIFY(!e->PopUp()->HourGlassShown());
}

void TestLookupSearch::exactTextSetsKeyAndField()
{
    LookupFixture f;
    auto* e = f.makeEditor(true);
    f.repairs.Last();  // ClntID Null
    f.focusEditor();
    int selects = 0;
    e->OnSelect = [&](TwudloCustomDBLookupEdit&) { ++selects; };
    // A full name in lower case is an exact match: the key and the bound field are set as soon as
    // the search runs, without Enter.
    typeText(e->Edit(), QStringLiteral("иванов"));
    QTRY_VERIFY(!e->SearchPending());
    QCOMPARE(e->KeyValue().toString(), QStringLiteral("1"));
    QVERIFY(e->ExactMatch());
    QCOMPARE(f.repairs.State(), dsEdit);
    QCOMPARE(f.repairs.FieldByName("ClntID").AsInteger(), 1);
    QCOMPARE(e->GetText(), QStringLiteral("иванов"));  // the typed text stays until accepted
    QCOMPARE(selects, 0);  // the popup is still open
    // One letter more: no exact match, the key goes, the field keeps the last written key.
    typeText(e->Edit(), QStringLiteral("а"));
    QTRY_VERIFY(!e->SearchPending());
    QVERIFY(!e->KeyValue().isValid());
    QCOMPARE(f.repairs.FieldByName("ClntID").AsInteger(), 1);
}

void TestLookupSearch::onePausedSearchForFiveKeys()
{
    LookupFixture f;
    auto* e = f.makeEditor(false);
    // With a 500 ms delay and 100 ms between keys, each key restarts the wait, so one search runs
    // after the last key.
    e->SetSearchDelay(500);
    e->SetUseFilterFeature(true);
    // Each search filters the list again: the list's own test runs once per record.
    int ownTests = 0;
    f.clients.OnFilterRecord = [&](TDataSet&, bool&) { ++ownTests; };
    f.focusEditor();
    typeText(e->Edit(), QStringLiteral("сидор"), 100);
    QVERIFY(e->SearchPending());
    // Nothing is filtered while the search is still waiting.
    QCOMPARE(ownTests, 0);
    QTRY_VERIFY_WITH_TIMEOUT(!e->SearchPending(), 2000);
    QCOMPARE(ownTests, 3);  // one pass over the three records
    // The filter leaves the single matching record.
    QCOMPARE(f.clients.RecordCount(), 1);
    QCOMPARE(f.currentName(), QStringLiteral("Сидоров-Иванов"));
}

void TestLookupSearch::numericColumnNeverMatches()
{
    LookupFixture f;
    auto* e = f.makeEditor(false);
    // The first display field is the numeric ID column.
    e->SetLookupDisplay(QStringLiteral("ID;Nm"));
    f.focusEditor();
    // The typed digit equals an existing ID, yet nothing is found: the list stays on its first
    // record, no key is set and the popup closes.
    typeText(e->Edit(), QStringLiteral("2"));
    QTRY_VERIFY(!e->SearchPending());
    QCOMPARE(f.clients.RecNo(), 1);
    QVERIFY(!e->KeyValue().isValid());
    QVERIFY(!e->IsPopupVisible());
}

void TestLookupSearch::filterShowsMatchingRows()
{
    // A fourth client gives two names that share a beginning and two that share an inside part.
    LookupFixture f(
        {QStringLiteral("Иванов"), QStringLiteral("Петров"), QStringLiteral("Сидоров-Иванов"), QStringLiteral("Ивашкин")});
    auto* e = f.makeEditor(false);
    e->SetUseFilterFeature(true);
    f.focusEditor();
    typeText(e->Edit(), QStringLiteral("ванов"));
    QTRY_VERIFY(!e->SearchPending());
    QVERIFY(e->IsPopupVisible());
    QCOMPARE(f.clients.RecordCount(), 2);  // anywhere: Иванов, Сидоров-Иванов
    QCOMPARE(e->PopUp()->Grid()->gridModel()->rowCount(), 2);
    QCOMPARE(f.currentName(), QStringLiteral("Иванов"));

    e->SetFilterOnlyFromBegin(true);
    // Clearing runs a search of its own, which is waited out so it does not merge with the next
    // typing.
    e->Edit()->clear();
    QTRY_VERIFY(!e->SearchPending());
    typeText(e->Edit(), QStringLiteral("ива"));
    QTRY_VERIFY(!e->SearchPending());
    QCOMPARE(f.clients.RecordCount(), 2);  // from the start: Иванов, Ивашкин
    // One more letter matches nothing from the start, so the filter is removed completely and the
    // handler slot is empty again.
    typeText(e->Edit(), QStringLiteral("я"));
    QTRY_VERIFY(!e->SearchPending());
    QVERIFY(!e->IsPopupVisible());  // nothing left: the popup closes
    QCOMPARE(f.clients.RecordCount(), 4);
    QVERIFY(!f.clients.Filtered());
    QVERIFY(!f.clients.OnFilterRecord);
}

void TestLookupSearch::ownFilterComesBack()
{
    LookupFixture f;
    int ownCalls = 0;
    // The list's own handler hides ID 3 and its filter string hides ID 2, leaving one record
    // before the editor touches it.
    f.clients.OnFilterRecord = [&](TDataSet& ds, bool& accept) {
        ++ownCalls;
        accept = ds.FieldByName(QStringLiteral("ID")).AsInteger() != 3;  // hides Сидоров-Иванов
    };
    f.clients.SetFilter(QStringLiteral("ID <> 2"));  // hides Петров
    f.clients.SetFiltered(true);
    QCOMPARE(f.clients.RecordCount(), 1);
    auto* e = f.makeEditor(false);
    e->SetUseFilterFeature(true);
    e->SetSearchOnlyFromBegin(false);
    f.focusEditor();
    typeText(e->Edit(), QStringLiteral("ов"));
    QTRY_VERIFY(!e->SearchPending());
    // While the editor's filter is installed, the list's filter string reads empty, yet both
    // former conditions still apply, as the count of 1 shows.
    QVERIFY(e->PopUp()->FilterInstalled());
    QCOMPARE(f.clients.Filter(), QString());
    QCOMPARE(f.clients.RecordCount(), 1);  // the program's own filter still holds in the popup
    QCOMPARE(f.currentName(), QStringLiteral("Иванов"));
    QTest::keyClick(e->Edit(), Qt::Key_Escape);
    QVERIFY(!e->IsPopupVisible());
    // Escape puts back the filter string, the Filtered flag and the list's own handler.
    QCOMPARE(f.clients.Filter(), QStringLiteral("ID <> 2"));
    QVERIFY(f.clients.Filtered());
    ownCalls = 0;
    // Setting the same filter again runs filtering anew, so the counter shows whether the handler
    // is back.
    f.clients.SetFilter(f.clients.Filter());
    QVERIFY(ownCalls > 0);  // the list's own event is back
    QCOMPARE(f.clients.RecordCount(), 1);
}

void TestLookupSearch::ownFilterComesBackWhenDestroyed()
{
    LookupFixture f;
    // Only the filter string is set; Filtered stays off, so it hides nothing yet.
    f.clients.SetFilter(QStringLiteral("ID <> 2"));
    auto* e = f.makeEditor(false);
    e->SetUseFilterFeature(true);
    f.focusEditor();
    typeText(e->Edit(), QStringLiteral("и"));
    QTRY_VERIFY(!e->SearchPending());
    QVERIFY(f.clients.Filtered());
    // Deleting the editor while its filter is installed restores the list: the string is kept,
    // Filtered returns to off and all three records show.
    delete e;
    QCOMPARE(f.clients.Filter(), QStringLiteral("ID <> 2"));
    QVERIFY(!f.clients.Filtered());
    QVERIFY(!f.clients.OnFilterRecord);
    QCOMPARE(f.clients.RecordCount(), 3);
}

void TestLookupSearch::acceptRecordReducesAtOnce()
{
    LookupFixture f;
    auto* e = f.makeEditor(false);
    // The editor's accept handler drops names starting with П, and it takes effect as soon as the
    // list opens.
    e->OnLookupAcceptRecord = [](TDataSet& ds, bool& accept) {
        accept = !ds.FieldByName(QStringLiteral("Nm")).AsString().startsWith(QStringLiteral("П"));
    };
    f.focusEditor();
    QTest::keyClick(e->Edit(), Qt::Key_Down);
    QVERIFY(e->IsPopupVisible());
    QCOMPARE(f.clients.RecordCount(), 2);
    typeText(e->Edit(), QStringLiteral("с"));
    QTRY_VERIFY(!e->SearchPending());
    QCOMPARE(f.clients.RecordCount(), 2);  // typing only moves the record
    QCOMPARE(f.currentName(), QStringLiteral("Сидоров-Иванов"));
    QTest::keyClick(e->Edit(), Qt::Key_Return);
    // Enter accepts the current record and lifts the reduction, so all three records come back.
    QCOMPARE(f.clients.RecordCount(), 3);
    QCOMPARE(e->KeyValue().toString(), QStringLiteral("3"));
}

void TestLookupSearch::keystrokesReachTextWhilePopupShows()
{
    LookupFixture f;
    auto* e = f.makeEditor(false);
    // A 10-second delay keeps the search from running, so only focus and typing are checked.
    e->SetSearchDelay(10000);
    f.focusEditor();
    typeText(e->Edit(), QStringLiteral("п"));
    QVERIFY(e->IsPopupVisible());
    QApplication::processEvents();
    // Keys are sent to whatever holds the focus once the popup shows; it must still be the text
    // part, because the popup window does not accept focus.
    typeText(QApplication::focusWidget(), QStringLiteral("ет"));
    QCOMPARE(QApplication::focusWidget(), e->Edit());
    QCOMPARE(e->GetText(), QStringLiteral("пет"));
    QVERIFY(e->IsPopupVisible());
    QVERIFY(!e->PopUp()->isActiveWindow());
    QVERIFY(e->PopUp()->windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus));
}

void TestLookupSearch::clickOutsideClosesAndChecks()
{
    LookupFixture f;
    auto* e = f.makeEditor(true);  // the repair's client is Петров
    f.focusEditor();
    e->SelectAll();
    typeText(e->Edit(), QStringLiteral("сид"));
    QTRY_VERIFY(!e->SearchPending());
    QVERIFY(e->IsPopupVisible());
    int selects = 0;
    e->OnSelect = [&](TwudloCustomDBLookupEdit&) { ++selects; };
    // A press on the window's empty area: not a focusable widget, the mouse watch reports it.
    const QPoint empty(f.window->width() - 3, f.window->height() - 3);
    // The point must lie outside the popup's frame, or the press would land in the list.
    QVERIFY(!e->PopUp()->frameGeometry().contains(f.window->mapToGlobal(empty)));
    QTest::mouseClick(f.window.get(), Qt::LeftButton, Qt::NoModifier, empty);
    QTRY_VERIFY(!e->IsPopupVisible());
    // Leaving a bound editor with text that names no record brings back the record held in the
    // field, and OnSelect fires once.
    QTRY_COMPARE(e->GetText(), QStringLiteral("Петров"));  // the field's record comes back
    QCOMPARE(e->KeyValue().toString(), QStringLiteral("2"));
    QCOMPARE(selects, 1);

    // Unbound, only list values: leaving clears a text that names nothing.
    LookupFixture g;
    auto* u = g.makeEditor(false);
    u->SetOnlyFromListValues(true);
    g.focusEditor();
    typeText(u->Edit(), QStringLiteral("zz"));
    QTRY_VERIFY(!u->SearchPending());
    // With only list values allowed, a text that names no record is struck out.
    QVERIFY(u->Edit()->font().strikeOut());
    QTest::mouseClick(g.other, Qt::LeftButton);
    QTRY_COMPARE(u->GetText(), QString());
    QVERIFY(!u->IsPopupVisible());
}

void TestLookupSearch::clickInsideChoosesTheRow()
{
    LookupFixture f;
    auto* e = f.makeEditor(false);
    f.focusEditor();
    QTest::keyClick(e->Edit(), Qt::Key_Down);
    QVERIFY(e->IsPopupVisible());
    TPopUpGrid* grid = e->PopUp()->Grid();
    const QRect second = grid->visualRect(grid->gridModel()->index(1, 0));
    // The press inside the list is not a click elsewhere: the list stays until the button comes
    // up on the row, which chooses it; the focus stays in the editor.
    QTest::mousePress(grid->viewport(), Qt::LeftButton, Qt::NoModifier, second.center());
    QApplication::processEvents();
    QVERIFY(e->IsPopupVisible());
    QCOMPARE(f.currentName(), QStringLiteral("Петров"));
    QTest::mouseRelease(grid->viewport(), Qt::LeftButton, Qt::NoModifier, second.center());
    QVERIFY(!e->IsPopupVisible());
    QCOMPARE(QApplication::focusWidget(), e->Edit());
    QCOMPARE(e->GetText(), QStringLiteral("Петров"));
    QCOMPARE(e->KeyValue().toString(), QStringLiteral("2"));
}

void TestLookupSearch::enterAcceptsAndEscReturnsToIt()
{
    LookupFixture f;
    auto* e = f.makeEditor(true);  // Петров at entry
    f.focusEditor();
    int selects = 0;
    e->OnSelect = [&](TwudloCustomDBLookupEdit&) { ++selects; };
    e->SelectAll();
    typeText(e->Edit(), QStringLiteral("сид"));
    QTRY_VERIFY(!e->SearchPending());
    // Enter accepts the record the search moved to, writes its key into the field and fires
    // OnSelect.
    QTest::keyClick(e->Edit(), Qt::Key_Return);
    QCOMPARE(selects, 1);
    QCOMPARE(e->GetText(), QStringLiteral("Сидоров-Иванов"));
    QCOMPARE(f.repairs.FieldByName("ClntID").AsInteger(), 3);
    QVERIFY(!e->IsPopupVisible());
    // Posting makes the accepted record the value that Escape later returns to.
    f.repairs.Post();

    e->SelectAll();
    typeText(e->Edit(), QStringLiteral("иванов"));
    QTRY_VERIFY(!e->SearchPending());
    QCOMPARE(f.repairs.FieldByName("ClntID").AsInteger(), 1);
    QTest::keyClick(e->Edit(), Qt::Key_Escape);  // exact match typed: back to the accepted record
    QVERIFY(!e->IsPopupVisible());
    QCOMPARE(e->GetText(), QStringLiteral("Сидоров-Иванов"));
    // Escape also undoes the field write made by the exact match, and counts as a selection.
    QCOMPARE(f.repairs.FieldByName("ClntID").AsInteger(), 3);
    QCOMPARE(selects, 2);
}

void TestLookupSearch::escWithoutChoiceKeepsTypedText()
{
    LookupFixture f;
    auto* e = f.makeEditor(false);
    // The key is set before the editor gets the focus, so the entry snapshot holds key 2.
    e->SetKeyValue(2);
    f.other->setFocus();
    f.focusEditor();  // entering takes the snapshot
    e->SelectAll();
    typeText(e->Edit(), QStringLiteral("си"));
    QTest::keyClick(e->Edit(), Qt::Key_Escape);  // search pending: it runs, nothing exact
    QVERIFY(!e->IsPopupVisible());
    QVERIFY(!e->SearchPending());
    QCOMPARE(e->GetText(), QStringLiteral("си"));
    QVERIFY(!e->KeyValue().isValid());
    QTest::keyClick(e->Edit(), Qt::Key_Escape);  // popup hidden: back to the entry snapshot
    QCOMPARE(e->GetText(), QStringLiteral("Петров"));
    QCOMPARE(e->KeyValue().toString(), QStringLiteral("2"));
}

void TestLookupSearch::onlyFromListValues()
{
    LookupFixture f;
    auto* e = f.makeEditor(false);
    e->SetOnlyFromListValues(true);
    f.focusEditor();
    typeText(e->Edit(), QStringLiteral("zz"));
    // The search is still waiting when Enter is pressed.
    QVERIFY(e->SearchPending());
    QTest::keyClick(e->Edit(), Qt::Key_Return);  // nothing named: the list stays open
    QVERIFY(e->IsPopupVisible());
    QVERIFY(e->Edit()->font().strikeOut());
    QVERIFY(!e->KeyValue().isValid());
    e->SelectAll();
    typeText(e->Edit(), QStringLiteral("петров"));
    QTest::keyClick(e->Edit(), Qt::Key_Return);  // pending, exact: accepted
    QVERIFY(!e->IsPopupVisible());
    QCOMPARE(e->GetText(), QStringLiteral("Петров"));
    QCOMPARE(e->KeyValue().toString(), QStringLiteral("2"));
    // The strike-out goes once the text names a record.
    QVERIFY(!e->Edit()->font().strikeOut());
}

void TestLookupSearch::escWritesOldValueBack()
{
    LookupFixture f;
    auto* e = f.makeEditor(true);
    // The record is already in edit state when the editor gets the focus; Escape must write the
    // earlier key back into ClntID rather than cancel the record.
    f.repairs.Edit();
    f.focusEditor();
    e->SelectAll();
    typeText(e->Edit(), QStringLiteral("сидоров-иванов"));
    QTRY_VERIFY(!e->SearchPending());
    QCOMPARE(f.repairs.FieldByName("ClntID").AsInteger(), 3);
    QTest::keyClick(e->Edit(), Qt::Key_Escape);
    QCOMPARE(f.repairs.FieldByName("ClntID").AsInteger(), 2);
    QCOMPARE(e->GetText(), QStringLiteral("Петров"));
}

// Tab pressed before the pause that starts the search: the search runs as the control is left,
// and what was typed is taken as the search would have taken it.
void TestLookupSearch::tabBeforeTheSearchTakesWhatWasTyped_data()
{
    QTest::addColumn<bool>("bound");
    QTest::addColumn<bool>("onlyFromList");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("key");  // "" for none
    QTest::addColumn<QString>("shown");
    QTest::addColumn<int>("field");  // the repair's ClntID afterwards
    QTest::addColumn<int>("selects");
    // Bound rows show the chosen record's name after leaving and write its key into ClntID.
    QTest::newRow("bound, a record") << true << false << "иванов"
                                     << "1"
                                     << "Иванов" << 1 << 1;
    QTest::newRow("bound, list only, a record") << true << true << "сидоров-иванов"
                                                << "3"
                                                << "Сидоров-Иванов" << 3 << 1;
    // The Part's rule for a text that names nothing: the field's record comes back.
    QTest::newRow("bound, nothing named") << true << false << "zz"
                                          << "2"
                                          << "Петров" << 2 << 1;
    // Unbound rows keep the typed text and never write ClntID, which stays at 2; free text gives
    // no key and no OnSelect.
    QTest::newRow("unbound, a record") << false << false << "иванов"
                                       << "1"
                                       << "иванов" << 2 << 1;
    QTest::newRow("unbound, free text") << false << false << "Новый"
                                        << ""
                                        << "Новый" << 2 << 0;
    QTest::newRow("unbound, list only, nothing named") << false << true << "zz"
                                                       << ""
                                                       << "" << 2 << 1;
}

void TestLookupSearch::tabBeforeTheSearchTakesWhatWasTyped()
{
    QFETCH(bool, bound);
    QFETCH(bool, onlyFromList);
    QFETCH(QString, typed);
    QFETCH(QString, key);
    QFETCH(QString, shown);
    QFETCH(int, field);
    QFETCH(int, selects);
    LookupFixture f;
    auto* e = f.makeEditor(bound);  // the repair's client is Петров
    e->SetOnlyFromListValues(onlyFromList);
    e->SetSearchDelay(60000);  // a fast typist: Tab comes before the pause
    f.focusEditor();
    e->SelectAll();
    int selected = 0;
    e->OnSelect = [&](TwudloCustomDBLookupEdit&) { ++selected; };
    typeText(e->Edit(), typed);
    // The search has not run yet when Tab is pressed.
    QVERIFY(e->SearchPending());
    QTest::keyClick(e->Edit(), Qt::Key_Tab);
    // Tab moves the focus on, and leaving runs the waiting search before the checks below.
    QTRY_VERIFY(f.other->hasFocus());
    QApplication::processEvents();
    QVERIFY(!e->SearchPending());
    QVERIFY(!e->IsPopupVisible());
    // An invalid key is compared as an empty string.
    QCOMPARE(e->KeyValue().isValid() ? e->KeyValue().toString() : QString(), key);
    QCOMPARE(e->GetText(), shown);
    QCOMPARE(f.repairs.FieldByName("ClntID").AsInteger(), field);
    QCOMPARE(selected, selects);
}

QTEST_MAIN(TestLookupSearch)
#include "tst_lookupsearch.moc"
