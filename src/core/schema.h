#pragma once
// The structure of the program's database and the rows a new database starts with,
// both kept as SQL in resources/ and compiled into the program.
#include "platform/db/database.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>

// The version of the database structure this program works with (DBInfo.DBVer).
inline constexpr const char* RequiredDBVersion = "20251201";

// The SQL text of the whole structure (tables, indexes, triggers).
QString SchemaSql();
// The SQL text of the first rows; parameters :pDBID, :pAdminPwd, :pSubDivNm and :pSthNm.
QString FirstRowsSql();

// Creates a new encrypted database file with the structure and the first rows, in one
// transaction; raises EDatabaseError when the file exists or anything fails (a failed
// creation leaves no file behind). The database gets a new identifier (DBInfo.DBID).
void CreateDatabase(const QString& path, const QByteArray& key);
// The same on an open, empty database.
void CreateSchemaAndFirstRows(db::Database& database);
// The database of a program folder: a new file as CreateDatabase makes it, or, where the folder's
// settings name a server, the structure and the first rows in its database (which must hold
// none of the program's tables yet).
void CreateProgramDatabase(const QString& appDir);

// Brings a database made by an earlier build (of this version, or brought to it by the updater)
// in line with the structure: every table, index and trigger the structure names that the file
// lacks is made (and an index's table has its statistics gathered again), and the indexes those
// replaced go; the numbering of orders and documents, made before it had counters of its own, is
// made anew with counters that go on from the tables' keys. Nothing happens when all are there; a
// file that can't be written now (read-only, another session writing) is left for the next
// connection. progress, when given, is called with 0 first when there is anything to make (the user
// is told: on a workshop's years of repairs the indexes take a while), then with the share done
// in percent (below 100 until the change stands) at most every StructureProgressMs while it goes
// on, also from inside the file's engine during one long statement: it must not use the database
// (enginesteps.h). The file's engine builds the indexes in a few MB of its cache and gives the
// memory back afterwards (buildmemory.h).
void BringStructureUpToDate(db::Database& database, const std::function<void(int percent)>& progress = {});
// Often enough to keep a window painted, seldom enough to cost the build nothing.
inline int StructureProgressMs = 100;

// The table of the counters that number orders, warehouse documents, repairs, shop sales and
// money rows (NumCntr).
inline constexpr const char* NumberCounterTable = "NumCntr";
// Each numbered table gets a counter that goes on from the highest key the table was ever given,
// as the key does: one it lacks is made, one left behind the keys (rows stored while the
// numbering was missing) is brought up to them. keysGiven (by table name) adds keys given
// elsewhere (the file a database was moved from).
void SetNumberCountersFromKeys(db::Database& database, const QHash<QString, qint64>& keysGiven = {});

// A new database identifier: a random UUID without braces.
QString NewDatabaseId();
