#include "databasefilereader.h"

#include "platform/db/database.h"
#include "platform/db/filedatabase.h"

#include <sqlcipher/sqlite3.h>

#include <algorithm>

namespace db {

DatabaseFileReader::DatabaseFileReader(Database& database)
{
    setObjectName(database.path());
    sqlite3_int64 size = 0;
    // Only the file's engine has a file to read; a server's database has none here.
    const auto* engine = dynamic_cast<const FileDatabase*>(database.engine());
    sqlite3* handle = engine ? engine->handle() : nullptr;
    if (!handle || sqlite3_file_control(handle, "main", SQLITE_FCNTL_FILE_POINTER, &m_file) != SQLITE_OK || !m_file ||
        !m_file->pMethods || m_file->pMethods->xFileSize(m_file, &size) != SQLITE_OK) {
        setErrorString(QStringLiteral("The database's file can't be read through its connection."));
        m_file = nullptr;
        return;
    }
    m_size = size;
    QIODevice::open(QIODevice::ReadOnly);
}

qint64 DatabaseFileReader::readData(char* data, qint64 maxSize)
{
    const qint64 count = std::min(maxSize, m_size - pos());
    if (count <= 0)
        return 0;
    // The engine answers a read past its end with zeros and a "short read" code; within the
    // size it gives every byte.
    const int rc = m_file->pMethods->xRead(m_file, data, int(std::min<qint64>(count, 1 << 30)), pos());
    if (rc != SQLITE_OK) {
        setErrorString(QString::fromUtf8(sqlite3_errstr(rc)));
        return -1;
    }
    return std::min<qint64>(count, 1 << 30);
}

}  // namespace db
