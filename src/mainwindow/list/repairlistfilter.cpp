#include "repairlistfilter.h"

#include "platform/db/likepattern.h"
#include "platform/nullvalue.h"

#include "platform/dataset/query.h"
#include "platform/db/database.h"

#include <QRegularExpression>
#include <QScopeGuard>
#include <algorithm>

namespace {
constexpr int StatusLine = 3;
constexpr int FurtherLine = 4;
constexpr int OrderLine = 6;

QString dayText(const QDate& date) { return db::dateTimeToText(QDateTime(date, QTime(0, 0))); }
}  // namespace

QString QuickFindColumn(int field)
{
    static const char* const columns[qfFieldCount] = {"Dvc.N",    "Clnt.Nm",   "Clnt.Adr", "Dvc.DvcNm", "Dvc.SN",
                                                      "Clnt.Tel", "Dvc.DvcTp", "Dvc.Brnd", "Dvc.Nts"};
    return field >= 0 && field < qfFieldCount ? QString::fromLatin1(columns[field]) : QString();
}

bool QuickFindIsKeyField(int field) { return field == qfDvcTp || field == qfBrnd; }

bool QuickFindSearchesClients(int field) { return field == qfClnt || field == qfAdr || field == qfClntTel; }

TComposedFilter ComposeRepairListFilter(const TRepairListFilter& filter)
{
    TComposedFilter out;

    // Status keys are bound one by one; with none the list holds the impossible status 0.
    QStringList names;
    const QList<int> statuses = filter.statusIds.isEmpty() ? QList<int>{0} : filter.statusIds;
    for (int i = 0; i < statuses.size(); ++i) {
        const QString name = QStringLiteral("pFltSts%1").arg(i);
        names << QLatin1Char(':') + name;
        out.params.insert(name, statuses.at(i));
    }
    // With a quick find on, the found rows are few: the engine is kept from reading the repairs
    // through the status index (the unary plus), so that the quick find's own way is taken.
    const bool quickFind = filter.quickFindOn && filter.quickFindField >= 0 && filter.quickFindField < qfFieldCount;
    out.statusLine = (quickFind ? QStringLiteral(" AND ((+Dvc.LSts) In (") : QStringLiteral(" AND ((Dvc.LSts) In (")) +
                     names.join(QLatin1Char(',')) + QStringLiteral("))");

    QString line;
    if (!filter.extCondition.isEmpty()) {
        line = QStringLiteral(" AND ") + filter.extCondition;
        for (auto it = filter.extParams.cbegin(); it != filter.extParams.cend(); ++it)
            out.params.insert(it.key(), it.value());
    }
    if (filter.quickFindOn && filter.quickFindField >= 0 && filter.quickFindField < qfFieldCount) {
        const QString column = QuickFindColumn(filter.quickFindField);
        if (QuickFindIsKeyField(filter.quickFindField)) {
            line += QStringLiteral(" AND (") + column + QStringLiteral(" = :pFltQFnd) ");
            const QVariant key = filter.quickFindKey;
            out.params.insert(QStringLiteral("pFltQFnd"), !IsNullValue(key) ? key.toLongLong() : 0);
        } else if (QuickFindSearchesClients(filter.quickFindField) && filter.clientWay == TClientFindWay::ByClient &&
                   filter.clientKeys) {
            // The clients already found in the client book: their repairs by their keys. The
            // keys are bound in groups of a few sizes (the last repeated, Null for none), so
            // that the statement is prepared again only for another size.
            const QList<qint64>& keys = *filter.clientKeys;
            qsizetype bound = 8;
            while (bound < keys.size())
                bound *= 2;
            QStringList names;
            for (qsizetype i = 0; i < bound; ++i) {
                const QString name = QStringLiteral("pQFClnt%1").arg(i);
                names << QLatin1Char(':') + name;
                out.params.insert(name, keys.isEmpty() ? QVariant() : QVariant(keys.at(std::min(i, keys.size() - 1))));
            }
            line += QStringLiteral(" AND (Dvc.Clnt In (") + names.join(QLatin1Char(',')) + QStringLiteral(")) ");
        } else if (QuickFindSearchesClients(filter.quickFindField) && filter.clientWay == TClientFindWay::ByClient) {
            // A client's field is searched in the client table and the repairs found by their
            // client's key: the same rows, without joining every repair first.
            line += QStringLiteral(" AND (Dvc.Clnt In (SELECT Clnt.ClntID FROM Clnt WHERE ") + column +
                    QStringLiteral(" Like :pFltQFnd ESCAPE '\\')) ");
            out.params.insert(QStringLiteral("pFltQFnd"), db::ContainsLikePattern(filter.quickFindText));
        } else {
            line += QStringLiteral(" AND (") + column + QStringLiteral(" Like :pFltQFnd ESCAPE '\\') ");
            out.params.insert(QStringLiteral("pFltQFnd"), db::ContainsLikePattern(filter.quickFindText));
        }
    }
    if (filter.onlyUnderWarranty) {
        line += QStringLiteral(" AND (Dvc.WrntEnd > :pFltToday) ");
        out.params.insert(QStringLiteral("pFltToday"), dayText(filter.today));
    }
    if (filter.warrantyRepair == 0 || filter.warrantyRepair == 1) {
        line += QStringLiteral(" AND (Dvc.WrntRpr = :pFltWrntRpr)");
        out.params.insert(QStringLiteral("pFltWrntRpr"), filter.warrantyRepair);
    }
    if (filter.periodOn) {
        line += QStringLiteral(" AND ((Dvc.Dt >= :pFltFDt) AND (Dvc.Dt <= :pFltLDt))");
        out.params.insert(QStringLiteral("pFltFDt"), dayText(filter.periodStart));
        out.params.insert(QStringLiteral("pFltLDt"), dayText(filter.periodEnd));
    }
    out.furtherLine = line;
    return out;
}

