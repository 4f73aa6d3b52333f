/*
 * Decides where the program's data lives and opens it. When the [DB] section of vlbrk.cfg yields
 * no server connection string, the program uses the encrypted file vlbrk.mdb in the program
 * folder, with a key built from a scrambled source; otherwise it reaches PostgreSQL through a
 * composed libpq string. ProgramDatabaseParams, ProgramDatabaseName, ProgramDatabaseMissing,
 * ProgramDatabaseCheck and OpenProgramDatabase each ask DatabaseServer, so they all make the same
 * choice. For a server, a password found in the settings stops OpenProgramDatabase before it
 * connects. A CantOpen failure is rethrown with text from the resource strings here that says what
 * failed and what to check.
 */
#include "databasefile.h"

#include "core/gunit_rs.h"
#include "core/programcfg.h"

#include "platform/db/pgconnection.h"
#include "platform/db/pgconninfo.h"
#include "platform/i18n/resourcestring.h"

#include <sqlcipher/sqlite3.h>

#include <QDir>
#include <QFileInfo>

// What failed when the program connected to its server, and what to check.
VLBRK_RESOURCESTRING(dbserver, rs001,
                     "Сервер базы данных %1 не отвечает. Проверьте, что сервер включён и PostgreSQL на нём запущен, имя "
                     "сервера и порт (Host и Port в разделе [DB] файла vlbrk.cfg), сеть и межсетевой экран.")
VLBRK_RESOURCESTRING(dbserver, rs002,
                     "Сертификат сервера базы данных %1 не заслуживает доверия (или сервер не предлагает TLS). Проверьте, "
                     "что сертификат сервера выдан на имя %1 и подписан центром, сертификат которого лежит в "
                     "~/.postgresql/root.crt (или в файле SslRootCert раздела [DB] файла vlbrk.cfg).")
VLBRK_RESOURCESTRING(dbserver, rs003,
                     "Сервер базы данных %1 не принял пользователя %2. Проверьте имя пользователя (User в разделе [DB] "
                     "файла vlbrk.cfg), его пароль в файле паролей ~/.pgpass (или в файле, который называет PGPASSFILE) "
                     "и разрешение входа для него на сервере (pg_hba.conf).")
VLBRK_RESOURCESTRING(dbserver, rs004,
                     "На сервере %1 нет базы данных %2 (или пользователю %3 не разрешено к ней подключаться). Проверьте имя "
                     "базы (Database в разделе [DB] файла vlbrk.cfg); пустую базу программы создаёт vlbrk-newdb --server.")
VLBRK_RESOURCESTRING(dbserver, rs005, "Не удалось подключиться к серверу базы данных %1.")
VLBRK_RESOURCESTRING(dbserver, rs006,
                     "Пароль сервера базы данных не хранится в vlbrk.cfg. Удалите его оттуда и запишите в файл паролей "
                     "~/.pgpass (или в файл, который называет PGPASSFILE).")

QString DatabaseFilePath(const QString& appDir) { return QDir(appDir).filePath(QStringLiteral("vlbrk.mdb")); }

// Each character is XORed with a number that depends on its position, reduced modulo 127, and
// raised by 32 when it falls below 32. The result therefore keeps the input's length and holds
// only codes 32 to 126. For n = 4, h = 1, so positions 0..3 use k = 1, 1, 2, 3. For the input "AB"
// (n = 2, h = 0), the output is 65^0 = 65 'A' and 66^1 = 67 'C'. An empty input returns empty.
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

// Every character of the password is in 32..126, so the UTF-8 key has exactly one byte per
// character.
QByteArray DatabaseKey(const QString& appDir) { return DatabasePassword(StoredPasswordSource(appDir)).toUtf8(); }

