#pragma once
// The goods selection's name box: its list of every goods item (no folder) by name, each shown as
// "[article] name" (the name alone when it has no article), and the question its search asks of
// the database instead of reading that list: whether some goods item is shown exactly as typed.
#include <QString>

namespace db {
class Connection;
}

// The list: TMCID, TMCArt, TMCNm and ArtNm (the text shown and searched), ordered by name.
QString GoodsLookupSql();

// Whether some goods item's ArtNm is the text, compared as the search compares it (letter case
// ignored, Ё as Е). Its name is found through the index by name; only a text that opens with "["
// is compared with the names that carry an article.
bool GoodsShownExactly(db::Connection& connection, const QString& text);
