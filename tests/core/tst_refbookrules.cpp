// Rules of the smaller tables around a repair, on a real database: users (the built-in Admin
// keeps its name, stays enabled and can't be deleted), branches (one stays), labels and a
// repair's labels with its list of label keys, other data and the value lists of its kinds,
// orders and their numbers, model documentation entries with their folders, and the stock
// pictures.
#include "platform/dataset/dbbusy.h"
#include "repairfixture.h"

#include "core/dm/labels.h"
#include "core/dm/modeldocs.h"
#include "core/passwordhash.h"
#include "core/valuehelpers.h"

#include <QDir>
#include <QFile>
#include <QPixmap>

namespace {

// init() sets this fixed clock for every test, so new orders' dates and row stamps don't depend on
// when the test runs.
const QDateTime Now(QDate(2025, 6, 2), QTime(10, 30));

void writeFile(const QString& path, const QByteArray& data = "x")
{
    // The parent folders are made first, so nested paths such as schemes/board.png can be written
    // straight away. The QVERIFY only leaves this helper when it fails; the failure is still
    // recorded against the running test.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(data);
}

// Runs an operation a rule may refuse with the silent abort; false when it was refused.
bool done(const std::function<void()>& operation)
{
    // Only EAbort is caught. Any other exception passes through and fails the test, so a refusal
    // that raises a different error is never counted as a silent one.
    try {
        operation();
        return true;
    } catch (const EAbort&) {
        return false;
    }
}

}  // namespace

class TestRefBookRules : public QObject {
    Q_OBJECT

private slots:
    void init() { SetCurrentDateTimeForTests(Now); }
    // Passing a null QDateTime clears the override, so one test's clock does not carry over into
    // the next.
    void cleanup() { SetCurrentDateTimeForTests(QDateTime()); }

    // ---- users
    void adminIsPutBackOnSave_data();
    void adminIsPutBackOnSave();
    void adminCannotBeDeleted();
    void ordinaryUsersAreRenamedAndDeleted();
    void newUserGetsFirstBranchAndStoredEmptyPassword();
    void userWithoutNameIsDropped();
    void lastBranchStays();

    // ---- labels
    void newLabelHasStockIcon();
    void labelListFollowsTheRepairsLabels();
    void labelOfARepairBeingEditedOnlySetsTheField();
    void removingALabelAsksFirst();
    void labelAndTheLabelListAreOneWrite_data();
    void labelAndTheLabelListAreOneWrite();

    // ---- other data
    void otherDataRowWithoutKindIsDroppedSilently();
    void otherDataRowsSortedByKindAndDeletedAfterYes();
    void newValueBelongsToTheListsKind();

    // ---- orders
    void orderNumberOnSave_data();
    void orderNumberOnSave();
    void deletingAnOrderAsks();

    // ---- model documentation
    void modelDocFolderMadeOnSave();
    void modelDocFolderRemovedWithItsContent();
    void modelDocKeptWhenItsFolderCannotGo_data();
    void modelDocKeptWhenItsFolderCannotGo();
    void modelDocRemovalFollowsNoLink();
    void modelDocFilesKeptWhenItsRowStays();

    // ---- stock pictures
    void stockImages();

private:
    // The new user is enabled and its key is read back from the posted row, so the caller gets the
    // key the database gave it.
    int addUser(RepairFixture& f, const QString& name)
    {
        TDataSet& users = f.dm->tbUsr;
        users.Append();
        users.FieldByName(QStringLiteral("UsrNm")).SetValue(name);
        users.FieldByName(QStringLiteral("Enabled")).SetValue(true);
        users.Post();
        return users.FieldByName(QStringLiteral("UsrID")).AsInteger();
    }
    // The entry belongs to the fixture's maker. Its key names the entry's own folder under
    // MdlDocDir, which the model documentation tests check.
    int addModelDoc(RepairFixture& f, const QString& model)
    {
        TDataSet& docs = f.dm->qrMdlDoc;
        docs.Append();
        docs.FieldByName(QStringLiteral("Brnd")).SetValue(f.makerKey);
        docs.FieldByName(QStringLiteral("MdlNm")).SetValue(model);
        docs.Post();
        return docs.FieldByName(QStringLiteral("MdlDocID")).AsInteger();
    }
};

// ---------------------------------------------------------------- users

void TestRefBookRules::adminIsPutBackOnSave_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("enabled");
    QTest::newRow("renamed") << "Boss" << true;
    QTest::newRow("disabled") << "Admin" << false;
    QTest::newRow("renamed and disabled") << "admin" << false;
}

