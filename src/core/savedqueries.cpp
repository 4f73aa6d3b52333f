/*
 * Holds named SQL queries that statements read as if they were tables, and rewrites such a
 * statement so the engine can run it. Bracketed parameters become colon parameters, and each named
 * query, with the queries it reads, is put in a WITH clause. addInOrder follows each query's reads
 * list, so an entry comes after the entries it reads, each once. SavedQueryParameters walks the
 * same order to list a query's parameters.
 */
#include "savedqueries.h"

#include "core/sqlconditions.h"

#include <QRegularExpression>

namespace {

#define COUNTED(m) VLBRK_COUNTED_ROWS(m)
#define IN_PERIOD(d) VLBRK_IN_PERIOD(d)

struct SavedQuery {
    const char* name;
    const char* reads;  // saved queries it reads, separated by ","
    const char* sql;
};

// AvlID joins the warehouse and goods keys with '-', e.g. 3-17, and is the key these queries join
// on. A query's reads must list the saved queries its SQL uses: only reads brings them into the
// WITH clause.
const SavedQuery savedQueries[] = {
    {"vwAvl_IDs", "",
     "SELECT p.SthID || '-' || p.TMCID AS AvlID, p.SthID AS SthID, p.TMCID AS TMCID "
     "FROM (SELECT d.SthI AS SthID, m.TMC AS TMCID "
     "FROM TMCMv AS m INNER JOIN TMCDoc AS d ON d.TMCDocID = m.TMCDoc WHERE d.SthI IS NOT NULL "
     "UNION "
     "SELECT d.SthO, m.TMC "
     "FROM TMCMv AS m INNER JOIN TMCDoc AS d ON d.TMCDocID = m.TMCDoc WHERE d.SthO IS NOT NULL) AS p"},
    {"vwAvl", "",
     "SELECT d.SthI || '-' || m.TMC AS AvlID, Sum(m.Qnt) AS InQnt, NULL AS OutQnt "
     "FROM TMCMv AS m INNER JOIN TMCDoc AS d ON d.TMCDocID = m.TMCDoc "
     "WHERE d.SthI IS NOT NULL AND " COUNTED("m") " AND " IN_PERIOD(
         "d") " "
              "GROUP BY d.SthI, m.TMC "
              "UNION ALL "
              "SELECT d.SthO || '-' || m.TMC, NULL, Sum(m.Qnt) "
              "FROM TMCMv AS m INNER JOIN TMCDoc AS d ON d.TMCDocID = m.TMCDoc "
              "WHERE d.SthO IS NOT NULL AND " COUNTED("m") " AND " IN_PERIOD("d") " "
                                                                                  "GROUP BY d.SthO, m.TMC"},
    {"vwAvl_LastInDt", "",
     "SELECT d.SthI || '-' || m.TMC AS AvlID, d.SthI AS SthI, m.TMC AS TMC, Max(d.Dt) AS LastInDt "
     "FROM TMCMv AS m INNER JOIN TMCDoc AS d ON d.TMCDocID = m.TMCDoc "
     "WHERE d.SthI IS NOT NULL AND " COUNTED("m") " AND " IN_PERIOD("d") " "
                                                                         "GROUP BY d.SthI, m.TMC"},
    // The latest receipt: the newest document date, and on that date the last line entered.
    {"vwAvl_LastPrc", "vwAvl_LastInDt",
     "SELECT l.AvlID AS AvlID, lm.PrcIn AS LastPrcIn, lm.PrcOut AS LastPrcOut "
     "FROM vwAvl_LastInDt AS l INNER JOIN TMCMv AS lm ON lm.TMCMvID = ("
     "SELECT Max(m.TMCMvID) FROM TMCMv AS m INNER JOIN TMCDoc AS d ON d.TMCDocID = m.TMCDoc "
     "WHERE d.SthI = l.SthI AND m.TMC = l.TMC AND d.Dt IS l.LastInDt AND " COUNTED("m") " AND " IN_PERIOD("d") ")"},
};

#undef COUNTED
#undef IN_PERIOD

const SavedQuery* find(const QString& name)
{
    for (const SavedQuery& q : savedQueries)
        if (name.compare(QLatin1String(q.name), Qt::CaseInsensitive) == 0)
            return &q;
    return nullptr;
}

QRegularExpression wordPattern(const QString& word)
{
    // Matches a whole word, with case ignored and the name escaped: vwAvl does not match inside
    // vwAvl_IDs, since '_' is a word character.
    return QRegularExpression(QStringLiteral("\\b%1\\b").arg(QRegularExpression::escape(word)),
                              QRegularExpression::CaseInsensitiveOption);
}

// Adds a query after the queries it reads, each once.
void addInOrder(const SavedQuery* q, QList<const SavedQuery*>& ordered)
{
    // Checked before recursing, so a query reached by two paths is added once.
    if (ordered.contains(q))
        return;
    for (const QString& dep : SavedQueryDependencies(QLatin1String(q->name)))
        addInOrder(find(dep), ordered);
    ordered.append(q);
}

}  // namespace

QStringList SavedQueryNames()
{
    QStringList names;
    for (const SavedQuery& q : savedQueries)
        names << QLatin1String(q.name);
    return names;
}

QString SavedQuerySql(const QString& name)
{
    const SavedQuery* q = find(name);
    return q ? QLatin1String(q->sql) : QString();
}

