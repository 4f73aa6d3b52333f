#include "core/availability.h"

#include "core/sqlconditions.h"

#include "platform/dataset/query.h"

#include <QStringList>

namespace {

// Counted rows and the period, as the saved queries state them.
const char* const Counted = VLBRK_COUNTED_ROWS("m");
const char* const InPeriod = VLBRK_IN_PERIOD("d");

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

// The key a parameter asks for, as SQL: the parameter, or Null for an empty text, which names no
// row (no key is the empty text; the file's engine finds none, the server can't read it as a key).
QString keyAsked(const TParams& params, const char* name)
{
    const TParam* p = params.FindParam(QLatin1String(name));
    if (p && p->Value.typeId() == QMetaType::QString && p->Value.toString().isEmpty())
        return QStringLiteral("NULL");
    return QLatin1Char(':') + QLatin1String(name);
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
        ask.warehouse = keyAsked(params, "pSthID");
    if (!anyValue(params, "pTMCID"))
        ask.goods = keyAsked(params, "pTMCID");
    if (!anyValue(params, "pTMCNm"))
        ask.goodsTerms << QStringLiteral("TMC.TMCNm LIKE :pTMCNm ESCAPE '\\'");
    if (!anyValue(params, "pCmptb"))
        ask.goodsTerms << QStringLiteral("TMC.Cmptb = ") + keyAsked(params, "pCmptb");
    if (!anyValue(params, "pUpID"))
        ask.goodsTerms << QStringLiteral("TMC.UpID = ") + keyAsked(params, "pUpID");
    if (!anyShop(params))
        ask.goodsTerms << QStringLiteral("TMC.Shop <> 0");
    return ask;
}

// The warehouses the documents name, each once, with the declared type of the documents'
// column: the one asked for, or all of them found by seeking the next key in the indexes of
// receipts and issues (a few seeks, however many documents there are).
QString warehouses(const Ask& ask, QString& with)
{
    const QString named = QStringLiteral("SELECT d.%1 AS SthID FROM TMCDoc AS d WHERE d.TMCDocID %2 (SELECT %3)");
    const QString firstDoc = QStringLiteral("(SELECT f.TMCDocID FROM TMCDoc AS f WHERE f.%1 = %2 LIMIT 1)");
    if (!ask.warehouse.isEmpty()) {
        with.clear();
        return named.arg(QStringLiteral("SthI"), QStringLiteral("="), firstDoc.arg(QStringLiteral("SthI"), ask.warehouse)) +
               QStringLiteral(" UNION ") +
               named.arg(QStringLiteral("SthO"), QStringLiteral("="), firstDoc.arg(QStringLiteral("SthO"), ask.warehouse));
    }
    const QString keys = QStringLiteral("%1(SthID) AS (SELECT Min(%2) FROM TMCDoc UNION ALL SELECT (SELECT Min(f.%2) "
                                        "FROM TMCDoc AS f WHERE f.%2 > %1.SthID) FROM %1 WHERE %1.SthID IS NOT NULL)");
    with = QStringLiteral("RECURSIVE ") + keys.arg(QStringLiteral("wi"), QStringLiteral("SthI")) + QStringLiteral(", ") +
           keys.arg(QStringLiteral("wo"), QStringLiteral("SthO"));
    return named.arg(QStringLiteral("SthI"), QStringLiteral("IN"),
                     firstDoc.arg(QStringLiteral("SthI"), QStringLiteral("wi.SthID")) + QStringLiteral(" FROM wi")) +
           QStringLiteral(" UNION ") +
           named.arg(QStringLiteral("SthO"), QStringLiteral("IN"),
                     firstDoc.arg(QStringLiteral("SthO"), QStringLiteral("wo.SthID")) + QStringLiteral(" FROM wo"));
}

QString statement(const Ask& ask)
{
    const QString counts = QStringLiteral("%1 AND %2").arg(QLatin1String(Counted), QLatin1String(InPeriod));
    const QString lines =
        QStringLiteral("FROM TMCMv AS m INNER JOIN TMCDoc AS d ON d.TMCDocID = m.TMCDoc WHERE m.TMC = TMC.TMCID");
    QStringList terms = ask.goodsTerms;
    if (!ask.goods.isEmpty())
        terms << QStringLiteral("TMC.TMCID = %1").arg(ask.goods);
    terms << QStringLiteral("EXISTS (SELECT 1 %1 AND (d.SthI = w.SthID OR d.SthO = w.SthID))").arg(lines);
    QString with;
    const QString w = warehouses(ask, with);
    // Goods by name, each with the warehouses it moved through: the rows come in the list's order
    // while they are read, so the first screen waits only for its own goods. Each goods item's
    // lines are reached through the index of goods lines: its totals per warehouse and its
    // latest counted receipt (the newest date, on that date the last line entered) for the prices.
    return QStringLiteral(
               "WITH %1%2w(SthID) AS (%3) "
               "SELECT s.AvlID AS AvlID, s.SthID AS SthID, s.SthNm AS SthNm, s.TMCID AS TMCID, s.TMCArt AS TMCArt, "
               "s.TMCNm AS TMCNm, s.TMCDsc AS TMCDsc, s.InCnt AS InCnt, s.OutCnt AS OutCnt, "
               "IFNULL(s.InCnt, 0) - IFNULL(s.OutCnt, 0) AS Avl, s.PrcIn AS PrcIn, s.Prc AS Prc, s.Cmptb AS Cmptb "
               "FROM (SELECT w.SthID || '-' || TMC.TMCID AS AvlID, w.SthID AS SthID, Sth.SthNm AS SthNm, TMC.TMCID AS TMCID, "
               "TMC.TMCArt AS TMCArt, TMC.TMCNm AS TMCNm, TMC.Dsc AS TMCDsc, "
               "(SELECT Sum(m.Qnt) %4 AND d.SthI = w.SthID AND %5) AS InCnt, "
               "(SELECT Sum(m.Qnt) %4 AND d.SthO = w.SthID AND %5) AS OutCnt, "
               "lm.PrcIn AS PrcIn, lm.PrcOut AS Prc, TMC.Cmptb AS Cmptb "
               "FROM TMC CROSS JOIN w LEFT JOIN Sth ON Sth.SthID = w.SthID "
               "LEFT JOIN TMCMv AS lm ON lm.TMCMvID = (SELECT m.TMCMvID %4 AND d.SthI = w.SthID AND %5 "
               "ORDER BY d.Dt DESC, m.TMCMvID DESC LIMIT 1) "
               "WHERE %6 ORDER BY TMC.TMCNm, TMC.TMCID LIMIT -1 OFFSET 0) AS s")
        .arg(with, with.isEmpty() ? QString() : QStringLiteral(", "), w, lines, counts, terms.join(QStringLiteral(" AND ")));
}

}  // namespace

QString AvailabilityStatement(const TParams& params) { return statement(askOf(params)); }

QString AvailabilityRowStatement()
{
    Ask ask;
    // The two keys of "<SthID>-<TMCID>"; Null, which names no row, where one is missing.
    ask.warehouse = QStringLiteral(
        "CASE WHEN InStr(:NEW_AvlID, '-') > 1 THEN CAST([Left](:NEW_AvlID, InStr(:NEW_AvlID, '-') - 1) AS INTEGER) END");
    ask.goods = QStringLiteral("CASE WHEN InStr(:NEW_AvlID, '-') < Len(:NEW_AvlID) THEN CAST(Mid(:NEW_AvlID, InStr(:NEW_AvlID, "
                               "'-') + 1) AS INTEGER) END");
    return statement(ask);
}

void UseAvailabilityStatement(TQuery& list)
{
    list.StatementFor = [](const TParams& params) { return AvailabilityStatement(params); };
    list.SetSQL(AvailabilityStatement(list.Params()));
}
