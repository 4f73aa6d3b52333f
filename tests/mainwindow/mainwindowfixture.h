#pragma once
// The main window over a database created by the program, with repairs of several statuses,
// warranty kinds, dates and clients whose names hold quotes, "%", "_" and Cyrillic letters; the
// users log in through the login window.
#include "programfolder.h"
#include "widgetwait.h"

#include "controls/wudlodbgrid.h"
#include "controls/wudlodblookupedit.h"
#include "core/frm_dm.h"
#include "core/usrprm.h"
#include "coreui/frm_auth.h"
#include "coreui/startup.h"
#include "mainwindow/card/repaircard.h"
#include "mainwindow/frm_main.h"
#include "mainwindow/list/repairlistpage.h"
#include "platform/clock.h"
#include "platform/dataset/prompter.h"

#include <QLineEdit>

namespace fixture {

inline const QString AdminPwd = QStringLiteral("Adm1n-pass");
inline const QString PetrovPwd = QStringLiteral("Petrov-7");

// Client names by repair number R1..R9.
inline const QStringList ClientNames{
    QStringLiteral("O'Brien"),      QStringLiteral("OBrien"), QStringLiteral("Скидка 50% клиент"),
    QStringLiteral("Заказ 500 шт"), QStringLiteral("Иванов"), QStringLiteral("ИВАНОВА Мария"),
    QStringLiteral("Say \"hi\""),   QStringLiteral("a_b"),    QStringLiteral("axb"),
};
// Repairs R1..R9: date, last status, warranty repair, warranty end.
struct RepairRow {
    const char* date;
    int status;
    int warranty;
    const char* warrantyEnd;
};
inline const RepairRow Repairs[] = {
    {"2024-01-10", 1, 0, nullptr},      {"2024-02-10", 4, 1, "2024-03-01"}, {"2024-03-10", 5, 0, nullptr},
    {"2024-04-10", 6, 0, "2024-10-10"}, {"2024-05-10", 1, 1, "2024-12-31"}, {"2024-06-10", 4, 0, nullptr},
    {"2023-06-10", 1, 0, nullptr},      {"2024-06-11", 2, 0, nullptr},      {"2024-06-12", 2, 0, nullptr},
};

inline void typeText(QWidget* widget, const QString& text)
{
    for (const QChar c : text) {
        if (c.unicode() < 0x80 && c.isLetterOrNumber())
            QTest::keyClick(widget, c.toLatin1());
        else
            QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}

// A value typed into the grid's current cell as a user types it: F2, the text over what the
// cell holds, Enter.
inline void typeIntoCurrentCell(TCustomWudloDBGrid& grid, const QString& text)
{
    grid.setFocus();
    QTest::keyClick(&grid, Qt::Key_F2);
    QWidget* editor = grid.Editor();
    QVERIFY(editor);
    QMetaObject::invokeMethod(editor, "selectAll");
    typeText(editor, text);
    QTest::keyClick(editor, Qt::Key_Return);
    QApplication::processEvents();
}

}  // namespace fixture

class MainWindowFixture : public TestProgramFolder {
public:
    // existing: the folder of a database another process made (see TestProgramFolder).
    explicit MainWindowFixture(const QString& existing = QString()) : TestProgramFolder(existing)
    {
        QCoreApplication::setApplicationName(QStringLiteral("Velbrosket"));
        SetCurrentDateTimeForTests(QDateTime(QDate(2024, 7, 1), QTime(10, 0)));
        answer = mrYes;
        DM = new TDM;
        DM->ConnectDB({}, false, false);
        DM->PrepareSthDatasets();  // as the start does before the login
        DM->SetUserPassword(DM->GetUsrID(QStringLiteral("Admin")), fixture::AdminPwd);
        fillRepairs();
        DM->tbClnt.Refresh();
        DM->tbUsr.Refresh();
        Startup::LoginDlg = RunLoginDlg;
        CurrentUserRights->Clear();
        window = new TfrmMain;
    }
    ~MainWindowFixture()
    {
        delete window.data();
        delete frmAuth.data();
        delete DM;
        DM = nullptr;
        Startup::LoginDlg = nullptr;
        CurrentUserRights->Clear();
        SetCurrentDateTimeForTests(QDateTime());
    }

    // The login window runs as it does at start: the name and password are typed into it.
    QString loginAs(const QString& name, const QString& password)
    {
        QTimer::singleShot(0, [name, password] {
            QVERIFY(frmAuth);
            QApplication::setActiveWindow(frmAuth);
            QLineEdit* user = frmAuth->lcbNm->Edit();
            user->setFocus();
            user->selectAll();
            QTest::keyClick(user, Qt::Key_Backspace);
            fixture::typeText(user, name);
            frmAuth->edPwd->setFocus();
            QApplication::processEvents();
            frmAuth->edPwd->selectAll();
            fixture::typeText(frmAuth->edPwd, password);
            QTest::keyClick(frmAuth->edPwd, Qt::Key_Return);
            if (frmAuth->isVisible())
                frmAuth->reject();
        });
        return RunLoginDlg();
    }