// Each row changes the built-in Admin's name, its Enabled flag, or both. The lower-case "admin"
// row shows that a change of case alone counts as a rename. The post is not refused: the name and
// flag are put back with one message, and the unrelated FltrPnlHeight change is still stored.
void TestRefBookRules::adminIsPutBackOnSave()
{
    QFETCH(QString, name);
    QFETCH(bool, enabled);
    RepairFixture f;
    TDataSet& users = f.dm->tbUsr;
    QVERIFY(users.Locate(QStringLiteral("UsrNm"), QStringLiteral("Admin")));
    users.Edit();
    users.FieldByName(QStringLiteral("UsrNm")).SetValue(name);
    users.FieldByName(QStringLiteral("Enabled")).SetValue(enabled);
    users.FieldByName(QStringLiteral("FltrPnlHeight")).SetValue(120);
    users.Post();
    QCOMPARE(f.promptTexts(), QStringList{QStringLiteral("Пользователя <Admin> нельзя переименовать или отключить.")});
    QCOMPARE(users.State(), dsBrowse);
    QCOMPARE(f.scalar("SELECT UsrNm FROM Usr WHERE UsrNm = 'Admin'").toString(), QStringLiteral("Admin"));
    QCOMPARE(f.scalar("SELECT Enabled FROM Usr WHERE UsrNm = 'Admin'").toInt(), 1);
    // The post went on: the other change is stored.
    QCOMPARE(f.scalar("SELECT FltrPnlHeight FROM Usr WHERE UsrNm = 'Admin'").toInt(), 120);

    // Saved unchanged, Admin is saved without a word.
    f.prompts.clear();
    // Saving Admin again with only the height changed gives no message, so the warning comes only
    // when the name or the flag would actually change.
    users.Edit();
    users.FieldByName(QStringLiteral("FltrPnlHeight")).SetValue(90);
    users.Post();
    QVERIFY(f.prompts.isEmpty());
}

void TestRefBookRules::adminCannotBeDeleted()
{
    RepairFixture f;
    TDataSet& users = f.dm->tbUsr;
    QVERIFY(users.Locate(QStringLiteral("UsrNm"), QStringLiteral("Admin")));
    // Deleting Admin shows its message and then ends with the silent abort. The row is still in
    // the table afterwards.
    QVERIFY(!done([&] { users.Delete(); }));
    QCOMPARE(f.promptTexts(), QStringList{QStringLiteral("Пользователя <Admin> удалить нельзя.")});
    QCOMPARE(f.scalar("SELECT Count(*) FROM Usr WHERE UsrNm = 'Admin'").toInt(), 1);
}

void TestRefBookRules::ordinaryUsersAreRenamedAndDeleted()
{
    RepairFixture f;
    TDataSet& users = f.dm->tbUsr;
    // An ordinary user that is merely named "admin" in lower case is not held by Admin's rules. It
    // can be renamed and disabled without any message.
    const int key = addUser(f, QStringLiteral("admin"));
    QVERIFY(users.Locate(QStringLiteral("UsrID"), key));
    users.Edit();
    users.FieldByName(QStringLiteral("UsrNm")).SetValue(QStringLiteral("Сидоров"));
    users.FieldByName(QStringLiteral("Enabled")).SetValue(false);
    users.Post();
    QVERIFY2(f.prompts.isEmpty(), qPrintable(f.promptTexts().join(QLatin1Char('|'))));
    QCOMPARE(f.count("SELECT UsrNm FROM Usr WHERE UsrID = :pKey", key), 0);  // the name is text, not a number
    QCOMPARE(f.scalar("SELECT UsrNm FROM Usr WHERE UsrID = :pKey", {{QStringLiteral("pKey"), key}}).toString(),
             QStringLiteral("Сидоров"));

    // A No keeps the user, a Yes deletes it.
    f.answer = mrNo;
    // The deletion question names the user. Answered No, the delete aborts silently and the row
    // stays; answered Yes, it is removed.
    QVERIFY(!done([&] { users.Delete(); }));
    QCOMPARE(f.promptTexts(), QStringList{QStringLiteral("Удалить <Сидоров>?")});
    QCOMPARE(f.count("SELECT Count(*) FROM Usr WHERE UsrID = :pKey", key), 1);
    f.answer = mrYes;
    users.Delete();
    QCOMPARE(f.count("SELECT Count(*) FROM Usr WHERE UsrID = :pKey", key), 0);
}

