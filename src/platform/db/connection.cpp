#include "connection.h"

#include <algorithm>

namespace db {

QString Connection::property(const QString& name, const QString& fallback) const
{
    for (const QString& line : Properties) {
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq > 0 && line.left(eq).trimmed().compare(name, Qt::CaseInsensitive) == 0)
            return line.mid(eq + 1).trimmed();
    }
    return fallback;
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
    try {
        finishPendingReads();
    } catch (...) {}
    const auto unfinished = m_pendingReads;
    m_pendingReads.clear();
    for (PendingRead* r : unfinished)
        r->abandonReading();
}

}  // namespace db
