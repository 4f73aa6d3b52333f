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

// How a value stands to a text folded by FoldSearchText: the text at the value's start
// (onlyFromBegin) or anywhere in it, and Exact when the folded value is the text. The value is
// folded as it is read, without a copy of its own: a search tests every value of a list.
enum class TFoldedMatch { None, Partial, Exact };
TFoldedMatch MatchFolded(QStringView foldedText, QStringView value, bool onlyFromBegin);