void TestRefBookRules::newUserGetsFirstBranchAndStoredEmptyPassword()
{
    RepairFixture f;
    // A second branch whose name comes first: the first branch is the first of the list.
    f.exec("INSERT INTO SubDiv (Nm) VALUES ('Ателье')");
    // The branch list is refreshed so that it sees the row inserted by SQL. The new user's branch
    // is the first row of that list, and this name sorts first.
    f.dm->tbSelf.Refresh();
    const int first = f.scalar("SELECT SubDivID FROM SubDiv WHERE Nm = 'Ателье'").toInt();
    const int key = addUser(f, QStringLiteral("Иванов"));
    const QVariantMap byKey{{QStringLiteral("pKey"), key}};
    QCOMPARE(f.scalar("SELECT SubDiv FROM Usr WHERE UsrID = :pKey", byKey).toInt(), first);
    const QString stored = f.scalar("SELECT UsrPwd FROM Usr WHERE UsrID = :pKey", byKey).toString();
    QVERIFY(!stored.isEmpty());  // never the clear (empty) text
    // The stored value is a hash of the empty password: only an empty attempt verifies against it.
    QVERIFY(VerifyPassword(QString(), stored));
    QVERIFY(!VerifyPassword(QStringLiteral("x"), stored));
    // A user added without a word about it starts disabled, with its list filters off.
    TDataSet& users = f.dm->tbUsr;
    // Enabled is left unset here. The row is stored with both Enabled and FltrOn at 0, which one
    // query checks at once by summing them.
    users.Append();
    users.FieldByName(QStringLiteral("UsrNm")).SetValue(QStringLiteral("Кузнецов"));
    users.Post();
    QVERIFY(!users.PostFailed());
    QCOMPARE(f.scalar("SELECT Enabled + FltrOn FROM Usr WHERE UsrNm = 'Кузнецов'").toInt(), 0);
}

void TestRefBookRules::userWithoutNameIsDropped()
{
    RepairFixture f;
    TDataSet& users = f.dm->tbUsr;
    const int before = f.scalar("SELECT Count(*) FROM Usr").toInt();
    users.Append();
    users.FieldByName(QStringLiteral("Enabled")).SetValue(true);
    users.Post();  // no exception reaches the caller
    QCOMPARE(f.promptTexts(), QStringList{QStringLiteral("Сначала введите имя пользователя.")});
    QCOMPARE(users.State(), dsBrowse);
    // Both the dataset and the table keep their earlier counts, so the nameless row was cancelled,
    // not left pending or written.
    QCOMPARE(users.RecordCount(), before);
    QCOMPARE(f.scalar("SELECT Count(*) FROM Usr").toInt(), before);
}

void TestRefBookRules::lastBranchStays()
{
    RepairFixture f;
    TDataSet& branches = f.dm->tbSelf;
    QCOMPARE(branches.RecordCount(), 1);
    // With one branch left, the delete is refused without any message, unlike the questions asked
    // for users and orders.
    QVERIFY(!done([&] { branches.Delete(); }));
    QVERIFY(f.prompts.isEmpty());
    QCOMPARE(f.scalar("SELECT Count(*) FROM SubDiv").toInt(), 1);

    // With two, one may go.
    f.exec("INSERT INTO SubDiv (Nm) VALUES ('Филиал 2')");
    // The second branch was inserted by SQL behind the dataset, so a refresh is needed before it
    // can be located and deleted.
    branches.Refresh();
    QVERIFY(branches.Locate(QStringLiteral("Nm"), QStringLiteral("Филиал 2")));
    branches.Delete();
    QCOMPARE(f.scalar("SELECT Count(*) FROM SubDiv").toInt(), 1);
}

// ---------------------------------------------------------------- labels

void TestRefBookRules::newLabelHasStockIcon()
{
    RepairFixture f;
    TDataSet& labels = f.dm->tbLbl;
    // A new label is given stock picture 51 as its icon. The stored blob is padded to an even
    // length, yet BlobFieldToStream reads it back to exactly that picture's stream.
    const qsizetype iconsBefore = f.dm->LblImgLst.size();
    labels.Append();
    labels.FieldByName(QStringLiteral("Nm")).SetValue(QStringLiteral("Срочно"));
    labels.Post();
    const int key = labels.FieldByName(QStringLiteral("LblID")).AsInteger();
    const QByteArray stored = f.scalar("SELECT Img FROM Lbl WHERE LblID = :pKey", {{QStringLiteral("pKey"), key}}).toByteArray();
    QCOMPARE(BlobFieldToStream(stored), f.dm->ImgLst.ImageStream(51));
    QCOMPARE(stored.size() % 2, 0);  // padded
    // The label icons were loaded again with it; the table is back on its first row.
    QCOMPARE(f.dm->LblImgLst.size(), iconsBefore + 1);
    // LblImgIdx maps a label key to its place in the reloaded icon list. A non-negative index with
    // a 16×16 icon shows the reload included the new label.
    const int index = f.dm->LblImgIdx(key);
    QVERIFY(index >= 0);
    QCOMPARE(f.dm->LblImgLst.at(index).size(), QSize(16, 16));
    QCOMPARE(labels.CurrentRow(), 0);
}

