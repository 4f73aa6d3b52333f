// The users and rights window over a real database, opened from the book menu as the staff open
// it and driven with the mouse and keys: the rights of the selected user, the rights that follow
// one another, each tick stored at once, the Admin preset, new users, passwords that are set but
// never shown, and the users dataset's own handlers back once the window is closed.
#include "bookfixture.h"
#include "mainwindow/mainwindowfixture.h"

#include "controls/dbfieldwidgets.h"
#include "controls/wudlodbgrid.h"
#include "controls/wudlorxdbgrid.h"
#include "core/databasefile.h"
#include "core/dm/users.h"
#include "core/dm/warehouse.h"
#include "core/passwordhash.h"
#include "core/rightstexts.h"
#include "core/translation.h"
#include "coreui/potranslator.h"
#include "mainwindow/frm_main.h"
#include "platform/dataset/dbbusy.h"
#include "platform/dataset/hzdataset.h"
#include "refbooks/frm_hdbk.h"
#include "refbooks/frm_treehb.h"
#include "refbooks/frm_usrs.h"
#include "refbooks/menu/hbmenu.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollArea>
#include <QStyleOptionButton>
#include <QToolButton>
#include <sqlcipher/sqlite3.h>

namespace {
const QString Preset = QStringLiteral("FFFFB9C47F88");
const QString UserPwd = QStringLiteral("Pw-12345");

QString hexOf(const QList<int>& rights)
{
    TUsrPrm prm(UserRightsByteCount);
    for (int r : rights)
        prm.SetPrm(r, true);
    return prm.AsHex();
}

QList<int> rightsOf(const QString& hex)
{
    TUsrPrm prm(UserRightsByteCount);
    prm.FromHex(hex);
    QList<int> rights;
    for (int r = 0; r < UserRightCount; ++r)
        if (prm.GetPrm(r))
            rights << r;
    return rights;
}

// What another copy of the program reads.
QVariant storedByOtherCopy(const QString& column, const QString& user)
{
    db::Database other;
    other.open(DatabasePath, DatabaseKey(AppDir));
    return db::scalar(other, QStringLiteral("SELECT %1 FROM Usr WHERE UsrNm = :pNm").arg(column),
                      {{QStringLiteral("pNm"), user}});
}
}  // namespace

class TestFrmUsrs : public QObject {
    Q_OBJECT

    std::unique_ptr<MainWindowFixture> f;
    TfrmMain& w() { return *f->window; }
    TfrmUsrs& u() { return *frmUsrs; }
    TDataSet& users() { return DM->tbUsr; }

    QAction* menuItem(const QString& name)
    {
        for (QAction* a : w().pmHB->actions())
            if (a->objectName() == name)
                return a;
        return nullptr;
    }
    int addUser(const QString& name, const QString& rights)
    {
        const int key = f->addUser(name, rights, UserPwd);
        users().Refresh();
        return key;
    }
    bool startAs(const QString& name, const QList<int>& rights)
    {
        addUser(name, hexOf(rights));
        return f->startSession(name, UserPwd);
    }
    // The menu item clicked; the steps run in the window's own loop, which is closed after them.
    bool inUsersWindow(const std::function<void()>& steps)
    {
        bool shown = false;
        whenShown(frmUsrs, [&] {
            shown = true;
            if (QTest::qWaitForWindowExposed(frmUsrs))
                steps();
        });
        menuItem(QStringLiteral("miUsrs"))->trigger();
        return shown;
    }

    int rowOf(const QString& name)
    {
        for (int row = 0; row < users().RecordCount(); ++row)
            if (users().RowValue(row, users().FieldByName(QStringLiteral("UsrNm"))).toString() == name)
                return row;
        return -1;
    }
    QRect cell(const QString& name, int column)
    {
        TwudloDBGrid* grid = u().dbgUsrs;
        return grid->visualRect(grid->model()->index(rowOf(name), column));
    }
    void selectUser(const QString& name)
    {
        QVERIFY(rowOf(name) >= 0);
        QTest::mouseClick(u().dbgUsrs->viewport(), Qt::LeftButton, {}, cell(name, 0).center());
        QCOMPARE(users().FieldByName(QStringLiteral("UsrNm")).AsString(), name);
    }
    // A click on an item's box, scrolled into sight first.
    void clickItem(int right)
    {
        QCheckBox* box = u().PrmItem(right);
        u().sbPrm->ensureWidgetVisible(box);
        QStyleOptionButton option;
        option.initFrom(box);
        const QRect indicator = box->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, box);
        QTest::mouseClick(box, Qt::LeftButton, {}, indicator.center());
    }
    QList<int> ticked()
    {
        QList<int> rights;
        for (int r = 0; r < u().PrmItemCount(); ++r)
            if (u().PrmItem(r)->isChecked())
                rights << r;
        return rights;
    }
    int enabledItems()
    {
        int count = 0;
        for (int r = 0; r < u().PrmItemCount(); ++r)
            count += u().PrmItem(r)->isEnabled() ? 1 : 0;
        return count;
    }
    int countOf(const QString& sql) { return db::scalar(DM->DB, sql).toInt(); }

