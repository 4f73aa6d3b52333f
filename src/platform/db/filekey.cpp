#include "filekey.h"

#include "platform/db/filedatabase.h"

#include <sqlcipher/sqlite3.h>

#include <nettle/pbkdf2.h>
#include <openssl/crypto.h>

#include <QString>
#include <atomic>
#include <mutex>
#include <vector>

namespace db {

namespace {

// The engine's cipher settings (SQLCipher 3's defaults, which every file of the program is
// made with): AES-256, its key derived with PBKDF2-HMAC-SHA1 over the salt that opens the file.
// A move to another version of the engine changes them here.
constexpr int SaltBytes = 16;
constexpr int KeyBytes = 32;
constexpr unsigned KdfIterations = 64000;

std::atomic<int> g_derivations{0};

void wipe(QByteArray& secret)
{
    if (!secret.isEmpty())
        OPENSSL_cleanse(secret.data(), size_t(secret.size()));
    secret.clear();
}

// The file's salt, read through the connection's own handle of the file (the program opens no
// other: the engine's locks on a file go with any descriptor of it closed). Empty while the
// file is new; the engine then makes the salt and derives the key itself.
QByteArray fileSalt(sqlite3* connection)
{
    sqlite3_file* file = nullptr;
    if (sqlite3_file_control(connection, "main", SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK || !file || !file->pMethods)
        return {};
    sqlite3_int64 size = 0;
    if (file->pMethods->xFileSize(file, &size) != SQLITE_OK || size < SaltBytes)
        return {};
    QByteArray salt(SaltBytes, '\0');
    if (file->pMethods->xRead(file, salt.data(), SaltBytes, 0) != SQLITE_OK)
        return {};
    return salt;
}

void raiseKeyError(sqlite3* connection, int code) { raiseEngineError(QString::fromUtf8(sqlite3_errmsg(connection)), code); }

// The engine's form of a raw key with its salt, x'<key hex><salt hex>', made in place so that no
// copy of the key is left behind.
QByteArray rawKeySpec(const QByteArray& key, const QByteArray& salt)
{
    static constexpr char Digits[] = "0123456789abcdef";
    QByteArray spec(3 + 2 * (key.size() + salt.size()), '\0');
    char* out = spec.data();
    *out++ = 'x';
    *out++ = '\'';
    for (const QByteArray* part : {&key, &salt})
        for (const char byte : *part) {
            *out++ = Digits[(uchar(byte) >> 4) & 0xf];
            *out++ = Digits[uchar(byte) & 0xf];
        }
    *out = '\'';
    return spec;
}

}  // namespace

// One derived key, shared by the connections that use it; wiped when the last of them closes.
struct FileKey::Entry {
    QByteArray passphrase;
    QByteArray salt;
    QByteArray keySpec;  // the engine's form of a raw key with its salt: x'<key hex><salt hex>'
    ~Entry()
    {
        wipe(passphrase);
        wipe(keySpec);
    }
};

namespace {

// The keys proven on a connection, for the later connections of the same files.
std::mutex g_keysMutex;
std::vector<std::weak_ptr<FileKey::Entry>>& provenKeys()
{
    static std::vector<std::weak_ptr<FileKey::Entry>> keys;
    return keys;
}

}  // namespace

FileKey::~FileKey() = default;

std::unique_ptr<FileKey> FileKey::apply(sqlite3* connection, const QByteArray& passphrase)
{
    std::unique_ptr<FileKey> key(new FileKey);
    if (passphrase.isEmpty())
        return key;
    const QByteArray salt = fileSalt(connection);
    if (salt.isEmpty()) {
        ++g_derivations;
        const int rc = sqlite3_key(connection, passphrase.constData(), int(passphrase.size()));
        if (rc != SQLITE_OK)
            raiseKeyError(connection, rc);
        return key;
    }
    {
        std::lock_guard lock(g_keysMutex);
        auto& keys = provenKeys();
        std::erase_if(keys, [](const std::weak_ptr<Entry>& k) { return k.expired(); });
        for (const auto& weak : keys) {
            std::shared_ptr<Entry> entry = weak.lock();
            // The passphrase is compared whole: a wrong one never gets the key of a right one.
            if (entry && entry->salt == salt && entry->passphrase.size() == passphrase.size() &&
                CRYPTO_memcmp(entry->passphrase.constData(), passphrase.constData(), size_t(passphrase.size())) == 0) {
                key->m_entry = std::move(entry);
                key->m_proven = true;
                break;
            }
        }
    }
    if (!key->m_entry) {
        ++g_derivations;
        QByteArray derived(KeyBytes, '\0');
        pbkdf2_hmac_sha1(size_t(passphrase.size()), reinterpret_cast<const uint8_t*>(passphrase.constData()), KdfIterations,
                         size_t(salt.size()), reinterpret_cast<const uint8_t*>(salt.constData()), size_t(KeyBytes),
                         reinterpret_cast<uint8_t*>(derived.data()));
        auto entry = std::make_shared<Entry>();
        entry->passphrase = passphrase;
        entry->salt = salt;
        entry->keySpec = rawKeySpec(derived, salt);
        wipe(derived);
        key->m_entry = std::move(entry);
    }
    const QByteArray& spec = key->m_entry->keySpec;
    const int rc = sqlite3_key(connection, spec.constData(), int(spec.size()));
    if (rc != SQLITE_OK)
        raiseKeyError(connection, rc);
    return key;
}

void FileKey::proven()
{
    if (!m_entry || m_proven)
        return;
    m_proven = true;
    std::lock_guard lock(g_keysMutex);
    provenKeys().push_back(m_entry);
}

int FileKey::derivations() { return g_derivations.load(); }

}  // namespace db
