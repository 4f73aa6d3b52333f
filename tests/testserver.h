#pragma once
// The PostgreSQL server of a test run: the throwaway cluster that scripts/pg-cluster starts
// (CTest's fixture "pg_cluster" does it for the tests labelled "pg"). VLBRK_TEST_SERVER names the
// file holding the cluster's connection string; with it set, a test's databases live on the
// server (a new database for each, dropped when the test is done with it), without it in files.
// A test told to use the server that can't reach it fails: it never falls back to the file.
#include "platform/db/database.h"
#include "platform/db/pgconnection.h"

#include <libpq-fe.h>

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <atomic>
#include <memory>

namespace testserver {

inline bool Active() { return !qEnvironmentVariableIsEmpty("VLBRK_TEST_SERVER"); }

// The cluster's connection string (to its "postgres" database).
inline QString AdminConnection()
{
    QFile file(qEnvironmentVariable("VLBRK_TEST_SERVER"));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("VLBRK_TEST_SERVER names no readable file: %s", qPrintable(file.fileName()));
    return QString::fromUtf8(file.readAll()).trimmed();
}

// Runs a statement on the cluster's own database (creating and dropping databases).
inline void Admin(const QString& sql)
{
    PGconn* conn = PQconnectdb(AdminConnection().toUtf8().constData());
    if (PQstatus(conn) != CONNECTION_OK) {
        const QByteArray message = PQerrorMessage(conn);
        PQfinish(conn);
        qFatal("The test server can't be reached: %s", message.constData());
    }
    PGresult* r = PQexec(conn, sql.toUtf8().constData());
    const bool ok = PQresultStatus(r) == PGRES_COMMAND_OK || PQresultStatus(r) == PGRES_TUPLES_OK;
    const QByteArray message = PQresultErrorMessage(r);
    PQclear(r);
    PQfinish(conn);
    if (!ok)
        qFatal("The test server refused \"%s\": %s", qPrintable(sql), message.constData());
}

// A new empty database on the server, dropped when the object goes: Connection() is what the
// program's settings ([DB] Server) take.
class Database {
public:
    Database()
    {
        static std::atomic<int> counter{0};
        m_name = QStringLiteral("vlbrk_t%1_%2").arg(QCoreApplication::applicationPid()).arg(++counter);
        Admin(QStringLiteral("CREATE DATABASE %1 STRATEGY FILE_COPY").arg(m_name));
    }
    ~Database() { Admin(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(m_name)); }
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    QString Connection() const { return AdminConnection() + QStringLiteral(" dbname=") + m_name; }
    db::ConnectParams Params(db::OpenMode mode = db::OpenMode::Shared) const
    {
        db::ConnectParams params;
        params.protocol = QString::fromLatin1(db::PostgreSqlProtocol);
        params.database = Connection();
        params.mode = mode;
        return params;
    }

private:
    QString m_name;
};

}  // namespace testserver
