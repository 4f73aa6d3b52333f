#pragma once
// Pieces of the report module's SQL shared by its documents.
#include "core/dm/laststatus.h"
#include "core/dm/queryhelpers.h"
#include "platform/dataset/query.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace RdmSql {
// Rows counted in the documents: every row with :pIgnFlgs set, else those whose Flgs has bit 0
// set or is Null (the row's table named by alias).
inline QString counted(const char* alias) { return TDMQueryHelpers::CountedRowsSql(QLatin1String(alias)); }

// The amount of a line: price times quantity less its discount (the data module's rule).
inline QString lineAmount(const char* alias, const char* price)
{
    return QStringLiteral("LineAmount(%1.%2, %1.Qnt, %1.Dsc)").arg(QLatin1String(alias), QLatin1String(price));
}
// The keys a user chose, bound one placeholder each: ":pSth0, :pSth1, ..." for prefix "pSth";
// "NULL" for none, which matches nothing.
inline QString keyList(const QString& prefix, int count)
{
    QStringList names;
    for (int i = 0; i < count; ++i)
        names << QStringLiteral(":%1%2").arg(prefix).arg(i);
    return names.isEmpty() ? QStringLiteral("NULL") : names.join(QStringLiteral(", "));
}
inline void bindKeys(TQuery& query, const QString& prefix, const QList<int>& keys)
{
    for (int i = 0; i < keys.size(); ++i)
        query.ParamByName(QStringLiteral("%1%2").arg(prefix).arg(i)).Value = keys.at(i);
}

// The conducted goods rows of the write-off documents of repair ":key" amounted (0 when none).
inline QString repairMaterials(const QString& repairKey)
{
    return QStringLiteral("IFNULL((SELECT Sum(%1) FROM TMCMv AS rm INNER JOIN TMCDoc AS rd ON rd.TMCDocID = rm.TMCDoc "
                          "WHERE (rd.Dvc = %2) AND (rd.SthI IS NULL) AND (rd.SthO IS NOT NULL) AND %3), 0)")
        .arg(lineAmount("rm", "PrcOut"), repairKey, counted("rm"));
}
// The conducted works of repair ":key" amounted (0 when none).
inline QString repairWorks(const QString& repairKey)
{
    return QStringLiteral("IFNULL((SELECT Sum(%1) FROM DvcWrk AS rw WHERE (rw.Dvc = %2) AND %3), 0)")
        .arg(lineAmount("rw", "Prc"), repairKey, counted("rw"));
}
// The money of repair ":key" (0 when none).
inline QString repairMoney(const QString& repairKey)
{
    return QStringLiteral("IFNULL((SELECT Sum(rc.Amt) FROM Csh AS rc WHERE rc.Dvc = %1), 0)").arg(repairKey);
}
// The key of the repair's status-history row dated the latest between :pFDt and :pLDt (the
// last added among rows of one time); with statuses, among the rows of those statuses only.
inline QString latestStatusRow(const QString& repairKey, const QString& statuses = QString())
{
    return LastStatus::RowSql(repairKey,
                              QStringLiteral(" AND (lh.Dt BETWEEN :pFDt AND :pLDt)") +
                                  (statuses.isEmpty() ? QString() : QStringLiteral(" AND (lh.Sts IN (%1))").arg(statuses)));
}
}  // namespace RdmSql
