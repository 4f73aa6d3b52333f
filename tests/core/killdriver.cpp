// vlbrk-killdriver: the writer that killtest.sh kills at random moments.
//   setup FOLDER           a program folder with a database, a device type, a maker and numbering on
//   run FOLDER             takes repairs in, adds statuses, stores warehouse documents and orders
//                          and sells in the shop, with the sale's money, through the data module
//                          until killed;
//                          prints "ready" once connected and "N <number>" for each number handed out
//   order FOLDER           stores an order without a number through the data module and is killed
//                          right after the commit that stored it, before the data module does
//                          anything more (exits 3 when no such commit came)
//   drawn FOLDER           takes a repair in through the data module and is killed once its number
//                          is drawn and its first status written, before the write's commit
//                          (prints "drawn <number>"; exits 3 when that moment never came)
//   stored FOLDER          stores an order and a warehouse document without numbers through the
//                          data module in one write and is killed once both are numbered, before
//                          that write's commit (prints "numbered <order> <document>"; exits 3
//                          when that moment never came)
//   sold FOLDER            sells one goods item as the shop does and is killed once the sale's
//                          document, its warehouse document and its line are stored, before the
//                          sale's commit (prints "sold <number>"; exits 3 when that moment never
//                          came)
//   paid FOLDER            sells one goods item and takes its money as the shop's cashier does,
//                          in a write that a later step of the same action would commit, and is
//                          killed once the money row is stored, before that commit (prints
//                          "paid C<key>"; exits 3 when that moment never came)
//   check FOLDER NUMBERS   after a kill: the file passes its integrity check, every repair has a
//                          first status and its newest history row as its last status, every
//                          warehouse document and every order has its own number, the repairs'
//                          numbers run from 1 to just below the counter with none twice and none
//                          left out, the orders' numbers from 1 to the highest with none left
//                          out, the documents took as many numbers as there are documents, the
//                          keys of repairs, of sales (their numbers, "T-" and the key) and of
//                          money rows ("C" and the key) from 1 to the highest with none left out,
//                          and every number handed out is stored (NUMBERS: the
//                          lines "N <number>" printed by the runs); prints what is wrong and exits 1
//   drop FOLDER            on the test server: drops the folder's database
// With VLBRK_TEST_SERVER set (the test cluster's connection file) setup makes the folder's
// database on that server instead of a file, and every step works on it.
#include "core/changenotices.h"
#include "core/databasefile.h"
#include "core/frm_dm.h"
#include "core/gunit.h"
#include "core/ops/shopsale.h"
#include "core/schema.h"
#include "core/usrprm.h"
#include "core/writescope.h"
#include "platform/clock.h"
#include "platform/dataset/prompter.h"

#include <libpq-fe.h>

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QSet>
#include <QTextStream>
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <memory>

