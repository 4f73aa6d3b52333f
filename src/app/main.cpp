// vlbrk: the workshop program.
#include "core/databasefile.h"
#include "core/gunit_rs.h"

#include <QApplication>
#include <QFileInfo>
#include <QMessageBox>
#include <cstdio>

namespace {
[[noreturn]] void fatal(const QString& text, QMessageBox::Icon icon)
{
    std::fprintf(stderr, "%s\n", qPrintable(text));
    QMessageBox box(icon, QApplication::applicationName(), text, QMessageBox::Ok);
    box.exec();
    std::exit(1);
}
}

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Velbrosket"));
    const QString appDir = QCoreApplication::applicationDirPath();
    const QString path = DatabaseFilePath(appDir);
    if (!QFileInfo::exists(path))
        fatal(gunit::rs002, QMessageBox::Warning);
    const QString check = CheckDatabaseFile(path);
    if (!check.isEmpty())
        fatal(check, QMessageBox::Critical);
    db::Database database;
    try {
        OpenProgramDatabase(database, appDir);
    } catch (const EAppError& e) {
        fatal(e.message(), QMessageBox::Critical);
    }
    std::printf("Connected to %s\n", qPrintable(path));
    return 0;
}
