/*
 * Carries what every Connection shares: property lookup in the Properties lines, the file engine's
 * table description, a one-value query helper, and the list of partly read statements. Those
 * statements must read their remaining rows before the connection writes or closes. Both walks
 * over that list use a copy, because finishing one read can remove readers from it.
 */
#include "connection.h"

#include <algorithm>

namespace db {

QString Connection::property(const QString& name, const QString& fallback) const
{
    for (const QString& line : Properties) {
        // eq > 0 skips lines without '=' and lines that begin with it. Names match without case,
        // and the first match wins: with "Defaults = off", property("defaults") gives "off".
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq > 0 && line.left(eq).trimmed().compare(name, Qt::CaseInsensitive) == 0)
            return line.mid(eq + 1).trimmed();
    }
    return fallback;
}

std::vector<TableColumn> Connection::tableColumns(const QString& table)
{
    // The engine's own description of a table: cid, name, type, notnull, dflt_value, pk.
    const QString quoted = QLatin1Char('"') + QString(table).replace(QLatin1Char('"'), QLatin1String("\"\"")) + QLatin1Char('"');
    const std::unique_ptr<Cursor> st = newCursor(QStringLiteral("PRAGMA table_info(%1)").arg(quoted));
    std::vector<TableColumn> columns;
    while (st->step()) {
        TableColumn c;
        c.name = st->text(1);
        c.declType = st->text(2);
        c.notNull = st->int64(3) != 0;
        if (!st->isNull(4))
            c.defaultValue = st->text(4);
        c.keyPosition = int(st->int64(5));
        columns.push_back(c);
    }
    return columns;
}

QVariant scalar(Connection& connection, const QString& sql, const QVariantMap& params)
{
    const std::unique_ptr<Cursor> st = connection.newCursor(sql);
    for (auto it = params.cbegin(); it != params.cend(); ++it)
        st->bind(it.key(), it.value());
    // Only the first column of the first row is read; a statement with no rows gives an invalid
    // QVariant, which stands for Null.
    return st->step() ? st->value(0) : QVariant();
}

void Connection::addPendingRead(PendingRead* reader)
{
    if (std::find(m_pendingReads.begin(), m_pendingReads.end(), reader) == m_pendingReads.end())
        m_pendingReads.push_back(reader);
}

void Connection::removePendingRead(PendingRead* reader)
{
    m_pendingReads.erase(std::remove(m_pendingReads.begin(), m_pendingReads.end(), reader), m_pendingReads.end());
}

void Connection::finishPendingReads()
{
    // m_finishingReads stops a reader that writes while it finishes from starting the walk again.
    if (m_pendingReads.empty() || m_finishingReads)
        return;
    m_finishingReads = true;
    const auto readers = m_pendingReads;
    try {
        for (PendingRead* r : readers)
            if (std::find(m_pendingReads.begin(), m_pendingReads.end(), r) != m_pendingReads.end())
                r->finishReading();
    } catch (...) {
        m_finishingReads = false;
        throw;
    }
    m_finishingReads = false;
}

void Connection::endPendingReads()
{
    // Errors raised while finishing are dropped, because the connection closes anyway; every
    // reader still listed is then abandoned.
    try {
        finishPendingReads();
    } catch (...) {}
    const auto unfinished = m_pendingReads;
    m_pendingReads.clear();
    for (PendingRead* r : unfinished)
        r->abandonReading();
}

}  // namespace db
