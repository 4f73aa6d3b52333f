#pragma once
// The user-defined filters of the repair list: the options of one filter as its Cfg text holds
// them (INI section "FltrOptions"), and the SQL condition they give, every value bound as a
// parameter. The text is the user's, stored in the database: nothing of it goes into SQL as
// text. Statuses and repairers become lists of integer keys (other items are dropped), the
// branch and the chosen status integer keys, the dates parameters.
#include "platform/wincolor.h"

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QString>
#include <QVariant>
#include <QVariantMap>

class IniFile;

struct TUserFilterOptions {
    int Color = clBtnFace;
    QByteArray Ico;  // the glyph as a BMP file, empty for none
    bool StsGiven = false;  // "Sts" holds text: the repairs of these statuses only
    QList<int> Sts;  // ... its integer items
    QVariant SubDiv;  // a branch key, Null for any
    int Wrnt = 2;  // 0 non-warranty, 1 warranty, 2 both
    bool MstrGiven = false;
    QList<int> Mstr;
    int StsDaysMin = -1;  // at least so many days since the status was set; -1 no bound
    int StsDaysMax = -1;  // at most so many days; -1 no bound
    int StsDaysFrom = 0;  // 0 the repair's last status, 1 the status StsDaysFromSts
    QVariant StsDaysFromSts;  // a status key, Null for none
};

inline constexpr const char* UserFilterSection = "FltrOptions";

TUserFilterOptions ReadUserFilterOptions(const IniFile& ini);
TUserFilterOptions ReadUserFilterOptions(const QString& cfgText);
void WriteUserFilterOptions(IniFile& ini, const TUserFilterOptions& options);
// "3,7" and back; items that are not integers are dropped.
QList<int> ParseKeyList(const QString& text);
QString KeyListText(const QList<int>& keys);

// What the user's rights put in place of the filter's own branch and repairers.
struct TUserFilterRights {
    bool ownBranchOnly = false;  // right 41: the user's own branch
    QVariant userBranch;  // Null: the user has none
    bool ownRepairsOnly = false;  // right 42: the user's own repairs
    int userKey = 0;
};

struct TUserFilterCondition {
    QString sql;  // empty: the filter lets every repair through
    QVariantMap params;  // name (without colon) -> value
};

// The condition of one filter on the table Dvc, on the given day. Parameter names start with
// prefix, so that several conditions can stand in one statement.
TUserFilterCondition UserFilterCondition(const TUserFilterOptions& options, const TUserFilterRights& rights, const QDate& today,
                                         const QString& prefix = QStringLiteral("pUF"));
