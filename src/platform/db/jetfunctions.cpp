#include "jetfunctions.h"

#include "platform/clock.h"
#include "platform/db/filedatabase.h"
#include "platform/showndecimal.h"
#include "platform/textfold.h"

#include <sqlcipher/sqlite3.h>

#include <QDateTime>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

namespace db {

// A LIKE pattern decoded once per statement: folded code points, '%' and '_' as tokens.
struct LikePattern {
    static constexpr char32_t AnySequence = 0xFFFFFFFF;
    static constexpr char32_t AnyOne = 0xFFFFFFFE;
    std::u32string tokens;
    bool matchesEverything = false;  // only '%'
    // "%text%" without '_': found where the text is, the way a search asks.
    bool containsLiteral = false;
    std::u32string_view literal() const { return std::u32string_view(tokens).substr(1, tokens.size() - 2); }
};

namespace {

// Decodes one UTF-8 code point; malformed bytes are taken as they are.
inline char32_t nextCodePoint(const unsigned char*& p, const unsigned char* end)
{
    const unsigned char c = *p++;
    if (c < 0x80)
        return c;
    int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
    char32_t cp = extra == 3 ? (c & 0x07) : extra == 2 ? (c & 0x0F) : (c & 0x1F);
    while (extra-- > 0 && p < end && (*p & 0xC0) == 0x80)
        cp = (cp << 6) | (*p++ & 0x3F);
    return cp;
}

inline char32_t fold(char32_t cp) { return FoldSearchChar(cp); }

// The code points of one and two UTF-8 bytes (Latin, Greek, Cyrillic) folded beforehand: a
// search folds every character of every value it reads.
constexpr char32_t TwoByteEnd = 0x800;
const char32_t* twoByteFolds()
{
    static const std::unique_ptr<char32_t[]> table = [] {
        auto t = std::make_unique<char32_t[]>(TwoByteEnd);
        for (char32_t cp = 0; cp < TwoByteEnd; ++cp)
            t[cp] = FoldSearchChar(cp);
        return t;
    }();
    return table.get();
}

// The next code point of a UTF-8 text, folded.
inline char32_t nextFolded(const unsigned char*& p, const unsigned char* end, const char32_t* folds)
{
    const unsigned char c = *p;
    if (c < 0x80) {
        ++p;
        return folds[c];
    }
    if ((c & 0xE0) == 0xC0 && end - p >= 2 && (p[1] & 0xC0) == 0x80) {
        const char32_t cp = (char32_t(c & 0x1F) << 6) | (p[1] & 0x3F);
        p += 2;
        return folds[cp];
    }
    return fold(nextCodePoint(p, end));
}

// Whether a UTF-8 text holds the folded literal, folding the text as it is searched: the text
// folded whole and searched finds the same, with a copy of every value read.
bool containsFolded(const unsigned char* p, int bytes, std::u32string_view literal)
{
    const char32_t* folds = twoByteFolds();
    const unsigned char* end = p + bytes;
    const char32_t first = literal.front();
    while (p < end) {
        if (nextFolded(p, end, folds) != first)
            continue;
        const unsigned char* q = p;
        size_t matched = 1;
        while (matched < literal.size() && q < end && nextFolded(q, end, folds) == literal[matched])
            ++matched;
        if (matched == literal.size())
            return true;
        if (q >= end)
            return false;  // the rest of the text is shorter than the literal
    }
    return false;
}

// A UTF-8 text's code points folded into buffer (grown to the byte count, which no text's code
// points outnumber); gives the view of those code points.
std::u32string_view foldText(const unsigned char* p, int bytes, std::u32string& buffer)
{
    if (buffer.size() < size_t(bytes))
        buffer.resize(size_t(bytes));
    const char32_t* folds = twoByteFolds();
    char32_t* out = buffer.data();
    const unsigned char* end = p + bytes;
    while (p < end)
        *out++ = nextFolded(p, end, folds);
    return {buffer.data(), size_t(out - buffer.data())};
}

int collateNoCase(void*, int aLen, const void* a, int bLen, const void* b)
{
    return compareNoCase(static_cast<const char*>(a), aLen, static_cast<const char*>(b), bLen);
}

QString argText(sqlite3_value* v)
{
    const auto* data = reinterpret_cast<const char*>(sqlite3_value_text(v));
    return QString::fromUtf8(data, sqlite3_value_bytes(v));
}

bool isNull(sqlite3_value* v) { return sqlite3_value_type(v) == SQLITE_NULL; }

void resultText(sqlite3_context* ctx, const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    sqlite3_result_text(ctx, utf8.constData(), utf8.size(), SQLITE_TRANSIENT);
}

bool truthy(sqlite3_value* v)
{
    switch (sqlite3_value_type(v)) {
    case SQLITE_NULL:
        return false;
    case SQLITE_INTEGER:
        return sqlite3_value_int64(v) != 0;
    case SQLITE_FLOAT:
        return sqlite3_value_double(v) != 0.0;
    default: {
        const QString t = argText(v).trimmed();
        if (t.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
            return true;
        bool ok = false;
        const double d = t.toDouble(&ok);
        return ok && d != 0.0;
    }
    }
}

LikePattern* compileLike(const unsigned char* p, int bytes, char32_t escape)
{
    auto* pattern = new LikePattern;
    const unsigned char* end = p + bytes;
    bool onlyPercent = true;
    while (p < end) {
        char32_t cp = nextCodePoint(p, end);
        if (escape && cp == escape && p < end) {
            pattern->tokens.push_back(fold(nextCodePoint(p, end)));
            onlyPercent = false;
        } else if (cp == '%') {
            if (pattern->tokens.empty() || pattern->tokens.back() != LikePattern::AnySequence)
                pattern->tokens.push_back(LikePattern::AnySequence);
        } else if (cp == '_') {
            pattern->tokens.push_back(LikePattern::AnyOne);
            onlyPercent = false;
        } else {
            pattern->tokens.push_back(fold(cp));
            onlyPercent = false;
        }
    }
    pattern->matchesEverything = onlyPercent && !pattern->tokens.empty();
    const std::u32string& t = pattern->tokens;
    pattern->containsLiteral = !pattern->matchesEverything && t.size() >= 3 && t.front() == LikePattern::AnySequence &&
                               t.back() == LikePattern::AnySequence && std::none_of(t.begin() + 1, t.end() - 1, [](char32_t c) {
                                   return c == LikePattern::AnySequence || c == LikePattern::AnyOne;
                               });
    return pattern;
}

// Iterative matcher with back-tracking to the last '%', over folded code points.
bool matchLike(const LikePattern& pattern, std::u32string_view text)
{
    if (pattern.matchesEverything)
        return true;
    if (pattern.containsLiteral)
        return text.find(pattern.literal()) != std::u32string_view::npos;
    const std::u32string& tokens = pattern.tokens;
    size_t pi = 0, ti = 0, starP = std::u32string::npos, starT = 0;
    while (ti < text.size()) {
        if (pi < tokens.size()) {
            const char32_t tk = tokens[pi];
            if (tk == LikePattern::AnySequence) {
                starP = pi++;
                starT = ti;
                continue;
            }
            if (tk == LikePattern::AnyOne || tk == text[ti]) {
                ++pi;
                ++ti;
                continue;
            }
        }
        if (starP == std::u32string::npos)
            return false;
        pi = starP + 1;
        ti = ++starT;
    }
    while (pi < tokens.size() && tokens[pi] == LikePattern::AnySequence)
        ++pi;
    return pi == tokens.size();
}

void fnLike(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    if (isNull(argv[0]) || isNull(argv[1]) || (argc == 3 && isNull(argv[2])))
        return sqlite3_result_null(ctx);
    char32_t escape = 0;
    if (argc == 3) {
        const auto* e = sqlite3_value_text(argv[2]);
        const int bytes = sqlite3_value_bytes(argv[2]);
        const unsigned char* ep = e;
        escape = bytes > 0 ? nextCodePoint(ep, e + bytes) : 0;
        if (bytes == 0 || ep != e + bytes) {
            sqlite3_result_error(ctx, "ESCAPE expression must be a single character", -1);
            return;
        }
    }
    // like(pattern, text): the pattern is usually the same for every row, so it is compiled once
    // and kept with the statement.
    auto* pattern = static_cast<LikePattern*>(sqlite3_get_auxdata(ctx, 0));
    std::unique_ptr<LikePattern> local;
    if (!pattern) {
        local.reset(compileLike(sqlite3_value_text(argv[0]), sqlite3_value_bytes(argv[0]), escape));
        pattern = local.get();
        // The engine keeps its copy only while the pattern stays the same for the statement.
        sqlite3_set_auxdata(ctx, 0, new LikePattern(*local), [](void* p) { delete static_cast<LikePattern*>(p); });
    }
    if (pattern->matchesEverything)
        return sqlite3_result_int(ctx, 1);
    // One buffer for every row: a value's folded copy is made without allocating.
    thread_local std::u32string buffer;
    const auto* t = sqlite3_value_text(argv[1]);
    if (pattern->containsLiteral)
        return sqlite3_result_int(ctx, containsFolded(t, sqlite3_value_bytes(argv[1]), pattern->literal()) ? 1 : 0);
    const std::u32string_view text = foldText(t, sqlite3_value_bytes(argv[1]), buffer);
    sqlite3_result_int(ctx, matchLike(*pattern, text) ? 1 : 0);
}

void fnIIf(sqlite3_context* ctx, int, sqlite3_value** argv) { sqlite3_result_value(ctx, truthy(argv[0]) ? argv[1] : argv[2]); }

void fnNz(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    if (!isNull(argv[0]))
        sqlite3_result_value(ctx, argv[0]);
    else if (argc > 1)
        sqlite3_result_value(ctx, argv[1]);
    else
        sqlite3_result_text(ctx, "", 0, SQLITE_STATIC);
}

// A whole number as an integer result; Null when no 64-bit integer holds it (an overflow in
// Jet's words: the query gets no value rather than a wrong one).
void resultWhole(sqlite3_context* ctx, double whole)
{
    // 2^63 is the first double beyond the integers; every double below it converts exactly.
    constexpr double Limit = 9223372036854775808.0;
    if (!(whole >= -Limit && whole < Limit))
        return sqlite3_result_null(ctx);
    sqlite3_result_int64(ctx, static_cast<sqlite3_int64>(whole));
}

bool isInteger(sqlite3_value* v) { return sqlite3_value_numeric_type(v) == SQLITE_INTEGER; }

void fnRound(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    if (isNull(argv[0]) || (argc > 1 && isNull(argv[1])))
        return sqlite3_result_null(ctx);
    // Any number of decimals: past what a double shows, more change nothing.
    const int decimals =
        argc > 1 ? int(std::clamp<sqlite3_int64>(sqlite3_value_int64(argv[1]), -MaxRoundingDecimals, MaxRoundingDecimals)) : 0;
    if (isInteger(argv[0]) && decimals == 0)
        return sqlite3_result_int64(ctx, sqlite3_value_int64(argv[0]));
    const double value = sqlite3_value_double(argv[0]);
    if (!std::isfinite(value))
        return sqlite3_result_null(ctx);
    const double r = jetRound(value, decimals);
    if (!std::isfinite(r))
        return sqlite3_result_null(ctx);  // rounded up past the largest double
    if (decimals <= 0 && isInteger(argv[0]))
        resultWhole(ctx, r);
    else
        sqlite3_result_double(ctx, r);
}

void fnInt(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    if (isNull(argv[0]))
        return sqlite3_result_null(ctx);
    if (isInteger(argv[0]))
        return sqlite3_result_int64(ctx, sqlite3_value_int64(argv[0]));
    resultWhole(ctx, std::floor(sqlite3_value_double(argv[0])));
}

void fnFix(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    if (isNull(argv[0]))
        return sqlite3_result_null(ctx);
    if (isInteger(argv[0]))
        return sqlite3_result_int64(ctx, sqlite3_value_int64(argv[0]));
    resultWhole(ctx, std::trunc(sqlite3_value_double(argv[0])));
}

void fnCLng(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    if (isNull(argv[0]))
        return sqlite3_result_null(ctx);
    if (isInteger(argv[0]))
        return sqlite3_result_int64(ctx, sqlite3_value_int64(argv[0]));
    resultWhole(ctx, jetRound(sqlite3_value_double(argv[0]), 0));
}

void fnCDbl(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    if (isNull(argv[0]))
        return sqlite3_result_null(ctx);
    sqlite3_result_double(ctx, sqlite3_value_double(argv[0]));
}

void fnCCur(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    if (isNull(argv[0]))
        return sqlite3_result_null(ctx);
    sqlite3_result_double(ctx, jetRound(sqlite3_value_double(argv[0]), 4));
}

void fnCStr(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    if (isNull(argv[0]))
        return sqlite3_result_null(ctx);
    if (sqlite3_value_type(argv[0]) == SQLITE_FLOAT)
        return resultText(ctx, QString::number(sqlite3_value_double(argv[0]), 'g', 15));
    resultText(ctx, argText(argv[0]));
}

void fnChr(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    if (isNull(argv[0]))
        return sqlite3_result_null(ctx);
    resultText(ctx, QString(QChar(static_cast<char16_t>(sqlite3_value_int(argv[0])))));
}

void fnUCase(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    if (isNull(argv[0]))
        return sqlite3_result_null(ctx);
    resultText(ctx, argText(argv[0]).toUpper());
}

void fnLCase(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    if (isNull(argv[0]))
        return sqlite3_result_null(ctx);
    resultText(ctx, argText(argv[0]).toLower());
}

void fnLen(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    if (isNull(argv[0]))
        return sqlite3_result_null(ctx);
    sqlite3_result_int(ctx, static_cast<int>(argText(argv[0]).size()));
}

void fnLeft(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    if (isNull(argv[0]))
        return sqlite3_result_null(ctx);
    resultText(ctx, argText(argv[0]).left(std::max(0, sqlite3_value_int(argv[1]))));
}

void fnRight(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    if (isNull(argv[0]))
        return sqlite3_result_null(ctx);
    resultText(ctx, argText(argv[0]).right(std::max(0, sqlite3_value_int(argv[1]))));
}

// Mid(text, start[, length]) with a 1-based start.
void fnMid(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    if (isNull(argv[0]))
        return sqlite3_result_null(ctx);
    const QString s = argText(argv[0]);
    const int start = std::max(1, sqlite3_value_int(argv[1])) - 1;
    const int length = argc > 2 ? std::max(0, sqlite3_value_int(argv[2])) : -1;
    resultText(ctx, s.mid(start, length));
}

// InStr([start,] text, sought): 1-based position ignoring case, 0 when absent.
void fnInStr(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    int start = 1;
    int first = 0;
    if (argc == 3) {
        if (isNull(argv[0]))
            return sqlite3_result_null(ctx);
        start = std::max(1, sqlite3_value_int(argv[0]));
        first = 1;
    }
    if (isNull(argv[first]) || isNull(argv[first + 1]))
        return sqlite3_result_null(ctx);
    const QString text = argText(argv[first]);
    const QString sought = argText(argv[first + 1]);
    const qsizetype at = text.indexOf(sought, start - 1, Qt::CaseInsensitive);
    sqlite3_result_int64(ctx, at < 0 ? 0 : at + 1);
}

void fnNow(sqlite3_context* ctx, int, sqlite3_value**) { resultText(ctx, dateTimeToText(CurrentDateTime())); }

void fnDate(sqlite3_context* ctx, int, sqlite3_value**)
{
    resultText(ctx, dateTimeToText(QDateTime(CurrentDate(), QTime(0, 0))));
}

// NextNumber(name), the default of a key that the server draws from its counter: on the file the
// key's own counter gives the key, so the default gives none. The engine reads the default of every
// column a trigger before the insert sees, the key's too.
void fnNextNumber(sqlite3_context* ctx, int, sqlite3_value**) { sqlite3_result_null(ctx); }

QDateTime argDate(sqlite3_value* v) { return dateTimeFromText(argText(v)); }

template <int Part>
void fnDatePart(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    if (isNull(argv[0]))
        return sqlite3_result_null(ctx);
    const QDateTime dt = argDate(argv[0]);
    if (!dt.isValid())
        return sqlite3_result_null(ctx);
    int v = 0;
    switch (Part) {
    case 0:
        v = dt.date().year();
        break;
    case 1:
        v = dt.date().month();
        break;
    case 2:
        v = dt.date().day();
        break;
    case 3:
        v = dt.time().hour();
        break;
    case 4:
        v = dt.time().minute();
        break;
    }
    sqlite3_result_int(ctx, v);
}

void fnDateValue(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    if (isNull(argv[0]))
        return sqlite3_result_null(ctx);
    const QDateTime dt = argDate(argv[0]);
    if (!dt.isValid())
        return sqlite3_result_null(ctx);
    resultText(ctx, dateTimeToText(QDateTime(dt.date(), QTime(0, 0))));
}

struct FunctionDef {
    const char* name;
    int args;
    void (*fn)(sqlite3_context*, int, sqlite3_value**);
};

const FunctionDef functions[] = {
    {"like", 2, fnLike},
    {"like", 3, fnLike},
    {"IIf", 3, fnIIf},
    {"Nz", 1, fnNz},
    {"Nz", 2, fnNz},
    {"Round", 1, fnRound},
    {"Round", 2, fnRound},
    {"Int", 1, fnInt},
    {"Fix", 1, fnFix},
    {"CLng", 1, fnCLng},
    {"CDbl", 1, fnCDbl},
    {"CCur", 1, fnCCur},
    {"CStr", 1, fnCStr},
    {"Chr", 1, fnChr},
    {"UCase", 1, fnUCase},
    {"LCase", 1, fnLCase},
    {"Len", 1, fnLen},
    {"Left", 2, fnLeft},
    {"Right", 2, fnRight},
    {"Mid", 2, fnMid},
    {"Mid", 3, fnMid},
    {"InStr", 2, fnInStr},
    {"InStr", 3, fnInStr},
    {"Year", 1, fnDatePart<0>},
    {"Month", 1, fnDatePart<1>},
    {"Day", 1, fnDatePart<2>},
    {"Hour", 1, fnDatePart<3>},
    {"Minute", 1, fnDatePart<4>},
    {"DateValue", 1, fnDateValue},
};

// The clock's functions and a counter's default may give another value at each call; the rest
// are deterministic.
const FunctionDef changingFunctions[] = {
    {"Now", 0, fnNow},
    {"Date", 0, fnDate},
    {"NextNumber", 1, fnNextNumber},
};

}  // namespace

int compareNoCase(const char* a, int aLen, const char* b, int bLen)
{
    // Letter case never counts, and Ё is Е: the texts compare as a search finds them.
    const auto* pa = reinterpret_cast<const unsigned char*>(a);
    const auto* pb = reinterpret_cast<const unsigned char*>(b);
    const unsigned char* ea = pa + aLen;
    const unsigned char* eb = pb + bLen;
    while (pa < ea && pb < eb) {
        char32_t ca, cb;
        if (*pa < 0x80 && *pb < 0x80) {
            ca = *pa++;
            cb = *pb++;
            if (ca == cb)
                continue;
            ca = fold(ca);
            cb = fold(cb);
        } else {
            ca = fold(nextCodePoint(pa, ea));
            cb = fold(nextCodePoint(pb, eb));
        }
        if (ca != cb)
            return ca < cb ? -1 : 1;
    }
    if (pa < ea)
        return 1;
    if (pb < eb)
        return -1;
    return 0;
}

bool likeMatch(const QString& pattern, const QString& text, QChar escape)
{
    const QByteArray p = pattern.toUtf8();
    const QByteArray t = text.toUtf8();
    std::unique_ptr<LikePattern> compiled(
        compileLike(reinterpret_cast<const unsigned char*>(p.constData()), int(p.size()), escape.unicode()));
    std::u32string buffer;
    return matchLike(*compiled, foldText(reinterpret_cast<const unsigned char*>(t.constData()), int(t.size()), buffer));
}

LikeMatcher::LikeMatcher(const QString& pattern, QChar escape)
{
    const QByteArray p = pattern.toUtf8();
    m_pattern.reset(compileLike(reinterpret_cast<const unsigned char*>(p.constData()), int(p.size()), escape.unicode()));
}

LikeMatcher::~LikeMatcher() = default;

bool LikeMatcher::matches(std::string_view utf8) const
{
    if (m_pattern->matchesEverything)
        return true;
    const auto* text = reinterpret_cast<const unsigned char*>(utf8.data());
    if (m_pattern->containsLiteral)
        return containsFolded(text, int(utf8.size()), m_pattern->literal());
    thread_local std::u32string buffer;
    return matchLike(*m_pattern, foldText(text, int(utf8.size()), buffer));
}

double jetRound(double value, int decimals)
{
    // Decided on the decimal digits the value shows (15 significant), not on its binary tail,
    // so that 0.125 -> 0.12 and 2.675 -> 2.68 as on a calculator with banker's rounding.
    return RoundShownHalfEven(value, decimals);
}

void registerJetFunctions(sqlite3* db)
{
    sqlite3_create_collation_v2(db, TextCollation, SQLITE_UTF8, nullptr, collateNoCase, nullptr);
    for (const FunctionDef& f : functions)
        sqlite3_create_function_v2(db, f.name, f.args, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, f.fn, nullptr, nullptr,
                                   nullptr);
    for (const FunctionDef& f : changingFunctions)
        sqlite3_create_function_v2(db, f.name, f.args, SQLITE_UTF8, nullptr, f.fn, nullptr, nullptr, nullptr);
}

}  // namespace db
