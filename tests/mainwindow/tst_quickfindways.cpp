// The quick find on the client's fields through the real list, on 3,000 repairs of 300 clients:
// whether the list finds the repairs through the index by client (few found) or walks the list
// in its order keeping the found ones (many found), it shows the same repairs in the same order
// as the list statement that tests each repair's client through its join, with the right count,
// under another order, with the status filter, and after another copy's writes.
#include "mainwindowfixture.h"
#include "othercopy.h"

#include "controls/wudlodbgrid.h"
#include "core/dm/clients.h"
#include "core/dm/repairs.h"
#include "core/gunit.h"
#include "mainwindow/list/repairlistfilter.h"
#include "platform/dataset/query.h"
#include "platform/db/likepattern.h"
#include "testserver.h"

#include <QCheckBox>
#include <QHeaderView>
#include <QLabel>
#include <QtTest>

namespace {
constexpr int Clients = 300;
constexpr int MoreRepairs = 3000;

// Surnames by share of the clients: "Фёдоров" and "Федорова" a fifth of them, "Орлов" one.
QString surnameOf(int client)
{
    if (client == 7)
        return QStringLiteral("Орлов");
    if (client % 5 == 0)
        return client % 10 == 0 ? QStringLiteral("Фёдоров") : QStringLiteral("Федорова");
    static const char* const others[] = {"Иванов", "Петров", "Сидоров", "Кузнецов", "Смирнов", "Попов"};
    return QString::fromUtf8(others[client % 6]);
}
}  // namespace

class TestQuickFindWays : public QObject {
    Q_OBJECT
    std::unique_ptr<MainWindowFixture> f;

    TRepairListPage& list() { return f->list(); }
    TwudloDBGrid& grid() { return *list().dbgDvc; }
    TDataSet& rows() { return DM->qrDvc; }

    void quickFind(int field, const QString& text) { f->quickFind(field, text); }
    // The repairs the list statement shows when each repair's client is tested through the join
    // (the way the list found them before it searched the clients first), in that order.
    QStringList joinedRows(const QString& column, const QString& text, const QString& orderBy,
                           const QString& condition = QString())
    {
        QStringList numbers;
        db::Statement st(DM->DB, QStringLiteral("SELECT Dvc.N FROM Dvc LEFT JOIN Clnt ON Clnt.ClntID = Dvc.Clnt WHERE ") +
                                     column + QStringLiteral(" Like :pT ESCAPE '\\'") +
                                     (condition.isEmpty() ? QString() : QStringLiteral(" AND ") + condition) +
                                     QStringLiteral(" ORDER BY ") + orderBy);
        st.bind(QStringLiteral("pT"), db::ContainsLikePattern(text));
        while (st.step())
            numbers << st.text(0);
        return numbers;
    }
    // Every repair the list shows, in its order, once it read them all.
    QStringList shown()
    {
        if (!QTest::qWaitFor([this] { return rows().AllRowsLoaded(); }, 20000))
            return {QStringLiteral("(the list was not read to its end)")};
        return f->listed();
    }
    // The list walked in its order tests each repair's client; found by client, it searches the
    // clients first (or takes the keys of those found in the client book).
    bool walksTheList() const { return !DM->qrDvc.SQL.value(4).contains(QStringLiteral("Dvc.Clnt In (")); }
    // Found by client, the clients were found in the client book already read: the statement
    // reads no client's text.
    bool clientsFoundInTheBook() const
    {
        const QString line = DM->qrDvc.SQL.value(4);
        return line.contains(QStringLiteral("Dvc.Clnt In (")) && !line.contains(QStringLiteral("Clnt."));
    }
    void clickTitle(const QString& field)
    {
        int column = -1;
        for (int i = 0; i < grid().Columns().Count(); ++i)
            if (grid().Columns()[i].FieldName() == field)
                column = i;
        QVERIFY(column >= 0);
        QHeaderView* header = grid().horizontalHeader();
        const int x = header->sectionViewportPosition(column) + header->sectionSize(column) / 2;
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(x, header->height() / 2));
    }