void TestRefBookRules::labelListFollowsTheRepairsLabels()
{
    RepairFixture f;
    // Keys 3 and 12 are chosen so that a text sort would put "12" before "3". The stored list is
    // "{3}{12}", so the keys are ordered as numbers, and the 3 added twice appears once.
    f.exec("INSERT INTO Lbl (LblID, Nm) VALUES (3, 'Три')");
    f.exec("INSERT INTO Lbl (LblID, Nm) VALUES (12, 'Двенадцать')");
    f.dm->tbLbl.Refresh();
    const int repair = f.newRepair();
    TDataSet& rows = f.dm->qrDvcLbl;
    rows.Open();
    for (int label : {12, 3, 3}) {
        rows.Append();
        rows.FieldByName(QStringLiteral("Lbl")).SetValue(label);
        rows.Post();
    }
    const QVariantMap byKey{{QStringLiteral("pKey"), repair}};
    // After each label row is posted, the repair's own row is posted too: the field is updated,
    // the table holds the same list, and the repair is back in browse.
    QCOMPARE(f.dm->qrDvc.FieldByName(QStringLiteral("Lbls")).AsString(), QStringLiteral("{3}{12}"));
    QCOMPARE(f.dm->qrDvc.State(), dsBrowse);
    QCOMPARE(f.scalar("SELECT Lbls FROM Dvc WHERE DvcID = :pKey", byKey).toString(), QStringLiteral("{3}{12}"));
    // Each row carries its stamp.
    QCOMPARE(f.scalar("SELECT Count(*) FROM DvcLbl WHERE _Usr = 'Петров' AND Dvc = :pKey", byKey).toInt(), 3);

    while (!rows.IsEmpty())
        rows.Delete();
    // Once every label row is gone, the list becomes an empty string, not Null.
    QCOMPARE(f.scalar("SELECT Lbls FROM Dvc WHERE DvcID = :pKey", byKey).toString(), QString());
    QCOMPARE(f.scalar("SELECT Lbls IS NULL FROM Dvc WHERE DvcID = :pKey", byKey).toInt(), 0);  // '' rather than Null
    // LabelListText sorts the keys as numbers, drops repeats and keeps key 0. For example, {12, 3,
    // 3, 0} gives "{0}{3}{12}".
    QCOMPARE(TDMLabels::LabelListText({12, 3, 3, 0}), QStringLiteral("{0}{3}{12}"));
}

void TestRefBookRules::labelOfARepairBeingEditedOnlySetsTheField()
{
    RepairFixture f;
    f.exec("INSERT INTO Lbl (LblID, Nm) VALUES (7, 'Семь')");
    const int repair = f.newRepair();
    TDataSet& rows = f.dm->qrDvcLbl;
    rows.Open();
    // While the repair is being edited, posting a label only sets Lbls in the open record. The
    // table keeps the old empty list until qrDvc.Post writes it.
    f.dm->qrDvc.Edit();
    rows.Append();
    rows.FieldByName(QStringLiteral("Lbl")).SetValue(7);
    rows.Post();
    QCOMPARE(f.dm->qrDvc.State(), dsEdit);
    QCOMPARE(f.dm->qrDvc.FieldByName(QStringLiteral("Lbls")).AsString(), QStringLiteral("{7}"));
    QVERIFY(f.scalar("SELECT Lbls FROM Dvc WHERE DvcID = :pKey", {{QStringLiteral("pKey"), repair}}).toString().isEmpty());
    f.dm->qrDvc.Post();
    QCOMPARE(f.scalar("SELECT Lbls FROM Dvc WHERE DvcID = :pKey", {{QStringLiteral("pKey"), repair}}).toString(),
             QStringLiteral("{7}"));
}

void TestRefBookRules::removingALabelAsksFirst()
{
    RepairFixture f;
    f.exec("INSERT INTO Lbl (LblID, Nm) VALUES (5, 'Гарантия')");
    f.dm->tbLbl.Refresh();
    f.newRepair();
    TDataSet& rows = f.dm->qrDvcLbl;
    rows.Open();
    rows.Append();
    rows.FieldByName(QStringLiteral("Lbl")).SetValue(5);
    rows.Post();
    // The row's _Dt stamp, filled on post, is quoted in the warning-type question. Answering No
    // keeps the row.
    const QString stamp = rows.FieldByName(QStringLiteral("_Dt")).AsString();
    QVERIFY(!stamp.isEmpty());
    f.prompts.clear();
    f.answer = mrNo;
    QVERIFY(!done([&] { rows.Delete(); }));
    QCOMPARE(f.promptTexts(), QStringList{QStringLiteral("Удалить метку <Гарантия> от %1 ?").arg(stamp)});
    QCOMPARE(f.prompts.first().type, mtWarning);
    QCOMPARE(rows.RecordCount(), 1);
}

