#include "gunit.h"

#include "platform/fiscal/fiscaldriver.h"

#include <QCoreApplication>
#include <QDir>
#include <QLocale>
#include <QRegularExpression>
#include <QStandardPaths>

#include <limits>

#include <cerrno>
#include <signal.h>
#include <unistd.h>

QString AppDir;
QString RprDir;
QString PrtDir;
QString MdlDocDir;
QString DatabasePath;
QString LangFilePath;
QString TempFilePrefix;
const QString BuiltInUserName = QStringLiteral("Admin");
QString CurrentUserName = BuiltInUserName;
QString CurrencySymbol;

namespace {
const QString TempFolderPrefix = QStringLiteral("vlbrk-");

IniFile g_shared;
std::unique_ptr<IniFile> g_local = std::make_unique<IniFile>();
}  // namespace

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
    CurrentUserName = BuiltInUserName;
    // The locale's own currency symbol (the default locale is the user's in the program).
    CurrencySymbol = QLocale().currencySymbol(QLocale::CurrencySymbol);

    QString config = configDir;
    if (config.isEmpty())
        config =
            QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)).filePath(QStringLiteral("Velbrosket"));
    QDir().mkpath(config);
    g_local = std::make_unique<IniFile>(QDir(config).filePath(QStringLiteral("Velbrosket.ini")));
    // The workplace's fiscal register keeps its files beside the workplace settings.
    SetFiscalDriverFolder(config);
    g_shared.clear();

    // Each running copy keeps its temporary files in a folder of its own, so that the clean-up
    // at exit never touches the files of another copy.
    const QString temp = QDir(QDir::tempPath()).filePath(TempFolderPrefix + QString::number(QCoreApplication::applicationPid()));
    QDir().mkpath(temp);
    TempFilePrefix = QDir(temp).filePath(QStringLiteral("vlbrk_tmp_"));
}

int RemoveTempFoldersOfEndedSessions(const QString& tempFolder)
{
    static const QRegularExpression name(QStringLiteral("^vlbrk-([1-9][0-9]{0,9})$"));
    const qint64 ownPid = QCoreApplication::applicationPid();
    int removed = 0;
    const QFileInfoList entries =
        QDir(tempFolder).entryInfoList({TempFolderPrefix + QLatin1Char('*')}, QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
    for (const QFileInfo& entry : entries) {
        const QRegularExpressionMatch match = name.match(entry.fileName());
        if (!match.hasMatch() || entry.isSymLink() || !entry.isDir() || entry.ownerId() != uint(getuid()))
            continue;
        const qint64 pid = match.captured(1).toLongLong();
        if (pid == ownPid || pid > std::numeric_limits<pid_t>::max())
            continue;
        // A process that runs (under any user: EPERM) keeps its folder.
        if (::kill(pid_t(pid), 0) == 0 || errno != ESRCH)
            continue;
        if (QDir(entry.filePath()).removeRecursively())
            ++removed;
    }
    return removed;
}
