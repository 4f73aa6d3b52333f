// make_workshop FOLDER [REPAIRS]: makes FOLDER a program folder whose database holds the benchmarks'
// realistic workshop (100,000 repairs unless REPAIRS says otherwise; 1000000 for a chain's ten
// years), for the outside measurement (bench/outside/measure) or for trying the program by hand.
// A later start of the program with this folder as its program folder opens it.
#include "common/benchprogram.h"
#include "common/workshopgenerator.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <cstdio>

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    bool ok = true;
    const int repairs = args.size() > 2 ? args.at(2).toInt(&ok) : 100000;
    if (args.size() < 2 || args.size() > 3 || !ok || repairs < 1) {
        std::fprintf(stderr, "usage: make_workshop FOLDER [REPAIRS]\n");
        return 2;
    }
    const QString folder = QFileInfo(args.at(1)).absoluteFilePath();
    if (QFileInfo::exists(QDir(folder).filePath(QStringLiteral("vlbrk.mdb")))) {
        std::fprintf(stderr, "%s already holds a database\n", qPrintable(folder));
        return 1;
    }
    QDir().mkpath(folder);
    const WorkshopSize size = WorkshopSize::ForRepairs(repairs);
    WorkshopInfo info;
    const double seconds = MakeBenchDatabase(folder, [&](db::Database& database) { info = GenerateWorkshop(database, size); });
    {
        // Opened once more as the program opens it: the engine's statistics gathered, as the
        // program's first start would gather them.
        db::Database database;
        OpenProgramDatabase(database, AppDir);
    }
    std::printf("%s: %s\n  (%s) in %.1f s\n", qPrintable(DatabasePath), qPrintable(size.describe()), qPrintable(info.describe()),
                seconds);
    std::printf("users: \"%s\" to \"%s\", passwords \"%s\" and so on; Admin's is empty\n", qPrintable(WorkshopUserName(1)),
                qPrintable(WorkshopUserName(size.users)), qPrintable(WorkshopUserPassword(1)));
    return 0;
}
