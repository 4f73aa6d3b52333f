#include "platform/db/enginetempfiles.h"

#include <sqlcipher/sqlite3.h>

#include <nettle/aes.h>
#include <nettle/ctr.h>

#include <QRandomGenerator>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>
#include <vector>

namespace db {

namespace {

// The engine's files go through a layer of its own over the system's ("unix"): registered as the
// default, it hands every file but a temporary one straight to the system's layer (opened in the
// same memory, so that those files keep the system layer's own methods), and keeps a temporary
// one behind methods that encrypt what is written and decrypt what is read.
//
// AES-256 in counter mode: the counter of a block is a number drawn for the file followed by the
// block's place in the file, so that any range of the file is encrypted and decrypted alone.

struct TempFile {
    sqlite3_file base;  // methods: the ones below
    sqlite3_file* real;  // the system layer's file, in the memory that follows
    quint64 nonce;
};

sqlite3_vfs* systemLayer = nullptr;
sqlite3_vfs ownLayer;
aes256_ctx processKey;
std::atomic<quint64> nextNonce{0};
std::atomic<qint64> bytesWritten{0};

constexpr int TempFlags = SQLITE_OPEN_TEMP_DB | SQLITE_OPEN_TEMP_JOURNAL | SQLITE_OPEN_TRANSIENT_DB | SQLITE_OPEN_SUBJOURNAL;

sqlite3_file* realOf(sqlite3_file* file) { return reinterpret_cast<TempFile*>(file)->real; }

void applyKeystream(const TempFile& file, uchar* data, size_t length, sqlite3_int64 offset)
{
    if (length == 0 || offset < 0)
        return;
    quint64 block = quint64(offset) / AES_BLOCK_SIZE;
    const size_t skip = size_t(quint64(offset) % AES_BLOCK_SIZE);
    uchar counter[AES_BLOCK_SIZE];
    const auto setCounter = [&] {
        for (int i = 0; i < 8; ++i) {
            counter[i] = uchar(file.nonce >> (56 - 8 * i));
            counter[8 + i] = uchar(block >> (56 - 8 * i));
        }
    };
    setCounter();
    if (skip != 0) {
        uchar stream[AES_BLOCK_SIZE];
        aes256_encrypt(&processKey, AES_BLOCK_SIZE, stream, counter);
        const size_t n = std::min(length, AES_BLOCK_SIZE - skip);
        for (size_t i = 0; i < n; ++i)
            data[i] ^= stream[skip + i];
        data += n;
        length -= n;
        ++block;
        setCounter();
    }
    if (length > 0)
        ctr_crypt(&processKey, reinterpret_cast<nettle_cipher_func*>(&aes256_encrypt), AES_BLOCK_SIZE, counter, length, data,
                  data);
}

int tempClose(sqlite3_file* file)
{
    sqlite3_file* real = realOf(file);
    const int rc = real->pMethods ? real->pMethods->xClose(real) : SQLITE_OK;
    file->pMethods = nullptr;
    return rc;
}

int tempRead(sqlite3_file* file, void* buffer, int amount, sqlite3_int64 offset)
{
    const auto& own = *reinterpret_cast<TempFile*>(file);
    const int rc = own.real->pMethods->xRead(own.real, buffer, amount, offset);
    if (rc == SQLITE_OK) {
        applyKeystream(own, static_cast<uchar*>(buffer), size_t(amount), offset);
    } else if (rc == SQLITE_IOERR_SHORT_READ) {
        // The bytes past the end read as zeros, as from any file.
        sqlite3_int64 size = 0;
        if (own.real->pMethods->xFileSize(own.real, &size) != SQLITE_OK)
            size = offset;
        const auto read = size_t(std::clamp<sqlite3_int64>(size - offset, 0, amount));
        applyKeystream(own, static_cast<uchar*>(buffer), read, offset);
        std::memset(static_cast<uchar*>(buffer) + read, 0, size_t(amount) - read);
    }
    return rc;
}

int tempWrite(sqlite3_file* file, const void* buffer, int amount, sqlite3_int64 offset)
{
    const auto& own = *reinterpret_cast<TempFile*>(file);
    thread_local std::vector<uchar> sealed;
    sealed.assign(static_cast<const uchar*>(buffer), static_cast<const uchar*>(buffer) + amount);
    applyKeystream(own, sealed.data(), sealed.size(), offset);
    bytesWritten += amount;
    return own.real->pMethods->xWrite(own.real, sealed.data(), amount, offset);
}

int tempTruncate(sqlite3_file* file, sqlite3_int64 size) { return realOf(file)->pMethods->xTruncate(realOf(file), size); }
int tempSync(sqlite3_file* file, int flags) { return realOf(file)->pMethods->xSync(realOf(file), flags); }
int tempFileSize(sqlite3_file* file, sqlite3_int64* size) { return realOf(file)->pMethods->xFileSize(realOf(file), size); }
int tempLock(sqlite3_file* file, int level) { return realOf(file)->pMethods->xLock(realOf(file), level); }
int tempUnlock(sqlite3_file* file, int level) { return realOf(file)->pMethods->xUnlock(realOf(file), level); }
int tempCheckReservedLock(sqlite3_file* file, int* out) { return realOf(file)->pMethods->xCheckReservedLock(realOf(file), out); }
int tempFileControl(sqlite3_file* file, int op, void* arg) { return realOf(file)->pMethods->xFileControl(realOf(file), op, arg); }
int tempSectorSize(sqlite3_file* file) { return realOf(file)->pMethods->xSectorSize(realOf(file)); }
int tempDeviceCharacteristics(sqlite3_file* file) { return realOf(file)->pMethods->xDeviceCharacteristics(realOf(file)); }

// Version 1: no shared memory and no mapping of the file, so every byte passes the two above.
const sqlite3_io_methods tempMethods = {1,
                                        tempClose,
                                        tempRead,
                                        tempWrite,
                                        tempTruncate,
                                        tempSync,
                                        tempFileSize,
                                        tempLock,
                                        tempUnlock,
                                        tempCheckReservedLock,
                                        tempFileControl,
                                        tempSectorSize,
                                        tempDeviceCharacteristics,
                                        nullptr,
                                        nullptr,
                                        nullptr,
                                        nullptr,
                                        nullptr,
                                        nullptr};

int ownOpen(sqlite3_vfs*, const char* name, sqlite3_file* file, int flags, int* outFlags)
{
    const bool temporary = (flags & TempFlags) != 0 || name == nullptr || (flags & SQLITE_OPEN_DELETEONCLOSE) != 0;
    if (!temporary)
        return systemLayer->xOpen(systemLayer, name, file, flags, outFlags);
    auto* own = reinterpret_cast<TempFile*>(file);
    own->base.pMethods = nullptr;
    own->real = reinterpret_cast<sqlite3_file*>(own + 1);
    own->nonce = ++nextNonce;
    const int rc = systemLayer->xOpen(systemLayer, name, own->real, flags, outFlags);
    if (rc == SQLITE_OK)
        own->base.pMethods = &tempMethods;
    else
        own->real->pMethods = nullptr;
    return rc;
}

}  // namespace

void EncryptEngineTempFiles()
{
    static std::once_flag once;
    std::call_once(once, [] {
        systemLayer = sqlite3_vfs_find("unix");
        if (!systemLayer)
            return;
        quint32 key[8];
        QRandomGenerator::system()->fillRange(key);
        aes256_set_encrypt_key(&processKey, reinterpret_cast<const uint8_t*>(key));
        std::memset(key, 0, sizeof key);
        nextNonce = QRandomGenerator::system()->generate64();
        // Everything but the opening of a file is the system layer's own.
        ownLayer = *systemLayer;
        ownLayer.pNext = nullptr;
        ownLayer.zName = "vlbrk-temp-sealed";
        ownLayer.szOsFile = int(sizeof(TempFile)) + systemLayer->szOsFile;
        ownLayer.xOpen = &ownOpen;
        sqlite3_vfs_register(&ownLayer, 1);
    });
}

qint64 EngineTempBytesWritten() { return bytesWritten.load(); }

}  // namespace db
