#pragma once
// A statement of the file's engine may run for seconds in one call (an index built over a million
// rows). While the scope lasts, the engine calls `tick` back every TickSteps of its virtual
// machine's steps, so that the caller can tell how far the statement is and keep its windows
// painted meanwhile. The call-back runs inside the engine: it must not use the connection, and
// what it throws is dropped. A server's engine never calls it.
#include <QtGlobal>

#include <functional>

struct sqlite3;

namespace db {

class Database;

class EngineSteps {
public:
    EngineSteps(Database& database, std::function<void()> tick);
    ~EngineSteps();
    EngineSteps(const EngineSteps&) = delete;
    EngineSteps& operator=(const EngineSteps&) = delete;

    // The engine's steps since the scope began, counted by TickSteps.
    qint64 steps() const { return m_ticks * TickSteps; }

    // Some 0.1-0.5 ms of the engine's work on this machine: the call-back's own cost vanishes.
    static constexpr int TickSteps = 4096;

private:
    static int onTick(void* self);

    sqlite3* m_db = nullptr;
    std::function<void()> m_tick;
    qint64 m_ticks = 0;
};

}  // namespace db
