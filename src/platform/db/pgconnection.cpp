/*
 * Speaks to a PostgreSQL server through libpq so that the program sees the same results and error
 * codes the file's SQLite engine gives. open checks the settings, connects with fixed session
 * options and, on the main connection, installs the server functions, joins the sessions' advisory
 * lock and loads the spelled names. Statements go through simple (one PQexec) or run (one command
 * sent directly, or several in a pipeline with a savepoint and the write lock around them), and
 * every failure leaves through raise, which maps SQLSTATE to the engine's codes. The write-lock
 * flag, the savepoint stack, the gathered row changes, the kept cursors, the idle readers and the
 * table descriptions cached by name and oid are state these methods share; reviveIfLost resets the
 * server-side part of it before reconnecting.
 */
#include "pgconnection.h"

#include "platform/db/pgcursor.h"
#include "platform/db/pgfunctions.h"

#include <libpq-fe.h>

#include <QLoggingCategory>
#include <QRegularExpression>
#include <algorithm>

namespace db {

// The deleter of a held result: the result is released with PQclear when its holder goes.
void PgResultFree::operator()(PGresult* r) const { PQclear(r); }

namespace {

// The program's advisory locks: class 1 the sessions (shared; exclusive for a connection that
// holds the database alone), class 2 the write lock, class 3 the installation of the functions.
constexpr int LockClass = 0x766C6272;  // "vlbr"
// Each lock is the two-key advisory lock (LockClass, id).
constexpr int SessionLockId = 1;
constexpr int WriteLockId = 2;
constexpr int InstallLockId = 3;

// The engine's result codes the program knows (the file's numbering): busy, constraint,
// unique constraint, no permission, I/O, cannot open.
constexpr int CodeError = 1;
constexpr int CodeBusy = 5;
constexpr int CodeConstraint = 19;
// An extended code with the constraint code in the low byte: 19 | 2048 = 2067, and 2067 & 0xFF
// gives back 19.
constexpr int CodeUnique = 19 | (8 << 8);
constexpr int CodePermission = 3;
constexpr int CodeIo = 10;
constexpr int CodeCantOpen = 14;

// Maps a SQLSTATE to the engine's code. 55P03 (lock not available), 40P01 (deadlock), 40001
// (serialization failure), 57014 (query canceled) and 55006 (object in use) all read as busy.
// "23505" is tested before the "23" prefix, or a unique violation would come out as a plain
// constraint: "23505" gives 2067, "23503" gives 19, "08006" gives LostConnectionCode.
int codeOf(const QByteArray& state)
{
    if (state == "55P03" || state == "40P01" || state == "40001" || state == "57014" || state == "55006")
        return CodeBusy;
    if (state == "23505")
        return CodeUnique;
    if (state.startsWith("23"))
        return CodeConstraint;
    if (state == "42501")
        return CodePermission;
    if (state.startsWith("08") || state.startsWith("57P"))
        return PgConnection::LostConnectionCode;
    if (state.startsWith("58"))
        return CodeIo;
    return CodeError;
}

// The kind of a failure by the server's SQLSTATE, as the file's engine tells its own.
TDbErrorKind kindOf(const QByteArray& state)
{
    // Busy goes first, so every state codeOf calls busy is Busy here too. 42501 is ReadOnly here
    // although codeOf gives it the permission code, and "22" and "23" states are Refused only
    // after the I/O and damage checks.
    if (codeOf(state) == CodeBusy)
        return TDbErrorKind::Busy;
    if (state.startsWith("53"))
        return TDbErrorKind::Full;
    if (state == "25006" || state == "42501")
        return TDbErrorKind::ReadOnly;
    if (state.startsWith("08") || state.startsWith("57P") || state.startsWith("58"))
        return TDbErrorKind::IoError;
    if (state == "XX001" || state == "XX002")
        return TDbErrorKind::Damaged;
    if (state.startsWith("23") || state.startsWith("22"))
        return TDbErrorKind::Refused;
    return TDbErrorKind::Other;
}

// The server's remarks beside a statement's result (a NOTICE that a function to be replaced was
// not there yet, say) are not the user's business, and libpq would print them on the terminal:
// its warnings go to the program's log; notices only when its debug messages are asked for.
Q_LOGGING_CATEGORY(lcServerMessages, "vlbrk.db", QtInfoMsg)

void receiveServerMessage(void* /*arg*/, const PGresult* message)
{
    // The non-localized severity stays "WARNING" whatever language the server's messages use, so
    // the comparison holds for any locale.
    const char* severity = PQresultErrorField(message, PG_DIAG_SEVERITY_NONLOCALIZED);
    const QString text = QString::fromUtf8(PQresultErrorMessage(message)).trimmed();
    if (severity && qstrcmp(severity, "WARNING") == 0)
        qCWarning(lcServerMessages).noquote() << "The database server says:" << text;
    else
        qCDebug(lcServerMessages).noquote() << "The database server says:" << text;
}

bool succeeded(const PGresult* r)
{
    // Empty queries and a pipeline's sync point count as success; errors and results aborted in a
    // pipeline do not.
    const ExecStatusType s = PQresultStatus(r);
    return s == PGRES_COMMAND_OK || s == PGRES_TUPLES_OK || s == PGRES_EMPTY_QUERY || s == PGRES_PIPELINE_SYNC;
}

QString lastWord(const QString& text)
{
    // The last word of a statement, unquoted and lowered: "SAVEPOINT \"Step1\";" gives "step1",
    // matching how controlTransaction names savepoints.
    static const QRegularExpression word(QStringLiteral("([\\w$]+|\"[^\"]+\")\\s*;?\\s*$"));
    const QRegularExpressionMatch m = word.match(text);
    return m.hasMatch() ? m.captured(1).remove(QLatin1Char('"')).toLower() : QString();
}

// Gives the declared type the file's engine would show for a server type name. Example: typname
// "varchar" formatted as "character varying(40)" gives "TEXT(40)"; "bpchar" without a size gives
// "TEXT"; a name missing from the table comes back upper-cased, so "uuid" gives "UUID".
QString declTypeOf(const QString& typeName, const QString& formatted)
{
    static const QHash<QString, QString> types{
        {QStringLiteral("datetime"), QStringLiteral("DATETIME")}, {QStringLiteral("currency"), QStringLiteral("CURRENCY")},
        {QStringLiteral("yesno"), QStringLiteral("YESNO")},       {QStringLiteral("int8"), QStringLiteral("INTEGER")},
        {QStringLiteral("int4"), QStringLiteral("INTEGER")},      {QStringLiteral("int2"), QStringLiteral("INTEGER")},
        {QStringLiteral("float8"), QStringLiteral("REAL")},       {QStringLiteral("float4"), QStringLiteral("REAL")},
        {QStringLiteral("text"), QStringLiteral("TEXT")},         {QStringLiteral("bytea"), QStringLiteral("BLOB")},
        {QStringLiteral("numeric"), QStringLiteral("NUMERIC")},   {QStringLiteral("timestamp"), QStringLiteral("DATETIME")},
        {QStringLiteral("bool"), QStringLiteral("YESNO")},        {QStringLiteral("date"), QStringLiteral("DATE")}};
    if (typeName == QLatin1String("varchar") || typeName == QLatin1String("bpchar")) {
        static const QRegularExpression size(QStringLiteral("\\((\\d+)\\)"));
        const QRegularExpressionMatch m = size.match(formatted);
        return m.hasMatch() ? QStringLiteral("TEXT(%1)").arg(m.captured(1)) : QStringLiteral("TEXT");
    }
    return types.value(typeName, typeName.toUpper());
}

}  // namespace

// ---------------------------------------------------------------- connecting

std::unique_ptr<PgConnection> PgConnection::connect(const QString& conninfo, OpenMode mode)
{
    // When open throws, the holder destroys the connection, whose close finds m_conn null, since
    // open clears it before rethrowing.
    std::unique_ptr<PgConnection> c(new PgConnection);
    c->open(conninfo, mode, false);
    return c;
}

PgConnection::~PgConnection() { close(); }

void PgConnection::open(const QString& conninfo, OpenMode mode, bool reader)
{
    // Kept before connecting, since reviveIfLost and leaseReader connect again with the same
    // settings and mode.
    m_conninfo = conninfo;
    m_mode = mode;
    m_isReader = reader;
    const QByteArray info = conninfo.toUtf8();
    // The password is never part of the program's settings: libpq takes it from the user's
    // password file (~/.pgpass, or the file PGPASSFILE or "passfile" names).
    char* parseError = nullptr;
    // The settings are parsed only to look for a non-empty password keyword; a string libpq can't
    // parse is refused with libpq's own message.
    if (PQconninfoOption* parsed = PQconninfoParse(info.constData(), &parseError)) {
        bool password = false;
        for (PQconninfoOption* o = parsed; o->keyword; ++o)
            if (QByteArray(o->keyword) == "password" && o->val && *o->val)
                password = true;
        PQconninfoFree(parsed);
        if (password)
            throw EDatabaseError(QStringLiteral("The server's password is not given in the connection settings: it belongs "
                                                "in the user's password file (~/.pgpass or the file PGPASSFILE names)."),
                                 CodeCantOpen);
    } else {
        const QString message = parseError ? QString::fromUtf8(parseError).trimmed() : QString();
        PQfreemem(parseError);
        throw EDatabaseError(QStringLiteral("The connection settings of the server can't be read: %1").arg(message),
                             CodeCantOpen);
    }
    // A reader only reads: a write sent to it fails, as on the file's readers.
    const QByteArray options = QStringLiteral("-c search_path=%1,pg_catalog -c DateStyle=ISO -c IntervalStyle=postgres "
                                              "-c jit=off -c extra_float_digits=1 -c lock_timeout=%2%3")
                                   .arg(QLatin1String(pg::ProgramSchema))
                                   .arg(LockTimeoutMs)
                                   .arg(reader ? QLatin1String(" -c default_transaction_read_only=on") : QLatin1String())
                                   .toUtf8();
    // The whole settings string goes as dbname with expand_dbname set (the last argument to
    // PQconnectdbParams), so libpq expands it into its parameters; lock_timeout makes a lock wait
    // fail with 55P03, which codeOf reads as busy.
    const char* keys[] = {"dbname", "options", "client_encoding", "fallback_application_name", nullptr};
    const char* values[] = {info.constData(), options.constData(), "UTF8", "vlbrk", nullptr};
    m_conn = PQconnectdbParams(keys, values, 1);
    // m_conn is null only when libpq had no memory; a failed connection must still be finished,
    // which PQfinish does and skips on null.
    if (!m_conn || PQstatus(m_conn) != CONNECTION_OK) {
        const QString message = m_conn ? QString::fromUtf8(PQerrorMessage(m_conn)).trimmed()
                                       : QStringLiteral("Out of memory connecting to the server");
        PQfinish(m_conn);
        m_conn = nullptr;
        throw EDatabaseError(message, CodeCantOpen, TDbErrorKind::CantOpen);
    }
    // Set before any statement, so that notices raised while installing the functions already go
    // to the log.
    PQsetNoticeReceiver(m_conn, receiveServerMessage, nullptr);
    try {
        // PQserverVersion gives major × 10000 + minor, so 130000 is version 13.0.
        if (PQserverVersion(m_conn) < 130000)
            throw EDatabaseError(QStringLiteral("The database server is older than PostgreSQL 13"), CodeCantOpen,
                                 TDbErrorKind::CantOpen);
        // Readers skip the functions, the session lock and the names: leaseReader hands them the
        // names its owner loaded.
        if (!reader) {
            installServerFunctions();
            joinSessions();
            loadNames();
        }
        readyTextComparison();
    } catch (...) {
        PQfinish(m_conn);
        m_conn = nullptr;
        throw;
    }
}

// The first comparison of texts in the program's collation loads the collator into the server's
// process for the connection, which takes tens of milliseconds: a connection takes that when it
// is made (the session's and its readers', mostly while the program starts), not at the login's
// check of the name or a list's first search. A failure is left to the statements that compare.
void PgConnection::readyTextComparison()
{
    // The result is dropped unread; its holder frees it, and any error is ignored here.
    const QByteArray sql = "SELECT 'a' COLLATE " + QByteArray(pg::ProgramSchema) + ".unocase = 'b'";
    PgResult r(PQexec(m_conn, sql.constData()));
}

QByteArray PgConnection::writeLockSql()
{
    // A transaction-scoped lock: the server releases it at commit or rollback, which is why
    // controlTransaction clears m_writeLockHeld at each of them.
    return QStringLiteral("SELECT pg_catalog.pg_advisory_xact_lock(%1, %2)").arg(LockClass).arg(WriteLockId).toUtf8();
}

void PgConnection::joinSessions()
{
    // A session-level lock, kept until unlock_all in close or the connection ends. The try form
    // answers at once: a shared holder keeps an exclusive one out, and an exclusive holder keeps
    // all others out.
    const char* take = m_mode == OpenMode::Exclusive ? "pg_try_advisory_lock" : "pg_try_advisory_lock_shared";
    PgResult held =
        simple(QStringLiteral("SELECT pg_catalog.%1(%2, %3)").arg(QLatin1String(take)).arg(LockClass).arg(SessionLockId));
    // "t" is the text form of a boolean true.
    if (QByteArray(PQgetvalue(held.get(), 0, 0)) != "t")
        throw EDatabaseError(m_mode == OpenMode::Exclusive
                                 ? QStringLiteral("The database is in use by another session and can't be opened exclusively.")
                                 : QStringLiteral("The database is opened exclusively by another session."),
                             CodeBusy, TDbErrorKind::Busy);
}

void PgConnection::reviveIfLost()
{
    // Only a connection libpq reports as bad is made again; a live one is left as it is.
    if (!m_conn || PQstatus(m_conn) != CONNECTION_BAD)
        return;
    // The server restarted or the network dropped the connection: what the session held on the
    // server (its prepared statements, cursors, locks, an open transaction) went with it. The
    // connection is made again, as it was made; what was not committed stays undone, and the
    // caller's next write runs anew.
    for (PgCursor* cursor : m_cursors)
        cursor->serverStateLost();
    m_unusedPrepared.clear();
    m_writeLockHeld = false;
    m_markUnderLock = -1;
    m_rollbackInFlight = false;
    m_savepoints.clear();
    m_committed.clear();
    // LISTEN belonged to the lost backend; the flag is reset here and set again only once the new
    // backend listens.
    const bool listening = m_listening;
    m_listening = false;
    // PQreset connects again with the parameters the connection was made with, options included.
    PQreset(m_conn);
    if (PQstatus(m_conn) != CONNECTION_OK)
        throw EDatabaseError(QString::fromUtf8(PQerrorMessage(m_conn)).trimmed(), LostConnectionCode, TDbErrorKind::IoError);
    if (!m_isReader)
        joinSessions();
    if (listening && m_commitListener) {
        // The channel carries the new backend's PID, which is also the PID takeNotifications keeps
        // notes from.
        simple(QStringLiteral("LISTEN vlbrk_rows_%1").arg(PQbackendPID(m_conn)));
        m_listening = true;
    }
}

void PgConnection::installServerFunctions()
{
    // The installed functions are recognised by the comment on the program's schema equalling this
    // mark.
    const QString mark = pg::serverFunctionsMark();
    const QString ask = QStringLiteral("SELECT pg_catalog.obj_description(pg_catalog.to_regnamespace('%1'), 'pg_namespace')")
                            .arg(QLatin1String(pg::ProgramSchema));
    auto installed = [&] {
        PgResult r = simple(ask);
        return QString::fromUtf8(PQgetvalue(r.get(), 0, 0)) == mark;
    };
    // A first check without the lock spares every later connection the transaction.
    if (installed())
        return;
    simple(QStringLiteral("BEGIN"));
    try {
        // Two first connections at once: one installs, the other waits and finds it done.
        simple(QStringLiteral("SELECT pg_catalog.pg_advisory_xact_lock(%1, %2)").arg(LockClass).arg(InstallLockId));
        // Checked again under the install lock: a connection that waited for another's install
        // finds the mark and runs nothing.
        if (!installed())
            for (const QString& statement : pg::serverFunctionsSql())
                simple(statement);
        simple(QStringLiteral("COMMIT"));
    } catch (...) {
        // The advisory lock is transaction-scoped, so the rollback releases it too; the rollback's
        // own result is not checked.
        PQclear(PQexec(m_conn, "ROLLBACK"));
        throw;
    }
}

void PgConnection::loadNames()
{
    PgResult r = simple(QStringLiteral("SELECT d.description FROM pg_catalog.pg_description d "
                                       "JOIN pg_catalog.pg_class c ON c.oid = d.objoid "
                                       "WHERE d.classoid = 'pg_catalog.pg_class'::pg_catalog.regclass "
                                       "AND c.relnamespace = pg_catalog.to_regnamespace('%1')")
                            .arg(QLatin1String(pg::ProgramSchema)));
    // No objsubid filter, so both the comments of objects in the schema and those of their columns
    // are read; each parsed name goes in under its lower-case form.
    for (int i = 0; i < PQntuples(r.get()); ++i) {
        const QString name = pg::commentedName(QString::fromUtf8(PQgetvalue(r.get(), i, 0)));
        m_names.insert(name.toLower(), name);
    }
}

void PgConnection::close()
{
    // Readers are closed first, while their owner's connection still stands.
    for (const auto& reader : m_readers)
        reader->close();
    m_idleReaders.clear();
    m_readers.clear();
    if (m_conn) {
        takeAnswerInFlight();
        endPendingReads();
        m_kept.clear();
        // Live cursors are told through orphan and forgotten, since the connection they point at
        // is about to end.
        for (PgCursor* cursor : m_cursors)
            cursor->orphan();
        m_cursors.clear();
        // The server ends the session's process a moment after the connection closes; the
        // session leaves the others' count now, so that a connection made next (the shared one
        // after the database was held alone) is not refused meanwhile.
        if (!m_isReader && PQstatus(m_conn) == CONNECTION_OK) {
            // In an aborted transaction every command fails, so the rollback comes first; the
            // unlock runs only if the rollback left the connection idle.
            if (PQtransactionStatus(m_conn) != PQTRANS_IDLE)
                PQclear(PQexec(m_conn, "ROLLBACK"));
            if (PQtransactionStatus(m_conn) == PQTRANS_IDLE)
                PQclear(PQexec(m_conn, "SELECT pg_catalog.pg_advisory_unlock_all()"));
        }
        PQfinish(m_conn);
        m_conn = nullptr;
    }
    m_unusedPrepared.clear();
    m_committed.clear();
    m_listening = false;
    m_writeLockHeld = false;
    m_savepoints.clear();
}

QString PgConnection::location() const
{
    if (!m_conn)
        return m_conninfo;
    return QStringLiteral("%1 on %2").arg(QString::fromUtf8(PQdb(m_conn)), QString::fromUtf8(PQhost(m_conn)));
}

bool PgConnection::inTransaction() const
{
    // While m_rollbackInFlight is set the connection counts as out of a transaction;
    // PQTRANS_ACTIVE (a command still running) counts as in one.
    if (!m_conn || m_rollbackInFlight)
        return false;
    const PGTransactionStatusType s = PQtransactionStatus(m_conn);
    return s == PQTRANS_INTRANS || s == PQTRANS_INERROR || s == PQTRANS_ACTIVE;
}

// ---------------------------------------------------------------- running statements

void PgConnection::raise(const PGresult* result) const
{
    // The message comes from the primary field, else the whole result message, else the
    // connection's error. With a SQLSTATE, codeOf and kindOf pick the code; without one, a broken
    // connection gives LostConnectionCode. raise always throws.
    const char* state = result ? PQresultErrorField(result, PG_DIAG_SQLSTATE) : nullptr;
    const char* primary = result ? PQresultErrorField(result, PG_DIAG_MESSAGE_PRIMARY) : nullptr;
    QString message = primary  ? QString::fromUtf8(primary)
                      : result ? QString::fromUtf8(PQresultErrorMessage(result)).trimmed()
                               : QString();
    if (message.isEmpty())
        message = m_conn ? QString::fromUtf8(PQerrorMessage(m_conn)).trimmed() : QStringLiteral("The database is not connected.");
    if (state)
        throw EDatabaseError(message, codeOf(QByteArray(state)), kindOf(QByteArray(state)));
    if (m_conn && PQstatus(m_conn) != CONNECTION_OK)
        throw EDatabaseError(message, LostConnectionCode, TDbErrorKind::IoError);
    throw EDatabaseError(message, CodeError, TDbErrorKind::Other);
}

PgResult PgConnection::simple(const QString& sql)
{
    if (!m_conn)
        throw EDatabaseError(QStringLiteral("The database is not connected."), 21);
    takeAnswerInFlight();
    reviveIfLost();
    m_markUnderLock = -1;  // the statement may write
    PgResult r(PQexec(m_conn, sql.toUtf8().constData()));
    if (!r || !succeeded(r.get())) {
        // A null result means libpq sent nothing; raise then takes the connection's own error
        // message.
        if (!r)
            raise(nullptr);
        raise(r.get());
    }
    // Called after each success, so the row notes of a commit reach the listener as soon as they
    // arrive.
    takeNotifications();
    return r;
}

std::vector<PgResult> PgConnection::run(const std::vector<Command>& commands, pg::StatementKind kind)
{
    if (!m_conn)
        throw EDatabaseError(QStringLiteral("The database is not connected."), 21);
    takeAnswerInFlight();
    reviveIfLost();
    if (kind != pg::StatementKind::Select)
        m_markUnderLock = -1;
    // Statements forgotten through forgetPrepared are deallocated 32 or more at a time in one
    // PQexec whose result is ignored; never in an aborted transaction, where each would fail.
    if (m_unusedPrepared.size() >= 32 && PQtransactionStatus(m_conn) != PQTRANS_INERROR) {
        QByteArray sql;
        for (const QByteArray& name : m_unusedPrepared)
            sql += "DEALLOCATE " + name + ';';
        m_unusedPrepared.clear();
        PQclear(PQexec(m_conn, sql.constData()));
    }
    const bool inTransaction = this->inTransaction();
    // The write lock is needed only for a writing statement, on the main connection, when this
    // transaction does not hold it yet.
    const bool lock = pg::writes(kind) && !m_writeLockHeld && !m_isReader;
    // Inside a transaction a failed command would abort the user's whole transaction, so the
    // commands run between a savepoint and its release, and a failure rolls back only to that
    // savepoint.
    const bool guard = inTransaction;
    auto send = [this](const Command& c) {
        const int n = c.values ? int(c.values->size()) : 0;
        const Oid* types = c.types && !c.types->empty() ? c.types->data() : nullptr;
        const char* const* values = n ? c.values->data() : nullptr;
        const int* lengths = n ? c.lengths->data() : nullptr;
        const int* formats = n ? c.formats->data() : nullptr;
        switch (c.kind) {
        case Command::Text:
            return PQsendQueryParams(m_conn, c.text.constData(), n, types, values, lengths, formats, 0);
        case Command::Prepared:
            return PQsendQueryPrepared(m_conn, c.text.constData(), n, values, lengths, formats, 0);
        case Command::Prepare:
            break;
        }
        return 0;
    };
    std::vector<PgResult> results;
    // The plain case: one command, no lock and no savepoint, sent alone; every result is read to
    // the end and the last one kept.
    if (!lock && !guard && commands.size() == 1 && commands.front().kind != Command::Prepare) {
        const Command& c = commands.front();
        if (!send(c))
            raise(nullptr);
        PgResult last;
        while (PGresult* r = PQgetResult(m_conn))
            last.reset(r);
        if (!last || !succeeded(last.get()))
            raise(last.get());
        results.push_back(std::move(last));
        takeNotifications();
        return results;
    }
    // Several commands in one round trip: a pipeline, its commands one implicit transaction
    // when none is open.
    static const QByteArray savepoint = "SAVEPOINT vlbrk_statement";
    static const QByteArray release = "RELEASE SAVEPOINT vlbrk_statement";
    const QByteArray lockSql = writeLockSql();
    if (!PQenterPipelineMode(m_conn))
        raise(nullptr);
    std::vector<int> mine;  // which results belong to the commands
    int sent = 0;
    auto sendText = [&](const QByteArray& sql) {
        if (!PQsendQueryParams(m_conn, sql.constData(), 0, nullptr, nullptr, nullptr, nullptr, 0))
            return false;
        ++sent;
        return true;
    };
    // The order sent is savepoint, write lock, the commands, release, sync. Example with both
    // savepoint and lock and two commands: results 0 and 1 are the savepoint and lock, 2 and 3 the
    // commands, 4 the release, so mine is {2, 3}.
    bool ok = (!guard || sendText(savepoint)) && (!lock || sendText(lockSql));
    for (const Command& c : commands) {
        if (!ok)
            break;
        if (c.kind == Command::Prepare) {
            const int n = c.types ? int(c.types->size()) : 0;
            ok = PQsendPrepare(m_conn, c.text.constData(), c.query.constData(), n, n ? c.types->data() : nullptr);
        } else {
            ok = send(c);
        }
        if (ok)
            mine.push_back(sent++);
    }
    ok = ok && (!guard || sendText(release)) && PQpipelineSync(m_conn);
    std::vector<PgResult> all;
    PgResult failure;
    if (ok) {
        // In pipeline mode each command gives its result and then a null; the inner loop reads up
        // to that null.
        for (int i = 0; i < sent; ++i) {
            PgResult r(PQgetResult(m_conn));
            while (PGresult* extra = PQgetResult(m_conn))
                PQclear(extra);
            // The first failed result is kept and its place in all left empty, so indices stay
            // aligned; results aborted after it are not failures of their own.
            if (!failure && (!r || (!succeeded(r.get()) && PQresultStatus(r.get()) != PGRES_PIPELINE_ABORTED))) {
                failure = std::move(r);
                all.emplace_back();
                continue;
            }
            all.push_back(std::move(r));
        }
        // The sync point's result is read and dropped; leaving pipeline mode needs every result
        // taken first.
        PgResult sync(PQgetResult(m_conn));  // the synchronisation point
    }
    PQexitPipelineMode(m_conn);
    // A send failed: the savepoint's work is undone and libpq's connection error is thrown.
    if (!ok) {
        if (guard)
            PQclear(PQexec(m_conn, "ROLLBACK TO SAVEPOINT vlbrk_statement; RELEASE SAVEPOINT vlbrk_statement"));
        raise(nullptr);
    }
    if (failure) {
        if (guard)
            PQclear(PQexec(m_conn, "ROLLBACK TO SAVEPOINT vlbrk_statement; RELEASE SAVEPOINT vlbrk_statement"));
        raise(failure.get());
    }
    // Marked held only inside a transaction: outside one, the pipeline's implicit transaction
    // ended at sync and took the lock with it.
    if (lock && inTransaction)
        m_writeLockHeld = true;
    for (int i : mine)
        results.push_back(std::move(all[size_t(i)]));
    takeNotifications();
    return results;
}

void PgConnection::ran(pg::StatementKind kind, const PGresult* result)
{
    // PQcmdTuples gives an empty text for commands without a row count, which reads as 0.
    m_changes = result ? QByteArray(PQcmdTuples(const_cast<PGresult*>(result))).toInt() : 0;
    if (pg::writes(kind))
        ++m_ownWrites;
}

void PgConnection::exec(const QString& sql)
{
    if (!m_conn)
        throw EDatabaseError(QStringLiteral("The database is not connected."), 21);
    finishPendingReads();
    for (const QString& statement : splitStatements(sql))
        execOne(statement);
}

void PgConnection::execOne(const QString& sql)
{
    const pg::Translation t = pg::translateStatement(sql);
    // BEGIN, COMMIT, savepoints and their kin go to controlTransaction, which keeps the lock flag
    // and the savepoint stack in step with them.
    if (pg::isTransactionControl(t.kind)) {
        controlTransaction(t);
        return;
    }
    if (t.kind == pg::StatementKind::Definition) {
        // A definition becomes several server statements built from m_described; afterwards the
        // cached tables are forgotten so the next lookup reads the new structure, and the names
        // are taken from the description.
        for (const QString& statement : pg::translateDefinition(sql, m_described)) {
            const QByteArray text = statement.toUtf8();
            run({Command{Command::Text, text}}, t.kind);
        }
        ++m_ownWrites;
        forgetTables();
        for (const pg::DescribedTable& table : std::as_const(m_described)) {
            m_names.insert(table.name.toLower(), table.name);
            for (const pg::DescribedColumn& c : table.columns)
                m_names.insert(c.name.toLower(), c.name);
        }
        return;
    }
    static const QRegularExpression busyTimeout(QStringLiteral("^\\s*PRAGMA\\s+busy_timeout\\s*=\\s*(\\d+)\\s*;?\\s*$"),
                                                QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = busyTimeout.match(sql);
    if (m.hasMatch()) {
        setLockTimeout(m.captured(1).toInt());
        return;
    }
    if (!t.parameterNames.isEmpty())
        throw EDatabaseError(QStringLiteral("A statement run without values has parameters: %1").arg(sql.left(200)), CodeError);
    // Every other statement runs through a cursor without values.
    PgCursor cursor(*this, sql);
    cursor.execute();
}

void PgConnection::controlTransaction(const pg::Translation& t)
{
    switch (t.kind) {
    case pg::StatementKind::Begin:
        // A new transaction holds no write lock and no savepoints yet.
        simple(QStringLiteral("BEGIN"));
        m_writeLockHeld = false;
        m_savepoints.clear();
        return;
    case pg::StatementKind::BeginImmediate:
        beginImmediate();
        return;
    case pg::StatementKind::Commit:
    case pg::StatementKind::Rollback:
        // The flags are cleared before the statement: commit and rollback each release the
        // transaction's advisory lock. A rollback also drops the row changes gathered and not yet
        // handed on.
        m_writeLockHeld = false;
        m_savepoints.clear();
        if (t.kind == pg::StatementKind::Rollback)
            m_committed.clear();
        simple(t.text);
        return;
    case pg::StatementKind::Savepoint:
        simple(t.text);
        // Each savepoint keeps whether the write lock was held when it was made.
        m_savepoints.emplace_back(lastWord(t.text).toUtf8(), m_writeLockHeld);
        return;
    case pg::StatementKind::Release:
    case pg::StatementKind::RollbackTo: {
        simple(t.text);
        const QByteArray name = lastWord(t.text).toUtf8();
        // Searched from the newest, since a name can repeat and the statement acts on its latest
        // use. Example: a (lock false), b (lock true); ROLLBACK TO a leaves {a} with the lock
        // false; RELEASE a leaves nothing.
        for (size_t i = m_savepoints.size(); i-- > 0;) {
            if (m_savepoints[i].first != name)
                continue;
            if (t.kind == pg::StatementKind::RollbackTo) {
                m_writeLockHeld = m_savepoints[i].second;  // a lock taken after it went with it
                m_savepoints.resize(i + 1);
            } else {
                m_savepoints.resize(i);
            }
            break;
        }
        return;
    }
    default:
        return;
    }
}

void PgConnection::takeNotifications()
{
    if (!m_conn)
        return;
    // Reads what has arrived, so PQnotifies sees the notes already received.
    PQconsumeInput(m_conn);
    const int pid = PQbackendPID(m_conn);
    while (PGnotify* n = PQnotifies(m_conn)) {
        // Only notes sent by this connection's own backend are kept.
        if (n->be_pid == pid) {
            // "<table> <key> <+|=|->"
            const QString payload = QString::fromUtf8(n->extra);
            const QStringList parts = payload.split(QLatin1Char(' '));
            if (parts.size() >= 3) {
                RowChange row;
                row.table = parts.mid(0, parts.size() - 2).join(QLatin1Char(' '));
                row.key = parts.at(parts.size() - 2).toLongLong();
                const QString op = parts.last();
                row.kind = op == QLatin1String("+")   ? RowChange::Kind::Added
                           : op == QLatin1String("-") ? RowChange::Kind::Removed
                                                      : RowChange::Kind::Changed;
                m_committed.push_back(row);
            }
        }
        PQfreemem(n);
    }
    // Changes are handed on only outside a transaction. The swap empties m_committed before the
    // listener runs, so a statement the listener makes, which comes back here, does not hand them
    // on twice.
    if (m_committed.empty() || inTransaction())
        return;
    RowChanges committed;
    committed.swap(m_committed);
    if (m_commitListener)
        m_commitListener(committed);
}

void PgConnection::setCommitListener(CommitListener listener)
{
    m_commitListener = std::move(listener);
    // The channel is listened to once per backend, never on a reader; setting an empty listener
    // later does not stop listening.
    if (m_commitListener && !m_listening && m_conn && !m_isReader) {
        simple(QStringLiteral("LISTEN vlbrk_rows_%1").arg(PQbackendPID(m_conn)));
        m_listening = true;
    }
}

// ---------------------------------------------------------------- cursors and readers

std::unique_ptr<Cursor> PgConnection::newCursor(const QString& sql)
{
    if (!m_conn)
        throw EDatabaseError(QStringLiteral("The database is not connected."), 21);
    return std::make_unique<PgCursor>(*this, sql);
}

std::unique_ptr<Cursor> PgConnection::reuseCursor(const QString& sql)
{
    // A kept cursor with exactly the same text is taken out of the list and handed back; otherwise
    // a new one is made.
    for (auto it = m_kept.begin(); it != m_kept.end(); ++it) {
        if ((*it)->text() == sql) {
            std::unique_ptr<Cursor> cursor = std::move(*it);
            m_kept.erase(it);
            return cursor;
        }
    }
    return newCursor(sql);
}

void PgConnection::keepCursor(std::unique_ptr<Cursor> cursor)
{
    // At most 16 cursors are kept: the newest goes to the front, and the one kept longest ago is
    // dropped from the back.
    constexpr size_t Kept = 16;
    auto* own = dynamic_cast<PgCursor*>(cursor.get());
    // Only this connection's own cursors are kept, and only while it is connected; any other is
    // destroyed here.
    if (!own || !m_conn || &own->connection() != this)
        return;
    own->clearBindings();
    m_kept.insert(m_kept.begin(), std::move(cursor));
    if (m_kept.size() > Kept)
        m_kept.pop_back();
}

Connection* PgConnection::leaseReader()
{
    // No reader for an exclusive database, for a reader itself, or inside a transaction, whose
    // uncommitted writes another connection would not see.
    if (!m_conn || m_isReader || m_mode != OpenMode::Shared || inTransaction())
        return nullptr;
    // An idle reader is reused before a new one is made, the latest returned first.
    if (!m_idleReaders.empty()) {
        PgConnection* reader = m_idleReaders.back();
        m_idleReaders.pop_back();
        return reader;
    }
    try {
        std::unique_ptr<PgConnection> reader(new PgConnection);
        reader->open(m_conninfo, OpenMode::Shared, true);
        // The names and the cached descriptions are copied; the descriptions are shared pointers,
        // so both connections point at the same tables.
        reader->m_names = m_names;
        // The same database: the tables this connection described are the reader's too.
        reader->m_tablesByName = m_tablesByName;
        reader->m_tablesByOid = m_tablesByOid;
        reader->m_allTablesLoaded = m_allTablesLoaded;
        m_readers.push_back(std::move(reader));
    } catch (const EDatabaseError&) {
        return nullptr;  // the list reads here
    }
    return m_readers.back().get();
}

void PgConnection::returnReader(Connection* reader)
{
    const auto it = std::find_if(m_readers.begin(), m_readers.end(), [reader](const auto& r) { return r.get() == reader; });
    // A reader this connection did not lease, or one already idle, is ignored.
    if (it == m_readers.end() || std::find(m_idleReaders.begin(), m_idleReaders.end(), reader) != m_idleReaders.end())
        return;
    // Beyond KeptIdleReaders idle readers, the one returned is destroyed instead of kept.
    if (int(m_idleReaders.size()) >= KeptIdleReaders) {
        m_readers.erase(it);
        return;
    }
    m_idleReaders.push_back(it->get());
}

void PgConnection::attach(PgCursor* cursor) { m_cursors.push_back(cursor); }

void PgConnection::detach(PgCursor* cursor)
{
    m_cursors.erase(std::remove(m_cursors.begin(), m_cursors.end(), cursor), m_cursors.end());
}

// Unique names on this connection: newName("s") gives "s1", then "s2".
QByteArray PgConnection::newName(const char* prefix) { return QByteArray(prefix) + QByteArray::number(++m_nameCounter); }

void PgConnection::forgetPrepared(const QByteArray& name)
{
    // Only recorded while connected; run deallocates the recorded names in batches.
    if (m_conn)
        m_unusedPrepared.push_back(name);
}

// ---------------------------------------------------------------- the structure

void PgConnection::forgetTables()
{
    m_tablesByName.clear();
    m_tablesByOid.clear();
    m_allTablesLoaded = false;
}

const PgConnection::TableInfo* PgConnection::loadTable(const QByteArray& condition, const QByteArray& value)
{
    // One row per column, ordered by table oid and then column number, so each table's columns
    // come in a run. The subquery gives the column's 1-based place in the primary key, and
    // attidentity is non-empty for identity columns.
    const QByteArray sql =
        "SELECT c.oid, c.relname, pg_catalog.obj_description(c.oid, 'pg_class'), a.attnum, a.attname, "
        "pg_catalog.col_description(c.oid, a.attnum), pg_catalog.format_type(a.atttypid, a.atttypmod), t.typname, "
        "a.attnotnull, pg_catalog.pg_get_expr(d.adbin, d.adrelid), "
        "(SELECT k.n FROM pg_catalog.pg_index i, pg_catalog.unnest(i.indkey) WITH ORDINALITY AS k(att, n) "
        "WHERE i.indrelid = c.oid AND i.indisprimary AND k.att = a.attnum), a.attidentity "
        "FROM pg_catalog.pg_class c JOIN pg_catalog.pg_attribute a ON a.attrelid = c.oid AND a.attnum > 0 AND NOT "
        "a.attisdropped JOIN pg_catalog.pg_type t ON t.oid = a.atttypid LEFT JOIN pg_catalog.pg_attrdef d ON d.adrelid = "
        "c.oid AND d.adnum = a.attnum WHERE " +
        condition + " ORDER BY c.oid, a.attnum";
    const char* values[] = {value.constData()};
    takeAnswerInFlight();
    PgResult r(PQexecParams(m_conn, sql.constData(), 1, nullptr, values, nullptr, nullptr, 0));
    if (!r || !succeeded(r.get()))
        raise(r.get());
    PGresult* res = r.get();
    const TableInfo* first = nullptr;
    // The inner loop advances row past the table's columns, so the outer loop starts at the next
    // table.
    for (int row = 0; row < PQntuples(res);) {
        auto info = std::make_shared<TableInfo>();
        const QByteArray oid(PQgetvalue(res, row, 0));
        info->oid = Oid(oid.toUInt());
        const QString relname = QString::fromUtf8(PQgetvalue(res, row, 1));
        // A table's comment holds its spelled name; without one the loaded names spell the
        // server's name.
        info->name = PQgetisnull(res, row, 2) ? m_names.value(relname, relname) : QString::fromUtf8(PQgetvalue(res, row, 2));
        int keyParts = 0;
        for (int i = row; i < PQntuples(res) && oid == PQgetvalue(res, i, 0); ++i, ++row) {
            TableColumn c;
            const QString attname = QString::fromUtf8(PQgetvalue(res, i, 4));
            bool declaredNotNull = false;
            c.name = PQgetisnull(res, i, 5) ? m_names.value(attname, attname)
                                            : pg::commentedName(QString::fromUtf8(PQgetvalue(res, i, 5)), &declaredNotNull);
            c.declType = declTypeOf(QString::fromUtf8(PQgetvalue(res, i, 7)), QString::fromUtf8(PQgetvalue(res, i, 6)));
            c.keyPosition = PQgetisnull(res, i, 10) ? 0 : QByteArray(PQgetvalue(res, i, 10)).toInt();
            // A key the server numbers (by its sequence or by its default) is declared as the file
            // declares its INTEGER PRIMARY KEY: without NOT NULL (a new row leaves it empty) unless
            // the description says NOT NULL.
            const bool serverNumbers =
                !QByteArray(PQgetvalue(res, i, 11)).isEmpty() || (c.keyPosition > 0 && !PQgetisnull(res, i, 9));
            // Example: an identity key with attnotnull "t" whose description does not say NOT NULL
            // gets notNull false, as the file declares its INTEGER PRIMARY KEY.
            c.notNull = QByteArray(PQgetvalue(res, i, 8)) == "t" && (!serverNumbers || declaredNotNull);
            if (!PQgetisnull(res, i, 9))
                c.defaultValue = QString::fromUtf8(PQgetvalue(res, i, 9)).section(QStringLiteral("::"), 0, 0);
            if (c.keyPosition > 0) {
                ++keyParts;
                if (c.declType == QLatin1String("INTEGER"))
                    info->integerKey = attname;
            }
            info->attnums.push_back(QByteArray(PQgetvalue(res, i, 3)).toInt());
            info->columns.push_back(c);
        }
        // integerKey stays only for a key of exactly one part.
        if (keyParts != 1)
            info->integerKey.clear();
        m_tablesByOid.insert(info->oid, info);
        // Each table is found both by its lowered spelled name and by its server name.
        m_tablesByName.insert(info->name.toLower(), info);
        m_tablesByName.insert(relname, info);
        if (!first)
            first = info.get();
    }
    // The first table read, or null when the query found none.
    return first;
}

// The first table asked for brings the description of every table of the program's schema, in
// one round trip: each table asked for alone cost the login and the first lists one each.
bool PgConnection::loadAllTables()
{
    if (m_allTablesLoaded)
        return false;
    m_allTablesLoaded = true;
    // 'r', 'p' and 'v' take in plain tables, partitioned tables and views; the flag was set
    // before, so later lookups that miss ask for one table each.
    loadTable("c.relnamespace = pg_catalog.to_regnamespace($1) AND c.relkind IN ('r', 'p', 'v')", pg::ProgramSchema);
    return true;
}

const PgConnection::TableInfo* PgConnection::table(const QString& name)
{
    const auto it = m_tablesByName.constFind(name.toLower());
    if (it != m_tablesByName.constEnd())
        return it->get();
    // After the whole schema is read the lookup runs again; loadAllTables gives false the second
    // time, so this recurses once at most.
    if (loadAllTables())
        return table(name);
    // A name the schema load did not hold is asked for alone; to_regclass gives null for an
    // unknown name, the query finds no row, and the result is null.
    return loadTable("c.oid = pg_catalog.to_regclass($1)", pg::serverName(name).toUtf8());
}

const PgConnection::TableInfo* PgConnection::table(Oid oid)
{
    const auto it = m_tablesByOid.constFind(oid);
    if (it != m_tablesByOid.constEnd())
        return it->get();
    if (loadAllTables())
        return table(oid);
    return loadTable("c.oid = $1::pg_catalog.oid", QByteArray::number(oid));
}

std::vector<TableColumn> PgConnection::tableColumns(const QString& name)
{
    const TableInfo* info = table(name);
    return info ? info->columns : std::vector<TableColumn>();
}

QString PgConnection::integerKey(const QString& name)
{
    const TableInfo* info = table(name);
    return info ? info->integerKey : QString();
}

PgConnection::ColumnSource PgConnection::columnSource(Oid oid, int column)
{
    // libpq gives table oid 0 for a result column that is no plain table column; such columns, and
    // column numbers below 1, have no source.
    if (oid == 0 || column <= 0)
        return {};
    const TableInfo* info = table(oid);
    if (!info)
        return {};
    // attnums runs alongside columns, so the same index finds the column's description.
    for (size_t i = 0; i < info->attnums.size(); ++i)
        if (info->attnums[i] == column)
            return {info->name, info->columns[i].name, info->columns[i].declType};
    return {};
}

QString PgConnection::spelledName(const QString& lower) const { return m_names.value(lower, lower); }

bool PgConnection::hasIndex(const QString& name)
{
    // Looked up lower-cased, since the server folds unquoted names to lower case.
    const QByteArray lower = name.toLower().toUtf8();
    const char* values[] = {lower.constData()};
    PgResult r(PQexecParams(m_conn,
                            "SELECT count(*) FROM pg_catalog.pg_class WHERE relkind = 'i' AND relname = $1 "
                            "AND relnamespace = pg_catalog.to_regnamespace('vlbrk')",
                            1, nullptr, values, nullptr, nullptr, 0));
    if (!r || !succeeded(r.get()))
        raise(r.get());
    return QByteArray(PQgetvalue(r.get(), 0, 0)).toInt() > 0;
}

bool PgConnection::hasTrigger(const QString& name)
{
    // Internal triggers, such as those behind foreign keys, are not counted.
    const QByteArray lower = name.toLower().toUtf8();
    const char* values[] = {lower.constData()};
    PgResult r(PQexecParams(m_conn,
                            "SELECT count(*) FROM pg_catalog.pg_trigger t JOIN pg_catalog.pg_class c ON c.oid = t.tgrelid "
                            "WHERE NOT t.tgisinternal AND t.tgname = $1 AND c.relnamespace = pg_catalog.to_regnamespace('vlbrk')",
                            1, nullptr, values, nullptr, nullptr, 0));
    if (!r || !succeeded(r.get()))
        raise(r.get());
    return QByteArray(PQgetvalue(r.get(), 0, 0)).toInt() > 0;
}

// ---------------------------------------------------------------- sessions and upkeep

int PgConnection::connectedSessionCount() const
{
    // An exclusive connection is alone by the session lock it holds.
    if (m_mode == OpenMode::Exclusive)
        return 1;
    // Counts the granted holds of the session lock in this database; pg_locks marks the two-key
    // advisory form with objsubid 2, and each session's hold counts once.
    PgResult r(PQexec(m_conn, QStringLiteral("SELECT count(*) FROM pg_catalog.pg_locks WHERE locktype = 'advisory' "
                                             "AND database = (SELECT oid FROM pg_catalog.pg_database WHERE datname = "
                                             "pg_catalog.current_database()) AND classid = %1 AND objid = %2 AND objsubid = 2 "
                                             "AND granted")
                                  .arg(LockClass)
                                  .arg(SessionLockId)
                                  .toUtf8()
                                  .constData()));
    if (!r || !succeeded(r.get()))
        raise(r.get());
    return QByteArray(PQgetvalue(r.get(), 0, 0)).toInt();
}

void PgConnection::vacuum(const std::function<bool()>& /*interrupted*/)
{
    finishPendingReads();
    // VACUUM can't run inside a transaction block; simple sends it as a statement of its own.
    simple(QStringLiteral("VACUUM ANALYZE"));
}

// In milliseconds, for the rest of the session.
void PgConnection::setLockTimeout(int ms) { simple(QStringLiteral("SET lock_timeout = %1").arg(ms)); }

}  // namespace db
