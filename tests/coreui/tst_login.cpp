// The login window, driven with keys on a database created by the program: name and password,
// password alone, the Enter key, the user list, the rights it loads and the last login it keeps.
#include "programfolder.h"

#include "controls/wudlodblookupedit.h"
#include "core/cfgsettings.h"
#include "core/databasefile.h"
#include "core/frm_dm.h"
#include "core/gunit.h"
#include "core/halt.h"
#include "core/passwordhash.h"
#include "core/schema.h"
#include "core/usrprm.h"
#include "coreui/frm_auth.h"
#include "coreui/startup.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QtTest>

namespace {
const QString AdminPwd = QStringLiteral("Adm1n-pass");
const QString WrongLogin = QStringLiteral("Неверное имя пользователя или пароль.");
const QString SelectUser = QStringLiteral("Выберите пользователя.");

// Inserts a Usr row with subdivision 1 and a NULL password, then sets the password through the
// data module. An invalid QVariant leaves the column NULL, while a QString, even an empty one,
// stores a password. The "Empty" and "NoPassword" users in init rely on that difference. Returns
// the new row's key.
int addUser(const QString& name, const QVariant& password, bool enabled, const QString& rights = QStringLiteral("000000000000"))
{
    db::Statement insert(DM->DB, QStringLiteral("INSERT INTO Usr (UsrNm, UsrPwd, Enabled, SubDiv, UsrPrm, FltrOn) "
                                                "VALUES (:pNm, NULL, :pEn, 1, :pPrm, 0)"));
    insert.bind(QStringLiteral("pNm"), name);
    insert.bind(QStringLiteral("pEn"), enabled ? 1 : 0);
    insert.bind(QStringLiteral("pPrm"), rights);
    insert.execute();
    // The key is read right after the insert, before SetUserPassword or Refresh can run other
    // statements on the connection.
    const int key = int(DM->DB.lastInsertId());
    // Either branch refreshes tbUsr, so a dialog opened afterwards can offer the new user in its
    // lookup list.
    if (password.isValid())
        DM->SetUserPassword(key, password.toString());  // refreshes the user list
    else
        DM->tbUsr.Refresh();
    return key;
}

// Closes the dialog when a step failed half-way, so that the modal loop ends.
struct CloseIfOpen {
    // Both are references: the dialog and the flag live in runDialog's frame and outlive the
    // guard.
    TfrmAuth& dlg;
    bool& leftOpen;
    // Runs when the step lambda ends, including an early return from a failed QCOMPARE or QVERIFY.
    // Without it a failed check would leave LoginDlg's modal loop waiting for ever.
    ~CloseIfOpen()
    {
        // A dialog that already accepted or rejected by itself leaves the flag false; only one
        // still visible counts as left open.
        if (dlg.isVisible()) {
            leftOpen = true;
            dlg.reject();
        }
    }
};

// Typed key by key; letters outside Latin-1 are sent with their text.
void typeText(QWidget* widget, const QString& text)
{
    // Characters below 0x80 go through keyClick, which maps them to key codes. Any other character
    // goes as Key_unknown carrying the character as event text, so Cyrillic names still reach the
    // line edit.
    for (const QChar c : text) {
        if (c.unicode() < 0x80)
            QTest::keyClick(widget, c.toLatin1());
        else
            QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}

void typeName(TfrmAuth& dlg, const QString& name)
{
    // Focus is given first and pending events are processed, so the lookup edit reacts as it would
    // to a user.
    QLineEdit* text = dlg.lcbNm->Edit();
    text->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
    text->selectAll();
    // Backspace over the whole selection clears the preset last-login text. An empty name row
    // therefore submits a truly blank box.
    QTest::keyClick(text, Qt::Key_Backspace);
    typeText(text, name);
}

void typePassword(TfrmAuth& dlg, const QString& password)
{
    dlg.edPwd->setFocus(Qt::TabFocusReason);
    // Moving focus away from the name box matters here: the box checks its text only after losing
    // focus.
    QApplication::processEvents();  // the user box checks its text once the focus has left
    dlg.edPwd->selectAll();
    typeText(dlg.edPwd, password);
}

QString storedLastLogin()
{
    return IniFile(LocalSettings().fileName())
        .readString(QStringLiteral("Auth"), QStringLiteral("LastLogin"), QStringLiteral("<none>"));
}
}  // namespace

// Each test function gets a fresh program folder and database from init, so every row starts with
// the same users, cleared rights and no last login.
class TestLogin : public QObject {
    Q_OBJECT
    std::unique_ptr<TestProgramFolder> m_folder;
    // Keys of two users made in init. They are used to attach warehouse rights, to damage a row
    // and to read a stored password.
    int m_ivanov = 0;
    int m_sidorov = 0;

