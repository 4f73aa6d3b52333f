#pragma once
// What every database engine of the program offers beyond a plain connection (connection.h):
// the encrypted file (filedatabase.h) and the PostgreSQL server (pgconnection.h) are engines;
// db::Database (database.h) is the one connection the program holds, over either of them.
// Values travel alike on both: an invalid QVariant is Null, dates as the text
// "yyyy-MM-dd HH:mm:ss", Currency as a number of at most four decimals.
#include "platform/db/connection.h"
#include "platform/errors.h"

#include <QDateTime>
#include <QString>
#include <QVariant>
#include <functional>
#include <vector>

namespace db {

// The stored text form of a date-time and its conversions.
inline constexpr const char* DateTimeFormat = "yyyy-MM-dd HH:mm:ss";
QString dateTimeToText(const QDateTime& value);
QDateTime dateTimeFromText(const QString& text);

// How a statement's parameter takes a value, on any connection: Null, Integer (whole numbers and
// yes/no), Real (doubles and Currency), Blob (bytes) or Text (the rest, dates in their stored
// form); BindReal and BindText give a Real's and a Text's value in the form bound.
ValueKind BindKind(const QVariant& value);
double BindReal(const QVariant& value);
QString BindText(const QVariant& value);

enum class OpenMode { Shared, Exclusive };

// A row written on a connection, as the engine reports it: the table, the row's key (its
// INTEGER PRIMARY KEY) and what happened to it.
struct RowChange {
    enum class Kind { Added, Changed, Removed };
    QString table;
    qint64 key = 0;
    Kind kind = Kind::Changed;
};
using RowChanges = std::vector<RowChange>;

class Engine : public Connection {
public:
    virtual OpenMode mode() const = 0;
    // The database file, or the server's database as "name on host".
    virtual QString location() const = 0;
    virtual bool inTransaction() const = 0;

    // The rows each committed write of this connection wrote, in the order written: called
    // once the transaction (or a statement outside one) is committed, never for a rollback.
    using CommitListener = std::function<void(const RowChanges& rows)>;
    virtual void setCommitListener(CommitListener listener) = 0;
    // The rows written since the transaction began, where the engine counts them as they are
    // written; a savepoint rolled back drops what was written after its mark (an engine that
    // hears of its rows only at commit drops them itself).
    virtual size_t uncommittedRowCount() const { return 0; }
    virtual void dropUncommittedRows(size_t /*mark*/) {}

    // Live sessions on the database: 1 for an exclusive connection, otherwise every open
    // connection of any program or machine.
    virtual int connectedSessionCount() const = 0;
    // This connection is counted among the sessions.
    virtual bool sessionListed() const { return true; }
    // The count may miss sessions.
    virtual bool sessionsMayBeUnlisted() const { return false; }

    // All committed changes stand in the database's own storage (true where nothing waits).
    virtual bool checkpoint() { return true; }
    // Gives the space of deleted rows back and gathers the statistics again.
    virtual void vacuum(const std::function<bool()>& interrupted) = 0;
    // The file's journal mode ("wal", "delete"); empty for a server.
    virtual QString journalMode() { return {}; }
    // Keeps the statistics the engine plans its reads by current.
    virtual void keepStatisticsCurrent() {}
    // Reader connections open (idle or leased).
    virtual int readerCount() const = 0;
    // Milliseconds a statement waits for a lock held by another session before it fails as busy.
    virtual void setLockTimeout(int ms) = 0;
    // An index of that name exists.
    virtual bool hasIndex(const QString& name) = 0;
    // A trigger of that name exists.
    virtual bool hasTrigger(const QString& name) = 0;
};

// Splits a text into its statements by the engine's own rule (quotes, bracketed names, comments
// and trigger bodies keep their semicolons); parts without a statement are dropped.
QStringList splitStatements(const QString& text);

}  // namespace db
