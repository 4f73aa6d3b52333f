#pragma once
// Drivers make connections by protocol name: "sqlcipher" is the program's own encrypted file,
// "postgresql" a PostgreSQL server (the program's Database connects to either, database.h),
// "ZProxySQL" sends each statement to a proxy process over TCP (zproxysql.h), once registered.
// The datasets work over any of them.
#include "platform/db/connection.h"
#include "platform/db/engine.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <memory>

namespace db {

struct ConnectParams {
    QString protocol;
    QString database;  // the file, for drivers that open one; a server's connection string
    QByteArray key;
    OpenMode mode = OpenMode::Shared;
    QStringList properties;  // "name=value" lines, the connection's Properties
};

class Driver {
public:
    virtual ~Driver() = default;
    virtual QString protocol() const = 0;
    // Raises EDatabaseError when the connection can't be made.
    virtual std::unique_ptr<Connection> connect(const ConnectParams& params) = 0;
};

inline constexpr const char* SqlCipherProtocol = "sqlcipher";

// Adds a driver, or replaces the one of the same protocol.
void RegisterDriver(std::shared_ptr<Driver> driver);
// The driver of a protocol (letter case ignored), null when none is registered.
std::shared_ptr<Driver> FindDriver(const QString& protocol);
// Connects through the driver of params.protocol; an unknown protocol raises EDatabaseError.
std::unique_ptr<Connection> Connect(const ConnectParams& params);

}  // namespace db
