#include "passwordhash.h"

#include "platform/errors.h"

#include <nettle/pbkdf2.h>
#include <openssl/crypto.h>
#include <openssl/rand.h>

#include <QByteArray>
#include <QStringList>

namespace {

constexpr const char* Scheme = "pbkdf2-sha256";
constexpr int SaltBytes = 16;
constexpr int HashBytes = 32;
// A stored count above this is refused rather than run (a crafted value could stall a login).
constexpr int MaxIterations = 10000000;

// The derivation runs in Nettle, whose SHA-256 uses the processor's SHA instructions where it has
// them: about twice as fast as OpenSSL's, which a login by the password alone with many users
// feels. The result is the same PBKDF2 either way; the stored hashes are as strong as before.
QByteArray derive(const QString& plain, const QByteArray& salt, int iterations, int length)
{
    const QByteArray password = plain.toUtf8();
    QByteArray out(length, '\0');
    pbkdf2_hmac_sha256(size_t(password.size()), reinterpret_cast<const uint8_t*>(password.constData()), unsigned(iterations),
                       size_t(salt.size()), reinterpret_cast<const uint8_t*>(salt.constData()), size_t(length),
                       reinterpret_cast<uint8_t*>(out.data()));
    return out;
}

}  // namespace

QString HashPassword(const QString& plain)
{
    QByteArray salt(SaltBytes, '\0');
    if (RAND_bytes(reinterpret_cast<unsigned char*>(salt.data()), SaltBytes) != 1)
        throw EAppError(QStringLiteral("No random data for the password salt."));
    const QByteArray hash = derive(plain, salt, PasswordHashIterations, HashBytes);
    return QStringLiteral("%1$%2$%3$%4")
        .arg(QLatin1String(Scheme))
        .arg(PasswordHashIterations)
        .arg(QString::fromLatin1(salt.toBase64()), QString::fromLatin1(hash.toBase64()));
}

bool VerifyPassword(const QString& plain, const QString& stored)
{
    const QStringList parts = stored.split(QLatin1Char('$'));
    if (parts.size() != 4 || parts[0] != QLatin1String(Scheme))
        return false;
    bool ok = false;
    const int iterations = parts[1].toInt(&ok);
    if (!ok || iterations < 1 || iterations > MaxIterations)
        return false;
    const auto decode = [](const QString& text, QByteArray& out) {
        const auto result = QByteArray::fromBase64Encoding(text.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
        out = result.decoded;
        return static_cast<bool>(result) && !out.isEmpty();
    };
    QByteArray salt, expected;
    if (!decode(parts[2], salt) || !decode(parts[3], expected) || expected.size() > 64)
        return false;
    const QByteArray actual = derive(plain, salt, iterations, static_cast<int>(expected.size()));
    return CRYPTO_memcmp(actual.constData(), expected.constData(), static_cast<size_t>(expected.size())) == 0;
}