    // Runs the dialog; the steps act while it is shown. leftOpen: the dialog was still open
    // after the steps (and was then closed).
    QString runDialog(const std::function<void(TfrmAuth&)>& steps, bool* leftOpen = nullptr)
    {
        // A local dialog: each run gets new widgets, while the database and settings carry over
        // between runs within one test.
        TfrmAuth dlg;
        bool open = false;
        // A zero-delay timer fires only once LoginDlg has entered its modal loop, so the steps act
        // on the shown dialog. The context object &dlg keeps the timer from firing after the
        // dialog is gone.
        QTimer::singleShot(0, &dlg, [&] {
            // The guard is built before the steps so its destructor runs however the steps end.
            CloseIfOpen guard{dlg, open};
            // Key clicks go to the active window's focus widget. Making the dialog active lets the
            // hasFocus checks hold without a window manager.
            QApplication::setActiveWindow(&dlg);
            steps(dlg);
        });
        // Blocks until the dialog closes. The result is the logged-in name, or empty when the
        // login is refused or cancelled.
        const QString result = dlg.LoginDlg();
        if (leftOpen)
            *leftOpen = open;
        return result;
    }

private slots:
    void init()
    {
        // A new folder per test means a new database file and settings file, so no last login is
        // stored yet.
        m_folder = std::make_unique<TestProgramFolder>();
        DM = new TDM;
        DM->ConnectDB({}, false, false);
        // Cfg is shared between tests, so password-only mode is switched off here and again in
        // cleanup.
        Cfg().cbOnlyPwdAuth = false;
        // Rights are global. Clearing them lets a refused login be checked against all zeros.
        CurrentUserRights->Clear();

        // Admin's stored rights become all zeros. This lets the tests tell the preset FFFFB9C47F88
        // that Admin receives apart from its row's text.
        const int admin = DM->GetUsrID(QStringLiteral("Admin"));
        db::Statement rights(DM->DB, QStringLiteral("UPDATE Usr SET UsrPrm = '000000000000' WHERE UsrID = :pID"));
        rights.bind(QStringLiteral("pID"), admin);
        rights.execute();
        DM->SetUserPassword(admin, AdminPwd);
        // Beside Admin there are five users: a Cyrillic name with non-zero rights, one whose
        // password is reused later, a disabled one, one with an empty password and one with no
        // password at all.
        m_ivanov = addUser(QStringLiteral("Иванов"), QStringLiteral("Secret-1"), true, QStringLiteral("0102000000FF"));
        m_sidorov = addUser(QStringLiteral("Sidorov"), QStringLiteral("Shared-9"), true);
        addUser(QStringLiteral("Petrov"), QStringLiteral("Petrov-7"), false);
        addUser(QStringLiteral("Empty"), QString(), true);
        addUser(QStringLiteral("NoPassword"), QVariant(), true);
    }
    void cleanup()
    {
        // DM is global. Deleting it before the folder is removed closes the database first.
        delete DM;
        DM = nullptr;
        m_folder.reset();
        Cfg().cbOnlyPwdAuth = false;
    }

