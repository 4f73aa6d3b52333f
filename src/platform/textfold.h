#pragma once
// Text as the program compares it when it searches: letter case does not count, and Ё is the
// letter Е (Russian writes either in the same word, so "Петр" must find "Пётр"). The database's
// collation and LIKE, the lookup editors' search and the books' search all fold through here,
// so that they agree. Stored text is never folded, only compared.
#include <QString>

// One code point folded.
char32_t FoldSearchChar(char32_t codePoint);
// A text folded, for comparing with other folded texts.
QString FoldSearchText(const QString& text);