// The label row and the repair's label list stand or fall together: a file that refuses the
// list refuses the label too, and nothing of it is stored.
void TestRefBookRules::labelAndTheLabelListAreOneWrite_data()
{
    QTest::addColumn<bool>("removing");
    QTest::newRow("a label added") << false;
    QTest::newRow("a label removed") << true;
}

void TestRefBookRules::labelAndTheLabelListAreOneWrite()
{
    QFETCH(bool, removing);
    RepairFixture f;
    f.exec("INSERT INTO Lbl (LblID, Nm) VALUES (3, 'Три')");
    f.exec("INSERT INTO Lbl (LblID, Nm) VALUES (12, 'Двенадцать')");
    f.dm->tbLbl.Refresh();
    const int repair = f.newRepair();
    TDataSet& rows = f.dm->qrDvcLbl;
    rows.Open();
    rows.Append();
    rows.FieldByName(QStringLiteral("Lbl")).SetValue(3);
    rows.Post();
    const QVariantMap byKey{{QStringLiteral("pKey"), repair}};
    QCOMPARE(f.scalar("SELECT Lbls FROM Dvc WHERE DvcID = :pKey", byKey).toString(), QStringLiteral("{3}"));

    // The trigger refuses any update of the repair's Lbls. Adding label 12 would otherwise have
    // stored "{3}{12}", and removing 3 would have stored an empty list.
    f.exec("CREATE TRIGGER trRefuseLbls BEFORE UPDATE OF Lbls ON Dvc BEGIN SELECT RAISE(ABORT, 'refused'); END");
    f.prompts.clear();
    f.answer = mrYes;
    if (removing) {
        rows.Delete();
    } else {
        rows.Append();
        rows.FieldByName(QStringLiteral("Lbl")).SetValue(12);
        rows.Post();
    }
    // The failure is reported with rs006's text rather than thrown. The label row and the list are
    // then both back to their stored state.
    QVERIFY2(f.promptTexts().join(QLatin1Char('\n')).contains(dberror::rs006.text()),
             qPrintable(f.promptTexts().join(QLatin1Char('\n'))));
    QCOMPARE(f.scalar("SELECT Lbls FROM Dvc WHERE DvcID = :pKey", byKey).toString(), QStringLiteral("{3}"));
    QCOMPARE(f.scalar("SELECT Group_Concat(Lbl) FROM DvcLbl WHERE Dvc = :pKey", byKey).toString(), QStringLiteral("3"));
    // No transaction is left open after the failure, so the next write does not join a
    // half-finished one.
    QVERIFY(!f.dm->DB.inTransaction());
    // The lists show what is stored.
    QCOMPARE(rows.RecordCount(), 1);
    QCOMPARE(f.dm->qrDvc.State(), dsBrowse);
    QCOMPARE(f.dm->qrDvc.FieldByName(QStringLiteral("Lbls")).AsString(), QStringLiteral("{3}"));
}

// ---------------------------------------------------------------- other data

void TestRefBookRules::otherDataRowWithoutKindIsDroppedSilently()
{
    RepairFixture f;
    f.newRepair();
    TDataSet& rows = f.dm->qrDvcADt;
    rows.Open();
    rows.Append();
    rows.FieldByName(QStringLiteral("Vle")).SetValue(QStringLiteral("без вида"));
    // A row posted without a kind is dropped with no message at all, unlike a user without a name,
    // which gets one.
    rows.Post();
    QVERIFY(f.prompts.isEmpty());
    QCOMPARE(rows.State(), dsBrowse);
    QVERIFY(rows.IsEmpty());
    QCOMPARE(f.scalar("SELECT Count(*) FROM DvcADt").toInt(), 0);
}

void TestRefBookRules::otherDataRowsSortedByKindAndDeletedAfterYes()
{
    RepairFixture f;
    f.exec("INSERT INTO ADt (ADtNm, DfltVal) VALUES ('Пароль', '0000')");
    f.exec("INSERT INTO ADt (ADtNm, DfltVal) VALUES ('Аксессуары', 'нет')");
    f.dm->tbADt.Refresh();
    f.newRepair();
    TDataSet& rows = f.dm->qrDvcADt;
    rows.Open();
    // "Пароль" is added before "Аксессуары", yet First() shows "Аксессуары". The rows are
    // therefore ordered by kind name, not by the order they were added.
    for (const char* kind : {"Пароль", "Аксессуары"}) {
        rows.Append();
        rows.FieldByName(QStringLiteral("ADt"))
            .SetValue(f.scalar("SELECT ADtID FROM ADt WHERE ADtNm = :pNm", {{QStringLiteral("pNm"), QString::fromUtf8(kind)}}));
        rows.Post();
    }
    rows.First();
    QCOMPARE(rows.FieldByName(QStringLiteral("luADtNm")).AsString(), QStringLiteral("Аксессуары"));
    // The calculated clcLog field has text once the row is posted.
    QVERIFY(!rows.FieldByName(QStringLiteral("clcLog")).AsString().isEmpty());
    f.answer = mrNo;
    // The deletion question names the row's kind. Answered No, both rows stay; answered Yes,
    // exactly one row is removed from the table.
    QVERIFY(!done([&] { rows.Delete(); }));
    QCOMPARE(f.promptTexts(), QStringList{QStringLiteral("Удалить <Аксессуары>?")});
    QCOMPARE(rows.RecordCount(), 2);
    f.answer = mrYes;
    rows.Delete();
    QCOMPARE(f.scalar("SELECT Count(*) FROM DvcADt").toInt(), 1);
}

