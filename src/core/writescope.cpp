#include "writescope.h"

#include "platform/dataset/prompter.h"

#include <QCoreApplication>
#include <QHash>
#include <QList>
#include <QTimer>
#include <vector>

namespace {
int g_savepointCounter = 0;

// What waits for the end of the write transaction of one database.
struct AfterWrite {
    std::vector<std::function<void()>> work;
    std::vector<std::function<void()>> commitWork;  // dropped when the write is rolled back
    QList<TPrompt> messages;
    Prompter::Answerer previousAnswerer;
    bool owned = false;  // a TWriteScope holds the transaction and ends it
    bool retryQueued = false;
};

QHash<db::Database*, AfterWrite>& pending()
{
    static QHash<db::Database*, AfterWrite> table;
    return table;
}

// Shows the held messages and runs the held work of a database whose transaction is over.
void finish(db::Database* database, bool committed)
{
    AfterWrite done = pending().take(database);
    if (done.owned)
        Prompter::setAnswerer(std::move(done.previousAnswerer));
    for (const TPrompt& message : done.messages)
        MessageDlg(message.text, message.type, message.buttons, message.caption);
    for (const std::function<void()>& work : done.work)
        work();
    if (committed)
        for (const std::function<void()>& work : done.commitWork)
            work();
}

// A transaction opened without a TWriteScope: the work waits until the event loop finds it
// closed.
void retryLater(db::Database* database)
{
    AfterWrite& state = pending()[database];
    if (state.retryQueued || !QCoreApplication::instance())
        return;
    state.retryQueued = true;
    QTimer::singleShot(0, QCoreApplication::instance(), [database] {
        if (!pending().contains(database))
            return;
        AfterWrite& again = pending()[database];
        again.retryQueued = false;
        if (again.owned)
            return;
        if (database->isOpen() && database->inTransaction())
            retryLater(database);
        else
            finish(database, true);  // not ours to know how it ended: as it always ran
    });
}
}  // namespace

TWriteScope::TWriteScope(db::Database& database) : m_db(database)
{
    if (m_db.inTransaction()) {
        m_savepoint = QStringLiteral("ws%1").arg(++g_savepointCounter);
        m_db.exec(QStringLiteral("SAVEPOINT ") + m_savepoint);
    } else {
        m_db.exec(QStringLiteral("BEGIN IMMEDIATE"));
        // Messages that only inform wait for the end of the write; a question goes through.
        db::Database* database = &m_db;
        AfterWrite& state = pending()[database];
        state.owned = true;
        state.previousAnswerer = Prompter::setAnswerer([database](const TPrompt& prompt) {
            AfterWrite& current = pending()[database];
            if (prompt.buttons == mbOK) {
                current.messages << prompt;
                return mrOk;
            }
            const Prompter::Answerer outer = current.previousAnswerer;
            const Prompter::Answerer self = Prompter::setAnswerer(outer);
            const TModalResult answer = MessageDlg(prompt.text, prompt.type, prompt.buttons, prompt.caption);
            Prompter::setAnswerer(self);
            return answer;
        });
    }
    const auto state = pending().constFind(&m_db);
    m_commitWorkMark = state == pending().constEnd() ? 0 : state->commitWork.size();
    m_rowMark = m_db.uncommittedRowCount();
    m_active = true;
}

TWriteScope::~TWriteScope() { rollback(); }

void TWriteScope::commit()
{
    if (!m_active)
        return;
    m_db.exec(m_savepoint.isEmpty() ? QStringLiteral("COMMIT") : QStringLiteral("RELEASE ") + m_savepoint);
    m_active = false;
    ended(true);
}

void TWriteScope::rollback()
{
    if (!m_active)
        return;
    m_active = false;
    if (m_db.isOpen()) {
        try {
            if (m_savepoint.isEmpty()) {
                if (m_db.inTransaction())
                    m_db.exec(QStringLiteral("ROLLBACK"));
            } else {
                m_db.exec(QStringLiteral("ROLLBACK TO ") + m_savepoint);
                m_db.dropUncommittedRows(m_rowMark);  // rows of the savepoint are not written
                m_db.exec(QStringLiteral("RELEASE ") + m_savepoint);
            }
        } catch (...) {
            // The engine already ended the transaction (a failed statement can do that).
        }
    }
    // What waited for this part of the write to be committed goes with it.
    if (!m_savepoint.isEmpty() && pending().contains(&m_db)) {
        auto& commitWork = pending()[&m_db].commitWork;
        if (commitWork.size() > m_commitWorkMark)
            commitWork.erase(commitWork.begin() + qsizetype(m_commitWorkMark), commitWork.end());
    }
    ended(false);
}

void TWriteScope::ended(bool committed)
{
    if (m_savepoint.isEmpty())
        finish(&m_db, committed);
}

void RunAfterWrite(db::Database& database, std::function<void()> work)
{
    if (!database.isOpen() || !database.inTransaction()) {
        work();
        return;
    }
    AfterWrite& state = pending()[&database];
    state.work.push_back(std::move(work));
    if (!state.owned)
        retryLater(&database);
}

void RunAfterCommit(db::Database& database, std::function<void()> work)
{
    if (!database.isOpen() || !database.inTransaction()) {
        work();
        return;
    }
    AfterWrite& state = pending()[&database];
    state.commitWork.push_back(std::move(work));
    if (!state.owned)
        retryLater(&database);
}

void FinishAfterWrite(db::Database& database)
{
    if (pending().contains(&database) && !pending().value(&database).owned)
        finish(&database, true);
}
