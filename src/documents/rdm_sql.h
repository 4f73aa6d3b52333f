#pragma once
// Pieces of the report module's SQL shared by its documents.
#include "core/dm/queryhelpers.h"

#include <QString>

namespace RdmSql {
// Rows counted in the documents: every row with :pIgnFlgs set, else those whose Flgs has bit 0
// set or is Null (the row's table named by alias).
inline QString counted(const char* alias) { return TDMQueryHelpers::CountedRowsSql(QLatin1String(alias)); }

// The amount of a line: price times quantity less its discount (the data module's rule).
inline QString lineAmount(const char* alias, const char* price)
{
    return QStringLiteral("LineAmount(%1.%2, %1.Qnt, %1.Dsc)").arg(QLatin1String(alias), QLatin1String(price));
}
}  // namespace RdmSql