QString CheckDatabaseFile(const QString& path)
{
    // The probe opens the file without a key. An encrypted database refuses, so Refused is the
    // good outcome and gives empty text. A file that opens without a key gets gunit::rs012, and
    // any other failure gets the engine's own message.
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

namespace {

// Values are trimmed, so a key that holds only spaces counts as unset.
QString dbSetting(const QString& appDir, const char* key)
{
    return ProgramCfgValue(appDir, QStringLiteral("DB"), QLatin1String(key)).trimmed();
}

// The settings' password, if any: never used, only refused.
bool PasswordInSettings(const QString& appDir)
{
    // A password counts whether it is the [DB] Password key or a password keyword inside the
    // composed server string, which also covers one written into Server.
    if (!dbSetting(appDir, "Password").isEmpty())
        return true;
    const QString server = DatabaseServer(appDir);
    try {
        return !db::pg::connSetting(db::pg::parseConnInfo(server), QStringLiteral("password")).isEmpty();
    } catch (const EDatabaseError&) {
        return false;  // the driver says what it can't read
    }
}

}  // namespace

QString DatabaseServer(const QString& appDir)
{
    // Each vlbrk.cfg key with the libpq keyword it becomes; present keys are appended after
    // whatever the Server string already gave.
    static const std::pair<const char*, const char*> keys[] = {{"Host", "host"},       {"Port", "port"},
                                                               {"Database", "dbname"}, {"User", "user"},
                                                               {"SslMode", "sslmode"}, {"SslRootCert", "sslrootcert"},
                                                               {"SslCert", "sslcert"}, {"SslKey", "sslkey"}};
    const QString server = dbSetting(appDir, "Server");
    db::pg::ConnSettings settings;
    try {
        settings = db::pg::parseConnInfo(server);
    } catch (const EDatabaseError&) {
        return server;  // the driver says what it can't read
    }
    for (const auto& [key, keyword] : keys) {
        const QString value = dbSetting(appDir, key);
        if (!value.isEmpty())
            settings.append({QLatin1String(keyword), value});
    }
    // Neither Server nor any key gave a keyword: the empty result is what every caller takes to
    // mean the file.
    if (settings.isEmpty())
        return {};
    // TLS with certificate checking is added only when no sslmode is set at all and the host is
    // one isLocalHost rejects. For example, a remote Host with no SslMode gets
    // sslmode=verify-full, while SslMode=disable is kept as written.
    if (db::pg::connSetting(settings, QStringLiteral("sslmode")).isEmpty() &&
        !db::pg::isLocalHost(db::pg::connSetting(settings, QStringLiteral("host"))))
        settings.append({QStringLiteral("sslmode"), QStringLiteral("verify-full")});
    return db::pg::composeConnInfo(settings);
}

QString ServerConnectFailureText(const QString& conninfo, const QString& serverMessage)
{
    db::pg::ConnSettings settings;
    db::pg::ConnectFailure failure = db::pg::ConnectFailure::Other;
    // An unparsable conninfo leaves settings empty and failure as Other, so the text falls back to
    // rs005 with the defaults below.
    try {
        settings = db::pg::parseConnInfo(conninfo);
        failure = db::pg::diagnoseConnection(conninfo);
    } catch (const EDatabaseError&) {}
    // Each value is taken in order: the keyword in the string, else its PG environment variable,
    // else the fallback. The database falls back to the user name, as libpq does.
    const auto setting = [&settings](const char* keyword, const char* environment, const QString& fallback) {
        QString value = db::pg::connSetting(settings, QLatin1String(keyword));
        if (value.isEmpty())
            value = qEnvironmentVariable(environment);
        return value.isEmpty() ? fallback : value;
    };
    const QString host = setting("host", "PGHOST", QStringLiteral("localhost"));
    const QString port = setting("port", "PGPORT", QStringLiteral("5432"));
    const QString user = setting("user", "PGUSER", qEnvironmentVariable("USER"));
    const QString database = setting("dbname", "PGDATABASE", user);
    // A host starting with '/' is a socket directory and is shown without a port; host srv with
    // port 5433 shows as "srv:5433".
    const QString server = host.startsWith(QLatin1Char('/')) ? host : host + QLatin1Char(':') + port;
    QString text;
    switch (failure) {
    case db::pg::ConnectFailure::Unreachable:
        text = dbserver::rs001.text().arg(server);
        break;
    case db::pg::ConnectFailure::Certificate:
        // The certificate message names only the host, since the certificate must be issued for
        // that name.
        text = dbserver::rs002.text().arg(host);
        break;
    case db::pg::ConnectFailure::Authentication:
        text = dbserver::rs003.text().arg(server, user);
        break;
    case db::pg::ConnectFailure::NoDatabase:
        text = dbserver::rs004.text().arg(server, database, user);
        break;
    case db::pg::ConnectFailure::None:
    case db::pg::ConnectFailure::Other:
        text = dbserver::rs005.text().arg(server);
        break;
    }
    // The server's own message follows after a blank line, only when there is one.
    return serverMessage.isEmpty() ? text : text + QStringLiteral("\n\n") + serverMessage;
}

db::ConnectParams ProgramDatabaseParams(const QString& appDir, db::OpenMode mode)
{
    db::ConnectParams params;
    params.mode = mode;
    params.database = DatabaseServer(appDir);
    // No server means the SQLCipher file with its key; a server connection gets no key here.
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
    // The file is named with the platform's separators; a server is named by its full connection
    // string.
    return server.isEmpty() ? QDir::toNativeSeparators(DatabaseFilePath(appDir)) : server;
}

bool ProgramDatabaseMissing(const QString& appDir)
{
    // A server is never reported missing here; its absence shows only when connecting.
    return DatabaseServer(appDir).isEmpty() && !QFileInfo::exists(DatabaseFilePath(appDir));
}

QString ProgramDatabaseCheck(const QString& appDir)
{
    // Only the file gets a pre-check; for a server the check is always empty.
    return DatabaseServer(appDir).isEmpty() ? CheckDatabaseFile(DatabaseFilePath(appDir)) : QString();
}

void OpenProgramDatabase(db::Database& database, const QString& appDir, db::OpenMode mode)
{
    const db::ConnectParams params = ProgramDatabaseParams(appDir, mode);
    if (params.protocol != QLatin1String(db::PostgreSqlProtocol)) {
        database.connect(params);
        return;
    }
    // This check runs before any connection attempt and reuses SQLITE_CANTOPEN and CantOpen, so
    // callers handle it like any other failure to open.
    if (PasswordInSettings(appDir))
        throw EDatabaseError(dbserver::rs006.text(), SQLITE_CANTOPEN, TDbErrorKind::CantOpen);
    try {
        database.connect(params);
    } catch (const EDatabaseError& e) {
        // Only failures to open get the explanatory text; other errors pass through unchanged, and
        // the rethrow keeps the original code and kind.
        if (e.kind() != TDbErrorKind::CantOpen)
            throw;
        throw EDatabaseError(ServerConnectFailureText(params.database, e.message()), e.code(), e.kind());
    }
}
