#include "schema.h"

#include "core/passwordhash.h"

#include <sqlcipher/sqlite3.h>

#include <QFile>
#include <QFileInfo>
#include <QUuid>

static void initSchemaResources() { Q_INIT_RESOURCE(vlbrk_schema); }

static QString readResource(const QString& name)
{
    initSchemaResources();
    QFile file(name);
    if (!file.open(QIODevice::ReadOnly))
        throw EAppError(QStringLiteral("Missing resource %1").arg(name));
    return QString::fromUtf8(file.readAll());
}

QString SchemaSql() { return readResource(QStringLiteral(":/schema/schema.sql")); }

QString FirstRowsSql() { return readResource(QStringLiteral(":/schema/firstrows.sql")); }

QString NewDatabaseId() { return QUuid::createUuid().toString(QUuid::WithoutBraces); }

void CreateSchemaAndFirstRows(db::Database& database)
{
    const QString dbid = NewDatabaseId();
    const QString adminPassword = HashPassword(QString());
    db::Transaction transaction(database);
    database.exec(SchemaSql());
    for (const QString& sql : db::splitStatements(FirstRowsSql())) {
        db::Statement statement(database, sql);
        if (statement.parameterIndex(QStringLiteral("pDBID")) > 0)
            statement.bind(QStringLiteral("pDBID"), dbid);
        if (statement.parameterIndex(QStringLiteral("pAdminPwd")) > 0)
            statement.bind(QStringLiteral("pAdminPwd"), adminPassword);
        statement.execute();
    }
    transaction.commit();
}

void CreateDatabase(const QString& path, const QByteArray& key)
{
    if (QFileInfo::exists(path))
        throw EDatabaseError(QStringLiteral("The file already exists: %1").arg(path), SQLITE_CANTOPEN);
    db::Database database;
    database.create(path, key);
    try {
        CreateSchemaAndFirstRows(database);
    } catch (...) {
        database.close();
        QFile::remove(path);
        QFile::remove(db::SessionLock::lockFilePath(path));
        throw;
    }
    database.close();
}
