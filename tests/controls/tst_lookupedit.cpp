// Lookup editor: bindings, the key kept apart from the text, binding errors, keys and states.
#include "lookupfixture.h"

#include <QAccessible>
#include <QHBoxLayout>
#include <QLabel>
#include <QStandardItemModel>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QtTest>

class TestLookupEdit : public QObject {
    Q_OBJECT
private slots:
    void displayFieldsGiveColumns();
    void displayNamesSplit_data();
    void displayNamesSplit();
    void absentKeyReadsNull();
    void emptyValueReadsNull();
    void boundFieldShowsItsRecord();
    void circularDataLink_data();
    void circularDataLink();
    void fieldNotFound();
    void readOnlyAndDirectInput();
    void upClosesDownOpens();
    void clickOnAnItemChoosesIt();
    void unboundTextSetByProgram();
    void enterReachesEditorBeforeGridDelegate();
    void dbEditWritesText();
    void dbEditTextGoesIntoThePostedRecord_data();
    void dbEditTextGoesIntoThePostedRecord();
    void destroyingAFocusedEditorRunsNoHandler_data();
    void destroyingAFocusedEditorRunsNoHandler();
    void textPartNamedForScreenReaders_data();
    void textPartNamedForScreenReaders();
};

void TestLookupEdit::displayFieldsGiveColumns()
{
    LookupFixture f;
    auto* e = f.makeEditor(false);
    // Four semicolon-separated names give four columns in both the grid and its model, and the
    // first name becomes both the display field and the grid's search field.
    e->SetLookupDisplay(QStringLiteral("Nm;Adr;Tel;Eml"));
    QCOMPARE(e->PopUp()->Grid()->ColumnCount(), 4);
    QCOMPARE(e->PopUp()->Grid()->gridModel()->columnCount(), 4);
    QCOMPARE(e->GetDisplayFieldName(), QStringLiteral("Nm"));
    QCOMPARE(e->PopUp()->Grid()->SearchFieldName(), QStringLiteral("Nm"));
    // The key picks the record in the lookup list and the text comes from that record's display
    // field, while KeyValue keeps the key apart from the shown text.
    e->SetKeyValue(2);
    QCOMPARE(e->GetText(), QStringLiteral("Петров"));
    QCOMPARE(e->KeyValue().toString(), QStringLiteral("2"));

    // Explicit columns replace the display list.
    TPopUpFormOptions options = e->PopUpFormOptions();
    // The options are held by value, so the change below reaches the grid only through
    // SetPopUpFormOptions.
    TPopUpColumn tel;
    tel.FieldName = QStringLiteral("Tel");
    tel.Title.Caption = QStringLiteral("Телефон");
    options.Columns = {tel};
    e->SetPopUpFormOptions(options);
    QCOMPARE(e->PopUp()->Grid()->ColumnFieldNames(), QStringList{QStringLiteral("Tel")});
    // The header shows the column's Title.Caption, not its field name.
    QCOMPARE(e->PopUp()->Grid()->gridModel()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Телефон"));
    // DisplayName joins the field name and the caption with an arrow.
    QCOMPARE(tel.DisplayName(), QStringLiteral("Tel -> Телефон"));
}

void TestLookupEdit::displayNamesSplit_data()
{
    QTest::addColumn<QString>("display");
    QTest::addColumn<QStringList>("names");
    QTest::newRow("four") << "Nm;Adr;Tel;Eml" << QStringList{"Nm", "Adr", "Tel", "Eml"};
    // An empty name between two separators is kept, while a final separator adds no entry.
    QTest::newRow("empty between") << "a;;b" << QStringList{"a", "", "b"};
    QTest::newRow("final separator") << "a;b;" << QStringList{"a", "b"};
    // An empty display string gives an empty list, not a list holding one empty name.
    QTest::newRow("none") << "" << QStringList{};
}

void TestLookupEdit::displayNamesSplit()
{
    QFETCH(QString, display);
    QFETCH(QStringList, names);
    TwudloDBLookupEdit e;  // no lookup list: nothing to check against
    e.SetLookupDisplay(display);
    QCOMPARE(e.DisplayFieldList(), names);
}

void TestLookupEdit::absentKeyReadsNull()
{
    LookupFixture f;
    auto* e = f.makeEditor(false);
    int keyChanges = 0;
    // The handler counts key changes: moving to a key that is absent still counts, because the key
    // becomes null, but setting null when it is already null does not.
    e->OnChangedKeyValue = [&](TwudloCustomDBLookupEdit&) { ++keyChanges; };
    e->SetKeyValue(1);
    QCOMPARE(e->GetText(), QStringLiteral("Иванов"));
    QCOMPARE(keyChanges, 1);
    // Key 999 has no record in the list, so the key reads as invalid and the text is empty rather
    // than keeping the previous record.
    e->SetKeyValue(999);
    QVERIFY(!e->KeyValue().isValid());
    QCOMPARE(e->GetText(), QString());
    QCOMPARE(keyChanges, 2);
    e->SetKeyValue(QVariant());
    QVERIFY(!e->KeyValue().isValid());
    QCOMPARE(keyChanges, 2);
}

void TestLookupEdit::emptyValueReadsNull()
{
    LookupFixture f;
    auto* e = f.makeEditor(false);
    // Key text equal to the empty value reads as null through KeyValue, even before any key is
    // set.
    e->SetEmptyValue(QStringLiteral("0"));
    QVERIFY(!e->KeyValue().isValid());
    e->SetKeyValue(3);
    QCOMPARE(e->KeyValue().toString(), QStringLiteral("3"));
    e->SetKeyValue(0);
    // KeyText keeps the raw "0" while KeyValue reports null and the text stays empty.
    QCOMPARE(e->KeyText(), QStringLiteral("0"));
    QVERIFY(!e->KeyValue().isValid());
    QCOMPARE(e->GetText(), QString());
}

void TestLookupEdit::boundFieldShowsItsRecord()
{
    LookupFixture f;
    // A bound editor follows the current record of the repairs data set, so moving that data set
    // with Next and First changes the shown text.
    auto* e = f.makeEditor(true);
    QCOMPARE(e->GetText(), QStringLiteral("Петров"));
    QCOMPARE(e->KeyValue().toString(), QStringLiteral("2"));
    f.repairs.Next();  // ClntID 999: not in the list
    QCOMPARE(e->GetText(), QString());
    // The key 999 is kept and shown by KeyValue even though no text is found for it.
    QCOMPARE(e->KeyValue().toString(), QStringLiteral("999"));
    f.repairs.Next();  // Null
    QVERIFY(!e->KeyValue().isValid());
    f.repairs.First();
    QCOMPARE(e->GetText(), QStringLiteral("Петров"));

    // Setting the key writes the field.
    int written = 0;
    e->OnChangedDataField = [&](TwudloCustomDBLookupEdit&) { ++written; };
    // On a bound editor, setting the key puts the repairs data set into edit state, writes ClntID
    // and fires OnChangedDataField once.
    e->SetKeyValue(3);
    QCOMPARE(f.repairs.State(), dsEdit);
    QCOMPARE(f.repairs.FieldByName("ClntID").AsInteger(), 3);
    QCOMPARE(e->GetText(), QStringLiteral("Сидоров-Иванов"));
    QCOMPARE(written, 1);
    // Post leaves edit state so that the next step can enter it again from code.
    f.repairs.Post();
    // A change of the field by the program shows at once.
    f.repairs.Edit();
    // The field is written through AsInteger() without any call on the editor; the test expects
    // the text to update at once.
    f.repairs.FieldByName("ClntID").AsInteger() = 1;
    QCOMPARE(e->GetText(), QStringLiteral("Иванов"));
}

void TestLookupEdit::circularDataLink_data()
{
    QTest::addColumn<bool>("sameSource");
    QTest::addColumn<bool>("lookupFirst");
    // Each row makes the data source reach the same data set as the lookup source, either through
    // the same TDataSource or through a second one over the fixture's clients.
    QTest::newRow("same source, data set last") << true << true;
    // The error must come whichever binding is set last, here the lookup source.
    QTest::newRow("same source, lookup set last") << true << false;
    QTest::newRow("same dataset, two sources") << false << true;
}

void TestLookupEdit::circularDataLink()
{
    QFETCH(bool, sameSource);
    QFETCH(bool, lookupFirst);
    LookupFixture f;
    TDataSource second(&f.clients);
    TDataSource* data = sameSource ? &f.dsClients : &second;
    TwudloDBLookupEdit e;
    e.setObjectName(QStringLiteral("lcbX"));
    QString message;
    try {
        if (lookupFirst) {
            e.SetLookupSource(&f.dsClients);
            e.SetLookupField(QStringLiteral("ID"));
            e.SetLookupDisplay(QStringLiteral("Nm"));
            e.SetDataSource(data);
            e.SetDataField(QStringLiteral("ID"));
        } else {
            e.SetDataSource(data);
            e.SetDataField(QStringLiteral("ID"));
            // In this order the check has to fire when the lookup source is set, before any lookup
            // field or display is given.
            e.SetLookupSource(&f.dsClients);
        }
    } catch (const EDatabaseError& error) {
        message = error.message();
    }
    // The message is the object name followed by the quoted text, so the name set above is part of
    // what is compared.
    QCOMPARE(message, QStringLiteral("lcbX: \"Circular data link\""));
}

void TestLookupEdit::fieldNotFound()
{
    LookupFixture f;
    TwudloDBLookupEdit e;
    e.setObjectName(QStringLiteral("lcbX"));
    e.SetLookupSource(&f.dsClients);
    e.SetLookupField(QStringLiteral("ID"));
    QString message;
    try {
        // Zzz is not a field of the lookup data set; the message names it qualified with Clnt.
        e.SetLookupDisplay(QStringLiteral("Nm;Zzz"));
    } catch (const EDatabaseError& error) {
        message = error.message();
    }
    QCOMPARE(message, QStringLiteral("lcbX: \"Field not found: Clnt.Zzz\""));
    // After the failed display the lookup fields count as invalid and the drop-down button is
    // disabled; a valid display makes them valid again.
    QVERIFY(!e.LookupFieldsValid());
    QVERIFY(!e.Button()->isEnabled());
    e.SetLookupDisplay(QStringLiteral("Nm"));
    QVERIFY(e.LookupFieldsValid());

    e.SetDataSource(&f.dsRepairs);
    message.clear();
    try {
        // A data field that the data source lacks throws, and DataField stays empty instead of
        // keeping the rejected name.
        e.SetDataField(QStringLiteral("Nope"));
    } catch (const EDatabaseError& error) {
        message = error.message();
    }
    QCOMPARE(message, QStringLiteral("lcbX: \"Field not found: Nope\""));
    QCOMPARE(e.DataField(), QString());
}

void TestLookupEdit::readOnlyAndDirectInput()
{
    LookupFixture f;
    auto* e = f.makeEditor(false);
    f.focusEditor();
    // Read-only disables the button and makes the text part read-only, so neither the click nor
    // the typing below opens the list or changes the text.
    e->SetReadOnly(true);
    QVERIFY(!e->Button()->isEnabled());
    QVERIFY(e->Edit()->isReadOnly());
    QTest::mouseClick(e->Button(), Qt::LeftButton);
    QVERIFY(!e->IsPopupVisible());
    typeText(e->Edit(), QStringLiteral("пе"));
    QCOMPARE(e->GetText(), QString());

    e->SetReadOnly(false);
    // With direct input off, typing changes nothing, but the button is enabled and a click on the
    // text part still opens the list.
    e->SetDirectInput(false);
    QVERIFY(e->Button()->isEnabled());
    typeText(e->Edit(), QStringLiteral("пе"));
    QCOMPARE(e->GetText(), QString());
    QTest::mouseClick(e->Edit(), Qt::LeftButton);
    QVERIFY(e->IsPopupVisible());
    QTest::mouseClick(e->Button(), Qt::LeftButton);  // the button toggles
    QVERIFY(!e->IsPopupVisible());
}

void TestLookupEdit::upClosesDownOpens()
{
    LookupFixture f;
    auto* e = f.makeEditor(false);
    f.focusEditor();
    // Down opens the list on the first record; each further Down moves the lookup data set and the
    // grid's current row together (RecNo counts from 1, the row from 0).
    QTest::keyClick(e->Edit(), Qt::Key_Down);
    QVERIFY(e->IsPopupVisible());
    QCOMPARE(f.clients.RecNo(), 1);
    QTest::keyClick(e->Edit(), Qt::Key_Down);
    QCOMPARE(f.clients.RecNo(), 2);
    QCOMPARE(e->PopUp()->Grid()->currentIndex().row(), 1);
    QTest::keyClick(e->Edit(), Qt::Key_Up);
    QCOMPARE(f.clients.RecNo(), 1);
    QVERIFY(e->IsPopupVisible());
    QTest::keyClick(e->Edit(), Qt::Key_Up);  // on the first row
    // Up on the first row closes the list instead of moving, and the focus stays in the text part.
    QVERIFY(!e->IsPopupVisible());
    QVERIFY(e->Edit()->hasFocus());
}

// A click on an item of the open list chooses it and closes the list, as Enter does.
void TestLookupEdit::clickOnAnItemChoosesIt()
{
    LookupFixture f;
    auto* e = f.makeEditor(true);
    f.focusEditor();
    QTest::mouseClick(e->Button(), Qt::LeftButton);
    QVERIFY(e->IsPopupVisible());
    QTableView* grid = e->PopUp()->Grid();
    // The popup must be exposed before visualRect gives a usable rectangle to click.
    QVERIFY(QTest::qWaitForWindowExposed(e->PopUp()));
    // Row index 2 is the third record, whose key is 3.
    const QRect third = grid->visualRect(grid->model()->index(2, 0));
    QVERIFY(third.isValid());
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, third.center());
    QVERIFY(!e->IsPopupVisible());
    QCOMPARE(e->GetText(), QStringLiteral("Сидоров-Иванов"));
    QCOMPARE(e->KeyValue().toInt(), 3);
    // The click writes the chosen key into the bound field as well as setting the editor.
    QCOMPARE(f.repairs.FieldByName(QStringLiteral("ClntID")).AsInteger(), 3);
}

