#include "platform/textfold.h"

namespace {
constexpr char32_t SmallYo = 0x0451;  // ё; Ё folds to it first
constexpr char32_t SmallYe = 0x0435;  // е
}  // namespace

char32_t FoldSearchChar(char32_t codePoint)
{
    if (codePoint < 0x80)
        return codePoint >= 'A' && codePoint <= 'Z' ? codePoint + 32 : codePoint;
    const char32_t folded = QChar::toCaseFolded(codePoint);
    return folded == SmallYo ? SmallYe : folded;
}

QString FoldSearchText(const QString& text)
{
    QString folded = text.toCaseFolded();
    folded.replace(QChar(SmallYo), QChar(SmallYe));
    return folded;
}
