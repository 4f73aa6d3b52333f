// vlbrk-newdb FOLDER: creates an empty program database (vlbrk.mdb) in FOLDER, encrypted
// with the key of that folder's settings, and prints its path. Refuses when the file already
// exists. The first branch and warehouse are named in the desktop's language, as the program
// would choose it for the new database.
#include "core/databasefile.h"
#include "core/schema.h"
#include "core/translation.h"
#include "platform/db/sessionlock.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <cstdio>

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 2) {
        std::fprintf(stderr, "Usage: vlbrk-newdb FOLDER\n");
        return 1;
    }
    const QString folder = args.at(1);
    if (!QFileInfo(folder).isDir()) {
        std::fprintf(stderr, "vlbrk-newdb: no such folder: %s\n", qPrintable(folder));
        return 1;
    }
    const QString path = DatabaseFilePath(folder);
    if (QFileInfo::exists(path)) {
        std::fprintf(stderr, "vlbrk-newdb: the database already exists: %s\n", qPrintable(path));
        return 1;
    }
    // The session roster that the creating connection joined is of no use once it is closed: it
    // goes with it, unless it was there before.
    const QString roster = db::SessionLock::lockFilePath(path);
    const bool rosterWasThere = QFileInfo::exists(roster);
    ApplyResourceLanguage(int(LangSetting::Automatic), folder);
    int result = 0;
    try {
        CreateDatabase(path, DatabaseKey(folder));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "vlbrk-newdb: %s\n", e.what());
        result = 1;
    }
    if (!rosterWasThere && db::SessionLock::count(path) == 0)
        QFile::remove(roster);
    if (result == 0)
        std::printf("%s\n", qPrintable(QFileInfo(path).absoluteFilePath()));  // where it is
    return result;
}
