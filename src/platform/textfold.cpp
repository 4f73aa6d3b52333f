#include "platform/textfold.h"

#include <array>
#include <string>

#include <QString>

namespace {
constexpr char32_t SmallYo = 0x0451;  // ё; Ё folds to it first
constexpr char32_t SmallYe = 0x0435;  // е

char32_t foldSlowly(char32_t codePoint)
{
    if (codePoint < 0x80)
        return codePoint >= 'A' && codePoint <= 'Z' ? codePoint + 32 : codePoint;
    const char32_t folded = QChar::toCaseFolded(codePoint);
    return folded == SmallYo ? SmallYe : folded;
}

// The code points most texts are made of (Latin, Greek, Cyrillic) folded once, beforehand: a
// search folds every character of every value it reads.
constexpr char32_t CommonSize = 0x500;
const std::array<char32_t, CommonSize>& commonFolds()
{
    static const std::array<char32_t, CommonSize> table = [] {
        std::array<char32_t, CommonSize> t{};
        for (char32_t cp = 0; cp < CommonSize; ++cp)
            t[cp] = foldSlowly(cp);
        return t;
    }();
    return table;
}

// The common letters that a text's folding turns into more than one (ß into "ss").
const std::array<bool, CommonSize>& foldsIntoSeveral()
{
    static const std::array<bool, CommonSize> table = [] {
        std::array<bool, CommonSize> t{};
        for (char32_t cp = 0; cp < CommonSize; ++cp) {
            const QString folded = QString(QChar(char16_t(cp))).toCaseFolded();
            t[cp] = folded.size() != 1 || folded.at(0).unicode() != QChar::toCaseFolded(cp);
        }
        return t;
    }();
    return table;
}
}  // namespace

char32_t FoldSearchChar(char32_t codePoint)
{
    static const std::array<char32_t, CommonSize>& common = commonFolds();
    return codePoint < CommonSize ? common[codePoint] : foldSlowly(codePoint);
}

QString FoldSearchText(const QString& text)
{
    QString folded = text.toCaseFolded();
    folded.replace(QChar(SmallYo), QChar(SmallYe));
    return folded;
}

TFoldedMatch MatchFolded(QStringView foldedText, QStringView value, bool onlyFromBegin)
{
    // The value folded into one buffer that every call reuses, through the table of common
    // letters; a value with a letter outside it (or one that folds into several) is folded as
    // FoldSearchText folds it.
    const std::array<char32_t, CommonSize>& common = commonFolds();
    const std::array<bool, CommonSize>& several = foldsIntoSeveral();
    thread_local std::u16string buffer;
    if (buffer.size() < size_t(value.size()))
        buffer.resize(size_t(value.size()));
    char16_t* out = buffer.data();
    QString copied;
    for (const QChar c : value) {
        const char16_t u = c.unicode();
        if (u >= CommonSize || several[u]) {
            copied = FoldSearchText(value.toString());
            break;
        }
        *out++ = char16_t(common[u]);
    }
    const QStringView folded = copied.isNull() ? QStringView(buffer.data(), out - buffer.data()) : QStringView(copied);
    const bool found = onlyFromBegin ? folded.startsWith(foldedText) : folded.contains(foldedText);
    if (!found)
        return TFoldedMatch::None;
    return folded.size() == foldedText.size() ? TFoldedMatch::Exact : TFoldedMatch::Partial;
}
