#pragma once
// A structure change that builds indexes over whole tables (a file made by an earlier build gets
// the current indexes at its first connection) reads every row of those tables and sorts their
// keys. On the file's engine the cache would keep the pages read, and the sorter as much again,
// for the rest of the session: while the scope lasts both are held to a few MB (the sort goes on
// in the engine's encrypted temporary files), and at its end the cache has its size again and
// the memory the build took goes back to the system. A server needs nothing of it.
#include <QtGlobal>

struct sqlite3;

namespace db {

class Database;

class BoundedBuildMemory {
public:
    explicit BoundedBuildMemory(Database& database);
    ~BoundedBuildMemory();
    BoundedBuildMemory(const BoundedBuildMemory&) = delete;
    BoundedBuildMemory& operator=(const BoundedBuildMemory&) = delete;

    // The cache of the connection while the scope lasts; the sorter keeps as much in memory.
    static constexpr int CacheKiB = 4 * 1024;
    // Threads that sort the runs while the table is read (each holds a run of that size).
    static constexpr int SortThreads = 2;

private:
    sqlite3* m_db = nullptr;
    qint64 m_cacheSize = 0;  // as PRAGMA cache_size gives it
    int m_threads = 0;
};

}  // namespace db
