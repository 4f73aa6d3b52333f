/*
 * Frees the pages a file connection caches; a server connection, which has no handle, is skipped.
 */
#include "platform/db/cachedpages.h"

#include "platform/db/database.h"

#include <sqlcipher/sqlite3.h>

namespace db {

void ReleaseCachedPages(Database& database)
{
    if (sqlite3* handle = database.handle())
        sqlite3_db_release_memory(handle);
}

}  // namespace db