void TestRefBookRules::newValueBelongsToTheListsKind()
{
    RepairFixture f;
    f.exec("INSERT INTO ADt (ADtNm) VALUES ('Цвет')");
    const int kind = f.scalar("SELECT ADtID FROM ADt WHERE ADtNm = 'Цвет'").toInt();
    TQuery& values = f.dm->qrADtVal;
    // The value list is opened for one kind through pADt. A value appended to it gets that kind as
    // ADt without the field being set by hand.
    values.ParamByName(QStringLiteral("pADt")).Value = kind;
    values.Open();
    values.Append();
    values.FieldByName(QStringLiteral("Vle")).SetValue(QStringLiteral("Чёрный"));
    values.Post();
    QCOMPARE(f.scalar("SELECT ADt FROM ADtVal WHERE Vle = 'Чёрный'").toInt(), kind);
}

// ---------------------------------------------------------------- orders

void TestRefBookRules::orderNumberOnSave_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("numbered");
    QTest::newRow("no number") << QString() << true;
    QTest::newRow("a number") << "Z-1" << false;
}

void TestRefBookRules::orderNumberOnSave()
{
    QFETCH(QString, typed);
    QFETCH(bool, numbered);
    RepairFixture f;
    TDataSet& orders = f.dm->qrOrd;
    QVERIFY(orders.Active());
    orders.Append();
    // Appending an order fills Dt with the test clock's date at midnight, dropping the 10:30 time
    // of day.
    QCOMPARE(orders.FieldByName(QStringLiteral("Dt")).AsDateTime(), QDateTime(Now.date(), QTime(0, 0)));
    if (!typed.isEmpty())
        orders.FieldByName(QStringLiteral("N")).SetValue(typed);
    orders.Post();
    const int key = orders.FieldByName(QStringLiteral("OrdID")).AsInteger();
    // An order saved without a number gets "O-" followed by its key, so key 5 gives "O-5". A typed
    // number such as "Z-1" is kept as it is.
    const QString expected = numbered ? QStringLiteral("O-%1").arg(key) : typed;
    QCOMPARE(orders.FieldByName(QStringLiteral("N")).AsString(), expected);
    QCOMPARE(orders.State(), dsBrowse);
    QCOMPARE(f.scalar("SELECT N FROM Ord WHERE OrdID = :pKey", {{QStringLiteral("pKey"), key}}).toString(), expected);
    QVERIFY(orders.AfterPost);  // the event is back for the next order
}

void TestRefBookRules::deletingAnOrderAsks()
{
    RepairFixture f;
    TDataSet& orders = f.dm->qrOrd;
    orders.Append();
    orders.FieldByName(QStringLiteral("N")).SetValue(QStringLiteral("Z-1"));
    orders.Post();
    f.answer = mrNo;
    // The question names the order by its number. Answered No, the order stays; answered Yes, it
    // is removed.
    QVERIFY(!done([&] { orders.Delete(); }));
    QCOMPARE(f.promptTexts(), QStringList{QStringLiteral("Удалить наряд Z-1")});
    QCOMPARE(f.scalar("SELECT Count(*) FROM Ord").toInt(), 1);
    f.answer = mrYes;
    orders.Delete();
    QCOMPARE(f.scalar("SELECT Count(*) FROM Ord").toInt(), 0);
}

// ---------------------------------------------------------------- model documentation

void TestRefBookRules::modelDocFolderMadeOnSave()
{
    RepairFixture f;
    const int key = addModelDoc(f, QStringLiteral("X1"));
    // The folder is MdlDocDir, then the key, then '/', and it already exists once the entry is
    // posted.
    const QString folder = MdlDocDir + QString::number(key) + QLatin1Char('/');
    QCOMPARE(TDMModelDocs::MdlDocFolder(key), folder);
    QVERIFY(QFileInfo(folder).isDir());
    // A null key and a key such as "../1" both give an empty path, so a key can never point
    // outside MdlDocDir.
    QVERIFY(TDMModelDocs::MdlDocFolder(QVariant()).isEmpty());
    QVERIFY(TDMModelDocs::MdlDocFolder(QStringLiteral("../1")).isEmpty());
}

