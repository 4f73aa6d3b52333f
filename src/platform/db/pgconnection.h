#pragma once
// The PostgreSQL engine, on libpq: the database of several workstations. It behaves as the
// file does for the program:
//   - statements are sent with their values bound, never pasted into the text;
//   - one session writes at a time (each write and each immediate transaction takes the
//     database's write lock, waiting at most the lock timeout, then failing as busy), so that
//     the program's read-modify-write steps are safe as on the file;
//   - a failed statement inside a transaction undoes only itself (the transaction goes on);
//   - the key of an insert comes back with it (RETURNING);
//   - a list that reads its rows on demand reads them on a connection of its own, through a
//     cursor in pieces, in the state of the moment it opened;
//   - the change mark is the database's counter of committed writes (each statement that writes
//     a table moves it, in its transaction) and this connection's own writes;
//   - the rows each commit wrote come back to the writing session from the tables' triggers
//     (LISTEN/NOTIFY), for the change notices;
//   - sessions hold a shared lock of the database; an exclusive connection holds it alone.
// The SQL goes through the dialect (pgdialect.h); the server functions (pgfunctions.h) are
// installed by the first connection to a database that lacks them.
#include "platform/db/engine.h"
#include "platform/db/pgdialect.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <memory>
#include <vector>

typedef struct pg_conn PGconn;
typedef struct pg_result PGresult;
typedef unsigned int Oid;

namespace db {

inline constexpr const char* PostgreSqlProtocol = "postgresql";

class PgCursor;

// A result the connection owns until it is given back.
struct PgResultFree {
    void operator()(PGresult* r) const;
};
using PgResult = std::unique_ptr<PGresult, PgResultFree>;

class PgConnection final : public Engine {
public:
    // Connects with a libpq connection string (host, port, dbname, user; the password comes
    // from the user's password file, never from the program). Raises EDatabaseError.
    static std::unique_ptr<PgConnection> connect(const QString& conninfo, OpenMode mode = OpenMode::Shared);
    ~PgConnection() override;
    PgConnection(const PgConnection&) = delete;
    PgConnection& operator=(const PgConnection&) = delete;

    bool isOpen() const override { return m_conn != nullptr; }
    void close() override;
    void exec(const QString& sql) override;
    std::unique_ptr<Cursor> newCursor(const QString& sql) override;
    std::unique_ptr<Cursor> reuseCursor(const QString& sql) override;
    void keepCursor(std::unique_ptr<Cursor> cursor) override;
    Connection* leaseReader() override;
    void returnReader(Connection* reader) override;
    QPair<qint64, qint64> changeMark() override;
    qint64 lastInsertId() const override { return m_lastInsertId; }
    int changes() const override { return m_changes; }
    std::vector<TableColumn> tableColumns(const QString& table) override;
    // The tables of the program's structure, as it names them.
    QStringList tableNames();
    // The column each index of a table begins with, one per index.
    QStringList indexLeadingColumns(const QString& table);
    QString rowIdColumn() const override { return QString(); }

    OpenMode mode() const override { return m_mode; }
    QString location() const override;
    bool inTransaction() const override;
    void setCommitListener(CommitListener listener) override;
    int connectedSessionCount() const override;
    void vacuum(const std::function<bool()>& interrupted) override;
    int readerCount() const override { return int(m_readers.size()); }
    void setLockTimeout(int ms) override;
    bool hasIndex(const QString& name) override;
    bool hasTrigger(const QString& name) override;

    // The code of a failure because the server dropped the connection (restarted, the network
    // down): a failure to reach the database (TDbErrorKind::IoError), which passes once it is back.
    static constexpr int LostConnectionCode = 10 | (64 << 8);

    // Readers kept open for the next lists once theirs are done: a list reads on two (its
    // order's keys, and its rows by key), and a new one costs a connection and a session whose
    // first statements the server plans from cold caches (many times what a warm one takes).
    static constexpr int KeptIdleReaders = 4;
    // Milliseconds a statement waits for a lock of another session.
    static constexpr int LockTimeoutMs = 15000;

    // ---- for the cursors
    PGconn* handle() const { return m_conn; }
    bool isReader() const { return m_isReader; }
    // Where a result column comes from: its table and column as spelled, and its declared type.
    struct ColumnSource {
        QString table;
        QString column;
        QString declType;
    };
    ColumnSource columnSource(Oid table, int column);
    // A name of a result as the database's description spells it (else as given).
    QString spelledName(const QString& lower) const;
    // The table's INTEGER PRIMARY KEY column (server name), empty when it has none.
    QString integerKey(const QString& table);
    // A new name for a prepared statement or a cursor of this connection.
    QByteArray newName(const char* prefix);
    // The cursors of this connection, given up when it closes.
    void attach(PgCursor* cursor);
    void detach(PgCursor* cursor);
    // A prepared statement no cursor uses any more.
    void forgetPrepared(const QByteArray& name);

