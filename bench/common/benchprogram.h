#pragma once
// A program folder for a benchmark: its new database filled by the benchmark, then the data
// module connected to it as the Admin user, as the program does after the login.
#include "core/databasefile.h"
#include "core/frm_dm.h"
#include "core/gunit.h"
#include "core/schema.h"
#include "core/usrprm.h"
#include "platform/db/database.h"

#include <QDir>
#include <QElapsedTimer>

// Makes FOLDER a program folder with a new database and fills it; gives the seconds the fill took.
template <typename Fill>
double MakeBenchDatabase(const QString& folder, Fill&& fill)
{
    InitGunit(folder, QDir(folder).filePath(QStringLiteral("config")));
    CreateDatabase(DatabasePath, DatabaseKey(AppDir));
    db::Database database;
    OpenProgramDatabase(database, AppDir);
    QElapsedTimer timer;
    timer.start();
    fill(database);
    return timer.elapsed() / 1000.0;
}

// The data module on the program folder's database, Admin logged in with every right.
inline void ConnectBenchDataModule()
{
    DM = new TDM;
    DM->ConnectDB({}, false, false);
    CurrentUserName = QStringLiteral("Admin");
    SetAdminRights(*CurrentUserRights);
}