    void windowParts()
    {
        // The title is expected to join the dialog's own caption with the display name set here.
        QGuiApplication::setApplicationDisplayName(QStringLiteral("Velbrosket"));
        runDialog([](TfrmAuth& dlg) {
            QCOMPARE(dlg.windowTitle(), QStringLiteral("Авторизация - Velbrosket"));
            // Each name must match a child's objectName. The failure message names the missing
            // one.
            for (const char* name : {"nb", "nbpAuth", "lbcUser", "lcbNm", "lbcPwd", "edPwd", "btOk", "btCancel"})
                QVERIFY2(dlg.findChild<QWidget*>(QLatin1String(name)), name);
            QCOMPARE(dlg.nb->currentWidget(), dlg.nbpAuth);
            QCOMPARE(dlg.lbcUser->buddy(), dlg.lcbNm);
            QCOMPARE(dlg.lbcPwd->buddy(), dlg.edPwd);
            QCOMPARE(dlg.edPwd->echoMode(), QLineEdit::Password);
            QCOMPARE(dlg.btCancel->text(), QStringLiteral("Выход"));
            // On open the password field has the focus, because the name box is already filled in.
            QVERIFY(dlg.edPwd->hasFocus());
            QCOMPARE(dlg.lcbNm->GetText(), QStringLiteral("Admin"));  // no last login yet
            QVERIFY(dlg.lcbNm->isEnabled());
            // The lookup is bound to the user data source while the dialog is shown.
            // cancelReturnsEmpty checks that it is unbound afterwards.
            QCOMPARE(dlg.lcbNm->LookupSource(), &DM->dsUsr);
            // Equal minimum and maximum sizes mean the window cannot be resized.
            QCOMPARE(dlg.minimumSize(), dlg.maximumSize());
        });
    }

    // Each row types a name and a password and expects the stored name, or empty for a refusal.
    // Name matching ignores case; password matching does not. "%" and "Adm_n" show that the name
    // is not taken as a LIKE pattern. "Empty" matches only an empty password, and "NoPassword",
    // with NULL stored, matches nothing, not even empty.
    void loginByName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("user");  // empty: refused
        QTest::newRow("right password") << "Иванов"
                                        << "Secret-1"
                                        << "Иванов";
        QTest::newRow("name in another case") << "иВАНОВ"
                                              << "Secret-1"
                                              << "Иванов";
        QTest::newRow("wrong password") << "Иванов"
                                        << "Secret-2"
                                        << "";
        QTest::newRow("password case counts") << "Иванов"
                                              << "secret-1"
                                              << "";
        QTest::newRow("another user's password") << "Иванов"
                                                 << "Shared-9"
                                                 << "";
        QTest::newRow("disabled user") << "Petrov"
                                       << "Petrov-7"
                                       << "";
        QTest::newRow("percent is no user") << "%" << AdminPwd << "";
        QTest::newRow("pattern is no name") << "Adm_n" << AdminPwd << "";
        QTest::newRow("empty name") << ""
                                    << "Secret-1"
                                    << "";
        QTest::newRow("unknown user") << "Nobody"
                                      << "Secret-1"
                                      << "";
        QTest::newRow("empty password stored empty") << "Empty"
                                                     << ""
                                                     << "Empty";
        QTest::newRow("not empty against empty") << "Empty"
                                                 << " "
                                                 << "";
        QTest::newRow("no stored password") << "NoPassword"
                                            << ""
                                            << "";
    }
    void loginByName()
    {
        QFETCH(QString, name);
        QFETCH(QString, password);
        QFETCH(QString, user);
        bool stayedOpen = false;
        bool leftOpen = false;
        const QString result = runDialog(
            [&](TfrmAuth& dlg) {
                typeName(dlg, name);
                typePassword(dlg, password);
                QTest::keyClick(dlg.edPwd, Qt::Key_Return);
                // Read right after Enter. A refused login keeps the dialog open with focus back in
                // the password field.
                stayedOpen = dlg.isVisible();
                if (stayedOpen)
                    QVERIFY(dlg.edPwd->hasFocus());
            },
            &leftOpen);
        QCOMPARE(result, user);
        QCOMPARE(stayedOpen, user.isEmpty());
        // leftOpen comes from the guard, so after a refusal it is the guard that closes the
        // dialog.
        QCOMPARE(leftOpen, user.isEmpty());
        // The typed name is kept as last login whether or not the login succeeds, even an empty or
        // unknown one.
        QCOMPARE(storedLastLogin(), name);
        if (user.isEmpty()) {
            // A refusal gives exactly one prompt, a warning with the refusal text, and resets the
            // rights to zeros.
            QCOMPARE(m_folder->prompts.size(), 1);
            QCOMPARE(m_folder->prompts.first().text, WrongLogin);
            QCOMPARE(m_folder->prompts.first().type, mtWarning);
            QCOMPARE(CurrentUserRights->AsHex(), QStringLiteral("000000000000"));
        } else {
            QVERIFY(m_folder->prompts.isEmpty());
        }
        // The authentication query is closed after every attempt, whether it succeeded or was
        // refused.
        QVERIFY(!DM->qrAuth.Active());
    }