void TestLookupEdit::unboundTextSetByProgram()
{
    LookupFixture f;
    auto* e = f.makeEditor(false);
    // The focus is moved away first, so SetText runs while the editor is not being edited.
    f.other->setFocus();
    QApplication::processEvents();
    int selects = 0;
    e->OnSelect = [&](TwudloCustomDBLookupEdit&) { ++selects; };
    // Lower-case text still finds the record: the key is set and the list moves to that record,
    // but the popup stays closed and OnSelect is not fired.
    e->SetText(QStringLiteral("петров"));
    QVERIFY(!e->IsPopupVisible());
    QCOMPARE(e->KeyValue().toString(), QStringLiteral("2"));
    QCOMPARE(f.currentName(), QStringLiteral("Петров"));
    QCOMPARE(selects, 0);  // set by the program
}

namespace {
// Grid delegate whose cell editor is a lookup editor over the fixture's clients; it commits only
// the editor's text to the model.
class LookupDelegate : public QStyledItemDelegate {
public:
    LookupFixture* fixture;
    explicit LookupDelegate(LookupFixture* f) : fixture(f) {}
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const override
    {
        auto* e = new TwudloDBLookupEdit(parent);
        e->setObjectName(QStringLiteral("cellEditor"));
        // A short search delay keeps the QTRY waits in the test brief.
        e->SetSearchDelay(20);
        e->SetLookupSource(&fixture->dsClients);
        e->SetLookupField(QStringLiteral("ID"));
        e->SetLookupDisplay(QStringLiteral("Nm"));
        return e;
    }
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override
    {
        // The cell receives the shown text, not the key.
        model->setData(index, static_cast<TwudloDBLookupEdit*>(editor)->GetText());
    }
};
}  // namespace