QStringList SavedQueryDependencies(const QString& name)
{
    const SavedQuery* q = find(name);
    // An empty reads gives an empty list, not one empty name, because SkipEmptyParts drops it.
    return q ? QString::fromLatin1(q->reads).split(QLatin1Char(','), Qt::SkipEmptyParts) : QStringList();
}

QStringList SavedQueryParameters(const QString& name)
{
    QStringList result;
    const SavedQuery* q = find(name);
    if (!q)
        return result;
    QList<const SavedQuery*> ordered;
    addInOrder(q, ordered);
    // Colon words starting with p are listed once each, in the order met: the queries read come
    // first, then the query itself. Bracketed names are not matched.
    static const QRegularExpression param(QStringLiteral(":(p\\w+)"));
    for (const SavedQuery* each : ordered) {
        auto it = param.globalMatch(QLatin1String(each->sql));
        while (it.hasNext()) {
            const QString p = it.next().captured(1);
            if (!result.contains(p))
                result << p;
        }
    }
    return result;
}

// A key asked for by a parameter that is Null or "%" for any, a number or its text otherwise:
// compared as texts, which both engines type.
#define ANY_OR_EQUAL(p, key) "(IFNULL(CAST(" p " AS TEXT), '%') = '%' OR CAST(" key " AS TEXT) = " p ")"

// Each filter is off when its parameter is Null or '%': pSthID Null shows every warehouse, while 5
// shows only rows whose SthID as text is '5'. pTMCNm is a LIKE pattern with backslash escapes.
// pShop 0, Null or '%' shows all goods, otherwise only goods whose Shop is nonzero. Avl counts a
// side without rows as 0.
QString SavedAvailabilitySql()
{
    return QStringLiteral(
        "SELECT i.AvlID AS AvlID, i.SthID AS SthID, Sth.SthNm AS SthNm, i.TMCID AS TMCID, TMC.TMCArt AS TMCArt, "
        "TMC.TMCNm AS TMCNm, TMC.Dsc AS TMCDsc, q.InCnt AS InCnt, q.OutCnt AS OutCnt, "
        "IFNULL(q.InCnt, 0) - IFNULL(q.OutCnt, 0) AS Avl, p.LastPrcIn AS PrcIn, p.LastPrcOut AS Prc, TMC.Cmptb AS Cmptb "
        "FROM vwAvl_IDs AS i INNER JOIN TMC ON TMC.TMCID = i.TMCID LEFT JOIN Sth ON Sth.SthID = i.SthID "
        "LEFT JOIN (SELECT AvlID, Sum(InQnt) AS InCnt, Sum(OutQnt) AS OutCnt FROM vwAvl GROUP BY AvlID) AS q "
        "ON q.AvlID = i.AvlID LEFT JOIN vwAvl_LastPrc AS p ON p.AvlID = i.AvlID "
        "WHERE " ANY_OR_EQUAL("[pSthID]", "i.SthID") " AND " ANY_OR_EQUAL(
            "[pTMCID]", "i.TMCID") " "
                                   "AND (IFNULL([pTMCNm], '%') = '%' OR TMC.TMCNm LIKE [pTMCNm] ESCAPE '\\') "
                                   "AND " ANY_OR_EQUAL("[pCmptb]", "TMC.Cmptb") " AND " ANY_OR_EQUAL(
                                       "[pUpID]", "TMC.UpID") " "
                                                              "AND (IFNULL([pShop], 0) = 0 OR [pShop] = '%' OR TMC.Shop <> 0) "
                                                              "ORDER BY TMC.TMCNm");
}
#undef ANY_OR_EQUAL

QStringList JetQueryParameterNames()
{
    return {QStringLiteral("pFDt"),   QStringLiteral("pLDt"),   QStringLiteral("pIgnFlgs"),
            QStringLiteral("pSthID"), QStringLiteral("pTMCID"), QStringLiteral("pShop"),
            QStringLiteral("pCmptb"), QStringLiteral("pUpID"),  QStringLiteral("pTMCNm")};
}

QString ExpandSavedQueries(const QString& statement)
{
    QString body = statement;
    // Each known bracketed parameter, case ignored, becomes its colon form, e.g. [pSthID] becomes
    // :pSthID; other bracketed names stay.
    for (const QString& p : JetQueryParameterNames())
        body.replace(QLatin1Char('[') + p + QLatin1Char(']'), QLatin1Char(':') + p, Qt::CaseInsensitive);

    // Every saved query the statement names is added along with the queries it reads. If none is
    // named, the statement comes back with only its parameters rewritten.
    QList<const SavedQuery*> ordered;
    for (const SavedQuery& q : savedQueries)
        if (body.contains(wordPattern(QLatin1String(q.name))))
            addInOrder(&q, ordered);
    if (ordered.isEmpty())
        return body;

    QStringList definitions;
    for (const SavedQuery* q : ordered)
        definitions << QStringLiteral("%1 AS (%2)").arg(QLatin1String(q->name), QLatin1String(q->sql));
    const QString with = definitions.join(QStringLiteral(", "));

    // A statement with a WITH clause of its own gets the saved queries as its first entries.
    static const QRegularExpression leadingWith(QStringLiteral("^\\s*WITH\\s+"), QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = leadingWith.match(body);
    // "WITH x AS (...) SELECT ..." becomes "WITH vwAvl AS (...), x AS (...) SELECT ...": there is
    // one WITH, with the saved entries first so the statement's own entries can read them.
    if (m.hasMatch())
        return QStringLiteral("WITH ") + with + QStringLiteral(", ") + body.mid(m.capturedEnd());
    return QStringLiteral("WITH ") + with + QLatin1Char(' ') + body;
}