    // The start's login: the user, the rights applied, the window shown.
    bool startSession(const QString& name, const QString& password)
    {
        CurrentUserName = loginAs(name, password);
        if (CurrentUserName.isEmpty())
            return false;
        window->ApplyUserRights(true);
        return ShowAndWait(window, true);
    }

    // The window's repair list and repair card.
    TRepairListPage& list() const { return *window->PageOf<TRepairListPage>(); }
    // The quick find on a field with a text typed and Enter pressed in its editor.
    void quickFind(int field, const QString& text) const
    {
        list().miQFnd_Click(list().QuickFindItems().at(field));
        QLineEdit* edit = list().edLstFltr->Edit();
        edit->setFocus();
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Backspace);
        fixture::typeText(edit, text);
        QTest::keyClick(edit, Qt::Key_Return);
    }
    TRepairCard& card() const { return *window->PageOf<TRepairCard>(); }

    // The repair numbers the list shows, in its order.
    QStringList listed() const
    {
        QStringList numbers;
        TDataSet& list = DM->qrDvc;
        if (!list.Active())
            return numbers;
        for (int row = 0; row < list.RecordCount(); ++row)
            numbers << list.RowValue(row, list.FieldByName(QStringLiteral("N"))).toString();
        return numbers;
    }
    QStringList listedSorted() const
    {
        QStringList numbers = listed();
        numbers.sort();
        return numbers;
    }

    int addUser(const QString& name, const QString& rights, const QString& password)
    {
        db::Statement insert(DM->DB, QStringLiteral("INSERT INTO Usr (UsrNm, Enabled, SubDiv, UsrPrm, FltrOn) "
                                                    "VALUES (:pNm, 1, 1, :pPrm, 0)"));
        insert.bind(QStringLiteral("pNm"), name);
        insert.bind(QStringLiteral("pPrm"), rights);
        insert.execute();
        const int key = int(DM->DB.lastInsertId());
        DM->SetUserPassword(key, password);
        return key;
    }

    int repairKey(const QString& number) const
    {
        return db::scalar(DM->DB, QStringLiteral("SELECT DvcID FROM Dvc WHERE N = :pN"), {{QStringLiteral("pN"), number}})
            .toInt();
    }

    QPointer<TfrmMain> window;
    int petrov = 0;

private:
    void fillRepairs()
    {
        db::Database& db = DM->DB;
        db.exec(QStringLiteral("INSERT INTO DvcTp (DvcTpNm) VALUES ('Телефон')"));
        db.exec(QStringLiteral("INSERT INTO DvcTp (DvcTpNm) VALUES ('Ноутбук')"));
        db.exec(QStringLiteral("INSERT INTO Brnd (BrndNm) VALUES ('Acme')"));
        // Петров may see only his own repairs (right 42) and nothing else.
        petrov = addUser(QStringLiteral("Петров"), QStringLiteral("000000000004"), fixture::PetrovPwd);
        const int admin = DM->GetUsrID(QStringLiteral("Admin"));
        for (int i = 0; i < fixture::ClientNames.size(); ++i) {
            db::Statement client(db, QStringLiteral("INSERT INTO Clnt (Nm, BLst) VALUES (:pNm, 0)"));
            client.bind(QStringLiteral("pNm"), fixture::ClientNames.at(i));
            client.execute();
            const qint64 clientKey = db.lastInsertId();
            const fixture::RepairRow& r = fixture::Repairs[i];
            db::Statement repair(
                db, QStringLiteral("INSERT INTO Dvc (Dt, N, Clnt, DvcTp, Brnd, DvcNm, LSts, WrntRpr, WrntEnd, Mstr, SubDiv) "
                                   "VALUES (:pDt, :pN, :pClnt, :pTp, 1, :pMdl, :pSts, :pWrnt, :pWEnd, :pMstr, 1)"));
            repair.bind(QStringLiteral("pDt"), QDateTime(QDate::fromString(QLatin1String(r.date), Qt::ISODate), QTime(0, 0)));
            repair.bind(QStringLiteral("pN"), QStringLiteral("R%1").arg(i + 1));
            repair.bind(QStringLiteral("pClnt"), clientKey);
            repair.bind(QStringLiteral("pTp"), i == 2 ? 2 : 1);
            repair.bind(QStringLiteral("pMdl"), QStringLiteral("Model %1").arg(i + 1));
            repair.bind(QStringLiteral("pSts"), r.status);
            repair.bind(QStringLiteral("pWrnt"), r.warranty);
            repair.bind(QStringLiteral("pWEnd"),
                        r.warrantyEnd
                            ? QVariant(QDateTime(QDate::fromString(QLatin1String(r.warrantyEnd), Qt::ISODate), QTime(0, 0)))
                            : QVariant());
            repair.bind(QStringLiteral("pMstr"), i == 8 ? petrov : admin);
            repair.execute();
        }
    }
};
