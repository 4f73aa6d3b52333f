/*
 * Fills a program database with sample repair data inside one transaction. It adds four device
 * types and six makers, then clientCount clients whose names cycle through a fixed surname list,
 * then repairCount repairs whose date, client, type, maker, model, serial number, status and
 * warranty flag are drawn from a generator seeded with seed, so a given seed always yields the
 * same rows. Every repair is assigned to the user named Admin and to subdivision 1. It returns the
 * two counts it was given.
 */
#include "repairgenerator.h"

#include <QDate>
#include <QDateTime>
#include <QRandomGenerator>
#include <QStringList>

namespace {
const QStringList Surnames{QStringLiteral("Иванов"),   QStringLiteral("Петров"),  QStringLiteral("Сидоров"),
                           QStringLiteral("Кузнецов"), QStringLiteral("Смирнов"), QStringLiteral("O'Brien"),
                           QStringLiteral("Miller"),   QStringLiteral("Соколов"), QStringLiteral("Попов")};
const QStringList Models{QStringLiteral("Galaxy A5"), QStringLiteral("iPhone 8"), QStringLiteral("ThinkPad T480"),
                         QStringLiteral("Redmi 9"),   QStringLiteral("Aspire 5"), QStringLiteral("Pavilion 15")};
}  // namespace

RepairGeneratorInfo GenerateRepairs(db::Database& database, int repairCount, int clientCount, quint32 seed)
{
    // The fixed seed makes repeated runs insert identical repairs.
    QRandomGenerator random(seed);
    // Every insert below belongs to this one transaction, which is committed only after the last
    // repair.
    db::Transaction transaction(database);
    // Repairs pick a type as 1 plus a number below four, which matches the four names here.
    for (const char* type : {"Телефон", "Ноутбук", "Планшет", "Монитор"}) {
        db::Statement insert(database, QStringLiteral("INSERT INTO DvcTp (DvcTpNm) VALUES (:pNm)"));
        insert.bind(QStringLiteral("pNm"), QString::fromUtf8(type));
        insert.execute();
    }
    // Repairs pick a maker as 1 plus a number below six, which matches the six names here.
    for (const char* maker : {"Samsung", "Apple", "Lenovo", "Xiaomi", "Acer", "HP"}) {
        db::Statement insert(database, QStringLiteral("INSERT INTO Brnd (BrndNm) VALUES (:pNm)"));
        insert.bind(QStringLiteral("pNm"), QString::fromLatin1(maker));
        insert.execute();
    }
    {
        // The statement is prepared once and is reset and rebound for each client.
        db::Statement insert(database, QStringLiteral("INSERT INTO Clnt (Nm, Adr, Tel, BLst) VALUES (:pNm, :pAdr, :pTel, 0)"));
        for (int i = 0; i < clientCount; ++i) {
            insert.reset();
            // Names repeat the surname list with the index appended. With nine surnames, i = 10
            // gives "Петров 10".
            insert.bind(QStringLiteral("pNm"), QStringLiteral("%1 %2").arg(Surnames.at(i % Surnames.size())).arg(i));
            insert.bind(QStringLiteral("pAdr"), QStringLiteral("ул. Ленина, %1").arg(i % 200));
            // The number counts up from 1000000, so i = 5 gives "+7 900 1000005".
            insert.bind(QStringLiteral("pTel"), QStringLiteral("+7 900 %1").arg(1000000 + i));
            insert.execute();
        }
    }
    const int admin = int(db::scalar(database, QStringLiteral("SELECT UsrID FROM Usr WHERE UsrNm = 'Admin'")).toLongLong());
    db::Statement insert(
        database,
        QStringLiteral("INSERT INTO Dvc (Dt, N, Clnt, DvcTp, Brnd, DvcNm, SN, LSts, WrntRpr, WrntEnd, Mstr, SubDiv, PNts) "
                       "VALUES (:pDt, :pN, :pClnt, :pTp, :pBrnd, :pMdl, :pSN, :pSts, :pWrnt, :pWEnd, :pMstr, 1, :pPNts)"));
    // Repair dates fall within 5 × 365 = 1825 days from this date.
    const QDate first(2019, 1, 1);
    for (int i = 0; i < repairCount; ++i) {
        const QDate date = first.addDays(int(random.bounded(5 * 365)));
        // About one repair in ten is a warranty repair.
        const bool warranty = random.bounded(10) == 0;
        insert.reset();
        insert.bind(QStringLiteral("pDt"), QDateTime(date, QTime(0, 0)));
        insert.bind(QStringLiteral("pN"), QString::number(i + 1));
        insert.bind(QStringLiteral("pClnt"), 1 + int(random.bounded(clientCount)));
        insert.bind(QStringLiteral("pTp"), 1 + int(random.bounded(4)));
        insert.bind(QStringLiteral("pBrnd"), 1 + int(random.bounded(6)));
        insert.bind(QStringLiteral("pMdl"), Models.at(int(random.bounded(Models.size()))));
        insert.bind(QStringLiteral("pSN"), QStringLiteral("SN%1").arg(random.bounded(100000000u)));
        // Every status from 1 to 9 occurs.
        insert.bind(QStringLiteral("pSts"), 1 + int(random.bounded(9)));
        insert.bind(QStringLiteral("pWrnt"), warranty ? 1 : 0);
        // The warranty end, three months after intake, is set even when the warranty flag is 0.
        insert.bind(QStringLiteral("pWEnd"), QDateTime(date.addMonths(3), QTime(0, 0)));
        insert.bind(QStringLiteral("pMstr"), admin);
        // Repairs 0, 7, 14 and so on get a two-line note split by a carriage return. The others
        // get Null.
        insert.bind(QStringLiteral("pPNts"), i % 7 == 0 ? QVariant(QStringLiteral("Позвонить\rклиенту")) : QVariant());
        insert.execute();
    }
    transaction.commit();
    return RepairGeneratorInfo{repairCount, clientCount};
}
