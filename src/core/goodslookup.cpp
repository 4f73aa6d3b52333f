#include "core/goodslookup.h"

#include "platform/db/connection.h"

QString GoodsLookupSql()
{
    return QStringLiteral("SELECT TMCID, TMCArt, TMCNm, "
                          "CASE WHEN TMCArt IS NULL THEN '' ELSE '[' || TMCArt || '] ' END || IFNULL(TMCNm, '') AS ArtNm "
                          "FROM TMC WHERE IsFld = 0 ORDER BY TMCNm");
}

bool GoodsShownExactly(db::Connection& connection, const QString& text)
{
    // Compared as UNOCASE on the file and through the folded text on the server: the search's
    // fold. A name without an article is found through the index of names.
    const QVariant found = db::scalar(
        connection,
        QStringLiteral("SELECT Count(*) FROM (SELECT TMCID FROM TMC WHERE IsFld = 0 AND TMCArt IS NULL AND TMCNm = :pText "
                       "UNION ALL SELECT TMCID FROM TMC WHERE IsFld = 0 AND TMCArt IS NOT NULL AND :pBracket = 1 "
                       "AND '[' || TMCArt || '] ' || IFNULL(TMCNm, '') = :pText COLLATE UNOCASE LIMIT 1) AS shown"),
        {{QStringLiteral("pText"), text}, {QStringLiteral("pBracket"), text.startsWith(QLatin1Char('[')) ? 1 : 0}});
    return found.toInt() > 0;
}
