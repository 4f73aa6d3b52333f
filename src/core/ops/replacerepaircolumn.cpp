/*
 * Writes one column of chosen repairs, one UPDATE per key inside one write. The column name is
 * checked against a fixed list first because it is spliced into the statement's text.
 */
#include "core/ops/replacerepaircolumn.h"

#include "core/statuscodes.h"
#include "core/usrprm.h"
#include "core/writescope.h"
#include "platform/errors.h"

bool ReplaceableRepairColumn(const QString& column)
{
    return column == QLatin1String("DvcTp") || column == QLatin1String("Brnd") || column == QLatin1String("DvcNm");
}

QList<qint64> ReplaceRepairColumn(db::Database& database, const QString& column, const QVariant& value,
                                  const QList<qint64>& repairKeys)
{
    // The column's name goes into the statement: only the known ones.
    if (!ReplaceableRepairColumn(column))
        throw EAppError(QStringLiteral("ReplaceRepairColumn: %1 may not be replaced").arg(column));
    // When this right is set, the statement spares repairs whose stored LSts equals StatusIssued;
    // a null LSts is read as 0.
    const bool keepIssued = CurrentUserRights->GetPrm(Rights::NoEditOfIssuedRepair);
    QList<qint64> written;
    TWriteScope scope(database);
    db::Statement update(database, QStringLiteral("UPDATE Dvc SET %1 = :pValue WHERE DvcID = :pDvcID "
                                                  "AND NOT (:pKeepIssued <> 0 AND IfNull(LSts, 0) = :pIssued)")
                                       .arg(column));
    for (const qint64 key : repairKeys) {
        update.bind(QStringLiteral("pValue"), value);
        update.bind(QStringLiteral("pDvcID"), key);
        update.bind(QStringLiteral("pKeepIssued"), keepIssued ? 1 : 0);
        update.bind(QStringLiteral("pIssued"), StatusIssued);
        update.execute();
        // An unknown key or a spared issued repair changes no row and is not returned.
        if (database.changes() > 0)
            written << key;
    }
    scope.commit();
    return written;
}
