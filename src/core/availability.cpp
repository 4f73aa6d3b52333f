#include "core/availability.h"

#include "platform/dataset/query.h"

#include <QStringList>

namespace {

// Counted rows and the period, as the saved queries state them.
const char* const Counted = "(IFNULL(:pIgnFlgs, 0) <> 0 OR m.Flgs IS NULL OR (m.Flgs & 1) <> 0)";
const char* const InPeriod = "(:pFDt IS NULL OR d.Dt >= :pFDt) AND (:pLDt IS NULL OR d.Dt <= :pLDt)";

// The filters asked for, each as the SQL of its value (empty: any value).
struct Ask {
    QString warehouse;
    QString goods;
    QStringList goodsTerms;  // conditions on the goods row (TMC)
};

// A value that the saved queries' "IFNULL(p, '%') = '%'" takes for any value: Null or the text "%".
bool anyValue(const TParams& params, const char* name)
{
    const TParam* p = params.FindParam(QLatin1String(name));
    return !p || p->IsNull() || (p->Value.typeId() == QMetaType::QString && p->Value.toString() == QLatin1String("%"));
}

// "IFNULL(p, 0) = 0 OR p = '%'": Null, a number equal to 0 or the text "%".
bool anyShop(const TParams& params)
{
    if (anyValue(params, "pShop"))
        return true;
    const QVariant& v = params.FindParam(QStringLiteral("pShop"))->Value;
    switch (v.typeId()) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Double:
    case QMetaType::Float:
        return v.toDouble() == 0;
    default:
        return false;
    }
}

Ask askOf(const TParams& params)
{
    Ask ask;
    if (!anyValue(params, "pSthID"))
        ask.warehouse = QStringLiteral(":pSthID");
    if (!anyValue(params, "pTMCID"))
        ask.goods = QStringLiteral(":pTMCID");
    if (!anyValue(params, "pTMCNm"))
        ask.goodsTerms << QStringLiteral("TMC.TMCNm LIKE :pTMCNm ESCAPE '\\'");
    if (!anyValue(params, "pCmptb"))
        ask.goodsTerms << QStringLiteral("TMC.Cmptb = :pCmptb");
    if (!anyValue(params, "pUpID"))
        ask.goodsTerms << QStringLiteral("TMC.UpID = :pUpID");
    if (!anyShop(params))
        ask.goodsTerms << QStringLiteral("TMC.Shop <> 0");
    return ask;
}

// The movements of one side (receipts into "SthI" or issues from "SthO") of the goods and
// warehouses asked for, each with its quantity and, for receipts, its date when it counts.
QString side(const Ask& ask, bool receipts)
{
    const QString column = receipts ? QStringLiteral("d.SthI") : QStringLiteral("d.SthO");
    const QString counts = QStringLiteral("%1 AND %2").arg(QLatin1String(Counted), QLatin1String(InPeriod));
    const QString quantity = QStringLiteral("CASE WHEN %1 THEN m.Qnt END").arg(counts);
    QString sql = QStringLiteral("SELECT %1 AS SthID, m.TMC AS TMCID, %2 AS InQ, %3 AS OutQ, %4 AS InDt "
                                 "FROM TMCMv AS m INNER JOIN TMCDoc AS d ON d.TMCDocID = m.TMCDoc WHERE %1 IS NOT NULL")
                      .arg(column, receipts ? quantity : QStringLiteral("NULL"), receipts ? QStringLiteral("NULL") : quantity,
                           receipts ? QStringLiteral("CASE WHEN %1 THEN d.Dt END").arg(counts) : QStringLiteral("NULL"));
    if (!ask.warehouse.isEmpty())
        sql += QStringLiteral(" AND %1 = %2").arg(column, ask.warehouse);
    if (!ask.goods.isEmpty())
        sql += QStringLiteral(" AND m.TMC = %1").arg(ask.goods);
    if (!ask.goodsTerms.isEmpty())
        sql += QStringLiteral(" AND m.TMC IN (SELECT TMC.TMCID FROM TMC WHERE %1)")
                   .arg(ask.goodsTerms.join(QStringLiteral(" AND ")));
    return sql;
}

QString statement(const Ask& ask, const QString& order)
{
    // Per warehouse and goods item: the totals and the date of the latest counted receipt; its
    // last line entered on that date gives the prices (the documents of the warehouse on that
    // date, then the goods' line in each).
    return QStringLiteral(
               "SELECT t.SthID || '-' || t.TMCID AS AvlID, t.SthID AS SthID, Sth.SthNm AS SthNm, t.TMCID AS TMCID, "
               "TMC.TMCArt AS TMCArt, TMC.TMCNm AS TMCNm, TMC.Dsc AS TMCDsc, t.InCnt AS InCnt, t.OutCnt AS OutCnt, "
               "IFNULL(t.InCnt, 0) - IFNULL(t.OutCnt, 0) AS Avl, lm.PrcIn AS PrcIn, lm.PrcOut AS Prc, TMC.Cmptb AS Cmptb "
               "FROM (SELECT x.SthID AS SthID, x.TMCID AS TMCID, Sum(x.InQ) AS InCnt, Sum(x.OutQ) AS OutCnt, "
               "Max(x.InDt) AS LastInDt FROM (%1 UNION ALL %2) AS x GROUP BY x.SthID, x.TMCID) AS t "
               "INNER JOIN TMC ON TMC.TMCID = t.TMCID LEFT JOIN Sth ON Sth.SthID = t.SthID "
               "LEFT JOIN TMCMv AS lm ON lm.TMCMvID = (SELECT Max(m.TMCMvID) FROM TMCDoc AS d "
               "INNER JOIN TMCMv AS m ON m.TMCDoc = d.TMCDocID WHERE d.SthI = t.SthID AND d.Dt IS t.LastInDt "
               "AND m.TMC = t.TMCID AND %3 AND %4)%5")
        .arg(side(ask, true), side(ask, false), QLatin1String(Counted), QLatin1String(InPeriod), order);
}

}  // namespace

QString AvailabilityStatement(const TParams& params)
{
    return statement(askOf(params), QStringLiteral(" ORDER BY TMC.TMCNm, t.TMCID, t.SthID"));
}

QString AvailabilityRowStatement()
{
    Ask ask;
    ask.warehouse = QStringLiteral("CAST(substr(:NEW_AvlID, 1, instr(:NEW_AvlID, '-') - 1) AS INTEGER)");
    ask.goods = QStringLiteral("CAST(substr(:NEW_AvlID, instr(:NEW_AvlID, '-') + 1) AS INTEGER)");
    return statement(ask, QString());
}

void UseAvailabilityStatement(TQuery& list)
{
    list.StatementFor = [](const TParams& params) { return AvailabilityStatement(params); };
    list.SetSQL(AvailabilityStatement(list.Params()));
}
