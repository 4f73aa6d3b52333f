#pragma once
// Stored passwords: a salted PBKDF2-HMAC-SHA256 hash, never the password itself.
// Stored form: "pbkdf2-sha256$<iterations>$<salt base64>$<hash base64>".
#include <QString>

inline constexpr int PasswordHashIterations = 120000;

// The stored form of a password, with a new random salt.
QString HashPassword(const QString& plain);

// True when the password matches the stored form. Null, empty or malformed stored
// values match nothing. The comparison takes the same time wherever the hashes differ.
bool VerifyPassword(const QString& plain, const QString& stored);
