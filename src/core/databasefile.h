#pragma once
// The program's database file: its name, its password and the checks made before connecting.
// Shared by vlbrk, the updater and the tools, so that all of them open the file alike.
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

// Opens the database of a program folder in the shared or the exclusive mode.
void OpenProgramDatabase(db::Database& database, const QString& appDir, db::OpenMode mode = db::OpenMode::Shared);