void ApplyRepairListFilter(TQuery& query, const TRepairListFilter& filter)
{
    if (query.SQL.size() <= FurtherLine)
        DatabaseError(QStringLiteral("%1: the list statement has no filter lines").arg(query.Name));
    const TComposedFilter composed = ComposeRepairListFilter(filter);
    query.SQL[StatusLine] = composed.statusLine;
    query.SQL[FurtherLine] = composed.furtherLine;
    for (auto it = composed.params.cbegin(); it != composed.params.cend(); ++it)
        query.ParamByName(it.key()).Value = it.value();
}

bool ListInDateOrder(const TQuery& query)
{
    static const QRegularExpression dateOrder(QStringLiteral("^\\s*Dvc\\.Dt\\s+DESC\\s*,\\s*Dvc\\.DvcID\\s+DESC\\s*;?\\s*$"),
                                              QRegularExpression::CaseInsensitiveOption);
    return query.SQL.size() > OrderLine && dateOrder.match(query.SQL.at(OrderLine)).hasMatch();
}

int CountNewestShown(TQuery& query, const TRepairListFilter& filter, int newest)
{
    if (query.SQL.size() <= OrderLine || !query.Connection())
        DatabaseError(QStringLiteral("%1: the list statement has no filter lines").arg(query.Name));
    TRepairListFilter along = filter;
    along.clientWay = TClientFindWay::AlongList;
    const TComposedFilter composed = ComposeRepairListFilter(along);
    // The list's own statement (its joins and every condition), counted over the newest repairs.
    QStringList lines = query.SQL.mid(0, FurtherLine + 1);
    lines[0] = QStringLiteral("SELECT Count(*)");
    lines[StatusLine] = composed.statusLine;
    lines[FurtherLine] =
        composed.furtherLine + QStringLiteral(" AND (Dvc.DvcID In (SELECT n.DvcID FROM Dvc n ORDER BY n.Dt DESC, n.DvcID DESC "
                                              "LIMIT :pFltNewest))");
    lines << QStringLiteral(")");
    // The list's own parameters, the filter's, and the count of repairs.
    // Read on a reader where the connection lends one: the clients' rows it reads do not push the
    // pages the quick find then searches out of the connection's cache.
    const TParams& listParams = query.Params();
    db::Connection& list = *query.Connection();
    db::Connection* reader = list.leaseReader();
    const auto giveBack = qScopeGuard([&] {
        if (reader)
            list.returnReader(reader);
    });
    db::Connection& connection = reader ? *reader : list;
    std::unique_ptr<db::Cursor> st = connection.reuseCursor(listParams.engineSql(lines.join(QLatin1Char('\n'))));
    const QStringList names = st->parameterNames();
    for (int i = 0; i < names.size(); ++i) {
        const QString& name = names.at(i);
        const TParam* p = listParams.FindParam(name);
        st->bind(i + 1, name == QLatin1String("pFltNewest") ? QVariant(newest)
                        : composed.params.contains(name)    ? composed.params.value(name)
                        : p                                 ? p->Value
                                                            : QVariant());
    }
    const int count = st->step() ? int(st->int64(0)) : 0;
    connection.keepCursor(std::move(st));
    return count;
}
