/*
 * Holds the file engine's page cache and sort threads to small values for the life of a scope and
 * puts back the values read at its start. At the end it also releases the connection's cached
 * pages and the heap's free memory. Without a file handle (a server connection), both ends do
 * nothing.
 */
#include "platform/db/buildmemory.h"

#include "platform/db/database.h"

#include <sqlcipher/sqlite3.h>

#include <malloc.h>

namespace db {

namespace {
void execQuietly(sqlite3* handle, const QByteArray& sql)
{
    char* error = nullptr;
    sqlite3_exec(handle, sql.constData(), nullptr, nullptr, &error);
    sqlite3_free(error);
}
}  // namespace

BoundedBuildMemory::BoundedBuildMemory(Database& database) : m_db(database.handle())
{
    if (!m_db)
        return;
    m_cacheSize = scalar(database, QStringLiteral("PRAGMA cache_size")).toLongLong();
    // A negative cache_size is a size in KiB rather than in pages, so -4096 holds the cache to 4
    // MiB.
    execQuietly(m_db, "PRAGMA cache_size = -" + QByteArray::number(CacheKiB));
    m_threads = scalar(database, QStringLiteral("PRAGMA threads")).toInt();
    execQuietly(m_db, "PRAGMA threads = " + QByteArray::number(SortThreads));
}

BoundedBuildMemory::~BoundedBuildMemory()
{
    if (!m_db)
        return;
    execQuietly(m_db, "PRAGMA cache_size = " + QByteArray::number(m_cacheSize));
    execQuietly(m_db, "PRAGMA threads = " + QByteArray::number(m_threads));
    // What the build read is of no use to the lists that come.
    sqlite3_db_release_memory(m_db);
    malloc_trim(0);
}

}  // namespace db
