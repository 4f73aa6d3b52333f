#pragma once
// A workshop's database on its server: a new one, and the workshop's file moved into it. Both
// want the server's database empty (the server's own catalogue aside) and held alone meanwhile,
// and both work in one transaction: a run that stops halfway leaves the database empty.
#include "platform/db/database.h"

#include <QList>
#include <QString>
#include <functional>

// Tables (and views) in the server's database outside the server's own catalogue.
int ServerTableCount(db::Database& server);

// The database that a program folder's settings name on the server gets the structure and the
// first rows. Raises EDatabaseError when the folder names no server or the database is not empty.
void CreateServerDatabase(const QString& appDir);

// One table moved: its rows in the file and on the server after the move.
struct MovedTable {
    QString name;
    qint64 fileRows = 0;
    qint64 serverRows = 0;
};

// Moves the database file of a program folder (vlbrk.mdb, with the folder's key) into the empty
// database that the folder's settings name on the server: the structure, then every row of every
// table as stored (pictures and streams byte for byte), each table's key counter after its highest
// key (or the file's own counter, when it is higher: keys are never given twice), and the numbers
// of orders and documents going on from the file's counters (from its keys, for a file made before
// it had them). The file is opened alone and only read. The rows are counted on both sides and
// must agree, else nothing is kept. progress (may be empty) hears of each table as it begins.
// Raises EDatabaseError or EAppError on any failure, the server's database left as it was.
QList<MovedTable> MoveFileDatabaseToServer(const QString& appDir,
                                           const std::function<void(const QString& table, qint64 rows)>& progress = {});

// The highest key a table's own counter has given on either engine (kept when rows are deleted: a
// key is never given twice), 0 when it has given none or has none (a key that the server draws
// from its counter of NumCntr, which keeps that number itself).
qint64 TableKeyCounter(db::Database& database, const QString& table);

// On the server, the keys (table, key column) of a database made before they were drawn from their
// counters of NumCntr take them from there from now on, instead of from the server's sequence
// (whose numbers a write rolled back never gives back); the counters must go on from the keys
// already. Nothing happens on the file, whose key counter goes back with a write rolled back.
void DrawServerKeysFromCounters(db::Database& database, const QList<std::pair<QString, QString>>& keys);

// The program's tables in the order the structure describes them.
QStringList DescribedTableNames();
