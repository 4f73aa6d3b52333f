#include "platform/db/enginesteps.h"

#include "platform/db/database.h"

#include <sqlcipher/sqlite3.h>

namespace db {

EngineSteps::EngineSteps(Database& database, std::function<void()> tick) : m_db(database.handle()), m_tick(std::move(tick))
{
    if (m_db)
        sqlite3_progress_handler(m_db, TickSteps, &EngineSteps::onTick, this);
}

EngineSteps::~EngineSteps()
{
    if (m_db)
        sqlite3_progress_handler(m_db, 0, nullptr, nullptr);
}

int EngineSteps::onTick(void* self)
{
    auto* steps = static_cast<EngineSteps*>(self);
    ++steps->m_ticks;
    try {
        if (steps->m_tick)
            steps->m_tick();
    } catch (...) {
        // Nothing may unwind through the engine; telling how far it is never stops the statement.
    }
    return 0;
}

}  // namespace db
