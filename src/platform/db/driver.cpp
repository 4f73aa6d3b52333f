/*
 * Keeps one process-wide list of drivers behind a mutex, seeded with the encrypted-file driver and
 * the PostgreSQL driver. RegisterDriver swaps in a driver over one whose protocol matches,
 * ignoring letter case, or appends it. FindDriver returns the first match. Connect looks up
 * params.protocol and hands the whole params to that driver.
 */
#include "driver.h"

#include "platform/db/filedatabase.h"
#include "platform/db/pgconnection.h"

#include <QMutex>
#include <vector>

namespace db {

namespace {

class SqlCipherDriver final : public Driver {
public:
    QString protocol() const override { return QString::fromLatin1(SqlCipherProtocol); }
    std::unique_ptr<Connection> connect(const ConnectParams& params) override
    {
        // Properties are set before open is called, while the server connection below gets them
        // only after connect returns.
        auto database = std::make_unique<FileDatabase>();
        database->Properties = params.properties;
        database->open(params.database, params.key, params.mode);
        return database;
    }
};

class PostgreSqlDriver final : public Driver {
public:
    QString protocol() const override { return QString::fromLatin1(PostgreSqlProtocol); }
    std::unique_ptr<Connection> connect(const ConnectParams& params) override
    {
        std::unique_ptr<PgConnection> connection = PgConnection::connect(params.database, params.mode);
        connection->Properties = params.properties;
        return connection;
    }
};

struct Registry {
    QMutex mutex;
    // Both built-in drivers are present from the registry's first use, so they are found without
    // any registration.
    std::vector<std::shared_ptr<Driver>> drivers{std::make_shared<SqlCipherDriver>(), std::make_shared<PostgreSqlDriver>()};
};

Registry& registry()
{
    // A function-local static is built on the first call, and C++ makes that first construction
    // thread-safe.
    static Registry r;
    return r;
}

}  // namespace

void RegisterDriver(std::shared_ptr<Driver> driver)
{
    if (!driver)
        return;
    Registry& r = registry();
    const QMutexLocker lock(&r.mutex);
    for (auto& d : r.drivers) {
        if (d->protocol().compare(driver->protocol(), Qt::CaseInsensitive) == 0) {
            // The replacement takes the old one's place in the list; a caller still holding the
            // old driver keeps it alive through its shared_ptr.
            d = std::move(driver);
            return;
        }
    }
    r.drivers.push_back(std::move(driver));
}

std::shared_ptr<Driver> FindDriver(const QString& protocol)
{
    Registry& r = registry();
    const QMutexLocker lock(&r.mutex);
    for (const auto& d : r.drivers)
        if (d->protocol().compare(protocol, Qt::CaseInsensitive) == 0)
            return d;
    return nullptr;
}

std::unique_ptr<Connection> Connect(const ConnectParams& params)
{
    // The shared_ptr copy keeps the driver alive even if it is replaced meanwhile, and connect
    // runs outside the registry's lock.
    const std::shared_ptr<Driver> driver = FindDriver(params.protocol);
    if (!driver)
        throw EDatabaseError(QStringLiteral("No database driver for the protocol \"%1\"").arg(params.protocol), 0);
    return driver->connect(params);
}

}  // namespace db
