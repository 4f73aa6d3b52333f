#pragma once
// The availability of goods per warehouse (one row per warehouse and goods item that ever moved:
// received, issued, the stock, the last receipt's prices and the goods' own columns), built for
// what is asked. A filter that is asked for (a warehouse, a goods item, a name pattern, an
// analogue group, a folder, shop goods only) goes into the statement before the movements are
// totalled, so that a few goods cost their own movements, found through the indexes, and not
// every movement of the database. Every list of availability (the goods selection, the barcode
// searches, the shop, the availability page) reads this one statement.
//
// The parameters are those of the saved queries (savedqueries.h): [pSthID], [pTMCID], [pTMCNm]
// (a LIKE pattern, escape "\"), [pCmptb], [pUpID], [pShop] (non-zero: shop goods only), where
// "%" or Null stands for any value, and [pFDt], [pLDt], [pIgnFlgs] as there.
#include "platform/dataset/params.h"

#include <QString>

class TQuery;

// The filter of a list of goods in stock. A balance is a sum of fractional quantities: what
// selling a whole in parts leaves (some 1e-16) is rounding, not goods on the shelf.
inline const QString InStockFilter = QStringLiteral("Avl>0.000001");

// The statement for the filters the parameters ask for (their values are bound, not written in).
QString AvailabilityStatement(const TParams& params);

// The statement of one row, by its key AvlID ("<SthID>-<TMCID>") in the parameter :NEW_AvlID:
// the refresh statement of a list's row.
QString AvailabilityRowStatement();

// Makes a list read the availability: its statement is built for its parameters at every open
// and refresh.
void UseAvailabilityStatement(TQuery& list);
