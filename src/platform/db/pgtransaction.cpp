// The round trips around a write of the PostgreSQL engine that need not each wait for the
// server: the start of a write transaction, the change mark under the write lock, and the end
// of a reader's read-only transaction.
#include "pgconnection.h"

#include <libpq-fe.h>

#include <iterator>

namespace db {

namespace {

const char* const MarkSql = "SELECT n FROM vlbrk.data_mark";

qint64 markOf(const PGresult* r) { return PQntuples(r) > 0 ? QByteArray(PQgetvalue(r, 0, 0)).toLongLong() : 0; }

}  // namespace

void PgConnection::beginImmediate()
{
    takeAnswerInFlight();
    reviveIfLost();
    m_writeLockHeld = false;
    m_markUnderLock = -1;
    m_savepoints.clear();
    // The transaction, its write lock and the change mark the lock keeps still, sent at once: a
    // save begins so.
    const QByteArray lock = writeLockSql();
    const char* const statements[] = {"BEGIN", lock.constData(), MarkSql};
    bool sent = PQenterPipelineMode(m_conn);
    for (const char* sql : statements)
        sent = sent && PQsendQueryParams(m_conn, sql, 0, nullptr, nullptr, nullptr, nullptr, 0);
    sent = sent && PQpipelineSync(m_conn);
    PgResult failure, mark;
    if (sent) {
        for (size_t i = 0; i < std::size(statements); ++i) {
            PgResult r(PQgetResult(m_conn));
            while (PGresult* extra = PQgetResult(m_conn))
                PQclear(extra);
            const ExecStatusType status = r ? PQresultStatus(r.get()) : PGRES_FATAL_ERROR;
            if (!failure && status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
                failure = std::move(r);
            else if (i + 1 == std::size(statements))
                mark = std::move(r);
        }
        PgResult sync(PQgetResult(m_conn));
    }
    PQexitPipelineMode(m_conn);
    if (!sent || failure) {
        try {
            raise(failure.get());
        } catch (...) {
            // The lock not had in time (another session writes): nothing of the transaction stays.
            if (PQtransactionStatus(m_conn) != PQTRANS_IDLE)
                PQclear(PQexec(m_conn, "ROLLBACK"));
            throw;
        }
    }
    m_writeLockHeld = true;
    if (mark)
        m_markUnderLock = markOf(mark.get());
    takeNotifications();
}

QPair<qint64, qint64> PgConnection::changeMark()
{
    // The database's counter of committed writes (its tables' triggers move it), and this
    // connection's own writes, also those not yet committed.
    if (m_writeLockHeld && m_markUnderLock >= 0)
        return {m_markUnderLock, m_ownWrites};
    PgResult r = simple(QString::fromLatin1(MarkSql));
    const qint64 n = markOf(r.get());
    if (m_writeLockHeld)
        m_markUnderLock = n;
    return {n, m_ownWrites};
}

void PgConnection::endReadTransaction()
{
    if (!m_conn || !inTransaction())
        return;
    if (m_isReader && PQtransactionStatus(m_conn) == PQTRANS_INTRANS && PQsendQuery(m_conn, "ROLLBACK")) {
        m_rollbackInFlight = true;
        return;
    }
    simple(QStringLiteral("ROLLBACK"));
}

void PgConnection::takeAnswerInFlight()
{
    if (!m_rollbackInFlight)
        return;
    m_rollbackInFlight = false;
    while (PGresult* r = PQgetResult(m_conn))
        PQclear(r);
    // A ROLLBACK the server did not take (the connection lost) leaves nothing to go on in.
    if (PQstatus(m_conn) == CONNECTION_OK && PQtransactionStatus(m_conn) != PQTRANS_IDLE)
        PQclear(PQexec(m_conn, "ROLLBACK"));
}

}  // namespace db
