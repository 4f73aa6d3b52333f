#pragma once
// Several writes that stand or fall together: a transaction of its own, or a savepoint inside
// a transaction the caller already holds. Rolled back unless committed.
#include "platform/db/database.h"

class TWriteScope {
public:
    explicit TWriteScope(db::Database& database);
    ~TWriteScope();
    TWriteScope(const TWriteScope&) = delete;
    TWriteScope& operator=(const TWriteScope&) = delete;

    void commit();
    void rollback();
    bool active() const { return m_active; }

private:
    db::Database& m_db;
    QString m_savepoint;  // empty: the scope owns the transaction
    bool m_active = false;
};
