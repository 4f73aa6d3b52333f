#pragma once
// The program's database connection, over either engine: the encrypted file (the default, for
// one machine; filedatabase.h) or a PostgreSQL server (for several workstations;
// pgconnection.h). The data module, the windows, the reports and the updater hold a Database
// and its Statements and never ask which engine carries them; what differs between the engines
// lives below this class. Values travel as engine.h says.
#include "platform/db/driver.h"
#include "platform/db/engine.h"
#include "platform/db/filedatabase.h"

#include <QByteArray>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>

struct sqlite3;
struct sqlite3_stmt;

namespace db {

class Statement;

class Database final : public Connection {
public:
    Database();
    ~Database() override;
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    // Opens an existing database file with its key; raises EDatabaseError when the key is
    // wrong, the file is not a database, or an exclusive open meets another session (on the
    // session list or, listed or not, by the engine's locks on the file).
    void open(const QString& path, const QByteArray& key, OpenMode mode = OpenMode::Shared);
    // Creates a new encrypted file (fails when it exists) and keeps it open, shared.
    void create(const QString& path, const QByteArray& key);
    // Connects through the engine of params.protocol ("sqlcipher": params.database is the
    // file; "postgresql": params.database is the server's connection string).
    void connect(const ConnectParams& params);
    void close() override;

    bool isOpen() const override { return m_engine && m_engine->isOpen(); }
    bool likeFoldsAsTheProgram() const override { return m_engine && m_engine->likeFoldsAsTheProgram(); }
    OpenMode mode() const;
    // The database file, or the server's database.
    QString path() const;
    // The file engine's handle; null on a server.
    sqlite3* handle() const;

    void exec(const QString& sql) override;

    // All committed changes stand in the database itself (a file's write-ahead log written
    // back); tools call it before they copy or compact a file. False when a reader kept part.
    bool checkpoint();
    // Gives the space of deleted rows back: the file is rewritten in place (interrupted, when
    // given, is asked now and then and stops it by answering true); a server vacuums.
    void vacuum(const std::function<bool()>& interrupted = {});
    QString journalMode();
    void keepStatisticsCurrent();
    static constexpr int StatisticsMinRows = FileDatabase::StatisticsMinRows;

    // Statements prepared once and kept for the next use of the same text.
    std::unique_ptr<Statement> prepare(const QString& sql);
    void release(std::unique_ptr<Statement> statement);
    std::unique_ptr<Cursor> newCursor(const QString& sql) override;
    std::unique_ptr<Cursor> reuseCursor(const QString& sql) override;
    void keepCursor(std::unique_ptr<Cursor> cursor) override;

    Connection* leaseReader() override;
    void returnReader(Connection* reader) override;
    int readerCount() const;

    QPair<qint64, qint64> changeMark() override;
    std::vector<TableColumn> tableColumns(const QString& table) override;
    QString rowIdColumn() const override;
    bool hasIndex(const QString& name);
    bool hasTrigger(const QString& name);

    using CommitListener = Engine::CommitListener;
    // Kept across reconnections.
    void setCommitListener(CommitListener listener);
    size_t uncommittedRowCount() const;
    void dropUncommittedRows(size_t mark);

    // SQL functions of the program's own for the file's engine, on this connection and every
    // reader it opens; a server carries its functions in its database.
    void addFunctions(const std::function<void(sqlite3*)>& registration);

    qint64 lastInsertId() const override;
    int changes() const override;
    bool inTransaction() const override;

    int connectedSessionCount() const;
    bool sessionListed() const;
    bool sessionsMayBeUnlisted() const;
    // Milliseconds a statement waits for another session's lock before it fails as busy.
    void setLockTimeout(int ms);

    static constexpr int BusyTimeoutMs = FileDatabase::BusyTimeoutMs;
    static constexpr int KeptIdleReaders = FileDatabase::KeptIdleReaders;

    void addPendingRead(PendingRead* reader) override;
    void removePendingRead(PendingRead* reader) override;
    void finishPendingReads() override;

    // The engine itself (tests and tools that need what only one engine has).
    Engine* engine() const { return m_engine.get(); }

private:
    Engine& connected() const;
    void adopt(std::unique_ptr<Engine> engine);

    std::unique_ptr<Engine> m_engine;
    CommitListener m_commitListener;
};

// A statement of a Database: bind parameters (":pNm", by name or 1-based index), step through
// its rows, or run it to the end.
class Statement final : public Cursor {
public:
    Statement(Database& db, const QString& sql);
    Statement(Database& db, std::unique_ptr<Cursor> cursor);
    ~Statement() override;
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    Database& database() const { return m_database; }
    Connection& connection() const override { return m_database; }
    const QString& text() const override { return m_cursor->text(); }
    // The file engine's statement handle; null on a server.
    sqlite3_stmt* handle() const;
    // Gives up the engine's statement (to keep it for the same text).
    std::unique_ptr<Cursor> takeCursor() { return std::move(m_cursor); }

    QStringList parameterNames() const override { return m_cursor->parameterNames(); }
    int parameterIndex(const QString& name) const override { return m_cursor->parameterIndex(name); }
    void bind(const QString& name, const QVariant& value) override { m_cursor->bind(name, value); }
    void bind(int index, const QVariant& value) override { m_cursor->bind(index, value); }
    void clearBindings() override { m_cursor->clearBindings(); }
    bool step() override { return m_cursor->step(); }
    void execute() override { m_cursor->execute(); }
    qint64 executeAndReadBackKey() override { return m_cursor->executeAndReadBackKey(); }
    void reset() override { m_cursor->reset(); }
    int columnCount() const override { return m_cursor->columnCount(); }
    QString columnName(int column) const override { return m_cursor->columnName(column); }
    QString columnDeclType(int column) const override { return m_cursor->columnDeclType(column); }
    QString columnTable(int column) const override { return m_cursor->columnTable(column); }
    QString columnOrigin(int column) const override { return m_cursor->columnOrigin(column); }
    ValueKind kind(int column) const override { return m_cursor->kind(column); }
    bool isNull(int column) const override { return m_cursor->isNull(column); }
    QVariant value(int column) const override { return m_cursor->value(column); }
    qint64 int64(int column) const override { return m_cursor->int64(column); }
    double real(int column) const override { return m_cursor->real(column); }
    QString text(int column) const override { return m_cursor->text(column); }
    QByteArray blob(int column) const override { return m_cursor->blob(column); }
    QByteArrayView bytes(int column) const override { return m_cursor->bytes(column); }
    bool restartsCheaply() const override { return m_cursor->restartsCheaply(); }

private:
    Database& m_database;
    std::unique_ptr<Cursor> m_cursor;
};

// Runs an insert and reads back the key of its new row on the same connection, in one step.
inline qint64 insertAndReadBackKey(Cursor& insert) { return insert.executeAndReadBackKey(); }

// A transaction that rolls back unless committed. Immediate takes the write lock at once,
// which read-modify-write sequences need so that two sessions never deadlock on upgrade.
class Transaction {
public:
    enum class Kind { Deferred, Immediate };
    explicit Transaction(Database& db, Kind kind = Kind::Immediate);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    void commit();

private:
    Database& m_db;
    bool m_active = false;
};

}  // namespace db