namespace {

// The test cluster's connection string (VLBRK_TEST_SERVER names the file holding it); empty
// without a test server.
QString testServer()
{
    const QString file = qEnvironmentVariable("VLBRK_TEST_SERVER");
    if (file.isEmpty())
        return {};
    QFile conninfo(file);
    if (!conninfo.open(QIODevice::ReadOnly))
        throw std::runtime_error("VLBRK_TEST_SERVER names no readable file");
    return QString::fromUtf8(conninfo.readAll()).trimmed();
}

// The server database of a folder: named after the folder, so that drop finds it again.
QString serverDatabaseName(const QString& folder)
{
    return QStringLiteral("vlbrk_kill_%1").arg(qHash(QDir(folder).absolutePath()));
}

// A statement on the cluster's own database (making and dropping databases).
void admin(const QString& sql)
{
    PGconn* conn = PQconnectdb(testServer().toUtf8().constData());
    PGresult* r = PQstatus(conn) == CONNECTION_OK ? PQexec(conn, sql.toUtf8().constData()) : nullptr;
    const bool ok = r && PQresultStatus(r) == PGRES_COMMAND_OK;
    const std::string message = PQerrorMessage(conn);
    PQclear(r);
    PQfinish(conn);
    if (!ok)
        throw std::runtime_error("the test server refused \"" + sql.toStdString() + "\": " + message);
}

int setup(const QString& folder)
{
    if (const QString server = testServer(); !server.isEmpty()) {
        admin(QStringLiteral("CREATE DATABASE %1").arg(serverDatabaseName(folder)));
        QFile cfg(QDir(folder).filePath(QStringLiteral("vlbrk.cfg")));
        if (!cfg.open(QIODevice::WriteOnly))
            throw std::runtime_error("the program folder's settings can't be written");
        cfg.write("[DB]\nServer=" + server.toUtf8() + " dbname=" + serverDatabaseName(folder).toUtf8() + '\n');
    }
    CreateProgramDatabase(folder);
    db::Database database;
    OpenProgramDatabase(database, folder);
    db::Statement numbering(database, QStringLiteral("UPDATE Cfg SET Data = :pData, DocCntr = 1"));
    numbering.bind(QStringLiteral("pData"), QStringLiteral("[AutoNum]\r\nEnable=1\r\nFmt=[N]\r\nNumCharCnt=0"));
    numbering.execute();
    database.exec(QStringLiteral("INSERT INTO DvcTp (DvcTpNm) VALUES ('Телефон')"));
    database.exec(QStringLiteral("INSERT INTO Brnd (BrndNm) VALUES ('Acme')"));
    database.exec(QStringLiteral("INSERT INTO Sth (SthNm) VALUES ('Склад')"));
    database.exec(QStringLiteral("INSERT INTO TMC (UpID, IsFld, TMCNm, Shop) VALUES (0, 0, 'Кабель', 1)"));
    return 0;
}

// Every status written gets a moment of its own, later than all stored ones, so that the
// newest history row is never a tie.
class Clock {
public:
    explicit Clock(db::Database& database)
    {
        const QVariant newest = db::scalar(database, QStringLiteral("SELECT Max(Dt) FROM DvcStsHst"));
        const QDateTime latest =
            newest.typeId() == QMetaType::QDateTime ? newest.toDateTime() : db::dateTimeFromText(newest.toString());
        m_now = latest.isValid() ? latest.addSecs(60) : QDateTime(QDate(2025, 1, 1), QTime(8, 0));
        SetCurrentDateTimeForTests(m_now);
    }
    void tick()
    {
        m_now = m_now.addSecs(1);
        SetCurrentDateTimeForTests(m_now);
    }

private:
    QDateTime m_now;
};

// The data module connected to the folder's database, as the program's session has it.
std::unique_ptr<TDM> connect(const QString& folder)
{
    InitGunit(folder, QDir(folder).filePath(QStringLiteral("config")));
    Prompter::setAnswerer([](const TPrompt& prompt) {
        std::fprintf(stderr, "prompt: %s\n", qPrintable(prompt.text));
        return mrYes;
    });
    CurrentUserName = QStringLiteral("Admin");
    CurrentUserRights->SetPrm(13, true);
    auto dm = std::make_unique<TDM>();
    DM = dm.get();
    dm->ConnectDB({}, false, false);
    return dm;
}

// A row stored as the rules fill it (a warehouse document, an order: numbered as stored).
void storeEmptyRow(TDataSet& rows)
{
    if (!rows.Active())
        rows.Open();
    rows.Append();
    rows.Post();
}

// One goods item sold as the shop sells it: one line in the basket, then the sale.
TShopSale sell(TDM& dm)
{
    TDataSet& basket = dm.bdsShopBsk;
    if (!basket.Active())
        basket.Open();
    basket.Append();
    basket.FieldByName(QStringLiteral("SthID")).SetValue(db::scalar(dm.DB, QStringLiteral("SELECT Min(SthID) FROM Sth")));
    basket.FieldByName(QStringLiteral("TMCID")).SetValue(db::scalar(dm.DB, QStringLiteral("SELECT Min(TMCID) FROM TMC")));
    basket.FieldByName(QStringLiteral("TMCNm")).SetValue(QStringLiteral("Кабель"));
    basket.FieldByName(QStringLiteral("Qnt")).SetValue(1);
    basket.FieldByName(QStringLiteral("Prc")).SetValue(10.0);
    basket.Post();
    return WriteShopSale(basket);
}

int order(const QString& folder)
{
    const std::unique_ptr<TDM> dm = connect(folder);
    // The change notices come right after a commit: the kill lands between the order's insert
    // and whatever the data module would write next.
    QObject::connect(&TChangeHub::Instance(), &TChangeHub::Committed, [](const TChangeNotices& notices) {
        if (NoticedKeys(notices, QStringLiteral("Ord"), {TChangeKind::Added}).isEmpty())
            return;
        std::printf("stored\n");
        std::fflush(stdout);
        ::raise(SIGKILL);
    });
    storeEmptyRow(dm->qrOrd);
    return 3;
}

// After the rows' next post (and the after-post event they had) the process prints the moment's
// name and the number of the row numbered, and is killed.
void killAfterPost(TDataSet& rows, const QString& moment, TDataSet& numbered)
{
    const auto afterPost = rows.AfterPost;
    rows.AfterPost = [afterPost, moment, &numbered](TDataSet& ds) {
        if (afterPost)
            afterPost(ds);
        std::printf("%s %s\n", qPrintable(moment), qPrintable(numbered.FieldByName(QStringLiteral("N")).AsString()));
        std::fflush(stdout);
        ::raise(SIGKILL);
    };
}

int drawn(const QString& folder)
{
    const std::unique_ptr<TDM> dm = connect(folder);
    dm->qrDvc.Open();
    dm->qrDvcStsHst.Open();
    // The first status is written inside the write that stores the repair, after its number is
    // drawn: the kill lands before that write's commit.
    killAfterPost(dm->qrDvcStsHst, QStringLiteral("drawn"), dm->qrDvc);
    TDataSet& repair = dm->qrDvc;
    repair.Append();
    repair.FieldByName(QStringLiteral("DvcTp")).SetValue(db::scalar(dm->DB, QStringLiteral("SELECT Min(DvcTpID) FROM DvcTp")));
    repair.FieldByName(QStringLiteral("Brnd")).SetValue(db::scalar(dm->DB, QStringLiteral("SELECT Min(BrndID) FROM Brnd")));
    repair.Post();
    return 3;
}

int stored(const QString& folder)
{
    const std::unique_ptr<TDM> dm = connect(folder);
    dm->PrepareSthDatasets();
    // Both rows are stored in one write that a later step of the same action would commit: the
    // kill lands after their numbers are drawn, before that commit.
    TWriteScope write(dm->DB);
    storeEmptyRow(dm->qrOrd);
    storeEmptyRow(dm->qrTMCDocLst);
    std::printf("numbered %s %s\n", qPrintable(dm->qrOrd.FieldByName(QStringLiteral("N")).AsString()),
                qPrintable(dm->qrTMCDocLst.FieldByName(QStringLiteral("N")).AsString()));
    std::fflush(stdout);
    ::raise(SIGKILL);
    return 3;
}

int sold(const QString& folder)
{
    const std::unique_ptr<TDM> dm = connect(folder);
    // The sale's line is its last row: the kill lands after it, before the sale's commit.
    killAfterPost(dm->qrShopTMCMv, QStringLiteral("sold"), dm->qrShopDoc);
    sell(*dm);
    return 3;
}

// The sale's money taken in full, as the cashier's dialog takes it.
bool pay(const TShopSale& sale)
{
    return RecordShopSaleMoney(sale, QStringLiteral("Продажа"), [](TDataSet&) { return 1; });
}

int paid(const QString& folder)
{
    const std::unique_ptr<TDM> dm = connect(folder);
    const TShopSale sale = sell(*dm);
    TDataSet& money = dm->qrShopCsh;
    money.AfterPost = [](TDataSet& ds) {
        std::printf("paid C%s\n", qPrintable(ds.FieldByName(QStringLiteral("CshID")).AsString()));
        std::fflush(stdout);
        ::raise(SIGKILL);
    };
    TWriteScope write(dm->DB);
    pay(sale);
    return 3;
}

int run(const QString& folder)
{
    const std::unique_ptr<TDM> dm = connect(folder);
    dm->PrepareSthDatasets();
    dm->qrDvc.Open();
    const int type = db::scalar(dm->DB, QStringLiteral("SELECT Min(DvcTpID) FROM DvcTp")).toInt();
    const int maker = db::scalar(dm->DB, QStringLiteral("SELECT Min(BrndID) FROM Brnd")).toInt();
    Clock clock(dm->DB);
    std::printf("ready\n");
    std::fflush(stdout);
    const int statuses[] = {4, 5, 6};
    for (;;) {
        clock.tick();
        TDataSet& repair = dm->qrDvc;
        repair.Append();
        repair.FieldByName(QStringLiteral("DvcTp")).SetValue(type);
        repair.FieldByName(QStringLiteral("Brnd")).SetValue(maker);
        repair.Post();
        std::printf("N %s\n", qPrintable(repair.FieldByName(QStringLiteral("N")).AsString()));
        std::fflush(stdout);
        dm->qrDvcStsHst.Open();
        for (int status : statuses) {
            clock.tick();
            dm->qrDvcStsHst.Append();
            dm->qrDvcStsHst.FieldByName(QStringLiteral("Sts")).SetValue(status);
            dm->qrDvcStsHst.Post();
        }
        dm->qrDvcStsHst.Close();
        clock.tick();
        storeEmptyRow(dm->qrTMCDocLst);
        clock.tick();
        storeEmptyRow(dm->qrOrd);
        clock.tick();
        const TShopSale sale = sell(*dm);
        clock.tick();
        pay(sale);
    }
}

int check(const QString& folder, const QString& numbersFile)
{
    db::Database database;
    OpenProgramDatabase(database, folder);
    QStringList faults;
    if (database.handle()) {  // the server checks its own pages
        const QString integrity = db::scalar(database, QStringLiteral("PRAGMA integrity_check")).toString();
        if (integrity != QLatin1String("ok"))
            faults << QStringLiteral("integrity check: ") + integrity;
    }
    {
        db::Statement st(database, QStringLiteral("SELECT DvcID, N FROM Dvc WHERE NOT EXISTS "
                                                  "(SELECT 1 FROM DvcStsHst WHERE Dvc = DvcID AND Sts = 1)"));
        while (st.step())
            faults << QStringLiteral("repair %1 (number %2) has no first status").arg(st.int64(0)).arg(st.text(1));
    }
    {
        // The newest row of each repair: the one with the latest moment (moments never tie here).
        db::Statement st(database,
                         QStringLiteral("SELECT DvcID, LSts, Newest FROM (SELECT DvcID, LSts, (SELECT Sts FROM DvcStsHst WHERE "
                                        "Dvc = DvcID ORDER BY Dt DESC, DvcStsID DESC LIMIT 1) AS Newest FROM Dvc) AS r "
                                        "WHERE COALESCE(LSts, -1) <> COALESCE(Newest, -1)"));
        while (st.step())
            faults << QStringLiteral("repair %1: last status %2, newest history row %3")
                          .arg(st.int64(0))
                          .arg(st.text(1), st.text(2));
    }
    {
        db::Statement st(database, QStringLiteral("SELECT TMCDocID FROM TMCDoc WHERE COALESCE(N, '') = ''"));
        while (st.step())
            faults << QStringLiteral("warehouse document %1 has no number").arg(st.int64(0));
    }
    {
        db::Statement st(database, QStringLiteral("SELECT OrdID FROM Ord WHERE COALESCE(N, '') = ''"));
        while (st.step())
            faults << QStringLiteral("order %1 has no number").arg(st.int64(0));
    }
    for (const char* table : {"TMCDoc", "Ord"}) {
        db::Statement st(database, QStringLiteral("SELECT N, Count(*) FROM %1 GROUP BY N HAVING Count(*) > 1").arg(table));
        while (st.step())
            faults << QStringLiteral("%1: the number %2 is stored %3 times").arg(table, st.text(0)).arg(st.int64(1));
    }
    // Orders are all stored without a number of their own here: their numbers run from 1 to the
    // highest, none left out, whatever was killed before its commit.
    {
        QSet<qint64> numbers;
        qint64 highest = 0;
        db::Statement st(database, QStringLiteral("SELECT N FROM Ord"));
        while (st.step()) {
            const QString n = st.text(0);
            const qint64 k = n.startsWith(QLatin1String("O-")) ? n.mid(2).toLongLong() : 0;
            if (k < 1)
                faults << QStringLiteral("Ord: the number %1 is not one of its own").arg(n);
            numbers.insert(k);
            highest = std::max(highest, k);
        }
        for (qint64 k = 1; k < highest; ++k)
            if (!numbers.contains(k))
                faults << QStringLiteral("Ord: the number O-%1 is left out").arg(k);
    }
    // Every warehouse document takes the next number of its counter, also one that has a number
    // of its own (a sale's, "T-" and the sale's number and "/S" and the warehouse): as many
    // numbers taken as documents stored, none left out; the others are numbered "S-" and their
    // number, never one beyond the counter.
    {
        const qint64 taken = db::scalar(database, QStringLiteral("SELECT Cntr FROM NumCntr WHERE Tbl = 'TMCDoc'")).toLongLong();
        const qint64 stored = db::scalar(database, QStringLiteral("SELECT Count(*) FROM TMCDoc")).toLongLong();
        if (taken != stored)
            faults << QStringLiteral("TMCDoc: %1 numbers taken for %2 documents").arg(taken).arg(stored);
        db::Statement st(database, QStringLiteral("SELECT N FROM TMCDoc WHERE N NOT IN (SELECT 'T-' || ShopDoc.ShopDocID || "
                                                  "'/S' || TMCDoc.SthO FROM ShopDoc WHERE ShopDocID = TMCDoc.ShopDoc)"));
        while (st.step()) {
            const QString n = st.text(0);
            const qint64 k = n.startsWith(QLatin1String("S-")) ? n.mid(2).toLongLong() : 0;
            if (k < 1 || k > taken)
                faults << QStringLiteral("TMCDoc: the number %1 is not one of its own").arg(n);
        }
    }
    // The keys of repairs (their numbers where the numbering is off), of sales and of money rows
    // (their numbers): none left out, whatever was killed before its commit; a sale's number is
    // its key.
    for (const auto& [table, key] : {std::pair{"Dvc", "DvcID"}, std::pair{"ShopDoc", "ShopDocID"}, std::pair{"Csh", "CshID"}}) {
        QSet<qint64> keys;
        qint64 highest = 0;
        db::Statement st(database, QStringLiteral("SELECT %1 FROM %2").arg(QLatin1String(key), QLatin1String(table)));
        while (st.step()) {
            keys.insert(st.int64(0));
            highest = std::max(highest, st.int64(0));
        }
        for (qint64 k = 1; k < highest; ++k)
            if (!keys.contains(k))
                faults << QStringLiteral("%1: the key %2 is left out").arg(QLatin1String(table)).arg(k);
    }
    {
        db::Statement st(database, QStringLiteral("SELECT ShopDocID, N FROM ShopDoc WHERE COALESCE(N, '') <> 'T-' || ShopDocID"));
        while (st.step())
            faults << QStringLiteral("the sale %1 has the number %2").arg(st.int64(0)).arg(st.text(1));
    }
    // The repairs' numbers: each from 1 to just below the counter once, none left out, whatever
    // was killed between drawing a number and storing its repair.
    const qint64 counter = db::scalar(database, QStringLiteral("SELECT DocCntr FROM Cfg")).toLongLong();
    QSet<qint64> stored;
    {
        db::Statement st(database, QStringLiteral("SELECT N FROM Dvc"));
        while (st.step()) {
            const qint64 n = st.text(0).toLongLong();
            if (stored.contains(n))
                faults << QStringLiteral("the number %1 is stored twice").arg(n);
            stored.insert(n);
        }
    }
    for (qint64 n = 1; n < counter; ++n)
        if (!stored.contains(n))
            faults << QStringLiteral("the number %1 is left out (the counter is %2)").arg(n).arg(counter);
    for (const qint64 n : stored)
        if (n < 1 || n >= counter)
            faults << QStringLiteral("the number %1 is not below the counter %2").arg(n).arg(counter);
    QFile numbers(numbersFile);
    if (numbers.open(QIODevice::ReadOnly | QIODevice::Text)) {
        QTextStream in(&numbers);
        while (!in.atEnd()) {
            const QString line = in.readLine();
            if (line.startsWith(QLatin1String("N ")) && !stored.contains(line.mid(2).toLongLong()))
                faults << QStringLiteral("the number %1 was handed out but is not stored").arg(line.mid(2));
        }
    }
    const qint64 repairs = db::scalar(database, QStringLiteral("SELECT Count(*) FROM Dvc")).toLongLong();
    for (const QString& fault : faults)
        std::printf("FAULT %s\n", qPrintable(fault));
    const qint64 documents = db::scalar(database, QStringLiteral("SELECT Count(*) FROM TMCDoc")).toLongLong();
    const qint64 orders = db::scalar(database, QStringLiteral("SELECT Count(*) FROM Ord")).toLongLong();
    const qint64 sales = db::scalar(database, QStringLiteral("SELECT Count(*) FROM ShopDoc")).toLongLong();
    const qint64 payments = db::scalar(database, QStringLiteral("SELECT Count(*) FROM Csh")).toLongLong();
    std::printf("repairs %lld, documents %lld, orders %lld, sales %lld, money rows %lld, counter %lld\n", repairs, documents,
                orders, sales, payments, counter);
    return faults.isEmpty() ? 0 : 1;
}

}  // namespace