void TestLookupEdit::enterReachesEditorBeforeGridDelegate()
{
    LookupFixture f;
    QStandardItemModel model(2, 1);
    QTableView view;
    LookupDelegate delegate(&f);
    view.setItemDelegate(&delegate);
    view.setModel(&model);
    view.resize(300, 200);
    view.show();
    QApplication::setActiveWindow(&view);
    view.setCurrentIndex(model.index(0, 0));
    // edit() creates the delegate's editor as a child of the view, which is then found by its
    // object name.
    view.edit(model.index(0, 0));
    auto* e = view.findChild<TwudloDBLookupEdit*>(QStringLiteral("cellEditor"));
    QVERIFY(e);
    QTRY_VERIFY(e->Edit()->hasFocus());
    typeText(e->Edit(), QStringLiteral("пет"));
    QVERIFY(e->IsPopupVisible());
    // Waiting for the search lets the list stand on the matching record before Enter is pressed.
    QTRY_VERIFY(!e->SearchPending());
    QTest::keyClick(e->Edit(), Qt::Key_Return);  // the popup's Enter: the editor accepts the row
    QCOMPARE(e->GetText(), QStringLiteral("Петров"));
    QCOMPARE(e->KeyValue().toString(), QStringLiteral("2"));
    QVERIFY(!e->IsPopupVisible());
    QVERIFY(view.findChild<TwudloDBLookupEdit*>(QStringLiteral("cellEditor")));  // still editing
    QApplication::processEvents();
    // The first Enter was taken by the editor for its list, so the grid has not committed: the
    // cell is still empty and the editor still exists after events run.
    QCOMPARE(model.data(model.index(0, 0)).toString(), QString());
    QVERIFY(view.findChild<TwudloDBLookupEdit*>(QStringLiteral("cellEditor")));

    QTest::keyClick(e->Edit(), Qt::Key_Return);  // popup closed: the grid commits
    QTRY_COMPARE(model.data(model.index(0, 0)).toString(), QStringLiteral("Петров"));
    // Committing ends the cell edit, and the view destroys the editor.
    QTRY_VERIFY(!view.findChild<TwudloDBLookupEdit*>(QStringLiteral("cellEditor")));
}