void TestRefBookRules::modelDocFolderRemovedWithItsContent()
{
    RepairFixture f;
    const int key = addModelDoc(f, QStringLiteral("X1"));
    const QString folder = MdlDocDir + QString::number(key);
    // Files are written at two depths, plus a hidden file, so that removal must clear nested and
    // hidden entries.
    writeFile(folder + QStringLiteral("/manual.pdf"));
    writeFile(folder + QStringLiteral("/schemes/board.png"));
    writeFile(folder + QStringLiteral("/.hidden"));

    f.answer = mrNo;
    QVERIFY(!done([&] { f.dm->qrMdlDoc.Delete(); }));
    QCOMPARE(f.promptTexts(), QStringList{QStringLiteral("Удалить папку с документацией на модель Acme X1?")});
    QVERIFY(QFileInfo::exists(folder + QStringLiteral("/manual.pdf")));
    QCOMPARE(f.scalar("SELECT Count(*) FROM MdlDoc").toInt(), 1);

    f.answer = mrYes;
    f.dm->qrMdlDoc.Delete();
    // After a Yes, the entry's folder is removed with everything in it, hidden file included,
    // while MdlDocDir itself stays.
    QVERIFY(!QFileInfo::exists(folder));
    QCOMPARE(f.scalar("SELECT Count(*) FROM MdlDoc").toInt(), 0);
    QVERIFY(QFileInfo(MdlDocDir).isDir());  // the folder of all entries stays
}

void TestRefBookRules::modelDocKeptWhenItsFolderCannotGo_data()
{
    QTest::addColumn<bool>("readOnlyParent");
    // Root ignores permissions: a plain file where the folder should be fails for every user.
    QTest::newRow("a file where the folder should be") << false;
    QTest::newRow("a folder that may not be changed") << true;
}

void TestRefBookRules::modelDocKeptWhenItsFolderCannotGo()
{
    QFETCH(bool, readOnlyParent);
    RepairFixture f;
    const int key = addModelDoc(f, QStringLiteral("X1"));
    const QString folder = MdlDocDir + QString::number(key);
    // Without write permission on the folder, the file inside cannot be removed. If the folder is
    // still writable, as it is for root, the permissions are restored and the row is skipped.
    if (readOnlyParent) {
        writeFile(folder + QStringLiteral("/manual.pdf"));
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner);
        if (QFileInfo(folder).isWritable()) {
            QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
            QSKIP("permissions do not hold for this user (root)");
        }
    } else {
        // The folder is replaced by a plain file of the same name, so removing it as a folder
        // fails for any user.
        QVERIFY(QDir(folder).removeRecursively());
        writeFile(folder);
    }
    f.prompts.clear();
    QVERIFY(!done([&] { f.dm->qrMdlDoc.Delete(); }));
    // Write permission is given back at once, so the temporary folders can be cleaned up even when
    // a check below fails.
    if (readOnlyParent)
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // Two messages are shown: the deletion question, then a warning naming the folder with native
    // separators and a trailing slash. The entry's row is kept in both the table and the dataset.
    QCOMPARE(f.prompts.size(), 2);
    QCOMPARE(f.prompts.at(1).text, QStringLiteral("Не удалось удалить папку %1/?").arg(QDir::toNativeSeparators(folder)));
    QCOMPARE(f.prompts.at(1).type, mtWarning);
    QCOMPARE(f.scalar("SELECT Count(*) FROM MdlDoc").toInt(), 1);
    QVERIFY(!f.dm->qrMdlDoc.IsEmpty());
}

void TestRefBookRules::modelDocRemovalFollowsNoLink()
{
    RepairFixture f;
    QTemporaryDir outside;
    const QString outsideFile = outside.filePath(QStringLiteral("keep.txt"));
    const QString outsideFolder = outside.filePath(QStringLiteral("folder"));
    writeFile(outsideFile, "keep");
    writeFile(outsideFolder + QStringLiteral("/inner.txt"), "inner");

    // Links inside the folder, to a file and to a folder outside it.
    const int key = addModelDoc(f, QStringLiteral("X1"));
    const QString folder = MdlDocDir + QString::number(key);
    // The links are removed as links. Their targets outside the folder survive, which the checks
    // at the end confirm.
    QVERIFY(QFile::link(outsideFile, folder + QStringLiteral("/file-link")));
    QVERIFY(QFile::link(outsideFolder, folder + QStringLiteral("/folder-link")));
    f.dm->qrMdlDoc.Delete();
    QVERIFY(!QFileInfo::exists(folder));
    QVERIFY(!QFileInfo(folder + QStringLiteral("/file-link")).isSymLink());

    // The entry's folder itself a link to a folder outside.
    const int second = addModelDoc(f, QStringLiteral("X2"));
    const QString secondFolder = MdlDocDir + QString::number(second);
    QVERIFY(QDir(secondFolder).removeRecursively());
    // Here the entry's folder is itself a link to the outside folder. The delete removes the link,
    // and the outside folder and its file stay, as checked below.
    QVERIFY(QFile::link(outsideFolder, secondFolder));
    f.dm->qrMdlDoc.Delete();
    QVERIFY(!QFileInfo(secondFolder).isSymLink());
    QCOMPARE(f.scalar("SELECT Count(*) FROM MdlDoc").toInt(), 0);

    QFile kept(outsideFile);
    QVERIFY(kept.open(QIODevice::ReadOnly));
    QCOMPARE(kept.readAll(), QByteArray("keep"));
    QVERIFY(QFileInfo::exists(outsideFolder + QStringLiteral("/inner.txt")));
}

