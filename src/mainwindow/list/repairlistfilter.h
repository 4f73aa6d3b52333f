#pragma once
// The filter part of the repair list's statement: the status condition (line 3) and the further
// conditions (line 4) of qrDvc, with every value the user chose bound as a parameter. The rest
// of the statement belongs to the data module.
#include <QDate>
#include <QList>
#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <optional>

class TQuery;

// The nine fields of the quick find, in the order of its menu.
enum TQuickFindField { qfN = 0, qfClnt, qfAdr, qfMdl, qfSN, qfClntTel, qfDvcTp, qfBrnd, qfNts, qfFieldCount };

// The column a quick-find field searches; key fields compare the key, the others match text.
QString QuickFindColumn(int field);
bool QuickFindIsKeyField(int field);
// A field of the repair's client: searched among the clients.
bool QuickFindSearchesClients(int field);

// How a quick find on a client's field finds the repairs (the same rows either way):
// - ByClient: the clients searched first, then their repairs through the index by client, all
//   of them found (and sorted) before the first is given: quick when they are few;
// - AlongList: the list walked in its order (the date index), each repair's client tested
//   through the list's join: the first screen comes once it is full, quick when many match.
enum class TClientFindWay { ByClient, AlongList };

// What the filter controls of the list ask for.
struct TRepairListFilter {
    QList<int> statusIds;  // the statuses let through; none: no repair
    bool quickFindOn = false;
    int quickFindField = qfN;
    QString quickFindText;  // text fields: found anywhere in the column
    QVariant quickFindKey;  // key fields: Null counts as 0
    TClientFindWay clientWay = TClientFindWay::ByClient;  // a client's field: how its repairs are found
    // ByClient: the clients already found in the client book (their keys), else searched by the
    // statement itself.
    std::optional<QList<qint64>> clientKeys;
    bool onlyUnderWarranty = false;  // warranty end after today
    QDate today;
    int warrantyRepair = -1;  // -1 both kinds, 1 warranty repairs only, 0 the others only
    bool periodOn = false;
    QDate periodStart, periodEnd;  // repair dates, both included
    QString extCondition;  // the user filter's condition, its values bound ...
    QVariantMap extParams;  // ... by these parameters
};

struct TComposedFilter {
    QString statusLine;  // line 3
    QString furtherLine;  // line 4
    QVariantMap params;  // name (without colon) -> value
};
TComposedFilter ComposeRepairListFilter(const TRepairListFilter& filter);

// Lines 3 and 4 of the list statement take the filter; its parameters get their values.
void ApplyRepairListFilter(TQuery& query, const TRepairListFilter& filter);

// The list statement's order is the list's own (newest first), the order of the date index.
bool ListInDateOrder(const TQuery& query);

// Of the newest `newest` repairs, how many the list statement with this filter would show (a
// client's field tested along the list, so that no client beyond theirs is read): tells whether
// a walk along the list fills its first screen soon.
int CountNewestShown(TQuery& query, const TRepairListFilter& filter, int newest);