// Typing puts the record into edit state and keeps the text in the control; it goes into the
// field when editing is done (Enter), and Cancel drops it.
void TestLookupEdit::dbEditWritesText()
{
    LookupFixture f;
    // A separate string field data set: the editor writes its text here, while the lookup list is
    // only searched.
    TMemDataSet notes(QStringLiteral("Nts"));
    notes.AddField(QStringLiteral("Vle"), ftString, 50);
    notes.CreateDataSet();
    notes.AppendRecord({QStringLiteral("старое")});
    TDataSource dsNotes(&notes);
    QWidget window;
    auto* e = new TwudloDBEdit(&window);
    // A short delay lets the search that follows typing finish quickly in the QTRY waits.
    e->SetSearchDelay(20);
    e->SetLookupSource(&f.dsClients);
    e->SetLookupField(QStringLiteral("ID"));
    e->SetLookupDisplay(QStringLiteral("Nm"));
    e->SetDataSource(&dsNotes);
    e->SetDataField(QStringLiteral("Vle"));
    window.show();
    QApplication::setActiveWindow(&window);
    QCOMPARE(e->GetText(), QStringLiteral("старое"));
    e->setFocus();
    e->SelectAll();
    typeText(e->Edit(), QStringLiteral("свой текст"));
    // Typing puts the record into edit state, but the field keeps its old value until editing is
    // done.
    QCOMPARE(notes.State(), dsEdit);
    QCOMPARE(notes.FieldByName("Vle").AsString(), QStringLiteral("старое"));
    QCOMPARE(e->GetText(), QStringLiteral("свой текст"));
    // Cancel drops the typed text and the control shows the field's value again.
    notes.Cancel();
    QCOMPARE(e->GetText(), QStringLiteral("старое"));

    e->SelectAll();
    typeText(e->Edit(), QStringLiteral("ещё"));
    // Once the search has run the popup is closed (no client matches).
    QTRY_VERIFY(!e->SearchPending());
    QTRY_VERIFY(!e->IsPopupVisible());
    // With the list closed, Enter ends editing and writes the text into Vle; the record is still
    // in edit state, not posted.
    QTest::keyClick(e->Edit(), Qt::Key_Return);
    QCOMPARE(notes.State(), dsEdit);
    QCOMPARE(notes.FieldByName("Vle").AsString(), QStringLiteral("ещё"));
}

