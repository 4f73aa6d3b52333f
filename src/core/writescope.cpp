#include "writescope.h"

namespace {
int g_savepointCounter = 0;
}

TWriteScope::TWriteScope(db::Database& database) : m_db(database)
{
    if (m_db.inTransaction()) {
        m_savepoint = QStringLiteral("ws%1").arg(++g_savepointCounter);
        m_db.exec(QStringLiteral("SAVEPOINT ") + m_savepoint);
    } else {
        m_db.exec(QStringLiteral("BEGIN IMMEDIATE"));
    }
    m_active = true;
}

TWriteScope::~TWriteScope()
{
    rollback();
}

void TWriteScope::commit()
{
    if (!m_active)
        return;
    m_db.exec(m_savepoint.isEmpty() ? QStringLiteral("COMMIT") : QStringLiteral("RELEASE ") + m_savepoint);
    m_active = false;
}

void TWriteScope::rollback()
{
    if (!m_active)
        return;
    m_active = false;
    if (!m_db.isOpen())
        return;
    try {
        if (m_savepoint.isEmpty()) {
            if (m_db.inTransaction())
                m_db.exec(QStringLiteral("ROLLBACK"));
        } else {
            m_db.exec(QStringLiteral("ROLLBACK TO ") + m_savepoint);
            m_db.exec(QStringLiteral("RELEASE ") + m_savepoint);
        }
    } catch (...) {
        // The engine already ended the transaction (a failed statement can do that).
    }
}
