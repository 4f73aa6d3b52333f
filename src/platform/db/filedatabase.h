#pragma once
// The engine of the program's encrypted database file (SQLCipher) and its prepared statements,
// the default engine of db::Database (database.h). Values travel as QVariant: an invalid
// QVariant is Null; dates are bound as text in the stored format "yyyy-MM-dd HH:mm:ss";
// Currency is stored as REAL with four decimals.
#include "platform/db/engine.h"
#include "platform/db/sessionlock.h"

#include <QByteArray>
#include <QDateTime>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace db {

class FileStatement;
class FileKey;

// The kind of a failure the file's engine reports by its result code (the primary code, or an
// extended one); the code 0 is no engine's and gives Program.
TDbErrorKind EngineErrorKind(int code);
// Raises the file engine's failure: its own message and code, and their kind.
[[noreturn]] void raiseEngineError(const QString& message, int code);

class FileDatabase final : public Engine {
public:
    FileDatabase();
    ~FileDatabase() override;
    FileDatabase(const FileDatabase&) = delete;
    FileDatabase& operator=(const FileDatabase&) = delete;

    // Opens an existing file with its key; raises EDatabaseError when the key is wrong,
    // the file is not a database, or an exclusive open meets another session (on the session
    // list or, listed or not, by the engine's locks on the file).
    void open(const QString& path, const QByteArray& key, OpenMode mode = OpenMode::Shared);
    // Creates a new encrypted file (fails when it exists) and keeps it open, shared.
    void create(const QString& path, const QByteArray& key);
    void close() override;

    bool isOpen() const override { return m_db != nullptr; }
    OpenMode mode() const override { return m_mode; }
    QString location() const override { return m_path; }
    const QString& path() const { return m_path; }
    sqlite3* handle() const { return m_db; }

    // Runs one or more statements without parameters.
    void exec(const QString& sql) override;

    // Writes every committed change of the write-ahead log into the database file itself, so
    // that the file alone holds the database; tools call it before they copy or compact the
    // file. False when a reader of another connection kept part of the log.
    bool checkpoint() override;
    // Rewrites the database file in place without its free pages (the engine's VACUUM): the
    // copy goes through the journal, so a failure part-way leaves the file as it was. Needs a
    // connection without statements in progress. interrupted, when given, is asked now and
    // then and stops the rewrite by answering true (tests).
    void vacuum(const std::function<bool()>& interrupted = {}) override;
    // The journal mode of the connection ("wal" for every file this program creates or opens
    // with write access on a local disk; a file on a network share keeps "delete").
    QString journalMode() override;

    // Gathers the engine's statistics for each table of 1,000 rows or more that has none, or
    // whose rows doubled or halved since they were gathered, so that the engine reads a list
    // through the index of its order and gives its first rows at once. Done when a shared
    // connection opens; a connection that can't write leaves them as they are.
    void keepStatisticsCurrent() override;
    static constexpr int StatisticsMinRows = 1000;

    // Statements prepared once and kept for the next use of the same text (a list reopened
    // with another filter value). release() resets the statement and keeps a few of them.
    std::unique_ptr<FileStatement> prepare(const QString& sql);
    void release(std::unique_ptr<FileStatement> statement);
    std::unique_ptr<Cursor> newCursor(const QString& sql) override;
    std::unique_ptr<Cursor> reuseCursor(const QString& sql) override;
    void keepCursor(std::unique_ptr<Cursor> cursor) override;

    // Marks the state of the data: two marks are equal only while no row was written, by this
    // connection or by any other, in between (rows read between them are still current).
    QPair<qint64, qint64> changeMark() override;
    // Its LIKE is the program's own (jetfunctions.cpp).
    bool likeFoldsAsTheProgram() const override { return true; }

    // The rows each committed write of this connection wrote, in the order written: called
    // once the transaction (or a statement outside one) is committed, never for a rollback.
    // Rows written by other connections are not seen here.
    void setCommitListener(CommitListener listener) override;
    // The rows written since the transaction began; a savepoint rolled back drops what was
    // written after its mark.
    size_t uncommittedRowCount() const override { return m_uncommitted.size(); }
    void dropUncommittedRows(size_t mark) override;

    // A second connection on the same file, read-only, for one list that reads its rows on
    // demand: its statement keeps the snapshot it began with (the write-ahead log gives each
    // reader its own), so the writes of this connection never wait for the list to read the
    // rest of its rows. It counts as no session, and knows the same SQL functions and collations.
    // Returned when the list has read its rows or closes. None (nullptr) while this connection
    // holds a transaction (a list must see the rows written in it), for an exclusive connection
    // and for a file on the rollback journal, where an open reader would block the writer: the
    // list then reads here, as before.
    FileDatabase* leaseReader() override;
    void returnReader(Connection* reader) override;
    // Readers open (idle or leased).
    int readerCount() const override { return int(m_readers.size()); }
    // Registers SQL functions (or collations) on this connection and on every reader it opens.
    void addFunctions(const std::function<void(sqlite3*)>& registration);

    // Key of the last row inserted on this connection.
    qint64 lastInsertId() const override;
    // Rows changed by the last statement on this connection.
    int changes() const override;
    bool inTransaction() const override;
    void setLockTimeout(int ms) override;
    bool hasIndex(const QString& name) override;
    bool hasTrigger(const QString& name) override;

    // Live sessions on the file: 1 for an exclusive connection, otherwise every open
    // connection of any process, counted through the session lock file.
    int connectedSessionCount() const override;
    // This connection holds a slot of the session list (an exclusive one always does).
    bool sessionListed() const override;
    // The count may miss sessions: this one or another could not join the session list, or the
    // list shows this session alone while another process holds the engine's locks on the file
    // (one that could not open the list at all, or joined a list since deleted).
    bool sessionsMayBeUnlisted() const override;