// The typed text belongs to the record that is posted from code or left.
void TestLookupEdit::dbEditTextGoesIntoThePostedRecord_data()
{
    QTest::addColumn<QString>("how");
    // Post, Next and Append each make the data set leave or post the record that holds the typed
    // text.
    QTest::newRow("post") << "post";
    QTest::newRow("next row") << "next";
    QTest::newRow("new row") << "append";
}
void TestLookupEdit::dbEditTextGoesIntoThePostedRecord()
{
    QFETCH(QString, how);
    LookupFixture f;
    TMemDataSet notes(QStringLiteral("Nts"));
    notes.AddField(QStringLiteral("ID"), ftInteger);
    notes.AddField(QStringLiteral("Vle"), ftString, 50);
    notes.CreateDataSet();
    notes.AppendRecord({1, QStringLiteral("старое")});
    notes.AppendRecord({2, QStringLiteral("второе")});
    notes.First();
    TDataSource dsNotes(&notes);
    QWidget window;
    auto* e = new TwudloDBEdit(&window);
    e->SetLookupSource(&f.dsClients);
    e->SetLookupField(QStringLiteral("ID"));
    e->SetLookupDisplay(QStringLiteral("Nm"));
    e->SetDataSource(&dsNotes);
    e->SetDataField(QStringLiteral("Vle"));
    window.show();
    QApplication::setActiveWindow(&window);
    e->setFocus();
    e->SelectAll();
    typeText(e->Edit(), QStringLiteral("новое"));
    // The focus is still in the editor, so the text has to reach the record through the data set's
    // own post or move, not through leaving the control.
    QVERIFY(e->Edit()->hasFocus());
    if (how == "post")
        notes.Post();
    else if (how == "next")
        notes.Next();
    else
        notes.Append();
    // Post and Next leave the data set browsing; Append leaves it inserting a new row, so that row
    // skips the state check.
    QVERIFY(notes.State() == dsBrowse || how == "append");
    // In every case row 0 gets the typed text and row 1 keeps its value, so the text did not
    // follow the cursor to the next or new row.
    QCOMPARE(notes.RowValue(0, notes.FieldByName("Vle")).toString(), QStringLiteral("новое"));
    QCOMPARE(notes.RowValue(1, notes.FieldByName("Vle")).toString(), QStringLiteral("второе"));
    // The control shows the current record again and has nothing left to write.
    QCOMPARE(e->GetText(), notes.FieldByName("Vle").AsString());
}