int main(int argc, char* argv[])
{
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    try {
        if (args.size() == 3 && args.at(1) == QLatin1String("setup"))
            return setup(args.at(2));
        if (args.size() == 3 && args.at(1) == QLatin1String("run"))
            return run(args.at(2));
        if (args.size() == 3 && args.at(1) == QLatin1String("order"))
            return order(args.at(2));
        if (args.size() == 3 && args.at(1) == QLatin1String("drawn"))
            return drawn(args.at(2));
        if (args.size() == 3 && args.at(1) == QLatin1String("stored"))
            return stored(args.at(2));
        if (args.size() == 3 && args.at(1) == QLatin1String("sold"))
            return sold(args.at(2));
        if (args.size() == 3 && args.at(1) == QLatin1String("paid"))
            return paid(args.at(2));
        if (args.size() == 4 && args.at(1) == QLatin1String("check"))
            return check(args.at(2), args.at(3));
        if (args.size() == 3 && args.at(1) == QLatin1String("drop")) {
            if (!testServer().isEmpty())
                admin(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(serverDatabaseName(args.at(2))));
            return 0;
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "vlbrk-killdriver: %s\n", e.what());
        return 2;
    }
    std::fprintf(stderr, "Usage: vlbrk-killdriver setup|run|order|drawn|stored|sold|paid|drop FOLDER, or check FOLDER NUMBERS\n");
    return 1;
}