    // Milliseconds a statement waits for a lock held by another connection.
    static constexpr int BusyTimeoutMs = 15000;
    // Decrypted pages kept in memory per connection. It is also the share of memory a sort of
    // the connection takes before it goes on in (encrypted) temporary files: a list of a million
    // rows sorted by a column keeps that much, not the whole sort, in memory. A file of some
    // hundred megabytes keeps its lists' pages in a large cache; in a file of gigabytes no cache
    // holds them, and the memory goes to its long lists instead.
    static constexpr int CacheKiB = 128 * 1024;
    static constexpr int LargeFileCacheKiB = 16 * 1024;
    static constexpr qint64 LargeFileBytes = qint64(1) << 30;
    // A reader reads its list once, forward: a small cache serves it (and its list's sort).
    static constexpr int ReaderCacheKiB = 8 * 1024;
    static constexpr int LargeFileReaderCacheKiB = 4 * 1024;
    // The cache of a connection to the file of this size.
    static constexpr int cacheKiBFor(qint64 fileBytes, bool reader)
    {
        if (fileBytes >= LargeFileBytes)
            return reader ? LargeFileReaderCacheKiB : LargeFileCacheKiB;
        return reader ? ReaderCacheKiB : CacheKiB;
    }
    // Readers kept open for the next lists once theirs are done (more are opened while needed).
    static constexpr int KeptIdleReaders = 2;

    [[noreturn]] void raise(int code) const;

private:
    friend class FileStatement;
    void openHandle(const QString& path, const QByteArray& key, int flags);
    void useSealedTempFiles();
    std::unique_ptr<FileDatabase> openReader();
    void prepareConnection();
    void useWriteAheadLog();
    // After a statement: the rows of a transaction that is now committed go to the listener.
    void deliverCommittedRows();
    static void rowWritten(void* self, int operation, const char* database, const char* table, long long key);
    static void rolledBack(void* self);

    sqlite3* m_db = nullptr;
    std::vector<std::unique_ptr<FileStatement>> m_kept;  // most recently released first
    QString m_path;
    OpenMode m_mode = OpenMode::Shared;
    std::unique_ptr<SessionLock> m_session;
    RowChanges m_uncommitted;
    CommitListener m_commitListener;
    bool m_writeAheadLog = false;
    QByteArray m_key;  // for the readers, while open
    std::unique_ptr<FileKey> m_fileKey;  // the key derived from it, shared with the readers
    std::vector<std::function<void(sqlite3*)>> m_functions;
    std::vector<std::unique_ptr<FileDatabase>> m_readers;
    std::vector<FileDatabase*> m_idleReaders;
    bool m_isReader = false;
    bool m_closing = false;  // the readers close: lists finishing on them give nothing back
};

class FileStatement final : public Cursor {
public:
    FileStatement(FileDatabase& db, const QString& sql);
    ~FileStatement() override;
    FileStatement(const FileStatement&) = delete;
    FileStatement& operator=(const FileStatement&) = delete;

    FileDatabase& database() const { return m_database; }
    Connection& connection() const override { return m_database; }
    QString sql() const;
    const QString& text() const override { return m_text; }  // the text it was prepared from

    // Parameters are named ":pNm" in the text; bind by name with or without the colon.
    QStringList parameterNames() const override;
    int parameterIndex(const QString& name) const override;  // 0 when absent
    void bind(const QString& name, const QVariant& value) override;
    void bind(int index, const QVariant& value) override;  // 1-based
    void clearBindings() override;

    // Steps once; true while a row is available. A statement that writes lets the lists still
    // reading on the connection finish first.
    bool step() override;
    // True for statements that do not change the database.
    bool isReadOnly() const;
    // Runs to completion (for statements that return no rows).
    void execute() override;
    qint64 executeAndReadBackKey() override;
    void reset() override;

    int columnCount() const override;
    bool restartsCheaply() const override;
    QString columnName(int column) const override;
    // Declared type of a result column ("INTEGER", "TEXT"...), empty for expressions.
    QString columnDeclType(int column) const override;
    QString columnTable(int column) const override;
    QString columnOrigin(int column) const override;
    ValueKind kind(int column) const override;
    bool isNull(int column) const override;
    QVariant value(int column) const override;
    qint64 int64(int column) const override;
    double real(int column) const override;
    QString text(int column) const override;
    QByteArray blob(int column) const override;
    QByteArrayView bytes(int column) const override;

    sqlite3_stmt* handle() const { return m_stmt; }

private:
    FileDatabase& m_database;
    QString m_text;
    sqlite3_stmt* m_stmt = nullptr;
    bool m_done = false;
    bool m_started = false;
    size_t m_rowMark = 0;  // the connection's uncommitted rows when the statement started
    QStringList m_parameterNames;  // without the colon, index i is parameter i + 1
};

// Opens a file without a key and reads its schema: an encrypted database refuses ("file is not a
// database"), a plain SQLite file opens, anything else fails with the engine's message. The file
// is opened for writing, as the engine opens the database's files always, but only read.
struct KeylessProbe {
    enum Outcome { Refused, Opened, Failed } outcome = Failed;
    QString message;
};
KeylessProbe probeWithoutKey(const QString& path);

// True when the folder of a path lies on a network file system (NFS, SMB, FUSE ...), where the
// engine's write-ahead log can't be shared between machines.
bool onNetworkFileSystem(const QString& path);
// Tests stand a local folder in for a network share (an empty probe: the file system decides).
void setNetworkFileSystemProbe(std::function<bool(const QString& path)> probe);

}  // namespace db
