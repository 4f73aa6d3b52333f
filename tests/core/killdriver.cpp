// vlbrk-killdriver: the writer that killtest.sh kills at random moments.
//   setup FOLDER           a program folder with a database, a device type, a maker and numbering on
//   run FOLDER             takes repairs in, adds statuses and stores warehouse documents and orders
//                          through the data module until killed;
//                          prints "ready" once connected and "N <number>" for each number handed out
//   order FOLDER           stores an order without a number through the data module and is killed
//                          right after the commit that stored it, before the data module does
//                          anything more (exits 3 when no such commit came)
//   check FOLDER NUMBERS   after a kill: the file passes its integrity check, every repair has a
//                          first status and its newest history row as its last status, every
//                          warehouse document and every order has its number, and the
//                          counter is past every number stored or handed out (NUMBERS: the lines
//                          "N <number>" printed by the runs); prints what is wrong and exits 1
#include "core/changenotices.h"
#include "core/databasefile.h"
#include "core/frm_dm.h"
#include "core/gunit.h"
#include "core/schema.h"
#include "core/usrprm.h"
#include "platform/clock.h"
#include "platform/dataset/prompter.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QTextStream>
#include <csignal>
#include <cstdio>
#include <memory>

namespace {

int setup(const QString& folder)
{
    CreateDatabase(DatabaseFilePath(folder), DatabaseKey(folder));
    db::Database database;
    database.open(DatabaseFilePath(folder), DatabaseKey(folder));
    database.exec(QStringLiteral("UPDATE Cfg SET Data = '[AutoNum]' || char(13) || char(10) || 'Enable=1' || char(13) || "
                                 "char(10) || 'Fmt=[N]' || char(13) || char(10) || 'NumCharCnt=0', DocCntr = 1"));
    database.exec(QStringLiteral("INSERT INTO DvcTp (DvcTpNm) VALUES ('Телефон')"));
    database.exec(QStringLiteral("INSERT INTO Brnd (BrndNm) VALUES ('Acme')"));
    database.exec(QStringLiteral("INSERT INTO Sth (SthNm) VALUES ('Склад')"));
    return 0;
}

// Every status written gets a moment of its own, later than all stored ones, so that the
// newest history row is never a tie.
class Clock {
public:
    explicit Clock(db::Database& database)
    {
        const QString newest = db::scalar(database, QStringLiteral("SELECT Max(Dt) FROM DvcStsHst")).toString();
        m_now = newest.isEmpty() ? QDateTime(QDate(2025, 1, 1), QTime(8, 0)) : db::dateTimeFromText(newest).addSecs(60);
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
    }
}

int check(const QString& folder, const QString& numbersFile)
{
    db::Database database;
    database.open(DatabaseFilePath(folder), DatabaseKey(folder));
    QStringList faults;
    const QString integrity = db::scalar(database, QStringLiteral("PRAGMA integrity_check")).toString();
    if (integrity != QLatin1String("ok"))
        faults << QStringLiteral("integrity check: ") + integrity;
    {
        db::Statement st(database, QStringLiteral("SELECT DvcID, N FROM Dvc WHERE NOT EXISTS "
                                                  "(SELECT 1 FROM DvcStsHst WHERE Dvc = DvcID AND Sts = 1)"));
        while (st.step())
            faults << QStringLiteral("repair %1 (number %2) has no first status").arg(st.int64(0)).arg(st.text(1));
    }
    {
        // The newest row of each repair: the one with the latest moment (moments never tie here).
        db::Statement st(
            database,
            QStringLiteral(
                "SELECT DvcID, LSts, (SELECT Sts FROM DvcStsHst WHERE Dvc = DvcID ORDER BY Dt DESC, DvcStsID DESC LIMIT 1) "
                "FROM Dvc WHERE LSts IS NOT (SELECT Sts FROM DvcStsHst WHERE Dvc = DvcID ORDER BY Dt DESC, DvcStsID DESC LIMIT "
                "1)"));
        while (st.step())
            faults << QStringLiteral("repair %1: last status %2, newest history row %3")
                          .arg(st.int64(0))
                          .arg(st.text(1), st.text(2));
    }
    {
        db::Statement st(database, QStringLiteral("SELECT TMCDocID FROM TMCDoc WHERE IFNULL(N, '') = ''"));
        while (st.step())
            faults << QStringLiteral("warehouse document %1 has no number").arg(st.int64(0));
    }
    {
        db::Statement st(database, QStringLiteral("SELECT OrdID FROM Ord WHERE IFNULL(N, '') = ''"));
        while (st.step())
            faults << QStringLiteral("order %1 has no number").arg(st.int64(0));
    }
    const qint64 counter = db::scalar(database, QStringLiteral("SELECT DocCntr FROM Cfg")).toLongLong();
    qint64 highest = db::scalar(database, QStringLiteral("SELECT Max(CAST(N AS INTEGER)) FROM Dvc")).toLongLong();
    QFile numbers(numbersFile);
    if (numbers.open(QIODevice::ReadOnly | QIODevice::Text)) {
        QTextStream in(&numbers);
        while (!in.atEnd()) {
            const QString line = in.readLine();
            if (line.startsWith(QLatin1String("N ")))
                highest = qMax(highest, line.mid(2).toLongLong());
        }
    }
    if (counter <= highest)
        faults << QStringLiteral("the counter %1 is not past the number %2 handed out").arg(counter).arg(highest);
    const qint64 repairs = db::scalar(database, QStringLiteral("SELECT Count(*) FROM Dvc")).toLongLong();
    for (const QString& fault : faults)
        std::printf("FAULT %s\n", qPrintable(fault));
    const qint64 documents = db::scalar(database, QStringLiteral("SELECT Count(*) FROM TMCDoc")).toLongLong();
    const qint64 orders = db::scalar(database, QStringLiteral("SELECT Count(*) FROM Ord")).toLongLong();
    std::printf("repairs %lld, documents %lld, orders %lld, counter %lld\n", repairs, documents, orders, counter);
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
        if (args.size() == 4 && args.at(1) == QLatin1String("check"))
            return check(args.at(2), args.at(3));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "vlbrk-killdriver: %s\n", e.what());
        return 2;
    }
    std::fprintf(stderr, "Usage: vlbrk-killdriver setup|run|order FOLDER, or check FOLDER NUMBERS\n");
    return 1;
}
