#include "databasefile.h"

#include "core/gunit_rs.h"
#include "core/programcfg.h"

#include "platform/db/pgconnection.h"

#include <QDir>
#include <QFileInfo>

QString DatabaseFilePath(const QString& appDir) { return QDir(appDir).filePath(QStringLiteral("vlbrk.mdb")); }

QString DatabasePassword(const QString& scrambled)
{
    const int n = static_cast<int>(scrambled.size());
    const int h = (n - 1) / 2;
    QString out(n, QChar());
    for (int i = 0; i < n; ++i) {
        const int k = i < h ? h + i : i;
        int code = (k ^ scrambled.at(i).unicode()) % 127;
        if (code < 32)
            code += 32;
        out[i] = QChar(code);
    }
    return out;
}

QString StoredPasswordSource(const QString& appDir)
{
    return ProgramCfgValue(appDir, QStringLiteral("DB"), QStringLiteral("PwdSrc"), QString::fromLatin1(BuiltInPasswordSource));
}

QByteArray DatabaseKey(const QString& appDir) { return DatabasePassword(StoredPasswordSource(appDir)).toUtf8(); }

QString CheckDatabaseFile(const QString& path)
{
    const db::KeylessProbe probe = db::probeWithoutKey(path);
    switch (probe.outcome) {
    case db::KeylessProbe::Refused:
        return {};
    case db::KeylessProbe::Opened:
        return gunit::rs012;
    case db::KeylessProbe::Failed:
        break;
    }
    return probe.message;
}

QString DatabaseServer(const QString& appDir)
{
    return ProgramCfgValue(appDir, QStringLiteral("DB"), QStringLiteral("Server")).trimmed();
}

db::ConnectParams ProgramDatabaseParams(const QString& appDir, db::OpenMode mode)
{
    db::ConnectParams params;
    params.mode = mode;
    params.database = DatabaseServer(appDir);
    if (params.database.isEmpty()) {
        params.protocol = QString::fromLatin1(db::SqlCipherProtocol);
        params.database = DatabaseFilePath(appDir);
        params.key = DatabaseKey(appDir);
    } else {
        params.protocol = QString::fromLatin1(db::PostgreSqlProtocol);
    }
    return params;
}

QString ProgramDatabaseName(const QString& appDir)
{
    const QString server = DatabaseServer(appDir);
    return server.isEmpty() ? QDir::toNativeSeparators(DatabaseFilePath(appDir)) : server;
}

bool ProgramDatabaseMissing(const QString& appDir)
{
    return DatabaseServer(appDir).isEmpty() && !QFileInfo::exists(DatabaseFilePath(appDir));
}

QString ProgramDatabaseCheck(const QString& appDir)
{
    return DatabaseServer(appDir).isEmpty() ? CheckDatabaseFile(DatabaseFilePath(appDir)) : QString();
}

void OpenProgramDatabase(db::Database& database, const QString& appDir, db::OpenMode mode)
{
    database.connect(ProgramDatabaseParams(appDir, mode));
}