private slots:
    void init()
    {
        f = std::make_unique<MainWindowFixture>();
        db::Database& db = DM->DB;
        {
            db::Transaction tx(db);
            db::Statement client(
                db, QStringLiteral("INSERT INTO Clnt (ClntID, Nm, Adr, Tel, BLst) VALUES (:pID, :pNm, :pAdr, :pTel, 0)"));
            for (int i = 1; i <= Clients; ++i) {
                client.bind(QStringLiteral("pID"), 1000 + i);
                client.bind(QStringLiteral("pNm"), surnameOf(i) + QStringLiteral(" Анна %1").arg(i));
                client.bind(QStringLiteral("pAdr"), QStringLiteral("ул. Лесная, д. %1, кв. %2").arg(i % 40).arg(i));
                client.bind(QStringLiteral("pTel"),
                            QStringLiteral("+7 911 %1").arg(i * 7919 % 10000000, 7, 10, QLatin1Char('0')));
                client.execute();
            }
            db::Statement repair(db,
                                 QStringLiteral("INSERT INTO Dvc (Dt, N, Clnt, DvcTp, Brnd, DvcNm, LSts, Mstr, SubDiv, WrntRpr) "
                                                "VALUES (:pDt, :pN, :pClnt, 1, 1, :pMdl, :pSts, :pMstr, 1, 0)"));
            const int admin = DM->GetUsrID(QStringLiteral("Admin"));
            for (int i = 1; i <= MoreRepairs; ++i) {
                // Days shared by several repairs: the key orders them within a day.
                repair.bind(QStringLiteral("pDt"), QDateTime(QDate(2021, 1, 1).addDays(i / 3), QTime(0, 0)));
                repair.bind(QStringLiteral("pN"), QStringLiteral("Q%1").arg(i, 4, 10, QLatin1Char('0')));
                repair.bind(QStringLiteral("pClnt"), 1000 + 1 + (i * 37) % Clients);
                repair.bind(QStringLiteral("pMdl"), QStringLiteral("Модель %1").arg(i));
                repair.bind(QStringLiteral("pSts"), i % 3 == 0 ? 4 : 1);
                repair.bind(QStringLiteral("pMstr"), admin);
                repair.execute();
            }
            tx.commit();
        }
        QVERIFY(f->startSession(QStringLiteral("Admin"), fixture::AdminPwd));
        f->window->resize(1600, 700);
        list().BuildRepairListQuery(false, true);
        QTRY_VERIFY(rows().AllRowsLoaded());
    }
    void cleanup() { f.reset(); }

    void foundRowsAndOrderAreTheJoinedStatements_data()
    {
        QTest::addColumn<int>("field");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("walks");  // 1 the list is walked, 0 found by client, -1 either
        QTest::newRow("surname, one client") << int(qfClnt) << "орлов" << 0;
        QTest::newRow("many, ё for е") << int(qfClnt) << "федор" << 1;
        QTest::newRow("many, ё typed") << int(qfClnt) << "ФЁДОР" << 1;
        QTest::newRow("many, first name") << int(qfClnt) << "анна" << 1;
        QTest::newRow("number in the name") << int(qfClnt) << "анна 12" << -1;
        QTest::newRow("found nowhere") << int(qfClnt) << "Smith" << 0;
        QTest::newRow("address, a flat") << int(qfAdr) << "кв. 21" << -1;
        QTest::newRow("address, a street") << int(qfAdr) << "лесная, д. 3" << 1;
        QTest::newRow("phone") << int(qfClntTel) << QStringLiteral("911 %1").arg(15 * 7919 % 10000000, 7, 10, QLatin1Char('0'))
                               << 0;
        QTest::newRow("phone, a part") << int(qfClntTel) << "+7 911" << 1;
    }
    void foundRowsAndOrderAreTheJoinedStatements()
    {
        QFETCH(int, field);
        QFETCH(QString, text);
        QFETCH(int, walks);
        const QString column = QuickFindColumn(field);
        const QStringList wanted = joinedRows(column, text, QStringLiteral("Dvc.Dt DESC, Dvc.DvcID DESC"));
        quickFind(field, text);
        QVERIFY(list().btLstFltr->isChecked());
        if (walks >= 0)
            QCOMPARE(walksTheList(), walks == 1);
        // Found by client on the file, the clients are found in the client book.
        if (!walksTheList())
            QCOMPARE(clientsFoundInTheBook(), DM->DB.handle() != nullptr);
        QCOMPARE(shown(), wanted);
        QVERIFY2(list().lbDvcCount->text().contains(QString::number(wanted.size())), qPrintable(list().lbDvcCount->text()));
        // Another order (a title click) and back to the list's own: the same repairs each time.
        clickTitle(QStringLiteral("luClntNm"));
        QCOMPARE(shown(), joinedRows(column, text, QStringLiteral("Clnt.Nm ASC, Dvc.Dt DESC, Dvc.DvcID DESC")));
        clickTitle(QStringLiteral("Dt"));
        clickTitle(QStringLiteral("Dt"));
        QCOMPARE(shown(), wanted);
        // With the status filter: status 4 released, its repairs leave the found ones.
        QTest::mouseClick(list().StatusButton(4), Qt::LeftButton);
        QVERIFY(!list().StatusButton(4)->isChecked());
        QCOMPARE(shown(),
                 joinedRows(column, text, QStringLiteral("Dvc.Dt DESC, Dvc.DvcID DESC"), QStringLiteral("Dvc.LSts <> 4")));
    }

    // The order filter shows the order's repairs alone (the quick find set aside meanwhile); off
    // again, the repairs found, whichever way they are found.
    void theOrderFilterShowsTheOrdersRepairsAlone_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("found by client") << "орлов";
        QTest::newRow("list walked") << "федор";
    }
    void theOrderFilterShowsTheOrdersRepairsAlone()
    {
        QFETCH(QString, text);
        db::Database& db = DM->DB;
        db.exec(QStringLiteral("INSERT INTO Ord (Dt, N) VALUES ('2021-05-01 00:00:00', 'O-T')"));
        const qint64 order = db::scalar(db, QStringLiteral("SELECT Max(OrdID) FROM Ord")).toLongLong();
        // Every other run of 300 repairs in the order, one repair in another order too, and one
        // repair in another order alone.
        db::Statement add(db, QStringLiteral("INSERT INTO DvcOrd (Ord, Dvc) SELECT :pOrd, DvcID FROM Dvc "
                                             "WHERE (DvcID / 300) % 2 = 0"));
        add.bind(QStringLiteral("pOrd"), order);
        add.execute();
        db.exec(QStringLiteral("INSERT INTO DvcOrd (Ord, Dvc) SELECT 999999, Min(DvcID) FROM Dvc WHERE (DvcID / 300) % 2 = 0"));
        db.exec(QStringLiteral("INSERT INTO DvcOrd (Ord, Dvc) SELECT 999999, Min(DvcID) FROM Dvc WHERE (DvcID / 300) % 2 = 1"));
        DM->qrOrd.Refresh();
        quickFind(qfClnt, text);
        const QString listOrder = QStringLiteral("Dvc.Dt DESC, Dvc.DvcID DESC");
        const QStringList found = joinedRows(QStringLiteral("Clnt.Nm"), text, listOrder);
        QCOMPARE(shown(), found);

        list().lcbOrdFltr->SetKeyValue(order);
        QTest::mouseClick(list().cbOrdFltr, Qt::LeftButton);
        QVERIFY(list().cbOrdFltr->isChecked());
        QStringList ordered;
        db::Statement st(db, QStringLiteral("SELECT N FROM Dvc WHERE DvcID In (SELECT Dvc FROM DvcOrd WHERE Ord = :pOrd) "
                                            "ORDER BY ") +
                                 listOrder);
        st.bind(QStringLiteral("pOrd"), order);
        while (st.step())
            ordered << st.text(0);
        QVERIFY(ordered.size() > 1000 && ordered.size() < 2000);
        QCOMPARE(shown(), ordered);
        QVERIFY2(list().lbDvcCount->text().contains(QString::number(ordered.size())), qPrintable(list().lbDvcCount->text()));

        QTest::mouseClick(list().cbOrdFltr, Qt::LeftButton);
        QVERIFY(!list().cbOrdFltr->isChecked());
        QVERIFY(list().btLstFltr->isChecked());
        QCOMPARE(shown(), found);
    }

    // Found by client, the keys of the repairs in the list's order are read from the index by
    // client alone: the repairs' own rows, wide with their texts, are read for the screen only.
    void theFoundRepairsKeysAreReadFromTheIndexAlone_data()
    {
        QTest::addColumn<int>("field");
        QTest::addColumn<QString>("text");
        QTest::newRow("surname") << int(qfClnt) << "орлов";
        QTest::newRow("address") << int(qfAdr) << "кв. 299";
        QTest::newRow("phone") << int(qfClntTel) << QStringLiteral("911 %1").arg(15 * 7919 % 10000000, 7, 10, QLatin1Char('0'));
    }
    void theFoundRepairsKeysAreReadFromTheIndexAlone()
    {
        if (testserver::Active())
            return;  // a server plans by its own statistics (the rows: the cases above, on both engines)
        QFETCH(int, field);
        QFETCH(QString, text);
        quickFind(field, text);
        QVERIFY(!walksTheList());
        TQuery& query = DM->qrDvc;
        QStringList lines = query.SQL;
        lines[0] = query.KeysSelect;
        db::Statement plan(DM->DB,
                           QStringLiteral("EXPLAIN QUERY PLAN ") + query.Params().engineSql(lines.join(QLatin1Char('\n'))));
        const QStringList names = plan.parameterNames();
        for (int i = 0; i < names.size(); ++i)
            if (TParam* p = query.Params().FindParam(names.at(i)))
                plan.bind(i + 1, p->Value);
        QStringList steps;
        while (plan.step())
            steps << plan.text(3);
        const QString shownPlan = steps.join(QLatin1Char('\n'));
        QVERIFY2(steps.first().startsWith(QStringLiteral("SEARCH TABLE Dvc USING COVERING INDEX ")), qPrintable(shownPlan));
    }

    // What another copy stores while the quick find is on shows when the list is read again: a
    // client renamed to match and a new repair of a client found, each in its place.
    void anotherCopysWritesShowInTheFoundRows_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("found by client") << "орлов";
        QTest::newRow("list walked") << "федор";
    }
    void anotherCopysWritesShowInTheFoundRows()
    {
        QFETCH(QString, text);
        quickFind(qfClnt, text);
        const bool walked = walksTheList();
        QCOMPARE(shown(), joinedRows(QStringLiteral("Clnt.Nm"), text, QStringLiteral("Dvc.Dt DESC, Dvc.DvcID DESC")));
        QVERIFY(othercopy::Write(AppDir, QStringLiteral("UPDATE Clnt SET Nm = 'Орлова-Федорова' WHERE ClntID = 1002")));
        QVERIFY(othercopy::Write(AppDir, QStringLiteral("INSERT INTO Dvc (Dt, N, Clnt, DvcTp, Brnd, LSts, SubDiv, WrntRpr) "
                                                        "VALUES ('2021-06-01 00:00:00', 'NEW', 1002, 1, 1, 1, 1, 0)")));
        rows().Refresh();
        QCOMPARE(walksTheList(), walked);
        const QStringList wanted = joinedRows(QStringLiteral("Clnt.Nm"), text, QStringLiteral("Dvc.Dt DESC, Dvc.DvcID DESC"));
        QVERIFY(wanted.contains(QStringLiteral("NEW")));
        QCOMPARE(shown(), wanted);
    }

    // A quick find after another copy renamed a client finds the new name: the client book is
    // read again before the clients are found in it.
    void aClientRenamedByAnotherCopyIsFoundByTheNextQuickFind()
    {
        quickFind(qfClnt, QStringLiteral("орлов"));
        QCOMPARE(shown(),
                 joinedRows(QStringLiteral("Clnt.Nm"), QStringLiteral("орлов"), QStringLiteral("Dvc.Dt DESC, Dvc.DvcID DESC")));
        QVERIFY(othercopy::Write(AppDir, QStringLiteral("UPDATE Clnt SET Nm = 'Орлова-Петрова' WHERE ClntID = 1002")));
        for (const QString& text : {QStringLiteral("орлов"), QStringLiteral("ОРЛОВА-ПЕТР")}) {
            list().btLstFltrClick();
            quickFind(qfClnt, text);
            QVERIFY(!walksTheList());
            const QStringList wanted = joinedRows(QStringLiteral("Clnt.Nm"), text, QStringLiteral("Dvc.Dt DESC, Dvc.DvcID DESC"));
            QVERIFY(!wanted.isEmpty());
            QCOMPARE(shown(), wanted);
        }
    }

    // A client's row being edited in the client book may differ from the database: the clients
    // are then searched by the statement.
    void aClientInEditIsSearchedInTheDatabase()
    {
        TDataSet& book = DMClients->tbClnt;
        QVERIFY(book.Locate(QStringLiteral("ClntID"), 1002));
        book.Edit();
        book.FieldByName(QStringLiteral("Nm")).SetValue(QStringLiteral("Орлова Мария"));
        quickFind(qfClnt, QStringLiteral("орлов"));
        QVERIFY(!walksTheList());
        QVERIFY(!clientsFoundInTheBook());
        QCOMPARE(shown(),
                 joinedRows(QStringLiteral("Clnt.Nm"), QStringLiteral("орлов"), QStringLiteral("Dvc.Dt DESC, Dvc.DvcID DESC")));
        book.Cancel();
    }

    // The list built again keeps its clients as read while nothing was written, and reads them
    // again once another copy renamed one: the list shows the new name.
    void aClientRenamedByAnotherCopyShowsWhenTheListIsBuiltAgain()
    {
        // Client 1002 is the client of repair Q0073.
        const auto clientOfQ0073 = [this] {
            return rows().Locate(QStringLiteral("N"), QStringLiteral("Q0073"))
                       ? rows().FieldByName(QStringLiteral("luClntNm")).AsString()
                       : QStringLiteral("(no repair Q0073)");
        };
        QCOMPARE(clientOfQ0073(), surnameOf(2) + QStringLiteral(" Анна 2"));
        QTest::mouseClick(list().StatusButton(4), Qt::LeftButton);
        QTest::mouseClick(list().StatusButton(4), Qt::LeftButton);
        QTRY_VERIFY(rows().AllRowsLoaded());
        QCOMPARE(clientOfQ0073(), surnameOf(2) + QStringLiteral(" Анна 2"));
        QVERIFY(othercopy::Write(AppDir, QStringLiteral("UPDATE Clnt SET Nm = 'Новикова Анна' WHERE ClntID = 1002")));
        QTest::mouseClick(list().StatusButton(4), Qt::LeftButton);
        QTest::mouseClick(list().StatusButton(4), Qt::LeftButton);
        QTRY_VERIFY(rows().AllRowsLoaded());
        QCOMPARE(clientOfQ0073(), QStringLiteral("Новикова Анна"));
    }
};

int main(int argc, char* argv[])
{
    if (const int otherCopy = othercopy::RunIfAsked(argc, argv); otherCopy >= 0)
        return otherCopy;
    QApplication app(argc, argv);
    TestQuickFindWays test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_quickfindways.moc"
