/*
 * Makes Database a front over one owned Engine. Each open, create or connect closes the engine it
 * holds and adopts a new one, which gets a copy of the Properties and the commit listener. Most
 * calls go through connected(), which raises EDatabaseError when no engine is held; the release,
 * keep, reader and some pending-read calls do nothing instead. Statement wraps a Cursor the
 * Database lends, and Transaction rolls back in its destructor unless committed.
 */
#include "database.h"

#include "platform/db/pgconnection.h"

namespace db {

Database::Database() = default;

Database::~Database() { close(); }

Engine& Database::connected() const
{
    if (!m_engine)
        throw EDatabaseError(QStringLiteral("The database is not connected."), 21);
    return *m_engine;
}

void Database::adopt(std::unique_ptr<Engine> engine)
{
    m_engine = std::move(engine);
    // The listener is set again on each new engine, so it survives reconnection.
    if (m_commitListener)
        m_engine->setCommitListener(m_commitListener);
}

void Database::open(const QString& path, const QByteArray& key, OpenMode mode)
{
    // The old engine is closed first, so an open that fails leaves the Database with no engine.
    close();
    auto file = std::make_unique<FileDatabase>();
    // The engine gets its own copy of the lines; later changes to this Database's Properties do
    // not reach it.
    file->Properties = Properties;
    file->open(path, key, mode);
    adopt(std::move(file));
}

void Database::create(const QString& path, const QByteArray& key)
{
    close();
    auto file = std::make_unique<FileDatabase>();
    file->Properties = Properties;
    file->create(path, key);
    adopt(std::move(file));
}

void Database::connect(const ConnectParams& params)
{
    // An empty protocol means the file: params.database is opened with params.key.
    if (params.protocol.isEmpty() || params.protocol.compare(QLatin1String(SqlCipherProtocol), Qt::CaseInsensitive) == 0) {
        open(params.database, params.key, params.mode);
        return;
    }
    // An unknown protocol raises the error before close(), so the connection already held stays
    // open.
    if (params.protocol.compare(QLatin1String(PostgreSqlProtocol), Qt::CaseInsensitive) != 0)
        throw EDatabaseError(QStringLiteral("No database engine for the protocol \"%1\"").arg(params.protocol), 0);
    close();
    // The server is given only the connection string and the mode; params.key is not passed.
    std::unique_ptr<PgConnection> server = PgConnection::connect(params.database, params.mode);
    server->Properties = Properties;
    adopt(std::move(server));
}

void Database::close()
{
    if (m_engine)
        m_engine->close();
    m_engine.reset();
}

OpenMode Database::mode() const { return m_engine ? m_engine->mode() : OpenMode::Shared; }

QString Database::path() const { return m_engine ? m_engine->location() : QString(); }

sqlite3* Database::handle() const
{
    // Only a file engine has a sqlite3 handle; the cast gives null for a server or when no engine
    // is held.
    auto* file = dynamic_cast<FileDatabase*>(m_engine.get());
    return file ? file->handle() : nullptr;
}

void Database::exec(const QString& sql) { connected().exec(sql); }

bool Database::checkpoint() { return connected().checkpoint(); }

void Database::vacuum(const std::function<bool()>& interrupted) { connected().vacuum(interrupted); }

QString Database::journalMode() { return connected().journalMode(); }

void Database::keepStatisticsCurrent() { connected().keepStatisticsCurrent(); }

std::unique_ptr<Statement> Database::prepare(const QString& sql) { return std::make_unique<Statement>(*this, reuseCursor(sql)); }

void Database::release(std::unique_ptr<Statement> statement)
{
    // The cursor goes back to the engine for the next prepare of the same text; with no engine, it
    // is destroyed with the statement.
    if (statement && m_engine)
        m_engine->keepCursor(statement->takeCursor());
}

std::unique_ptr<Cursor> Database::newCursor(const QString& sql) { return connected().newCursor(sql); }

std::unique_ptr<Cursor> Database::reuseCursor(const QString& sql) { return connected().reuseCursor(sql); }

void Database::keepCursor(std::unique_ptr<Cursor> cursor)
{
    if (m_engine)
        m_engine->keepCursor(std::move(cursor));
}

Connection* Database::leaseReader() { return m_engine ? m_engine->leaseReader() : nullptr; }

void Database::returnReader(Connection* reader)
{
    if (m_engine)
        m_engine->returnReader(reader);
}

int Database::readerCount() const { return m_engine ? m_engine->readerCount() : 0; }

QPair<qint64, qint64> Database::changeMark() { return connected().changeMark(); }

std::vector<TableColumn> Database::tableColumns(const QString& table) { return connected().tableColumns(table); }

QString Database::rowIdColumn() const { return connected().rowIdColumn(); }

bool Database::hasIndex(const QString& name) { return connected().hasIndex(name); }

bool Database::hasTrigger(const QString& name) { return connected().hasTrigger(name); }

void Database::setCommitListener(CommitListener listener)
{
    m_commitListener = std::move(listener);
    // The listener is stored even without an engine, so that the next adopt passes it on.
    if (m_engine)
        m_engine->setCommitListener(m_commitListener);
}

size_t Database::uncommittedRowCount() const { return m_engine ? m_engine->uncommittedRowCount() : 0; }

void Database::dropUncommittedRows(size_t mark)
{
    if (m_engine)
        m_engine->dropUncommittedRows(mark);
}

void Database::addFunctions(const std::function<void(sqlite3*)>& registration)
{
    if (auto* file = dynamic_cast<FileDatabase*>(m_engine.get()))
        file->addFunctions(registration);
}

qint64 Database::lastInsertId() const { return connected().lastInsertId(); }

int Database::changes() const { return connected().changes(); }

// Without an engine these read as false (sessionsMayBeUnlisted as true) rather than raising.
bool Database::inTransaction() const { return m_engine && m_engine->inTransaction(); }

int Database::connectedSessionCount() const { return connected().connectedSessionCount(); }

bool Database::sessionListed() const { return m_engine && m_engine->sessionListed(); }

bool Database::sessionsMayBeUnlisted() const { return !m_engine || m_engine->sessionsMayBeUnlisted(); }

void Database::setLockTimeout(int ms) { connected().setLockTimeout(ms); }

// Adding a pending read raises when not connected; removing and finishing then do nothing.
void Database::addPendingRead(PendingRead* reader) { connected().addPendingRead(reader); }

void Database::removePendingRead(PendingRead* reader)
{
    if (m_engine)
        m_engine->removePendingRead(reader);
}

void Database::finishPendingReads()
{
    if (m_engine)
        m_engine->finishPendingReads();
}

// ---------------------------------------------------------------- Statement

Statement::Statement(Database& db, const QString& sql) : m_database(db), m_cursor(db.newCursor(sql)) {}

Statement::Statement(Database& db, std::unique_ptr<Cursor> cursor) : m_database(db), m_cursor(std::move(cursor)) {}

Statement::~Statement() = default;

sqlite3_stmt* Statement::handle() const
{
    // Also null after takeCursor has emptied m_cursor.
    auto* file = dynamic_cast<FileStatement*>(m_cursor.get());
    return file ? file->handle() : nullptr;
}

// ---------------------------------------------------------------- Transaction

Transaction::Transaction(Database& db, Kind kind) : m_db(db)
{
    m_db.exec(kind == Kind::Immediate ? QStringLiteral("BEGIN IMMEDIATE") : QStringLiteral("BEGIN"));
    m_active = true;
}

Transaction::~Transaction()
{
    // The rollback runs only while uncommitted and still open; its errors are swallowed so that
    // the destructor does not throw.
    if (m_active && m_db.isOpen()) {
        try {
            m_db.exec(QStringLiteral("ROLLBACK"));
        } catch (...) {}
    }
}

void Transaction::commit()
{
    // m_active is cleared only after COMMIT succeeds, so a failing COMMIT leaves the rollback to
    // the destructor.
    m_db.exec(QStringLiteral("COMMIT"));
    m_active = false;
}

}  // namespace db
