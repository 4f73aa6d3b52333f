#pragma once
// What every connection needs beyond plain SQLite so that the program's SQL behaves as the
// workshop expects: text compared ignoring case in every alphabet (the collation UNOCASE and
// a LIKE with Unicode case folding), and the Jet functions the program's queries use.
#include <QString>

struct sqlite3;

namespace db {

// The collation of every text column.
inline constexpr const char* TextCollation = "UNOCASE";

void registerJetFunctions(sqlite3* db);

// Case-insensitive comparison and SQL LIKE matching used by the collation and LIKE.
int compareNoCase(const char* a, int aLen, const char* b, int bLen);
bool likeMatch(const QString& pattern, const QString& text, QChar escape = QChar());

// Jet's Round: ties go to the even digit, decided on the decimal value that a double shows.
double jetRound(double value, int decimals);

}  // namespace db
