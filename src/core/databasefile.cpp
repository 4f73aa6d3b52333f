#include "databasefile.h"

#include "core/gunit_rs.h"
#include "core/programcfg.h"

#include <QDir>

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

void OpenProgramDatabase(db::Database& database, const QString& appDir, db::OpenMode mode)
{
    database.open(DatabaseFilePath(appDir), DatabaseKey(appDir), mode);
}