// The row refuses to go (a busy file, a rule of the file): the entry and all its files stay
// where they were.
void TestRefBookRules::modelDocFilesKeptWhenItsRowStays()
{
    RepairFixture f;
    const int key = addModelDoc(f, QStringLiteral("X1"));
    const QString folder = MdlDocDir + QString::number(key);
    writeFile(folder + QStringLiteral("/manual.pdf"), "manual");
    writeFile(folder + QStringLiteral("/schemes/board.png"));
    // The trigger makes the row's delete fail after the Yes. The folder and its files must then be
    // left untouched, so they go only after the row has gone.
    f.exec("CREATE TRIGGER trKeepMdlDoc BEFORE DELETE ON MdlDoc BEGIN SELECT RAISE(ABORT, 'kept'); END");
    f.answer = mrYes;
    f.prompts.clear();
    f.dm->qrMdlDoc.Delete();
    // DeleteFailed reports the refused delete. Two messages are shown: the question, then the
    // failure.
    QVERIFY(f.dm->qrMdlDoc.DeleteFailed());
    QCOMPARE(f.prompts.size(), 2);  // the question, then the failure report
    QCOMPARE(f.scalar("SELECT Count(*) FROM MdlDoc").toInt(), 1);
    QFile manual(folder + QStringLiteral("/manual.pdf"));
    QVERIFY(manual.open(QIODevice::ReadOnly));
    QCOMPARE(manual.readAll(), QByteArray("manual"));
    QVERIFY(QFileInfo::exists(folder + QStringLiteral("/schemes/board.png")));
    // Nothing else is left beside the entries' folders.
    QCOMPARE(QDir(MdlDocDir).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{QString::number(key)});

    // Once the row may go, the folder goes with it.
    f.exec("DROP TRIGGER trKeepMdlDoc");
    f.prompts.clear();
    f.dm->qrMdlDoc.Delete();
    // With the trigger dropped, the same delete succeeds. The row and the folder both go, and
    // MdlDocDir is left empty, hidden entries included.
    QVERIFY(!f.dm->qrMdlDoc.DeleteFailed());
    QCOMPARE(f.scalar("SELECT Count(*) FROM MdlDoc").toInt(), 0);
    QVERIFY(!QFileInfo::exists(folder));
    QVERIFY(QDir(MdlDocDir).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
}

// ---------------------------------------------------------------- stock pictures

void TestRefBookRules::stockImages()
{
    const TStockImageList images;
    // The stock list holds exactly these 33 numbers, in ascending order. Each one must give a
    // non-null 16×16 picture.
    QCOMPARE(images.Numbers(), (QList<int>{1,  2,  3,  16, 30, 31, 32, 33, 35, 36, 39, 43, 44, 51, 54, 60, 61,
                                           62, 63, 64, 65, 67, 68, 69, 71, 73, 74, 75, 76, 77, 78, 80, 82}));
    for (int number : images.Numbers()) {
        const QPixmap image = images.Image(number);
        QVERIFY2(!image.isNull(), qPrintable(QString::number(number)));
        QCOMPARE(image.size(), QSize(16, 16));
    }
    // These pairs of numbers must give different pictures, so no two of them share one image.
    QVERIFY(images.Image(39).toImage() != images.Image(67).toImage());
    QVERIFY(images.Image(43).toImage() != images.Image(44).toImage());
    // Number 4 is not in the list. It gives a null picture, HasImage is false and its stream is
    // empty, so an unknown number yields nothing rather than a default picture.
    QVERIFY(images.Image(4).isNull());
    QVERIFY(!images.HasImage(4));
    QVERIFY(images.ImageStream(4).isEmpty());
}

QTEST_MAIN(TestRefBookRules)
#include "tst_refbookrules.moc"
