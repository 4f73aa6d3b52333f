#include "repairlistfilter.h"

#include "platform/db/likepattern.h"
#include "platform/nullvalue.h"

#include "platform/dataset/query.h"
#include "platform/db/database.h"

namespace {
constexpr int StatusLine = 3;
constexpr int FurtherLine = 4;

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
        } else if (QuickFindSearchesClients(filter.quickFindField)) {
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
