#include "gunit.h"

#include "platform/fiscal/fiscaldriver.h"

#include <QCoreApplication>
#include <QDir>
#include <QLocale>
#include <QStandardPaths>

QString AppDir;
QString RprDir;
QString PrtDir;
QString MdlDocDir;
QString DatabasePath;
QString LangFilePath;
QString TempFilePrefix;
QString CurrentUserName = QStringLiteral("Admin");
QString CurrencySymbol;

namespace {
IniFile g_shared;
std::unique_ptr<IniFile> g_local = std::make_unique<IniFile>();
}

IniFile& SharedSettings() { return g_shared; }
IniFile& LocalSettings() { return *g_local; }

void InitGunit(const QString& appDir, const QString& configDir)
{
    AppDir = QDir(appDir).absolutePath() + QLatin1Char('/');
    RprDir = AppDir + QStringLiteral("Files/Rpr/");
    PrtDir = AppDir + QStringLiteral("Files/Prt/");
    MdlDocDir = AppDir + QStringLiteral("Files/MdlDoc/");
    DatabasePath = AppDir + QStringLiteral("vlbrk.mdb");
    LangFilePath = AppDir + QStringLiteral("vlbrk.lng");
    CurrentUserName = QStringLiteral("Admin");
    CurrencySymbol = QLocale::system().currencySymbol(QLocale::CurrencySymbol);

    QString config = configDir;
    if (config.isEmpty())
        config = QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)).filePath(QStringLiteral("Velbrosket"));
    QDir().mkpath(config);
    g_local = std::make_unique<IniFile>(QDir(config).filePath(QStringLiteral("Velbrosket.ini")));
    // The workplace's fiscal register keeps its files beside the workplace settings.
    SetFiscalDriverFolder(config);
    g_shared.clear();

    // Each running copy keeps its temporary files in a folder of its own, so that the clean-up
    // at exit never touches the files of another copy.
    const QString temp = QDir(QDir::tempPath()).filePath(QStringLiteral("vlbrk-%1").arg(QCoreApplication::applicationPid()));
    QDir().mkpath(temp);
    TempFilePrefix = QDir(temp).filePath(QStringLiteral("vlbrk_tmp_"));
}