    // One command of a round trip.
    struct Command {
        enum Kind { Text, Prepared, Prepare } kind = Text;
        QByteArray text{};  // the statement (Text) or the prepared statement's name (Prepared, Prepare)
        QByteArray query{};  // Prepare: the statement
        const std::vector<Oid>* types = nullptr;
        const std::vector<const char*>* values = nullptr;
        const std::vector<int>* lengths = nullptr;
        const std::vector<int>* formats = nullptr;
    };
    // Runs commands in one round trip and gives their results; what a statement needs around
    // it (the write lock for a write, a savepoint inside a transaction, so that a failure undoes
    // only the statement) is added here. Raises EDatabaseError for the first that fails.
    std::vector<PgResult> run(const std::vector<Command>& commands, pg::StatementKind kind);
    // A statement or a script without parameters.
    PgResult simple(const QString& sql);
    // The cursor ran a statement of this kind (and an insert gave this key).
    void ran(pg::StatementKind kind, const PGresult* result);
    // Ends a reader's read-only transaction. Nothing it did is kept, so the reader does not
    // wait for the server's answer: it is taken before the reader's next statement.
    void endReadTransaction();
    void setLastInsertId(qint64 key) { m_lastInsertId = key; }

    [[noreturn]] void raise(const PGresult* result) const;

private:
    PgConnection() = default;
    void open(const QString& conninfo, OpenMode mode, bool reader);
    void installServerFunctions();
    // Takes this session's place among the database's sessions (shared, or alone when exclusive).
    void joinSessions();
    // A connection the server or the network dropped is made again before the next statement.
    void reviveIfLost();
    void loadNames();
    void execOne(const QString& sql);
    void controlTransaction(const pg::Translation& t);
    // BEGIN, the write lock and the change mark under it, in one round trip.
    void beginImmediate();
    // The answer to a statement sent without waiting, taken before anything else is sent.
    void takeAnswerInFlight();
    static QByteArray writeLockSql();
    // The notifications of rows committed; delivered when no transaction is open.
    void takeNotifications();
    struct TableInfo {
        Oid oid = 0;
        QString name;  // as spelled
        std::vector<TableColumn> columns;
        std::vector<int> attnums;  // of each column
        QString integerKey;  // server name
    };
    const TableInfo* table(const QString& name);
    const TableInfo* table(Oid oid);
    // Describes the tables the condition selects; the first of them (by key) is returned.
    const TableInfo* loadTable(const QByteArray& condition, const QByteArray& value);
    bool loadAllTables();  // false when done already
    void readyTextComparison();
    void forgetTables();

    PGconn* m_conn = nullptr;
    QString m_conninfo;
    OpenMode m_mode = OpenMode::Shared;
    bool m_isReader = false;
    bool m_writeLockHeld = false;  // in the transaction open
    bool m_rollbackInFlight = false;  // a reader's ROLLBACK sent, its answer not taken yet
    // The change mark read while this session holds the write lock: no other session writes
    // meanwhile, so it holds until this session writes or the transaction ends (-1: none).
    qint64 m_markUnderLock = -1;
    std::vector<std::pair<QByteArray, bool>> m_savepoints;  // name, write lock held when it was set
    qint64 m_lastInsertId = 0;
    int m_changes = 0;
    qint64 m_ownWrites = 0;
    quint64 m_nameCounter = 0;
    CommitListener m_commitListener;
    RowChanges m_committed;
    bool m_listening = false;
    QHash<QString, QString> m_names;  // lower case -> as the description spells it
    QHash<QString, std::shared_ptr<TableInfo>> m_tablesByName;
    QHash<Oid, std::shared_ptr<TableInfo>> m_tablesByOid;
    bool m_allTablesLoaded = false;
    pg::DescribedTables m_described;
    std::vector<std::unique_ptr<Cursor>> m_kept;  // most recently kept first
    std::vector<QByteArray> m_unusedPrepared;
    std::vector<PgCursor*> m_cursors;
    std::vector<std::unique_ptr<PgConnection>> m_readers;
    std::vector<PgConnection*> m_idleReaders;
};

}  // namespace db
