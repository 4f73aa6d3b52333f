#pragma once
// Several writes that stand or fall together: a transaction of its own, or a savepoint inside
// a transaction the caller already holds. Rolled back unless committed.
//
// Nothing that waits for the user happens while a write transaction is open, so that other
// copies of the program can write meanwhile: rules ask their questions before the write
// begins, what only tells windows of a change runs once the write is over (RunAfterWrite),
// and a message that only informs (OK alone) raised during the write is shown once it is over.
#include "platform/db/database.h"

#include <functional>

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
    void ended(bool committed);

    db::Database& m_db;
    QString m_savepoint;  // empty: the scope owns the transaction
    size_t m_commitWorkMark = 0;  // RunAfterCommit work registered before this scope began
    size_t m_rowMark = 0;  // rows the transaction had written before this scope began
    bool m_active = false;
};

// Runs the work once the write transaction of the database is over (committed or rolled
// back), in the order given; at once when none is open.
void RunAfterWrite(db::Database& database, std::function<void()> work);
// Runs the work once the write transaction of the database is committed, at once when none is
// open; a rollback drops it (a savepoint rolled back drops what was registered inside it).
void RunAfterCommit(db::Database& database, std::function<void()> work);
// The connection closes: what still waits for its write runs now.
void FinishAfterWrite(db::Database& database);