// An editor destroyed while it holds the focus (its window closes, its page is rebuilt) runs
// none of its handlers on the half-destroyed object: leaving it is not the user leaving it.
void TestLookupEdit::destroyingAFocusedEditorRunsNoHandler_data()
{
    QTest::addColumn<bool>("typed");
    QTest::newRow("focused") << false;
    QTest::newRow("focused with typed text") << true;
}

void TestLookupEdit::destroyingAFocusedEditorRunsNoHandler()
{
    QFETCH(bool, typed);
    LookupFixture f;
    auto* e = f.makeEditor(true);
    QStringList ran;
    // note builds a handler that appends its own name, so the list afterwards shows which handlers
    // ran and in what order.
    const auto note = [&ran](const char* name) {
        return [&ran, name](TwudloCustomDBLookupEdit&) { ran << QString::fromLatin1(name); };
    };
    e->OnExit = note("OnExit");
    e->OnEditingDone = note("OnEditingDone");
    e->OnChangedText = note("OnChangedText");
    e->OnChangedKeyValue = note("OnChangedKeyValue");
    e->OnClosePopup = note("OnClosePopup");
    f.focusEditor();
    QVERIFY(e->Edit()->hasFocus());
    if (typed) {
        typeText(e->Edit(), QStringLiteral("Пе"));
        // With typed text the list is open, so the deletion also covers an open popup and a
        // pending search.
        QTRY_VERIFY(e->IsPopupVisible());
    }
    // Entries from focusing and typing are dropped, so only what the deletion causes is counted.
    ran.clear();
    delete e;
    // Queued events run before the check, so a handler fired later through the event loop would
    // also be caught.
    QApplication::processEvents();
    QCOMPARE(ran, QStringList());
    // The window goes on without it.
    f.other->setFocus(Qt::OtherFocusReason);
    QApplication::processEvents();
    QVERIFY(f.other->hasFocus());
}