private slots:
    void initTestCase() { InstallWindowTranslator(); }
    void init()
    {
        f = std::make_unique<MainWindowFixture>();
        frmHdBk = new TfrmHdBk(f->window);
        frmTreeHB = new TfrmTreeHB(f->window);
        frmUsrs = new TfrmUsrs(f->window);
        InstallReferenceBookMenu(*f->window);
        DM->DB.exec(QStringLiteral("INSERT INTO Sth (SthNm) VALUES ('Второй склад')"));
        DMWarehouse->tbSth.Refresh();
    }
    void cleanup() { f.reset(); }

    // The menu opens the window for a user with right 0 only; the window shows the users, the 47
    // rights and, hidden, every warehouse with every operation granted; closed, it lets go of all.
    void opensFromTheMenuForRightZero_data()
    {
        QTest::addColumn<QList<int>>("rights");
        QTest::addColumn<bool>("opens");
        QTest::newRow("right 0") << QList<int>{Rights::UsersBook} << true;
        QTest::newRow("settings and books, not right 0") << QList<int>{Rights::Settings, Rights::ClientsBook} << false;
    }
    void opensFromTheMenuForRightZero()
    {
        QFETCH(QList<int>, rights);
        QFETCH(bool, opens);
        QVERIFY(startAs(QStringLiteral("Кадровик"), rights));
        QCOMPARE(Commands().Right(QStringLiteral("miUsrs")), int(Rights::UsersBook));
        QCOMPARE(menuItem(QStringLiteral("miUsrs"))->isEnabled(), opens);
        const int warehouses = DMWarehouse->tbSth.RecordCount();
        QCOMPARE(warehouses, 2);
        int sthRows = -1, sthTicks = 0;
        QString title;
        QStringList columns;
        bool warehousesShown = true;
        const bool shown = inUsersWindow([&] {
            title = u().windowTitle();
            for (int c = 0; c < u().dbgUsrs->model()->columnCount(); ++c)
                columns << u().dbgUsrs->model()->headerData(c, Qt::Horizontal).toString();
            warehousesShown = u().gbSthPrm->isVisible();
            sthRows = u().bdsSthPrm.RecordCount();
            for (int row = 0; row < sthRows; ++row)
                for (const char* op : {"prm0", "prm1", "prm2"})
                    sthTicks += u().bdsSthPrm.RowValue(row, u().bdsSthPrm.FieldByName(QLatin1String(op))).toBool() ? 1 : 0;
            QCOMPARE(u().PrmItemCount(), UserRightCount);
            QTest::mouseClick(u().btOk, Qt::LeftButton);
        });
        QCOMPARE(shown, opens);
        if (!opens)
            return;
        QCOMPARE(title, QStringLiteral("Пользователи и права доступа"));
        QCOMPARE(columns, (QStringList{"Пользователь", "Пароль", "Включен", "Филиал"}));
        QVERIFY(!warehousesShown);
        QCOMPARE(sthRows, warehouses);
        QCOMPARE(sthTicks, 3 * warehouses);
        QVERIFY(!u().isVisible());
        QVERIFY(!u().bdsSthPrm.Active());
        QVERIFY(!u().dsSthPrm->DataSet());
        QVERIFY(!u().dsUsrs->DataSet());
        QCOMPARE(countOf(QStringLiteral("SELECT Count(*) FROM UsrSthPrm")), 0);
    }

    // The users window writes at once: a repair being edited on the card is stored before it
    // opens, as another copy of the program reads it while the window is up.
    void theCardsEditIsStoredBeforeTheWindowOpens()
    {
        QVERIFY(f->startSession(QStringLiteral("Admin"), fixture::AdminPwd));
        QVERIFY(DM->qrDvc.Locate(QStringLiteral("N"), QStringLiteral("R1")));
        const int repair = f->repairKey(QStringLiteral("R1"));
        QVERIFY(w().SelectPage(1));
        f->card().edSN->setFocus();
        f->card().edSN->selectAll();
        fixture::typeText(f->card().edSN, QStringLiteral("SN-77"));
        QCOMPARE(DM->qrDvc.State(), dsEdit);
        QVariant storedWhileUp;
        const bool shown = inUsersWindow([&] {
            db::Database other;
            other.open(DatabasePath, DatabaseKey(AppDir));
            storedWhileUp =
                db::scalar(other, QStringLiteral("SELECT SN FROM Dvc WHERE DvcID = :pK"), {{QStringLiteral("pK"), repair}});
            QTest::mouseClick(u().btOk, Qt::LeftButton);
        });
        QVERIFY(shown);
        QCOMPARE(storedWhileUp.toString(), QStringLiteral("SN-77"));
        QCOMPARE(DM->qrDvc.State(), dsBrowse);
    }

    void itemTexts_data()
    {
        QTest::addColumn<int>("right");
        QTest::addColumn<QString>("text");
        QTest::newRow("1") << 0 << "1. Доступ к справочнику пользователей (это окно)";
        QTest::newRow("4, a report") << 3 << "4. Доступ к отчету <5. Наличие на складе>";
        QTest::newRow("8") << 7 << "8. Доступ к количеству печатаемых копий";
        QTest::newRow("21") << 20 << "21. Показывать вкладку <Склад>";
        QTest::newRow("39, a report") << 38 << "39. Доступ к отчету <19. Исполнители и ремонты>";
        QTest::newRow("47") << 46 << "47. Показывать только свои данные в отчете <19. Исполнители и ремонты>";
    }
    void itemTexts()
    {
        QFETCH(int, right);
        QFETCH(QString, text);
        QCOMPARE(u().PrmItem(right)->text(), text);
        QCOMPARE(u().PrmItem(right)->objectName(), QStringLiteral("cgPrmItem%1").arg(right));
    }

    // "Admin" shows its preset, whatever is stored, and none of its items can be changed; an
    // ordinary user shows what is stored, with every item free.
    void adminShowsItsPresetAndIsLocked()
    {
        QVERIFY(f->startSession(QStringLiteral("Admin"), fixture::AdminPwd));
        DM->DB.exec(QStringLiteral("UPDATE Usr SET UsrPrm = '000000000000' WHERE UsrNm = 'Admin'"));
        users().Refresh();
        QVERIFY(inUsersWindow([&] {
            selectUser(QStringLiteral("Петров"));
            QCOMPARE(ticked(), QList<int>{Rights::OwnRepairsOnly});
            QCOMPARE(enabledItems(), UserRightCount);
            QCOMPARE(u().gbPrm->title(), QStringLiteral("Права - Петров "));
            selectUser(QStringLiteral("Admin"));
            QCOMPARE(ticked(), rightsOf(Preset));
            QCOMPARE(enabledItems(), 0);
            QCOMPARE(u().gbPrm->title(), QStringLiteral("Права - Admin "));
            QCOMPARE(u().gbSthPrm->title(), QStringLiteral("Права на операции по складу - Admin "));
            clickItem(Rights::Settings);  // a disabled box takes no click
            QVERIFY(u().PrmItem(Rights::Settings)->isChecked());
        }));
        QVERIFY(!QTest::currentTestFailed());
        QCOMPARE(storedByOtherCopy(QStringLiteral("UsrPrm"), QStringLiteral("Admin")).toString(), QStringLiteral("000000000000"));
    }

    // A click corrects the rights that depend on the clicked one and says which in one box; the
    // ticks are stored at once, as another copy of the program reads them.
    void dependentRightsFollowAndAreStored_data()
    {
        QTest::addColumn<QList<int>>("before");
        QTest::addColumn<int>("clicked");
        QTest::addColumn<QList<int>>("after");
        QTest::addColumn<QString>("message");
        QTest::newRow("warehouse tab brings the material rows")
            << QList<int>{} << 20 << QList<int>{20, 32, 33, 34}
            << "Установлены следующие флажки:\n33. Разрешить добавление записей о материалах ремонта\n"
               "34. Разрешить редактирование записей о материалах ремонта\n35. Разрешить удаление записей о материалах ремонта";
        QTest::newRow("warehouse tab with the material rows") << QList<int>{32, 33, 34} << 20 << QList<int>{20, 32, 33, 34} << "";
        QTest::newRow("a material row takes the warehouse tab") << QList<int>{20, 32, 33, 34} << 33 << QList<int>{32, 34}
                                                                << "Сняты следующие флажки:\n21. Показывать вкладку <Склад>";
        QTest::newRow("own repairs only drops the repairer field")
            << QList<int>{35} << 42 << QList<int>{42} << "Сняты следующие флажки:\n36. Доступ к полю <Мастер> вкладки <Подробно>";
        QTest::newRow("the repairer field drops own repairs only")
            << QList<int>{42} << 35 << QList<int>{35}
            << "Сняты следующие флажки:\n43. Показывать только те ремонты, где этот пользователь назначен мастером";
        QTest::newRow("a required client name brings the clients book")
            << QList<int>{} << 27 << QList<int>{27, 43} << "Установлены следующие флажки:\n44. Доступ к справочнику <Клиенты>";
        QTest::newRow("no clients book, no required client")
            << QList<int>{27, 28, 43} << 43 << QList<int>{}
            << "Сняты следующие флажки:\n28. Не сохранять ремонт если не заполнено поле <Наименование/ФИО>\n"
               "29. Не сохранять ремонт если не заполнено поле <Телефон>";
        QTest::newRow("an item of its own") << QList<int>{20, 32, 33, 34} << 5 << QList<int>{5, 20, 32, 33, 34} << "";
        QTest::newRow("unticked") << QList<int>{5, 8} << 8 << QList<int>{5} << "";
    }
    void dependentRightsFollowAndAreStored()
    {
        QFETCH(QList<int>, before);
        QFETCH(int, clicked);
        QFETCH(QList<int>, after);
        QFETCH(QString, message);
        addUser(QStringLiteral("Сидоров"), hexOf(before));
        QVERIFY(f->startSession(QStringLiteral("Admin"), fixture::AdminPwd));
        QVERIFY(inUsersWindow([&] {
            selectUser(QStringLiteral("Сидоров"));
            QCOMPARE(ticked(), before);
            f->prompts.clear();
            clickItem(clicked);
            QCOMPARE(ticked(), after);
            QCOMPARE(f->promptTexts(), message.isEmpty() ? QStringList() : QStringList{message});
            if (!message.isEmpty())
                QCOMPARE(f->prompts.first().type, mtInformation);
            QCOMPARE(storedByOtherCopy(QStringLiteral("UsrPrm"), QStringLiteral("Сидоров")).toString(), hexOf(after));
            QCOMPARE(users().State(), dsBrowse);
        }));
        QVERIFY(!QTest::currentTestFailed());
        QCOMPARE(countOf(QStringLiteral("SELECT Count(*) FROM UsrSthPrm")), 0);
    }

    // A new user row starts with the Admin preset; given up, the rights of the user current again
    // are shown as stored. Stored with a name, the new user keeps the preset and gets the data
    // module's defaults.
    void newUserRowStartsWithThePreset_data()
    {
        QTest::addColumn<QString>("name");  // typed into the new row; empty: nothing typed
        QTest::addColumn<bool>("store");  // Enter, else Esc
        QTest::newRow("untouched, Esc") << "" << false;
        QTest::newRow("typed, Esc twice") << "Новиков" << false;
        QTest::newRow("typed, Enter") << "Новиков" << true;
    }
    void newUserRowStartsWithThePreset()
    {
        QFETCH(QString, name);
        QFETCH(bool, store);
        QVERIFY(f->startSession(QStringLiteral("Admin"), fixture::AdminPwd));
        const int before = users().RecordCount();
        QVERIFY(inUsersWindow([&] {
            selectUser(QStringLiteral("Петров"));
            QTest::mouseClick(u().btAddUsr, Qt::LeftButton);
            QCOMPARE(users().State(), dsInsert);
            QCOMPARE(ticked(), rightsOf(Preset));
            QCOMPARE(enabledItems(), UserRightCount);
            QTRY_VERIFY(u().dbgUsrs->Editor() != nullptr);
            QCOMPARE(u().dbgUsrs->currentIndex().column(), 0);
            QWidget* editor = u().dbgUsrs->Editor();
            fixture::typeText(editor, name);
            QTest::keyClick(editor, store ? Qt::Key_Return : Qt::Key_Escape);
            if (!store && !name.isEmpty())
                QTest::keyClick(u().dbgUsrs, Qt::Key_Escape);  // the editor first, then the row
            QTRY_COMPARE(users().State(), dsBrowse);
            if (store) {
                QCOMPARE(users().FieldByName(QStringLiteral("UsrNm")).AsString(), name);
                QCOMPARE(ticked(), rightsOf(Preset));
            } else {
                QCOMPARE(users().FieldByName(QStringLiteral("UsrNm")).AsString(), QStringLiteral("Петров"));
                QCOMPARE(ticked(), QList<int>{Rights::OwnRepairsOnly});
            }
        }));
        QVERIFY(!QTest::currentTestFailed());
        QCOMPARE(users().RecordCount(), before + (store ? 1 : 0));
        if (!store)
            return;
        QCOMPARE(storedByOtherCopy(QStringLiteral("UsrPrm"), name).toString(), Preset);
        QVERIFY(VerifyPassword(QString(), storedByOtherCopy(QStringLiteral("UsrPwd"), name).toString()));
        QVERIFY(!storedByOtherCopy(QStringLiteral("Enabled"), name).isNull());
        QVERIFY(!storedByOtherCopy(QStringLiteral("FltrOn"), name).isNull());
        QCOMPARE(storedByOtherCopy(QStringLiteral("SubDiv"), name).toInt(), 1);
    }

    // "Admin" is the built-in user's name alone: typed as another user's new name or as the name
    // of a new row it is refused with a word, the other user keeps its name and the new row goes.
    // Another letter case is an ordinary name.
    void nobodyElseIsNamedAdmin_data()
    {
        QTest::addColumn<bool>("newRow");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("refused");
        QTest::newRow("Петров renamed") << false << "Admin" << true;
        QTest::newRow("a new row") << true << "Admin" << true;
        QTest::newRow("Петров renamed in small letters") << false << "admin" << false;
    }
    void nobodyElseIsNamedAdmin()
    {
        QFETCH(bool, newRow);
        QFETCH(QString, typed);
        QFETCH(bool, refused);
        QVERIFY(f->startSession(QStringLiteral("Admin"), fixture::AdminPwd));
        const int before = countOf(QStringLiteral("SELECT Count(*) FROM Usr"));
        QVERIFY(inUsersWindow([&] {
            TwudloDBGrid* grid = u().dbgUsrs;
            if (newRow) {
                QTest::mouseClick(u().btAddUsr, Qt::LeftButton);
            } else {
                QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell(QStringLiteral("Петров"), 0).center());
                QTest::keyClick(grid, Qt::Key_F2);
            }
            QTRY_VERIFY(grid->Editor() != nullptr);
            QTest::keyClick(grid->Editor(), Qt::Key_A, Qt::ControlModifier);
            fixture::typeText(grid->Editor(), typed);
            f->prompts.clear();
            QTest::keyClick(grid->Editor(), Qt::Key_Return);
            QTRY_COMPARE(users().State(), dsBrowse);
            QCOMPARE(f->promptTexts(),
                     refused ? QStringList{QStringLiteral(
                                   "Имя <Admin> принадлежит встроенному пользователю, другому пользователю его дать нельзя.")}
                             : QStringList());
            QTest::mouseClick(u().btOk, Qt::LeftButton);
        }));
        QVERIFY(!QTest::currentTestFailed());
        QCOMPARE(countOf(QStringLiteral("SELECT Count(*) FROM Usr WHERE UsrNm = 'Admin' COLLATE BINARY")), 1);
        QCOMPARE(countOf(QStringLiteral("SELECT Count(*) FROM Usr")), before);
        QCOMPARE(countOf(QStringLiteral("SELECT Count(*) FROM Usr WHERE UsrNm = 'Петров'")), refused ? 1 : 0);
        if (!refused)
            QCOMPARE(countOf(QStringLiteral("SELECT Count(*) FROM Usr WHERE UsrNm = '%1' COLLATE BINARY").arg(typed)), 1);
    }

    // A new user row given up while its rights are clicked: the name is asked for, nothing is
    // stored, and the user current again is shown as stored.
    void rightsOfANamelessNewRowAreNotStored()
    {
        QVERIFY(f->startSession(QStringLiteral("Admin"), fixture::AdminPwd));
        const QString petrov = storedByOtherCopy(QStringLiteral("UsrPrm"), QStringLiteral("Петров")).toString();
        QVERIFY(inUsersWindow([&] {
            selectUser(QStringLiteral("Петров"));
            QTest::mouseClick(u().btAddUsr, Qt::LeftButton);
            f->prompts.clear();
            clickItem(Rights::Settings);
            QCOMPARE(f->promptTexts(), QStringList{QStringLiteral("Сначала введите имя пользователя.")});
            QCOMPARE(users().State(), dsBrowse);
            QCOMPARE(users().FieldByName(QStringLiteral("UsrNm")).AsString(), QStringLiteral("Петров"));
            QCOMPARE(ticked(), QList<int>{Rights::OwnRepairsOnly});
        }));
        QVERIFY(!QTest::currentTestFailed());
        QCOMPARE(storedByOtherCopy(QStringLiteral("UsrPrm"), QStringLiteral("Петров")).toString(), petrov);
        QCOMPARE(countOf(QStringLiteral("SELECT Count(*) FROM Usr")), 2);
    }

    // A password typed for a user is stored as a salted hash at once; nothing on screen or in the
    // grid's model holds it or the hash; other edits and an untouched editor keep the hash; the
    // login takes the new password and refuses the old one.
    void passwordIsSetNeverShown()
    {
        QVERIFY(f->startSession(QStringLiteral("Admin"), fixture::AdminPwd));
        const QString newPwd = QStringLiteral("Нов-пароль9");
        const QString oldHash = storedByOtherCopy(QStringLiteral("UsrPwd"), QStringLiteral("Петров")).toString();
        QString hash;
        QVERIFY(inUsersWindow([&] {
            TwudloDBGrid* grid = u().dbgUsrs;
            QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell(QStringLiteral("Петров"), 1).center());
            QTest::keyClick(grid, Qt::Key_F2);
            QTRY_VERIFY(grid->Editor() != nullptr);
            auto* editor = qobject_cast<QLineEdit*>(grid->Editor());
            QVERIFY(editor);
            QCOMPARE(editor->echoMode(), QLineEdit::Password);
            QCOMPARE(editor->text(), QString());
            fixture::typeText(editor, newPwd);
            QTest::keyClick(editor, Qt::Key_Return);
            QTRY_VERIFY(!grid->EditorMode());
            hash = storedByOtherCopy(QStringLiteral("UsrPwd"), QStringLiteral("Петров")).toString();
            QVERIFY(hash != oldHash);
            QVERIFY(hash.startsWith(QLatin1String("pbkdf2-sha256$")));
            QVERIFY(!hash.contains(newPwd));
            QVERIFY(VerifyPassword(newPwd, hash));
            QCOMPARE(users().State(), dsBrowse);

            // Neither the password nor the hash in the model, in any cell.
            QAbstractItemModel* model = grid->model();
            for (int row = 0; row < model->rowCount(); ++row) {
                for (int column = 0; column < model->columnCount(); ++column) {
                    for (int role : {int(Qt::DisplayRole), int(Qt::EditRole), int(Qt::ToolTipRole)}) {
                        const QString text = model->data(model->index(row, column), role).toString();
                        QVERIFY(!text.contains(newPwd) && !text.contains(QLatin1String("pbkdf2")));
                    }
                }
                QVERIFY(!model->data(model->index(row, 1), Qt::DisplayRole).isValid());
            }
            // Nor on screen: the password cell is drawn plain, where the name cell shows its text.
            selectUser(QStringLiteral("Admin"));
            const auto plain = [&](const QRect& rect) {
                const QImage image = grid->viewport()->grab(rect.adjusted(3, 3, -3, -3)).toImage();
                for (int y = 0; y < image.height(); ++y)
                    for (int x = 0; x < image.width(); ++x)
                        if (image.pixel(x, y) != image.pixel(0, 0))
                            return false;
                return true;
            };
            QVERIFY(plain(cell(QStringLiteral("Петров"), 1)));
            QVERIFY(!plain(cell(QStringLiteral("Петров"), 0)));
            for (QLineEdit* line : u().findChildren<QLineEdit*>())
                QVERIFY(!line->text().contains(newPwd));

            // Another column edited, twice: the hash stays.
            QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell(QStringLiteral("Петров"), 2).center());
            for (int enabled : {0, 1}) {
                QTest::keyClick(grid, Qt::Key_Space);
                QTest::keyClick(grid, Qt::Key_Return);
                QCOMPARE(storedByOtherCopy(QStringLiteral("Enabled"), QStringLiteral("Петров")).toInt(), enabled);
                QCOMPARE(storedByOtherCopy(QStringLiteral("UsrPwd"), QStringLiteral("Петров")).toString(), hash);
            }
            // The password editor opened and left untouched (Tab), or typed into and given up (Esc).
            QTest::keyClick(grid, Qt::Key_Left);
            QCOMPARE(grid->currentIndex().column(), 1);
            QTest::keyClick(grid, Qt::Key_F2);
            QTRY_VERIFY(grid->Editor() != nullptr);
            QTest::keyClick(grid->Editor(), Qt::Key_Tab);
            QTest::keyClick(grid, Qt::Key_Left);
            QTest::keyClick(grid, Qt::Key_F2);
            QTRY_VERIFY(grid->Editor() != nullptr);
            fixture::typeText(grid->Editor(), QStringLiteral("dropped"));
            QTest::keyClick(grid->Editor(), Qt::Key_Escape);
            QTRY_VERIFY(!grid->EditorMode());
            QCOMPARE(storedByOtherCopy(QStringLiteral("UsrPwd"), QStringLiteral("Петров")).toString(), hash);
            QTest::mouseClick(u().btOk, Qt::LeftButton);
        }));
        QVERIFY(!QTest::currentTestFailed());
        QCOMPARE(f->loginAs(QStringLiteral("Петров"), fixture::PetrovPwd), QString());
        QCOMPARE(f->loginAs(QStringLiteral("Петров"), newPwd), QStringLiteral("Петров"));
    }

    // The row whose password was typed stays the current one, in the grid and in the list of users.
    void passwordKeepsTheRow_data()
    {
        QTest::addColumn<QString>("user");
        QTest::newRow("Петров") << "Петров";
        QTest::newRow("the last by name") << "Яковлев";
    }
    void passwordKeepsTheRow()
    {
        QFETCH(QString, user);
        f->addUser(QStringLiteral("Яковлев"), QStringLiteral("0"), QStringLiteral("x"));
        QVERIFY(f->startSession(QStringLiteral("Admin"), fixture::AdminPwd));
        QVERIFY(inUsersWindow([&] {
            TwudloDBGrid* grid = u().dbgUsrs;
            QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell(user, 1).center());
            QTest::keyClick(grid, Qt::Key_F2);
            QTRY_VERIFY(grid->Editor() != nullptr);
            fixture::typeText(grid->Editor(), QStringLiteral("secret-7"));
            QTest::keyClick(grid->Editor(), Qt::Key_Return);
            QTRY_VERIFY(!grid->EditorMode());
            QCOMPARE(users().FieldByName(QStringLiteral("UsrNm")).AsString(), user);
            QCOMPARE(grid->currentIndex().row(), rowOf(user));
            QTest::mouseClick(u().btOk, Qt::LeftButton);
        }));
        QVERIFY(!QTest::currentTestFailed());
    }

    // A password typed into a new row: the row is stored first, then its password; enabled, the
    // new user logs in with it.
    void passwordOfANewUser()
    {
        QVERIFY(f->startSession(QStringLiteral("Admin"), fixture::AdminPwd));
        QVERIFY(inUsersWindow([&] {
            QTest::mouseClick(u().btAddUsr, Qt::LeftButton);
            QTRY_VERIFY(u().dbgUsrs->Editor() != nullptr);
            fixture::typeText(u().dbgUsrs->Editor(), QStringLiteral("Новиков"));
            QTest::keyClick(u().dbgUsrs->Editor(), Qt::Key_Tab);
            QTRY_VERIFY(u().dbgUsrs->Editor() != nullptr);
            QCOMPARE(u().dbgUsrs->currentIndex().column(), 1);
            fixture::typeText(u().dbgUsrs->Editor(), QStringLiteral("Nov-1"));
            QTest::keyClick(u().dbgUsrs->Editor(), Qt::Key_Return);
            QTRY_COMPARE(users().State(), dsBrowse);
            QCOMPARE(users().FieldByName(QStringLiteral("UsrNm")).AsString(), QStringLiteral("Новиков"));
            QTest::mouseClick(u().dbgUsrs->viewport(), Qt::LeftButton, {}, cell(QStringLiteral("Новиков"), 2).center());
            QTest::keyClick(u().dbgUsrs, Qt::Key_Space);
            QTest::keyClick(u().dbgUsrs, Qt::Key_Return);
            QTest::mouseClick(u().btOk, Qt::LeftButton);
        }));
        QVERIFY(!QTest::currentTestFailed());
        QVERIFY(VerifyPassword(QStringLiteral("Nov-1"),
                               storedByOtherCopy(QStringLiteral("UsrPwd"), QStringLiteral("Новиков")).toString()));
        QCOMPARE(f->loginAs(QStringLiteral("Новиков"), QStringLiteral("Nov-1")), QStringLiteral("Новиков"));
        QVERIFY(
            VerifyPassword(fixture::PetrovPwd, storedByOtherCopy(QStringLiteral("UsrPwd"), QStringLiteral("Петров")).toString()));
    }

    // A new user typed while another copy holds the file is not lost: the failure is told in the
    // user's words, the row stays as typed with its password, and OK keeps the window open until
    // the file is free; then OK stores the user, and the password with it.
    void newUserWaitsForABusyFile()
    {
        QVERIFY(f->startSession(QStringLiteral("Admin"), fixture::AdminPwd));
        db::Database other;
        OpenProgramDatabase(other, AppDir);
        sqlite3_busy_timeout(DM->DB.handle(), 100);  // the program's wait would be long here
        auto free = qScopeGuard([&] {
            if (other.inTransaction())
                other.exec(QStringLiteral("ROLLBACK"));
        });
        bool closedWhileBusy = true;
        QStringList told;
        QVERIFY(inUsersWindow([&] {
            TwudloDBGrid* grid = u().dbgUsrs;
            QTest::mouseClick(u().btAddUsr, Qt::LeftButton);
            QTRY_VERIFY(grid->Editor() != nullptr);
            fixture::typeText(grid->Editor(), QStringLiteral("Новиков"));
            QTest::keyClick(grid->Editor(), Qt::Key_Tab);
            QTRY_VERIFY(grid->Editor() != nullptr);
            other.exec(QStringLiteral("BEGIN IMMEDIATE"));
            f->prompts.clear();
            fixture::typeText(grid->Editor(), QStringLiteral("Nov-1"));
            QTest::keyClick(grid->Editor(), Qt::Key_Return);
            QTRY_VERIFY(!grid->EditorMode());
            QTest::mouseClick(u().btOk, Qt::LeftButton);
            closedWhileBusy = !u().isVisible();
            told = f->promptTexts();
            QCOMPARE(users().State(), dsInsert);
            QCOMPARE(users().FieldByName(QStringLiteral("UsrNm")).AsString(), QStringLiteral("Новиков"));
            other.exec(QStringLiteral("COMMIT"));
            f->prompts.clear();
            QTest::mouseClick(u().btOk, Qt::LeftButton);
            QVERIFY(!u().isVisible());
            QCOMPARE(f->promptTexts(), QStringList());
        }));
        QVERIFY(!QTest::currentTestFailed());
        QVERIFY(!closedWhileBusy);
        const QString failure = frm_dm::rs046.text() + QLatin1Char('\r') + frm_dm::rs901.text();
        QVERIFY(!told.isEmpty());  // the Enter, and again the first OK
        for (const QString& text : std::as_const(told))
            QCOMPARE(text, failure);
        QVERIFY(VerifyPassword(QStringLiteral("Nov-1"),
                               storedByOtherCopy(QStringLiteral("UsrPwd"), QStringLiteral("Новиков")).toString()));
    }

    // The users dataset's own handlers are back once the window is closed: after a normal close,
    // after an exception in one of the window's handlers (a stored rights text that is no
    // hexadecimal) and when such an exception leaves the opening itself.
    void datasetHandlersComeBack_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("closed") << "closed";
        QTest::newRow("exception while open") << "in a handler";
        QTest::newRow("exception while opening") << "opening";
    }
    void datasetHandlersComeBack()
    {
        QFETCH(QString, how);
        addUser(QStringLiteral("Сломанный"), QStringLiteral("ZZZZZZZZZZZZ"));
        QVERIFY(f->startSession(QStringLiteral("Admin"), fixture::AdminPwd));
        // The dataset's own handlers, counted.
        int beforeScroll = 0, afterScroll = 0, afterInsert = 0, afterCancel = 0;
        const auto counted = [](TDataSetNotifyEvent own, int& count) {
            return [own, &count](TDataSet& ds) {
                ++count;
                if (own)
                    own(ds);
            };
        };
        users().BeforeScroll = counted(users().BeforeScroll, beforeScroll);
        users().AfterScroll = counted(users().AfterScroll, afterScroll);
        users().AfterInsert = counted(users().AfterInsert, afterInsert);
        users().AfterCancel = counted(users().AfterCancel, afterCancel);
        if (how == QLatin1String("opening"))
            QVERIFY(users().Locate(QStringLiteral("UsrNm"), QStringLiteral("Сломанный")));
        else
            users().First();
        beforeScroll = afterScroll = 0;
        f->prompts.clear();
        const bool shown = inUsersWindow([&] {
            selectUser(QStringLiteral("Петров"));
            clickItem(Rights::Settings);
            if (how == QLatin1String("in a handler")) {
                f->prompts.clear();
                QTest::mouseClick(u().dbgUsrs->viewport(), Qt::LeftButton, {}, cell(QStringLiteral("Сломанный"), 0).center());
                QCOMPARE(f->prompts.size(), 1);
                QCOMPARE(f->prompts.first().type, mtError);
                selectUser(QStringLiteral("Петров"));
            }
            QTest::mouseClick(u().btOk, Qt::LeftButton);
        });
        QVERIFY(!QTest::currentTestFailed());
        QCOMPARE(shown, how != QLatin1String("opening"));
        if (!shown) {
            QCOMPARE(f->prompts.size(), 1);
            QCOMPARE(f->prompts.first().type, mtError);
        }
        // While the window was open its own handlers ran, not these.
        QCOMPARE(beforeScroll + afterScroll + afterCancel, 0);
        QVERIFY(!u().bdsSthPrm.Active());
        QVERIFY(!u().dsUsrs->DataSet());

        QVERIFY(users().Locate(QStringLiteral("UsrNm"), QStringLiteral("Admin")));
        QCOMPARE(beforeScroll, 1);
        QCOMPARE(afterScroll, 1);
        users().Append();
        QCOMPARE(afterInsert, 1);
        QVERIFY(users().FieldByName(QStringLiteral("UsrPrm")).IsNull());  // no preset: the window's handler is gone
        QVERIFY(VerifyPassword(QString(), users().FieldByName(QStringLiteral("UsrPwd")).AsString()));  // the module's is back
        users().Cancel();
        QCOMPARE(afterCancel, 1);
        QCOMPARE(countOf(QStringLiteral("SELECT Count(*) FROM UsrSthPrm")), 0);
    }

    // In English: the window's texts, the items and the box of the rights that follow.
    void inEnglish()
    {
        auto russianAgain = qScopeGuard([] {
            TPoTranslator::uninstall();
            ResourceStrings::setTranslations({});
        });
        QVERIFY(ApplyLanguage(int(LangSetting::English), AppDir, DM->DB, QLocale::English).catalogueInstalled);
        delete frmUsrs.data();
        frmUsrs = new TfrmUsrs(f->window);
        addUser(QStringLiteral("Smith"), hexOf({}));
        QVERIFY(f->startSession(QStringLiteral("Admin"), fixture::AdminPwd));
        QVERIFY(inUsersWindow([&] {
            QCOMPARE(u().windowTitle(), QStringLiteral("Users and access rights"));
            QCOMPARE(u().PrmItem(3)->text(), QStringLiteral("4. Access to the report <5. Availability>"));
            QCOMPARE(u().dbgUsrs->model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Password"));
            QCOMPARE(u().btAddUsr->toolTip(), QStringLiteral("Add user"));
            selectUser(QStringLiteral("Smith"));
            QCOMPARE(u().gbPrm->title(), QStringLiteral("Rights - Smith "));
            f->prompts.clear();
            clickItem(Rights::ClientPhoneRequired);
            QCOMPARE(f->promptTexts(), QStringList{QStringLiteral("The following checkboxes are set to checked:\n"
                                                                  "44. Access to the handbook <Clients>")});
        }));
        QVERIFY(!QTest::currentTestFailed());
    }
};

QTEST_MAIN(TestFrmUsrs)
#include "tst_frmusrs.moc"
