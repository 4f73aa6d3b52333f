#pragma once
// The key of the encrypted database file. The engine stretches the passphrase with its key
// derivation, slow on purpose (tens of milliseconds), before it reads a page; a process opens
// several connections to its file (the session's, and the readers its lists lease). The key is
// derived here once for a passphrase and a file, and every later connection of the same file in
// this process is given the derived key itself, which the engine takes without stretching it
// again. A wrong passphrase still fails: it derives a key of its own, which the file refuses.
//
// The derived key never leaves this process: it is not logged nor shown, and it is wiped from
// memory when the last connection that used it closes.
#include <QByteArray>
#include <memory>

struct sqlite3;

namespace db {

class FileKey {
public:
    ~FileKey();
    FileKey(const FileKey&) = delete;
    FileKey& operator=(const FileKey&) = delete;

    // Keys a connection just opened (before its first read) for the passphrase: with the key a
    // connection of the same file derived from it, when there is one, otherwise derived now. An
    // empty passphrase keys nothing (a plain file). Raises EDatabaseError when the engine
    // refuses the key.
    static std::unique_ptr<FileKey> apply(sqlite3* connection, const QByteArray& passphrase);

    // The connection read the file with this key: later connections of the file may use it.
    void proven();

    // Passphrases stretched in this process so far (by this module or by the engine): tests
    // tell by it whether a connection opened without deriving its key again.
    static int derivations();

    struct Entry;  // one derived key (filekey.cpp)

private:
    FileKey() = default;
    std::shared_ptr<Entry> m_entry;  // null when the engine derived the key itself
    bool m_proven = false;
};

}  // namespace db
