#include "filedatabase.h"

#include "platform/currency.h"
#include "platform/db/enginefiles.h"
#include "platform/db/enginelocks.h"
#include "platform/db/enginetempfiles.h"
#include "platform/db/filekey.h"
#include "platform/db/jetfunctions.h"

#include <sqlcipher/sqlite3.h>

#include <QFileInfo>

#include <QHash>
#include <QSet>
#include <malloc.h>
#include <sys/vfs.h>

#include <algorithm>

namespace db {

TDbErrorKind EngineErrorKind(int code)
{
    switch (code & 0xff) {
    case SQLITE_OK:
        return TDbErrorKind::Program;
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
    case SQLITE_PROTOCOL:  // the write-ahead log's locks changed hands while they were taken
        return TDbErrorKind::Busy;
    case SQLITE_FULL:
        return TDbErrorKind::Full;
    case SQLITE_READONLY:
    case SQLITE_PERM:
        return TDbErrorKind::ReadOnly;
    case SQLITE_IOERR:
    case SQLITE_NOLFS:
        return TDbErrorKind::IoError;
    case SQLITE_CANTOPEN:
        return TDbErrorKind::CantOpen;
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
    case SQLITE_FORMAT:
        return TDbErrorKind::Damaged;
    case SQLITE_CONSTRAINT:
    case SQLITE_MISMATCH:
    case SQLITE_TOOBIG:
        return TDbErrorKind::Refused;
    default:
        return TDbErrorKind::Other;
    }
}

void raiseEngineError(const QString& message, int code) { throw EDatabaseError(message, code, EngineErrorKind(code)); }

// ---------------------------------------------------------------- FileDatabase

FileDatabase::FileDatabase() = default;

FileDatabase::~FileDatabase() { close(); }

[[noreturn]] void FileDatabase::raise(int code) const
{
    const QString message = m_db ? QString::fromUtf8(sqlite3_errmsg(m_db)) : QString::fromUtf8(sqlite3_errstr(code));
    raiseEngineError(message, code);
}

void FileDatabase::openHandle(const QString& path, const QByteArray& key, int flags)
{
    KeepEngineLocks();
    EncryptEngineTempFiles();
    const QByteArray file = QFile::encodeName(path);
    int rc = sqlite3_open_v2(file.constData(), &m_db, flags | SQLITE_OPEN_FULLMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        const QString message = m_db ? QString::fromUtf8(sqlite3_errmsg(m_db)) : QString::fromUtf8(sqlite3_errstr(rc));
        sqlite3_close_v2(m_db);
        m_db = nullptr;
        raiseEngineError(message, rc);
    }
    try {
        m_fileKey = FileKey::apply(m_db, key);
    } catch (...) {
        sqlite3_close_v2(m_db);
        m_db = nullptr;
        throw;
    }
    m_path = path;
}

void FileDatabase::prepareConnection()
{
    sqlite3_busy_timeout(m_db, BusyTimeoutMs);
    sqlite3_update_hook(m_db, &FileDatabase::rowWritten, this);
    sqlite3_rollback_hook(m_db, &FileDatabase::rolledBack, this);
    try {
        registerJetFunctions(m_db);
        // One read of the schema proves the key ("file is encrypted or is not a database").
        exec(QStringLiteral("SELECT count(*) FROM sqlite_master"));
        m_fileKey->proven();
        exec(QStringLiteral("PRAGMA foreign_keys = ON"));
        // Pages are decrypted on every read from the file: the cache keeps the pages read most.
        exec(QStringLiteral("PRAGMA cache_size = -%1").arg(cacheKiBFor(QFileInfo(m_path).size(), false)));
        useSealedTempFiles();
    } catch (...) {
        close();
        throw;
    }
    useWriteAheadLog();
}

namespace {
// A QVariant that takes over a freshly made value: Qt 6.4's QVariant only copies, and the copy
// and the temporary's release cost two atomic counts per text cell of every list read.
template <typename T>
QVariant variantTaking(T&& value)
{
    QVariant out{QMetaType::fromType<std::decay_t<T>>()};
    std::swap(*static_cast<std::decay_t<T>*>(out.data()), value);
    return out;
}

std::function<bool(const QString&)>& networkProbe()
{
    static std::function<bool(const QString&)> probe;
    return probe;
}
}  // namespace

void setNetworkFileSystemProbe(std::function<bool(const QString& path)> probe) { networkProbe() = std::move(probe); }

bool onNetworkFileSystem(const QString& path)
{
    if (networkProbe())
        return networkProbe()(path);
    struct statfs fs {};
    if (::statfs(QFile::encodeName(QFileInfo(path).absolutePath()).constData(), &fs) != 0)
        return false;
    switch (static_cast<unsigned long>(fs.f_type)) {
    case 0x6969UL:  // NFS
    case 0x517BUL:  // SMB
    case 0xFF534D42UL:  // CIFS
    case 0xFE534D42UL:  // SMB2
    case 0x65735546UL:  // FUSE (sshfs and the like)
    case 0x564C0000UL:  // NCP (Novell)
    case 0x73757245UL:  // Coda
    case 0x6B414653UL:  // AFS
        return true;
    default:
        return false;
    }
}

void FileDatabase::useSealedTempFiles()
{
    // A long sort keeps in memory no more than the connection's cache holds and writes the rest
    // into temporary files, which are encrypted (enginetempfiles.h); kept in memory, a sort of a
    // million rows would grow without bound.
    exec(QStringLiteral("PRAGMA temp_store = FILE"));
}

void FileDatabase::useWriteAheadLog()
{
    // With the log, a list still reading its rows keeps no other copy of the program from
    // writing, and writers never wait for readers. The log's shared memory works only among
    // processes of one machine: a file on a network share keeps the rollback journal. The mode
    // is kept in the file; a file that can't be switched (read-only folder, another session in
    // the old mode) stays as it is.
    const bool network = onNetworkFileSystem(m_path);
    char* error = nullptr;
    sqlite3_exec(m_db, network ? "PRAGMA journal_mode = DELETE" : "PRAGMA journal_mode = WAL", nullptr, nullptr, &error);
    sqlite3_free(error);
    try {
        m_writeAheadLog = journalMode() == QLatin1String("wal");
    } catch (const EDatabaseError&) {
        m_writeAheadLog = false;
    }
}

std::unique_ptr<FileDatabase> FileDatabase::openReader()
{
    auto reader = std::make_unique<FileDatabase>();
    reader->m_isReader = true;
    reader->openHandle(m_path, m_key, SQLITE_OPEN_READWRITE);
    sqlite3_busy_timeout(reader->m_db, BusyTimeoutMs);
    try {
        registerJetFunctions(reader->m_db);
        for (const auto& registration : m_functions)
            registration(reader->m_db);
        reader->exec(QStringLiteral("PRAGMA query_only = ON"));
        reader->exec(QStringLiteral("SELECT count(*) FROM sqlite_master"));
        reader->m_fileKey->proven();
        reader->exec(QStringLiteral("PRAGMA cache_size = -%1").arg(cacheKiBFor(QFileInfo(m_path).size(), true)));
        reader->useSealedTempFiles();
    } catch (...) {
        reader->close();
        throw;
    }
    return reader;
}

FileDatabase* FileDatabase::leaseReader()
{
    if (!m_db || m_isReader || !m_writeAheadLog || m_mode != OpenMode::Shared || inTransaction())
        return nullptr;
    if (!m_idleReaders.empty()) {
        FileDatabase* reader = m_idleReaders.back();
        m_idleReaders.pop_back();
        return reader;
    }
    try {
        m_readers.push_back(openReader());
    } catch (const EDatabaseError&) {
        return nullptr;  // the list reads here, as without readers
    }
    return m_readers.back().get();
}

void FileDatabase::returnReader(Connection* reader)
{
    if (m_closing)
        return;
    const auto it = std::find_if(m_readers.begin(), m_readers.end(), [reader](const auto& r) { return r.get() == reader; });
    if (it == m_readers.end() || std::find(m_idleReaders.begin(), m_idleReaders.end(), reader) != m_idleReaders.end())
        return;
    // A few readers stay open for the next lists, with the pages they read: a list filtered
    // again (a status button, a quick find) reads mostly the same pages, and decrypting them
    // anew would cost it more than the statement itself. No more is kept than the list held
    // while it was open.
    if (int(m_idleReaders.size()) >= KeptIdleReaders) {
        m_readers.erase(it);
        return;
    }
    m_idleReaders.push_back(it->get());
}

void FileDatabase::addFunctions(const std::function<void(sqlite3*)>& registration)
{
    m_functions.push_back(registration);
    if (m_db)
        registration(m_db);
    for (const auto& reader : m_readers)
        if (reader->m_db)
            registration(reader->m_db);
}

void FileDatabase::vacuum(const std::function<bool()>& interrupted)
{
    if (!m_db)
        throw EDatabaseError(QStringLiteral("The database is not connected."), SQLITE_MISUSE);
    if (interrupted)
        sqlite3_progress_handler(
            m_db, 100, [](void* ask) { return (*static_cast<const std::function<bool()>*>(ask))() ? 1 : 0; },
            const_cast<std::function<bool()>*>(&interrupted));
    try {
        exec(QStringLiteral("VACUUM"));
    } catch (...) {
        sqlite3_progress_handler(m_db, 0, nullptr, nullptr);
        throw;
    }
    sqlite3_progress_handler(m_db, 0, nullptr, nullptr);
    // The rewritten pages go from the log into the file, which shrinks now.
    if (journalMode() == QLatin1String("wal"))
        checkpoint();
}

QString FileDatabase::journalMode() { return scalar(*this, QStringLiteral("PRAGMA journal_mode")).toString().toLower(); }

bool FileDatabase::checkpoint()
{
    finishPendingReads();
    for (const auto& reader : m_readers)
        reader->finishPendingReads();
    FileStatement st(*this, QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
    return st.step() && st.int64(0) == 0;
}

QPair<qint64, qint64> FileDatabase::changeMark()
{
    // The data version changes with a commit of another connection; the changes counter with
    // every row this connection writes.
    std::unique_ptr<FileStatement> st = prepare(QStringLiteral("PRAGMA data_version"));
    const qint64 version = st->step() ? st->int64(0) : -1;
    release(std::move(st));
    return {version, m_db ? qint64(sqlite3_total_changes(m_db)) : -1};
}

std::unique_ptr<FileStatement> FileDatabase::prepare(const QString& sql)
{
    for (auto it = m_kept.begin(); it != m_kept.end(); ++it) {
        if ((*it)->text() == sql) {
            std::unique_ptr<FileStatement> st = std::move(*it);
            m_kept.erase(it);
            return st;
        }
    }
    return std::make_unique<FileStatement>(*this, sql);
}

std::unique_ptr<Cursor> FileDatabase::newCursor(const QString& sql) { return std::make_unique<FileStatement>(*this, sql); }

std::unique_ptr<Cursor> FileDatabase::reuseCursor(const QString& sql) { return prepare(sql); }

void FileDatabase::keepCursor(std::unique_ptr<Cursor> cursor)
{
    if (auto* statement = dynamic_cast<FileStatement*>(cursor.get())) {
        cursor.release();
        release(std::unique_ptr<FileStatement>(statement));
    }
}

void FileDatabase::release(std::unique_ptr<FileStatement> statement)
{
    constexpr size_t Kept = 8;
    if (!statement || !m_db || &statement->database() != this)
        return;
    statement->clearBindings();
    m_kept.insert(m_kept.begin(), std::move(statement));
    if (m_kept.size() > Kept)
        m_kept.pop_back();
}

void FileDatabase::open(const QString& path, const QByteArray& key, OpenMode mode)
{
    close();
    if (!QFileInfo::exists(path))
        raiseEngineError(QStringLiteral("unable to open database file"), SQLITE_CANTOPEN);
    m_session = SessionLock::acquire(path, mode == OpenMode::Exclusive);
    try {
        openHandle(path, key, SQLITE_OPEN_READWRITE);
    } catch (...) {
        m_session.reset();
        throw;
    }
    m_mode = mode;
    m_key = key;
    prepareConnection();
    // The engine's locks show every other process connected, listed or not: the session list is
    // put right only when there is none, and the file is given out alone only then.
    const EngineLocks others = otherProcessesOnFile(path);
    if (others == EngineLocks::None)
        m_session->matchDatabase(path);
    if (mode == OpenMode::Exclusive) {
        if (others == EngineLocks::Others) {
            close();
            throw EDatabaseError(QStringLiteral("The database is in use by another session and can't be opened exclusively."),
                                 SQLITE_BUSY);
        }
        if (m_session->othersMayBeUnlisted(path)) {
            close();
            throw EDatabaseError(QStringLiteral("The database may be in use by a session missing from its list of sessions "
                                                "and can't be opened exclusively."),
                                 SQLITE_BUSY);
        }
    }
    if (mode == OpenMode::Shared)
        keepStatisticsCurrent();
}

namespace {
// Indexes of a column empty in most rows: their statistics count the filled rows only.
void countFilledRowsOnly(FileDatabase& db, int minRows, const QSet<QString>& analyzed)
{
    // The engine's statistics count the rows where an index's column is empty as rows of one
    // value. A column empty in most rows (a money row's warehouse document or shop sale) then
    // looks as if any value named most of the table, and "= key" is answered by reading the
    // whole table instead of the few rows of the index. Such an index is given the rows per
    // value of its filled rows: an empty column never equals a key. Looked at: the indexes of
    // the tables counted just now, and any index whose figures say one value fills half its table.
    struct Entry {
        QString table, index;
        QStringList numbers;
    };
    std::vector<Entry> suspicious;
    {
        FileStatement st(db, QStringLiteral("SELECT tbl, idx, stat FROM sqlite_stat1 WHERE idx IS NOT NULL"));
        while (st.step()) {
            const QStringList numbers = st.text(2).split(QLatin1Char(' '), Qt::SkipEmptyParts);
            if (numbers.size() == 2 && numbers.at(0).toLongLong() >= minRows &&
                (2 * numbers.at(1).toLongLong() >= numbers.at(0).toLongLong() || analyzed.contains(st.text(0).toLower())))
                suspicious.push_back({st.text(0), st.text(1), numbers});
        }
    }
    const auto quotedName = [](const QString& name) {
        return QLatin1Char('"') + QString(name).replace(QLatin1Char('"'), QLatin1String("\"\"")) + QLatin1Char('"');
    };
    bool changed = false;
    for (const Entry& e : suspicious) {
        QStringList columns;
        {
            FileStatement st(db, QStringLiteral("PRAGMA index_info(%1)").arg(quotedName(e.index)));
            while (st.step())
                columns << st.text(2);
        }
        if (columns.size() != 1 || columns.first().isEmpty())
            continue;
        const qint64 rows = e.numbers.at(0).toLongLong();
        {
            // Whether the column is empty in most rows, asked of its index, which stops at half the
            // table: a column filled everywhere (one branch, one money purpose) answers at once,
            // at every open, instead of by a pass over the whole table.
            FileStatement empty(db, QStringLiteral("SELECT count(*) FROM (SELECT 1 FROM %1 INDEXED BY %2 WHERE %3 IS NULL "
                                                   "LIMIT :pHalf)")
                                        .arg(quotedName(e.table), quotedName(e.index), quotedName(columns.first())));
            empty.bind(QStringLiteral("pHalf"), rows / 2 + 1);
            if (!empty.step() || 2 * empty.int64(0) <= rows)
                continue;  // filled in most rows: the statistics stand
        }
        FileStatement count(
            db,
            QStringLiteral("SELECT count(%1), count(DISTINCT %1) FROM %2").arg(quotedName(columns.first()), quotedName(e.table)));
        if (!count.step())
            continue;
        const qint64 filled = count.int64(0), distinct = count.int64(1);
        if (2 * filled >= rows)
            continue;  // filled in most rows: the statistics stand
        const qint64 perValue = distinct == 0 ? 1 : qMax<qint64>(1, (filled + distinct - 1) / distinct);
        FileStatement update(db, QStringLiteral("UPDATE sqlite_stat1 SET stat = :pStat WHERE tbl = :pTbl AND idx = :pIdx"));
        update.bind(QStringLiteral("pStat"), QStringLiteral("%1 %2").arg(rows).arg(perValue));
        update.bind(QStringLiteral("pTbl"), e.table);
        update.bind(QStringLiteral("pIdx"), e.index);
        update.execute();
        changed = true;
    }
    if (changed)
        db.exec(QStringLiteral("ANALYZE sqlite_master"));  // the engine reads the statistics again
}
}  // namespace

void FileDatabase::keepStatisticsCurrent()
{
    try {
        QHash<QString, qint64> gathered;  // rows of each table when its statistics were gathered
        QSet<QString> analyzed;  // tables whose statistics are gathered now
        if (scalar(*this, QStringLiteral("SELECT count(*) FROM sqlite_master WHERE name = 'sqlite_stat1'")).toInt() > 0) {
            FileStatement st(*this, QStringLiteral("SELECT tbl, stat FROM sqlite_stat1"));
            while (st.step())
                gathered.insert(st.text(0).toLower(), st.text(1).section(QLatin1Char(' '), 0, 0).toLongLong());
        }
        QStringList tables;
        {
            FileStatement st(*this,
                             QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite%'"));
            while (st.step())
                tables << st.text(0);
        }
        for (const QString& table : tables) {
            const QString quoted =
                QLatin1Char('"') + QString(table).replace(QLatin1Char('"'), QLatin1String("\"\"")) + QLatin1Char('"');
            const auto it = gathered.constFind(table.toLower());
            // Counting a table reads all its pages (seconds for the status history of a chain's
            // years, at every start). Its largest key, one step down its tree, bounds its rows
            // from above: the rows are counted only when that bound could make the figures stale,
            // in a table not yet counted or one that may have doubled since.
            qint64 bound = -1;
            try {
                bound = scalar(*this, QStringLiteral("SELECT max(rowid) FROM ") + quoted).toLongLong();
            } catch (const EDatabaseError&) {
                // a table without row keys is counted
            }
            if (bound >= 0 && (bound < StatisticsMinRows || (it != gathered.constEnd() && bound <= 2 * it.value())))
                continue;
            const qint64 rows = scalar(*this, QStringLiteral("SELECT count(*) FROM ") + quoted).toLongLong();
            const bool stale = it == gathered.constEnd()
                                   ? rows >= StatisticsMinRows
                                   : rows >= StatisticsMinRows && (rows > 2 * it.value() || 2 * rows < it.value());
            if (stale) {
                exec(QStringLiteral("ANALYZE ") + quoted);
                analyzed.insert(table.toLower());
            }
        }
        countFilledRowsOnly(*this, StatisticsMinRows, analyzed);
    } catch (const EDatabaseError&) {
        // read-only file or folder, or another session writing: the statistics wait for the next open
    }
    // The counts went through every table's pages: they are of no use to the lists that come, and
    // the cache would hold them (tens of MB on a workshop's years of repairs) for the session.
    sqlite3_db_release_memory(m_db);
    malloc_trim(0);  // and the system gets the memory back
}

void FileDatabase::create(const QString& path, const QByteArray& key)
{
    close();
    if (QFileInfo::exists(path))
        throw EDatabaseError(QStringLiteral("The file already exists: %1").arg(path), SQLITE_CANTOPEN);
    m_session = SessionLock::acquire(path, false);
    try {
        openHandle(path, key, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    } catch (...) {
        m_session.reset();
        throw;
    }
    m_mode = OpenMode::Shared;
    m_key = key;
    prepareConnection();
}

void FileDatabase::close()
{
    // The readers first: their lists take their remaining rows while they can.
    m_closing = true;
    for (const auto& reader : m_readers)
        reader->close();
    m_closing = false;
    m_idleReaders.clear();
    m_readers.clear();
    m_functions.clear();
    m_key.fill(0);
    m_key.clear();
    m_writeAheadLog = false;
    m_uncommitted.clear();  // an open transaction ends with the connection, uncommitted
    if (m_db) {
        // Lists still reading take their remaining rows while they can; the statements of any
        // that could not are given up before the connection goes.
        endPendingReads();
        m_kept.clear();
        sqlite3_close_v2(m_db);
        m_db = nullptr;
    }
    m_fileKey.reset();  // the last connection of the file wipes its key
    m_session.reset();
}

void FileDatabase::exec(const QString& sql)
{
    if (!m_db)
        throw EDatabaseError(QStringLiteral("The database is not connected."), SQLITE_MISUSE);
    finishPendingReads();
    char* error = nullptr;
    const QByteArray text = sql.toUtf8();
    const int rc = sqlite3_exec(m_db, text.constData(), nullptr, nullptr, &error);
    deliverCommittedRows();
    if (rc != SQLITE_OK) {
        const QString message = error ? QString::fromUtf8(error) : QString::fromUtf8(sqlite3_errstr(rc));
        sqlite3_free(error);
        raiseEngineError(message, rc);
    }
}

qint64 FileDatabase::lastInsertId() const { return sqlite3_last_insert_rowid(m_db); }

int FileDatabase::changes() const { return sqlite3_changes(m_db); }

bool FileDatabase::inTransaction() const { return m_db && sqlite3_get_autocommit(m_db) == 0; }

void FileDatabase::setLockTimeout(int ms)
{
    if (m_db)
        sqlite3_busy_timeout(m_db, ms);
}

bool FileDatabase::hasIndex(const QString& name)
{
    return scalar(*this, QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'index' AND name = :pNm"),
                  {{QStringLiteral("pNm"), name}})
               .toInt() > 0;
}

bool FileDatabase::hasTrigger(const QString& name)
{
    return scalar(*this, QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'trigger' AND name = :pNm"),
                  {{QStringLiteral("pNm"), name}})
               .toInt() > 0;
}

int FileDatabase::connectedSessionCount() const
{
    if (m_mode == OpenMode::Exclusive)
        return 1;
    return SessionLock::count(m_path);
}

bool FileDatabase::sessionListed() const { return m_session && m_session->listed(); }

bool FileDatabase::sessionsMayBeUnlisted() const
{
    if (!sessionListed() || m_session->othersMayBeUnlisted(m_path))
        return true;
    // Another process holds the engine's locks while the list shows this session alone.
    return SessionLock::count(m_path) <= 1 && otherProcessesOnFile(m_path) == EngineLocks::Others;
}

// ---------------------------------------------------------------- FileStatement

FileStatement::FileStatement(FileDatabase& db, const QString& sql) : m_database(db), m_text(sql)
{
    if (!db.handle())
        throw EDatabaseError(QStringLiteral("The database is not connected."), SQLITE_MISUSE);
    const QByteArray text = sql.toUtf8();
    const char* tail = nullptr;
    const int rc = sqlite3_prepare_v2(db.handle(), text.constData(), text.size(), &m_stmt, &tail);
    if (rc != SQLITE_OK)
        db.raise(rc);
    const int n = sqlite3_bind_parameter_count(m_stmt);
    for (int i = 1; i <= n; ++i) {
        const char* name = sqlite3_bind_parameter_name(m_stmt, i);
        m_parameterNames << (name ? QString::fromUtf8(name + 1) : QString());
    }
}

FileStatement::~FileStatement() { sqlite3_finalize(m_stmt); }

QString FileStatement::sql() const { return QString::fromUtf8(sqlite3_sql(m_stmt)); }

QStringList FileStatement::parameterNames() const { return m_parameterNames; }

int FileStatement::parameterIndex(const QString& name) const
{
    // Statements hold a handful of parameters: a scan beats hashing the name.
    QStringView key(name);
    if (key.startsWith(QLatin1Char(':')) || key.startsWith(QLatin1Char('@')) || key.startsWith(QLatin1Char('$')))
        key = key.mid(1);
    for (qsizetype i = 0; i < m_parameterNames.size(); ++i)
        if (m_parameterNames.at(i) == key)
            return static_cast<int>(i) + 1;
    return 0;
}

void FileStatement::bind(const QString& name, const QVariant& value)
{
    const int index = parameterIndex(name);
    if (index == 0)
        throw EDatabaseError(QStringLiteral("Parameter %1 not found").arg(name), SQLITE_RANGE);
    bind(index, value);
}

void FileStatement::bind(int index, const QVariant& value)
{
    if (m_done || m_started) {
        sqlite3_reset(m_stmt);
        m_done = false;
        m_started = false;
    }
    int rc = SQLITE_OK;
    switch (BindKind(value)) {
    case ValueKind::Null:
        rc = sqlite3_bind_null(m_stmt, index);
        break;
    case ValueKind::Integer:
        rc = sqlite3_bind_int64(m_stmt, index, value.toLongLong());
        break;
    case ValueKind::Real:
        rc = sqlite3_bind_double(m_stmt, index, BindReal(value));
        break;
    case ValueKind::Blob: {
        const QByteArray bytes = value.toByteArray();
        rc = sqlite3_bind_blob64(m_stmt, index, bytes.constData(), bytes.size(), SQLITE_TRANSIENT);
        break;
    }
    case ValueKind::Text: {
        const QByteArray text = BindText(value).toUtf8();
        rc = sqlite3_bind_text(m_stmt, index, text.constData(), text.size(), SQLITE_TRANSIENT);
        break;
    }
    }
    if (rc != SQLITE_OK)
        m_database.raise(rc);
}

void FileStatement::clearBindings()
{
    reset();
    sqlite3_clear_bindings(m_stmt);
}

bool FileStatement::isReadOnly() const { return sqlite3_stmt_readonly(m_stmt) != 0; }

bool FileStatement::step()
{
    if (m_done)
        return false;
    if (!m_started) {
        m_started = true;
        if (!isReadOnly())
            m_database.finishPendingReads();
        m_rowMark = m_database.uncommittedRowCount();
    }
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW)
        return true;
    m_done = true;
    if (rc != SQLITE_DONE)
        m_database.dropUncommittedRows(m_rowMark);  // the engine undid the failed statement's rows
    m_database.deliverCommittedRows();
    if (rc == SQLITE_DONE)
        return false;
    // The error message belongs to the connection; reset hands the statement back in a clean state.
    const QString message = QString::fromUtf8(sqlite3_errmsg(m_database.handle()));
    sqlite3_reset(m_stmt);
    raiseEngineError(message, rc);
}

void FileStatement::execute()
{
    if (m_done || m_started)
        reset();
    while (step()) {}
}

qint64 FileStatement::executeAndReadBackKey()
{
    execute();
    return m_database.lastInsertId();
}

void FileStatement::reset()
{
    sqlite3_reset(m_stmt);
    m_done = false;
    m_started = false;
}

bool FileStatement::restartsCheaply() const
{
    return sqlite3_stmt_status(m_stmt, SQLITE_STMTSTATUS_SORT, 0) == 0 &&
           sqlite3_stmt_status(m_stmt, SQLITE_STMTSTATUS_AUTOINDEX, 0) == 0;
}

int FileStatement::columnCount() const { return sqlite3_column_count(m_stmt); }

QString FileStatement::columnName(int column) const { return QString::fromUtf8(sqlite3_column_name(m_stmt, column)); }

QString FileStatement::columnDeclType(int column) const
{
    const char* type = sqlite3_column_decltype(m_stmt, column);
    return type ? QString::fromUtf8(type) : QString();
}

QString FileStatement::columnTable(int column) const
{
    const char* table = sqlite3_column_table_name(m_stmt, column);
    return table ? QString::fromUtf8(table) : QString();
}

QString FileStatement::columnOrigin(int column) const
{
    const char* origin = sqlite3_column_origin_name(m_stmt, column);
    return origin ? QString::fromUtf8(origin) : QString();
}

ValueKind FileStatement::kind(int column) const
{
    switch (sqlite3_column_type(m_stmt, column)) {
    case SQLITE_INTEGER:
        return ValueKind::Integer;
    case SQLITE_FLOAT:
        return ValueKind::Real;
    case SQLITE_TEXT:
        return ValueKind::Text;
    case SQLITE_BLOB:
        return ValueKind::Blob;
    default:
        return ValueKind::Null;
    }
}

bool FileStatement::isNull(int column) const { return sqlite3_column_type(m_stmt, column) == SQLITE_NULL; }

// A cell is taken as the engine's value and read from there: one pass through the connection's
// lock per cell, not one per call (lists read every cell of every row).
QVariant FileStatement::value(int column) const
{
    sqlite3_value* cell = sqlite3_column_value(m_stmt, column);
    switch (sqlite3_value_type(cell)) {
    case SQLITE_INTEGER:
        return QVariant(qlonglong(sqlite3_value_int64(cell)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_value_double(cell));
    case SQLITE_TEXT: {
        const auto* data = reinterpret_cast<const char*>(sqlite3_value_text(cell));
        return variantTaking(QString::fromUtf8(data, sqlite3_value_bytes(cell)));
    }
    case SQLITE_BLOB: {
        const void* data = sqlite3_value_blob(cell);
        return variantTaking(QByteArray(static_cast<const char*>(data), sqlite3_value_bytes(cell)));
    }
    default:
        return QVariant();
    }
}

qint64 FileStatement::int64(int column) const { return sqlite3_column_int64(m_stmt, column); }

double FileStatement::real(int column) const { return sqlite3_column_double(m_stmt, column); }

QString FileStatement::text(int column) const
{
    sqlite3_value* cell = sqlite3_column_value(m_stmt, column);
    const auto* data = reinterpret_cast<const char*>(sqlite3_value_text(cell));
    return QString::fromUtf8(data, sqlite3_value_bytes(cell));
}

QByteArray FileStatement::blob(int column) const
{
    sqlite3_value* cell = sqlite3_column_value(m_stmt, column);
    const void* data = sqlite3_value_blob(cell);
    return QByteArray(static_cast<const char*>(data), sqlite3_value_bytes(cell));
}

QByteArrayView FileStatement::bytes(int column) const
{
    sqlite3_value* cell = sqlite3_column_value(m_stmt, column);
    // A text's bytes are asked for as text, so that the engine never converts them.
    const void* data =
        sqlite3_value_type(cell) == SQLITE_TEXT ? static_cast<const void*>(sqlite3_value_text(cell)) : sqlite3_value_blob(cell);
    return QByteArrayView(static_cast<const char*>(data), sqlite3_value_bytes(cell));
}

KeylessProbe probeWithoutKey(const QString& path)
{
    KeylessProbe probe;
    sqlite3* handle = nullptr;
    const QByteArray file = QFile::encodeName(path);
    KeepEngineLocks();
    EncryptEngineTempFiles();
    // Opened for writing, as the engine opens the database's files always: a read-only look at
    // them in this process is then a fault, which the tests' guard sees.
    int rc = sqlite3_open_v2(file.constData(), &handle, SQLITE_OPEN_READWRITE, nullptr);
    if (rc == SQLITE_OK)
        rc = sqlite3_exec(handle, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
    if (rc == SQLITE_OK)
        probe.outcome = KeylessProbe::Opened;
    else if (rc == SQLITE_NOTADB)
        probe.outcome = KeylessProbe::Refused;
    else {
        probe.outcome = KeylessProbe::Failed;
        probe.message = handle ? QString::fromUtf8(sqlite3_errmsg(handle)) : QString::fromUtf8(sqlite3_errstr(rc));
    }
    sqlite3_close_v2(handle);
    return probe;
}

namespace {
// A part holds a statement when something is left once its comment lines and blanks are gone.
bool holdsStatement(const QString& part)
{
    for (const QString& line : part.split(QLatin1Char('\n'))) {
        const QString t = line.trimmed();
        if (!t.isEmpty() && !t.startsWith(QLatin1String("--")) && t != QLatin1String(";"))
            return true;
    }
    return false;
}
}  // namespace

QStringList splitStatements(const QString& text)
{
    QStringList statements;
    const QByteArray utf8 = text.toUtf8();
    QByteArray pending;
    auto take = [&] {
        const QString part = QString::fromUtf8(pending).trimmed();
        if (holdsStatement(part))
            statements << part;
        pending.clear();
    };
    for (const char c : utf8) {
        pending += c;
        if (c == ';' && sqlite3_complete(pending.constData()))
            take();
    }
    take();
    return statements;
}

// ---------------------------------------------------------------- rows written

void FileDatabase::setCommitListener(CommitListener listener) { m_commitListener = std::move(listener); }

void FileDatabase::dropUncommittedRows(size_t mark)
{
    if (mark < m_uncommitted.size())
        m_uncommitted.erase(m_uncommitted.begin() + qsizetype(mark), m_uncommitted.end());
}

void FileDatabase::rowWritten(void* self, int operation, const char* /*database*/, const char* table, long long key)
{
    auto* database = static_cast<FileDatabase*>(self);
    const RowChange::Kind kind = operation == SQLITE_INSERT   ? RowChange::Kind::Added
                                 : operation == SQLITE_DELETE ? RowChange::Kind::Removed
                                                              : RowChange::Kind::Changed;
    database->m_uncommitted.push_back(RowChange{QString::fromUtf8(table), qint64(key), kind});
}

void FileDatabase::rolledBack(void* self) { static_cast<FileDatabase*>(self)->m_uncommitted.clear(); }

void FileDatabase::deliverCommittedRows()
{
    // Still inside a transaction: its rows wait for the commit.
    if (m_uncommitted.empty() || !m_db || !sqlite3_get_autocommit(m_db))
        return;
    RowChanges committed;
    committed.swap(m_uncommitted);
    if (m_commitListener)
        m_commitListener(committed);
}

}  // namespace db