    void rightsAndWarehouseRightsAreLoaded()
    {
        // Both users get a right for warehouse 1. After the login only the logged-in user's "05"
        // may be in qrCurrUsrSthPrm, not the other user's "07".
        db::Statement sth(DM->DB, QStringLiteral("INSERT INTO UsrSthPrm (Sth, Usr, Prm) VALUES (1, :pUsr, :pPrm)"));
        sth.bind(QStringLiteral("pUsr"), m_ivanov);
        sth.bind(QStringLiteral("pPrm"), QStringLiteral("05"));
        sth.execute();
        // reset lets the same prepared statement run again with new bindings.
        sth.reset();
        sth.bind(QStringLiteral("pUsr"), m_sidorov);
        sth.bind(QStringLiteral("pPrm"), QStringLiteral("07"));
        sth.execute();

        const QString result = runDialog([](TfrmAuth& dlg) {
            typeName(dlg, QStringLiteral("Иванов"));
            typePassword(dlg, QStringLiteral("Secret-1"));
            // Enter on the keypad submits like Return.
            QTest::keyClick(dlg.edPwd, Qt::Key_Enter, Qt::KeypadModifier);
        });
        QCOMPARE(result, QStringLiteral("Иванов"));
        QCOMPARE(CurrentUserRights->AsHex(), QStringLiteral("0102000000FF"));
        QVERIFY(DM->qrCurrUsrSthPrm.Active());
        QCOMPARE(DM->qrCurrUsrSthPrm.RecordCount(), 1);
        QCOMPARE(DM->qrCurrUsrSthPrm.FieldByName(QStringLiteral("Prm")).AsString(), QStringLiteral("05"));
    }

