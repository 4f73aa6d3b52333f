// vlbrk-newdb FOLDER: creates an empty program database (vlbrk.mdb) in FOLDER, encrypted
// with the key of that folder's settings, and prints its path. Refuses when the file already
// exists. The first branch and warehouse are named in the desktop's language, as the program
// would choose it for the new database.
//
// vlbrk-newdb --server FOLDER: the same in the server's database that FOLDER's vlbrk.cfg names
// ([DB] Host, Port, Database, User...); refuses a database that is not empty.
//
// vlbrk-newdb --server --move FOLDER: moves FOLDER's database file into that empty server
// database, in one transaction, and prints each table's rows in the file and on the server. The
// file is only read.
#include "core/databasefile.h"
#include "core/schema.h"
#include "core/serverdatabase.h"
#include "core/translation.h"
#include "platform/db/sessionlock.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <cstdio>

namespace {

int createFile(const QString& folder)
{
    const QString path = DatabaseFilePath(folder);
    if (QFileInfo::exists(path)) {
        std::fprintf(stderr, "vlbrk-newdb: the database already exists: %s\n", qPrintable(path));
        return 1;
    }
    // The session roster that the creating connection joined is of no use once it is closed: it
    // goes with it, unless it was there before.
    const QString roster = db::SessionLock::lockFilePath(path);
    const bool rosterWasThere = QFileInfo::exists(roster);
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

int createOnServer(const QString& folder)
{
    CreateServerDatabase(folder);
    std::printf("%s\n", qPrintable(ProgramDatabaseName(folder)));
    return 0;
}

int moveToServer(const QString& folder)
{
    const QString path = DatabaseFilePath(folder);
    if (!QFileInfo::exists(path)) {
        std::fprintf(stderr, "vlbrk-newdb: no database file to move: %s\n", qPrintable(path));
        return 1;
    }
    std::printf("Moving %s into %s\n", qPrintable(path), qPrintable(ProgramDatabaseName(folder)));
    std::fflush(stdout);
    QElapsedTimer timer;
    timer.start();
    const QList<MovedTable> tables = MoveFileDatabaseToServer(folder, [](const QString& table, qint64 rows) {
        std::fprintf(stderr, "  %s: %lld row(s)...\n", qPrintable(table), static_cast<long long>(rows));
    });
    std::printf("%-12s %12s %12s\n", "table", "file", "server");
    qint64 fileTotal = 0;
    qint64 serverTotal = 0;
    for (const MovedTable& t : tables) {
        std::printf("%-12s %12lld %12lld\n", qPrintable(t.name), static_cast<long long>(t.fileRows),
                    static_cast<long long>(t.serverRows));
        fileTotal += t.fileRows;
        serverTotal += t.serverRows;
    }
    std::printf("%-12s %12lld %12lld\n", "total", static_cast<long long>(fileTotal), static_cast<long long>(serverTotal));
    std::printf("Moved in %s s; the file is left as it was.\n",
                qPrintable(QString::number(double(timer.elapsed()) / 1000.0, 'f', 1)));
    return 0;
}

}  // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Creates the program's database: the file vlbrk.mdb in FOLDER, or the "
                                                    "server's database that FOLDER's vlbrk.cfg names."));
    parser.addHelpOption();
    const QCommandLineOption server(QStringLiteral("server"),
                                    QStringLiteral("The database is the server's that [DB] of FOLDER/vlbrk.cfg names; it "
                                                   "must be empty."));
    const QCommandLineOption move(QStringLiteral("move"),
                                  QStringLiteral("With --server: moves FOLDER/vlbrk.mdb into the server's database, every "
                                                 "table and row, in one transaction. The file is only read."));
    parser.addOption(server);
    parser.addOption(move);
    parser.addPositionalArgument(QStringLiteral("FOLDER"), QStringLiteral("The program folder."));
    parser.process(app);
    const QStringList args = parser.positionalArguments();
    if (args.size() != 1 || (parser.isSet(move) && !parser.isSet(server))) {
        std::fprintf(stderr, "Usage: vlbrk-newdb [--server [--move]] FOLDER\n");
        return 1;
    }
    const QString folder = args.at(0);
    if (!QFileInfo(folder).isDir()) {
        std::fprintf(stderr, "vlbrk-newdb: no such folder: %s\n", qPrintable(folder));
        return 1;
    }
    ApplyResourceLanguage(int(LangSetting::Automatic), folder);
    if (!parser.isSet(server))
        return createFile(folder);
    try {
        return parser.isSet(move) ? moveToServer(folder) : createOnServer(folder);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "vlbrk-newdb: %s\n", e.what());
        return 1;
    }
}
