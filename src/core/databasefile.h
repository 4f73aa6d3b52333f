#pragma once
// The program's database: the encrypted file in the program folder (its name, its password and
// the checks made before connecting), or a PostgreSQL server that vlbrk.cfg names. Shared by
// vlbrk, the updater and the tools, so that all of them open the database alike.
#include "platform/db/database.h"

#include <QByteArray>
#include <QString>

// The database file in a program folder.
QString DatabaseFilePath(const QString& appDir);

// Builds the database password from its stored scrambled form (same length, printable).
QString DatabasePassword(const QString& scrambled);

// The scrambled form: [DB] PwdSrc of "vlbrk.cfg" in the program folder, else the built-in value.
QString StoredPasswordSource(const QString& appDir);
inline constexpr const char* BuiltInPasswordSource = "Kx7#vQm2Lp9@Zt4R";

// The key handed to the engine for the database of a program folder.
QByteArray DatabaseKey(const QString& appDir);

// The pre-check: empty when the file is an encrypted database (it refuses to open without
// its key); "Database connect error." when it opens without a key; else the engine's message.
QString CheckDatabaseFile(const QString& path);

// The server of a program folder's database, as a libpq connection string, from the [DB] section
// of "vlbrk.cfg": Host, Port, Database, User and SslMode (with SslRootCert, SslCert, SslKey for
// the certificates), over a libpq connection string in Server when one is given. A host that is
// not on this machine is reached with TLS whose certificate is checked (sslmode=verify-full)
// unless SslMode says otherwise. The password is never kept there: it comes from the user's
// ~/.pgpass or the file PGPASSFILE names (or the server admits the user by peer or certificate).
// Empty: no server, the file vlbrk.mdb.
QString DatabaseServer(const QString& appDir);
// Why a server's connection failed, in the user's words: what failed and what to check, then
// the server's own message.
QString ServerConnectFailureText(const QString& conninfo, const QString& serverMessage);
// How the program connects to the database of a program folder.
db::ConnectParams ProgramDatabaseParams(const QString& appDir, db::OpenMode mode = db::OpenMode::Shared);
// The database of a program folder as the start-up names it: the file, or the server's database.
QString ProgramDatabaseName(const QString& appDir);

// The checks of the start-up: the database is missing (a file that is not there; a server is
// asked when connecting), and the pre-check of ProgramDatabaseCheck (empty when fine).
bool ProgramDatabaseMissing(const QString& appDir);
QString ProgramDatabaseCheck(const QString& appDir);

// Opens the database of a program folder in the shared or the exclusive mode.
void OpenProgramDatabase(db::Database& database, const QString& appDir, db::OpenMode mode = db::OpenMode::Shared);
