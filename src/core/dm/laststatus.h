#pragma once
// A repair's last status: the status of its newest status-history row. Times are stored to the
// second, so two statuses may share one: of those the row added later (the higher key) is the
// newer. Every query that needs the last status, or the latest status row, builds on these.
#include <QString>

namespace LastStatus {

// The order of a repair's history, newest first, as a dataset sorts it.
inline const QString HistoryOrder = QStringLiteral("Dt DESC;DvcStsID DESC");

// The key of the newest history row of the repair given by repairKey (a column or a parameter
// of the enclosing statement); condition narrows the rows taken, the row named "lh"
// (" AND (lh.Sts IN (5, 7))").
inline QString RowSql(const QString& repairKey, const QString& condition = QString())
{
    return QStringLiteral("(SELECT lh.DvcStsID FROM DvcStsHst AS lh WHERE (lh.Dvc = %1)%2 "
                          "ORDER BY lh.Dt DESC, lh.DvcStsID DESC LIMIT 1)")
        .arg(repairKey, condition);
}

// The repair's last status; Null for a repair without history.
inline QString StatusSql(const QString& repairKey)
{
    return QStringLiteral("(SELECT ls.Sts FROM DvcStsHst AS ls WHERE ls.DvcStsID = %1)").arg(RowSql(repairKey));
}

// When the repair's last status was set; Null for a repair without history.
inline QString DateSql(const QString& repairKey)
{
    return QStringLiteral("(SELECT ls.Dt FROM DvcStsHst AS ls WHERE ls.DvcStsID = %1)").arg(RowSql(repairKey));
}

}  // namespace LastStatus
