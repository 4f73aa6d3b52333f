#pragma once
// The bytes of an open database's file as they lie on the disk (encrypted), read through the
// engine's own descriptor of it. A copy of the file (the updater's backup) never opens the file
// itself: the database's files are the engine's alone (enginefiles.h).
#include <QIODevice>

struct sqlite3_file;

namespace db {

class Database;

class DatabaseFileReader : public QIODevice {
public:
    // The database must stay open while the reader is used; what is still in its write-ahead
    // log is not in the file (checkpoint first). Opens read-only at once.
    explicit DatabaseFileReader(Database& database);

    bool isSequential() const override { return false; }
    qint64 size() const override { return m_size; }

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    sqlite3_file* m_file = nullptr;
    qint64 m_size = 0;
};

}  // namespace db
