#pragma once
// What every connection needs beyond plain SQLite so that the program's SQL behaves as the
// workshop expects: text compared ignoring case in every alphabet and with Ё as Е (the collation
// UNOCASE and a LIKE that fold text as platform/textfold.h does), and the Jet functions the
// program's queries use.
#include <QString>

#include <memory>
#include <string_view>

struct sqlite3;

namespace db {

// The collation of every text column.
inline constexpr const char* TextCollation = "UNOCASE";

void registerJetFunctions(sqlite3* db);

// Comparison and SQL LIKE matching of folded text, as the collation and LIKE do.
int compareNoCase(const char* a, int aLen, const char* b, int bLen);
bool likeMatch(const QString& pattern, const QString& text, QChar escape = QChar());

struct LikePattern;
// A LIKE pattern taken once for testing many texts (UTF-8, as the engine gives them) exactly as
// the database's LIKE with this pattern and escape would.
class LikeMatcher {
public:
    LikeMatcher(const QString& pattern, QChar escape = QChar());
    ~LikeMatcher();
    LikeMatcher(const LikeMatcher&) = delete;
    LikeMatcher& operator=(const LikeMatcher&) = delete;
    bool matches(std::string_view utf8) const;

private:
    std::unique_ptr<LikePattern> m_pattern;
};

// Jet's Round: ties go to the even digit, decided on the decimal value that a double shows.
double jetRound(double value, int decimals);

}  // namespace db