    void adminInAnyCaseGetsThePreset_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::newRow("lower case") << "admin";
        QTest::newRow("as stored") << "Admin";
    }
    // Both spellings log in as the stored "Admin" and get the preset rights, though its row holds
    // zeros. The last login keeps the spelling as typed.
    void adminInAnyCaseGetsThePreset()
    {
        QFETCH(QString, typed);
        const QString result = runDialog([&](TfrmAuth& dlg) {
            typeName(dlg, typed);
            typePassword(dlg, AdminPwd);
            QTest::keyClick(dlg.edPwd, Qt::Key_Return);
        });
        QCOMPARE(result, QStringLiteral("Admin"));
        QCOMPARE(CurrentUserRights->AsHex(), QStringLiteral("FFFFB9C47F88"));  // stored: all cleared
        QCOMPARE(storedLastLogin(), typed);
    }

    void onlyTheStoredNameAdminGetsThePreset()
    {
        // A user called "ADMIN" is not the built-in user; its own rights hold.
        db::Statement rename(DM->DB, QStringLiteral("UPDATE Usr SET UsrNm = 'ADMIN' WHERE UsrNm = 'Admin'"));
        rename.execute();
        // The refresh makes the dialog's lookup list see the renamed row.
        DM->tbUsr.Refresh();
        const QString result = runDialog([](TfrmAuth& dlg) {
            typeName(dlg, QStringLiteral("admin"));
            typePassword(dlg, AdminPwd);
            QTest::keyClick(dlg.edPwd, Qt::Key_Return);
        });
        QCOMPARE(result, QStringLiteral("ADMIN"));
        // The name typed in lower case still matches "ADMIN", but that user keeps its stored
        // all-zero rights.
        QCOMPARE(CurrentUserRights->AsHex(), QStringLiteral("000000000000"));
    }

    // Typing part of a name opens the lookup list. Enter there picks the match and closes the list
    // without submitting, so the dialog stays open until Enter is pressed in the password field.
    void enterInTheOpenListPicksTheUser()
    {
        bool popupShown = false;
        bool stayedOpen = false;
        const QString result = runDialog([&](TfrmAuth& dlg) {
            typeName(dlg, QStringLiteral("Sido"));
            popupShown = dlg.lcbNm->IsPopupVisible();
            // QTRY_VERIFY keeps processing events while it waits, because the search can finish
            // after the key events.
            QTRY_VERIFY(!dlg.lcbNm->SearchPending());  // the list has found the row
            QTest::keyClick(dlg.lcbNm->Edit(), Qt::Key_Return);
            stayedOpen = dlg.isVisible();
            QVERIFY(!dlg.lcbNm->IsPopupVisible());
            QCOMPARE(dlg.lcbNm->GetText(), QStringLiteral("Sidorov"));
            typePassword(dlg, QStringLiteral("Shared-9"));
            QTest::keyClick(dlg.edPwd, Qt::Key_Return);
        });
        QVERIFY(popupShown);
        QVERIFY(stayedOpen);
        QCOMPARE(result, QStringLiteral("Sidorov"));
        QVERIFY(m_folder->prompts.isEmpty());
    }

    // With the list closed, Enter in the name box submits. It uses the preset name, Admin in a
    // fresh folder, with the typed password.
    void enterInTheClosedUserBoxPressesOk()
    {
        bool listClosed = false;
        const QString result = runDialog([&](TfrmAuth& dlg) {
            typePassword(dlg, AdminPwd);
            dlg.lcbNm->Edit()->setFocus(Qt::TabFocusReason);  // the last login is shown there
            QApplication::processEvents();
            listClosed = !dlg.lcbNm->IsPopupVisible();
            QTest::keyClick(dlg.lcbNm->Edit(), Qt::Key_Return);
        });
        QVERIFY(listClosed);
        QCOMPARE(result, QStringLiteral("Admin"));
        QVERIFY(m_folder->prompts.isEmpty());
    }

    void enterOnAnyButtonPressesOk()
    {
        // Return on a focused Cancel button submits the login. Clicking that button cancels
        // instead, as cancelReturnsEmpty shows.
        const QString result = runDialog([](TfrmAuth& dlg) {
            typeName(dlg, QStringLiteral("Sidorov"));
            typePassword(dlg, QStringLiteral("Shared-9"));
            dlg.btCancel->setFocus(Qt::TabFocusReason);
            QTest::keyClick(dlg.btCancel, Qt::Key_Return);
        });
        QCOMPARE(result, QStringLiteral("Sidorov"));
    }

    // While the list is dropped down, tbUsr holds only enabled users. Reading it row by row gives
    // the names offered, and the popup grid must show the same number of rows.
    void disabledUserIsNotOffered()
    {
        QStringList offered;
        runDialog([&](TfrmAuth& dlg) {
            dlg.lcbNm->setFocus(Qt::TabFocusReason);
            QApplication::processEvents();
            dlg.lcbNm->DropDown();
            QVERIFY(dlg.lcbNm->IsPopupVisible());
            for (int row = 0; row < DM->tbUsr.RecordCount(); ++row)
                offered << DM->tbUsr.RowValue(row, DM->tbUsr.FieldByName(QStringLiteral("UsrNm"))).toString();
            QCOMPARE(dlg.lcbNm->PopUp()->Grid()->model()->rowCount(), offered.size());
            QTest::keyClick(dlg.lcbNm->Edit(), Qt::Key_Escape);  // closes the list only
            QVERIFY(dlg.isVisible());
            // Cancel ends the modal loop, so the guard finds the dialog already closed.
            dlg.btCancel->click();
        });
        offered.sort();
        // The list is sorted first, so only its members are compared, not their order. The
        // disabled user is absent. The six rows counted afterwards are these five and the disabled
        // user.
        QCOMPARE(offered, QStringList({"Admin", "Empty", "NoPassword", "Sidorov", "Иванов"}));
        // After the dialog the list is whole again.
        QCOMPARE(DM->tbUsr.RecordCount(), 6);
    }

    void cancelReturnsEmpty_data()
    {
        QTest::addColumn<bool>("byEscape");
        QTest::newRow("Выход") << false;
        QTest::newRow("Esc") << true;
    }
    void cancelReturnsEmpty()
    {
        QFETCH(bool, byEscape);
        // Built here without runDialog, so that the same instance can be shown twice.
        TfrmAuth dlg;
        QTimer::singleShot(0, &dlg, [&] {
            QTest::keyClicks(dlg.edPwd, AdminPwd);
            if (byEscape)
                QTest::keyClick(dlg.edPwd, Qt::Key_Escape);
            else
                QTest::mouseClick(dlg.btCancel, Qt::LeftButton);
        });
        // Cancelling by button or by Esc returns an empty name. It leaves the rights cleared,
        // unbinds the lookup and writes no last login.
        QCOMPARE(dlg.LoginDlg(), QString());
        QCOMPARE(CurrentUserRights->AsHex(), QStringLiteral("000000000000"));
        QCOMPARE(dlg.lcbNm->LookupSource(), nullptr);
        QCOMPARE(storedLastLogin(), QStringLiteral("<none>"));
        // The next login starts afresh: no password left over.
        QTimer::singleShot(0, &dlg, [&] {
            QVERIFY(dlg.edPwd->text().isEmpty());
            QTest::keyClicks(dlg.edPwd, AdminPwd);
            QTest::keyClick(dlg.edPwd, Qt::Key_Return);
        });
        // The name box is left untouched, so the login uses the preset Admin; no last login was
        // stored.
        QCOMPARE(dlg.LoginDlg(), QStringLiteral("Admin"));
    }

    void lastLoginIsShownNextTime()
    {
        runDialog([](TfrmAuth& dlg) {
            typeName(dlg, QStringLiteral("sidorov"));
            typePassword(dlg, QStringLiteral("Shared-9"));
            QTest::keyClick(dlg.edPwd, Qt::Key_Return);
        });
        // The stored last login keeps the lower case as typed, and the next dialog shows it as
        // typed rather than in the stored spelling.
        QCOMPARE(storedLastLogin(), QStringLiteral("sidorov"));
        QString shown;
        runDialog([&](TfrmAuth& dlg) { shown = dlg.lcbNm->GetText(); });
        QCOMPARE(shown, QStringLiteral("sidorov"));
    }

    // The settings file cannot keep blanks around a value (reading trims them): the name is
    // kept as it will read back, and the login goes on as for any unknown name.
    void lastLoginTypedAmongBlanks()
    {
        // Passed so that a refused login, which leaves the dialog open, is closed by the guard;
        // the outcome of the login is not asserted.
        bool leftOpen = false;
        runDialog(
            [](TfrmAuth& dlg) {
                typeName(dlg, QStringLiteral(" sidorov "));
                typePassword(dlg, QStringLiteral("Shared-9"));
                QTest::keyClick(dlg.edPwd, Qt::Key_Return);
            },
            &leftOpen);
        QCOMPARE(storedLastLogin(), QStringLiteral("sidorov"));
    }

    // In password-only mode the password alone picks the user. It must match the stored password
    // of exactly one enabled user, and case counts.
    void passwordOnly_data()
    {
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("user");  // empty: refused
        QTest::newRow("one user has it") << "Secret-1"
                                         << "Иванов";
        QTest::newRow("admin by password") << AdminPwd << "Admin";
        QTest::newRow("nobody has it") << "Secret-0"
                                       << "";
        QTest::newRow("only a disabled user has it") << "Petrov-7"
                                                     << "";
        QTest::newRow("case counts") << "SECRET-1"
                                     << "";
    }
    void passwordOnly()
    {
        QFETCH(QString, password);
        QFETCH(QString, user);
        // Set before runDialog, so the dialog opens in password-only mode.
        Cfg().cbOnlyPwdAuth = true;
        QString shown;
        bool boxEnabled = true;
        const QString result = runDialog([&](TfrmAuth& dlg) {
            shown = dlg.lcbNm->GetText();
            // Stays false only if both the name box and its label are disabled.
            boxEnabled = dlg.lcbNm->isEnabled() || dlg.lbcUser->isEnabled();
            typeText(dlg.edPwd, password);
            QTest::keyClick(dlg.edPwd, Qt::Key_Return);
        });
        // The name box shows AUTO instead of a last login.
        QCOMPARE(shown, QStringLiteral("AUTO"));
        QVERIFY(!boxEnabled);
        QCOMPARE(result, user);
        QCOMPARE(m_folder->prompts.size(), user.isEmpty() ? 1 : 0);
        if (user.isEmpty())
            QCOMPARE(m_folder->prompts.first().text, WrongLogin);
        // Admin found by its password alone also gets the preset rights.
        if (user == QLatin1String("Admin"))
            QCOMPARE(CurrentUserRights->AsHex(), QStringLiteral("FFFFB9C47F88"));
        QCOMPARE(storedLastLogin(), QStringLiteral("<none>"));  // only a typed name is kept
    }

    // When two enabled users share a password, password-only login cannot choose. It warns,
    // enables and focuses the name box and keeps the typed password, so the next OK logs in by the
    // chosen name. That name then becomes the last login, unlike a login by password alone.
    void passwordOnlySharedPasswordAsksForTheUser()
    {
        Cfg().cbOnlyPwdAuth = true;
        // This new user shares a password with an enabled user from init.
        addUser(QStringLiteral("Kozlov"), QStringLiteral("Shared-9"), true);
        bool askedAndOpen = false;
        const QString result = runDialog([&](TfrmAuth& dlg) {
            QTest::keyClicks(dlg.edPwd, QStringLiteral("Shared-9"));
            QTest::keyClick(dlg.edPwd, Qt::Key_Return);
            QCOMPARE(m_folder->prompts.size(), 1);
            QCOMPARE(m_folder->prompts.first().text, SelectUser);
            QCOMPARE(m_folder->prompts.first().type, mtWarning);
            askedAndOpen = dlg.isVisible();
            QVERIFY(dlg.lcbNm->isEnabled());
            QVERIFY(dlg.lbcUser->isEnabled());
            QVERIFY(dlg.lcbNm->Edit()->hasFocus());
            // Once enabled, the name box shows Admin rather than AUTO.
            QCOMPARE(dlg.lcbNm->GetText(), QStringLiteral("Admin"));
            QVERIFY(!DM->qrAuth.Active());
            // The next OK uses the chosen name with the password still typed.
            typeName(dlg, QStringLiteral("Kozlov"));
            dlg.edPwd->setFocus(Qt::TabFocusReason);
            QApplication::processEvents();
            QCOMPARE(dlg.edPwd->text(), QStringLiteral("Shared-9"));
            QTest::keyClick(dlg.edPwd, Qt::Key_Return);
        });
        QVERIFY(askedAndOpen);
        QCOMPARE(result, QStringLiteral("Kozlov"));
        // Still one prompt: the second, named attempt succeeded without a warning.
        QCOMPARE(m_folder->prompts.size(), 1);
        QCOMPARE(storedLastLogin(), QStringLiteral("Kozlov"));
    }

    // A rights text that is not hexadecimal makes btOkClick throw EConvertError. The dialog stays
    // open, both queries are closed and the global rights keep their earlier value.
    void rightsTextThatIsNotHexStopsTheLogin()
    {
        db::Statement bad(DM->DB, QStringLiteral("UPDATE Usr SET UsrPrm = 'ZZ0000000000' WHERE UsrID = :pID"));
        bad.bind(QStringLiteral("pID"), m_sidorov);
        bad.execute();
        // SetPrm(3, true) gives 080000000000, so the last compare shows the rights were neither
        // cleared nor partly overwritten.
        CurrentUserRights->SetPrm(3, true);
        TfrmAuth dlg;
        // Shown without a modal loop, with btOkClick called directly, so the exception reaches the
        // test and not the event loop.
        dlg.show();
        dlg.lcbNm->SetText(QStringLiteral("Sidorov"));
        dlg.edPwd->setText(QStringLiteral("Shared-9"));
        QVERIFY_THROWS_EXCEPTION(EConvertError, dlg.btOkClick());
        QVERIFY(dlg.isVisible());
        QVERIFY(!DM->qrAuth.Active());
        QVERIFY(!DM->qrCurrUsrSthPrm.Active());
        QCOMPARE(CurrentUserRights->AsHex(), QStringLiteral("080000000000"));  // unchanged
    }

    // Admin's rights are the preset, never its row's text: a damaged text keeps nobody out.
    void adminLogsInWhateverItsRightsTextHolds_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::newRow("not hexadecimal") << "FFFFB9C47F8G";
        QTest::newRow("odd length") << "FFFFB9C47F8";
        QTest::newRow("empty") << "";
    }
    void adminLogsInWhateverItsRightsTextHolds()
    {
        QFETCH(QString, stored);
        // Only Admin's row is damaged. The refresh lets the lookup list see the change.
        db::Statement damage(DM->DB, QStringLiteral("UPDATE Usr SET UsrPrm = :pPrm WHERE UsrNm = 'Admin'"));
        damage.bind(QStringLiteral("pPrm"), stored);
        damage.execute();
        DM->tbUsr.Refresh();
        // Cleared so that only prompts from this login are counted.
        m_folder->prompts.clear();
        QString refusal;
        const QString result = runDialog([&](TfrmAuth& dlg) {
            typeName(dlg, QStringLiteral("Admin"));
            typePassword(dlg, AdminPwd);
            // An exception escaping the key handler is caught here. It then fails the compare
            // below rather than ending the test run.
            try {
                QTest::keyClick(dlg.edPwd, Qt::Key_Return);
            } catch (const std::exception& e) {
                refusal = QStringLiteral("raised: ") + QString::fromUtf8(e.what());
            }
        });
        QCOMPARE(refusal, QString());
        QCOMPARE(result, QStringLiteral("Admin"));
        QVERIFY(m_folder->prompts.isEmpty());
        QCOMPARE(CurrentUserRights->AsHex(), QStringLiteral("FFFFB9C47F88"));
        QVERIFY(!DM->qrAuth.Active());
        // The warehouse-rights query still opens for Admin, as it does for any user.
        QVERIFY(DM->qrCurrUsrSthPrm.Active());
    }

    void startUsesTheLoginWindow()
    {
        // Sets Startup::LoginDlg to use the global frmAuth window. Afterwards the test unsets it,
        // clears the creation slots and deletes the window, so later tests run without them.
        InstallAuthWindow();
        QVERIFY(Startup::LoginDlg);
        // This timer has no context object. frmAuth is checked only when the timer fires, inside
        // the modal loop.
        QTimer::singleShot(0, [] {
            QVERIFY(frmAuth && frmAuth->isVisible());
            QTest::keyClicks(frmAuth->edPwd, AdminPwd);
            QTest::keyClick(frmAuth->edPwd, Qt::Key_Return);
        });
        const QString user = Startup::LoginDlg();
        Startup::LoginDlg = nullptr;
        Startup::ClearCreationSlots();
        delete frmAuth.data();
        QCOMPARE(user, QStringLiteral("Admin"));
    }

    // Stored passwords start with "pbkdf2-sha256$" and never hold the plain text. Verification is
    // case-sensitive. Setting the same password twice gives different strings, and an unknown user
    // key throws EDatabaseError.
    void passwordsAreNeverStoredInTheClear()
    {
        const QString plain = QStringLiteral("Tajna-123");
        DM->SetUserPassword(m_ivanov, plain);
        auto stored = [this] {
            db::Statement read(DM->DB, QStringLiteral("SELECT UsrPwd FROM Usr WHERE UsrID = :pID"));
            read.bind(QStringLiteral("pID"), m_ivanov);
            // step fetches the single row, and text(0) is its UsrPwd.
            read.step();
            return read.text(0);
        };
        const QString first = stored();
        QVERIFY(first.startsWith(QLatin1String("pbkdf2-sha256$")));
        QVERIFY(!first.contains(plain, Qt::CaseInsensitive));
        QVERIFY(VerifyPassword(plain, first));
        QVERIFY(!VerifyPassword(QStringLiteral("tajna-123"), first));
        // The shown user list carries the stored form too.
        QVERIFY(DM->tbUsr.Locate(QStringLiteral("UsrID"), m_ivanov));
        // SetUserPassword refreshed tbUsr, so the table holds the string just written.
        QCOMPARE(DM->tbUsr.FieldByName(QStringLiteral("UsrPwd")).AsString(), first);
        // A new salt every time; an empty password is a hash as well.
        DM->SetUserPassword(m_ivanov, plain);
        QVERIFY(stored() != first);
        DM->SetUserPassword(m_ivanov, QString());
        QVERIFY(stored().startsWith(QLatin1String("pbkdf2-sha256$")));
        QVERIFY(VerifyPassword(QString(), stored()));
        // No user has key 99999, so setting its password must throw.
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, DM->SetUserPassword(99999, plain));
    }
};

QTEST_MAIN(TestLogin)
#include "tst_login.moc"