// The text part takes the focus, so it is what a screen reader names: after the control's own
// name, the text of the label whose buddy it or the control is, without the mnemonic's mark.
void TestLookupEdit::textPartNamedForScreenReaders_data()
{
    QTest::addColumn<QString>("ownName");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<bool>("buddyIsControl");
    // In the label texts the & before a letter is the mnemonic mark, and the expected names leave
    // it out.
    QTest::newRow("label") << QString() << QStringLiteral("&Изготовитель:") << QStringLiteral("Изготовитель:") << false;
    QTest::newRow("label of the control") << QString() << QStringLiteral("&Пользователь") << QStringLiteral("Пользователь")
                                          << true;
    // The control's own accessible name wins over a label that is also present.
    QTest::newRow("own name first") << QStringLiteral("Единица гарантии") << QStringLiteral("Т&ип:")
                                    << QStringLiteral("Единица гарантии") << false;
    // Without an own name or a label the name is empty.
    QTest::newRow("no label") << QString() << QString() << QString() << false;
}

void TestLookupEdit::textPartNamedForScreenReaders()
{
    QFETCH(QString, ownName);
    QFETCH(QString, label);
    QFETCH(QString, expected);
    QFETCH(bool, buddyIsControl);
    QWidget window;
    auto* layout = new QHBoxLayout(&window);
    auto* edit = new TwudloDBLookupEdit(&window);
    if (!ownName.isEmpty())
        edit->setAccessibleName(ownName);
    if (!label.isEmpty()) {
        auto* caption = new QLabel(label, &window);
        // The label's buddy is either the whole control or its text part; both must give the text
        // part its name.
        caption->setBuddy(buddyIsControl ? static_cast<QWidget*>(edit) : edit->Edit());
        layout->addWidget(caption);
    }
    layout->addWidget(edit);
    window.show();
    // Waiting for exposure lets the label and buddy be in place before the name is read.
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // The interface is taken for the text part, not for the control, since that part holds the
    // focus.
    QAccessibleInterface* text = QAccessible::queryAccessibleInterface(edit->Edit());
    QVERIFY(text);
    QCOMPARE(text->text(QAccessible::Name), expected);
}

QTEST_MAIN(TestLookupEdit)
#include "tst_lookupedit.moc"
