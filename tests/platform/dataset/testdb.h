/*
 * Gives each test a fresh database holding four device-repair tables and a few rows. On the test
 * server, when testserver::Active() holds, it is a new server database; otherwise it is a file
 * created in a temporary folder. The constructor reaches the database through db, then builds the
 * schema and inserts the rows in a single exec call. second() opens another connection the same
 * way db was reached, so a test can watch what another session sees. The destructor closes db
 * while the temporary folder still exists.
 */
#pragma once
// A small repair-like database in a temporary folder, created by the program's own code (on the
// test server, testserver.h, a new database of the server).
#include "testserver.h"

#include "platform/db/database.h"

#include <QTemporaryDir>
#include <memory>

struct TestDb {
    QTemporaryDir dir;
    QString path;
    // create and second() both use this key, so a later open can read the file that create wrote.
    QByteArray key = "test-key";
    // Stays null when no test server is active, and second() uses that to choose between connect
    // and open.
    std::unique_ptr<testserver::Database> server;
    db::Database db;

    TestDb()
    {
        path = dir.filePath(QStringLiteral("vlbrk.mdb"));
        if (testserver::Active()) {
            server = std::make_unique<testserver::Database>();
            db.connect(server->Params());
        } else {
            db.create(path, key);
        }
        // Later tests depend on these rows. Dvc holds three devices in DvcID order: Телефон,
        // Ноутбук priced 250.5, and Планшет with a NULL price. The DvcSts ids 1, 5 and 6 leave
        // gaps.
        db.exec(QStringLiteral(
            "CREATE TABLE DvcSts (StsID INTEGER PRIMARY KEY, StsNm TEXT(50) COLLATE UNOCASE, OrdN INTEGER);"
            "CREATE TABLE Clnt (ClntID INTEGER PRIMARY KEY AUTOINCREMENT, ClntNm TEXT(255) COLLATE UNOCASE NOT NULL,"
            "  Bal CURRENCY, Vip YESNO DEFAULT 0, Dt DATETIME, Photo BLOB, Nts TEXT COLLATE UNOCASE);"
            "CREATE TABLE Dvc (DvcID INTEGER PRIMARY KEY AUTOINCREMENT, Dt DATETIME, N TEXT(50) COLLATE UNOCASE,"
            "  Clnt INTEGER REFERENCES Clnt(ClntID), DvcNm TEXT(255) COLLATE UNOCASE, LSts INTEGER DEFAULT 0, Prc CURRENCY);"
            "CREATE TABLE DvcStsHst (DvcStsID INTEGER PRIMARY KEY AUTOINCREMENT, Dvc INTEGER NOT NULL REFERENCES Dvc(DvcID),"
            "  Dt DATETIME, Sts INTEGER);"
            "INSERT INTO DvcSts VALUES (1,'Принят',1),(5,'Готово',3),(6,'Выданные',2);"
            "INSERT INTO Clnt (ClntNm, Bal, Vip, Dt) VALUES ('Иванов Пётр', 12.5, 1, '2025-01-02 10:00:00'),"
            "  ('Петров Иван', 0, 0, '2025-02-03 00:00:00'), ('ООО Ромашка', 100.0001, 0, NULL);"
            "INSERT INTO Dvc (Dt, N, Clnt, DvcNm, LSts, Prc) VALUES ('2025-03-01 09:00:00','1',1,'Телефон',1,100),"
            "  ('2025-03-02 09:00:00','2',2,'Ноутбук',5,250.5), ('2025-03-03 09:00:00','3',1,'Планшет',0,NULL);"
            "INSERT INTO DvcStsHst (Dvc, Dt, Sts) VALUES (1,'2025-03-01 09:00:00',1),(2,'2025-03-02 09:00:00',1),"
            "  (2,'2025-03-05 09:00:00',5);"));
    }

    // The new connection is owned by the caller and reaches the same data as db, through the
    // server parameters or the same path and key.
    std::unique_ptr<db::Database> second()
    {
        auto other = std::make_unique<db::Database>();
        if (server)
            other->connect(server->Params());
        else
            other->open(path, key);
        return other;
    }
    // The body runs before the members are destroyed, so db is closed before dir removes the
    // folder.
    ~TestDb() { db.close(); }
};
