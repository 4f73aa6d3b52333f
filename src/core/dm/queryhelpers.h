#pragma once
// The data module's query helpers: the parameters its queries share (the ignore-flags value,
// the Jet-style parameters of the availability queries), the user's stored list filters, and
// small look-ups (other data of a repair, the date of a status, the fiscal unit of a unit),
// and the removal of a repair's files.
#include "core/dm/dmpart.h"
#include "platform/dataset/memdataset.h"
#include "platform/dataset/params.h"
#include "platform/dataset/query.h"
#include "platform/dataset/updatesql.h"

#include <QString>
#include <QVariant>
#include <functional>
#include <utility>
#include <vector>

class TDMQueryHelpers : private TDataModulePart {
public:
    explicit TDMQueryHelpers(TDM& dm);

    bool IgnFlgs = false;  // false: totals count only rows whose Flgs bit 0 is set or Null
    void SetIgnFlgs(bool value);
    // A parameter of a query outside the module (the report module's) follows IgnFlgs from now
    // on, its value set at once; until it is let go.
    void FollowIgnFlgs(TParams& params, const QString& name);
    void UnfollowIgnFlgs(TParams& params);
    static TParam& FindOrAddParam(TParams& params, const QString& name);
    static void AddJetParams(TParams& params);
    // The SQL condition of the rows the totals count (the row's table named by alias): every
    // row when :pIgnFlgs is set, otherwise those whose Flgs has bit 0 set or is Null.
    static QString CountedRowsSql(const QString& alias);
    // The insert, modify and delete statements of a row of one table with a single key
    // (columns bound by name, the key by its old value), and the statement that reads it again.
    static void SetTableWriteStatements(TUpdateSQL& update, const QString& table, const QString& key, const QStringList& columns,
                                        const QString& refresh);
    void PrepAvlTMCParams();
    void PrepShopAvlParams();

    // The user-defined list filters of the logged-in user (N orders them).
    TMemDataSet bdsExtFltrCfg{QStringLiteral("bdsExtFltrCfg")};
    void LoadUsrFltrCfg(const QString& userName, bool& fltrOn, int& fltrPnlHeight);
    void SaveUsrFltrCfg(const QString& userName, bool fltrOn, int fltrPnlHeight);
    // The current user's list filters with the state the repair list shows (filters on, the
    // panel's height) stored for the next session; nothing on a read-only database.
    void StoreUserListFilterState();

    TReadOnlyQuery qrGetAData{&m_db, QStringLiteral("qrGetAData")};
    TReadOnlyQuery qrGetStsDate{&m_db, QStringLiteral("qrGetStsDate")};
    QString GetAData(const QVariant& repairKey, const QString& kindName);
    void GetStsDate(const QVariant& repairKey, const QVariant& statusKey, QVariant& value, bool last);
    static QString PartStr(const QString& text, int n);
    bool GetFRUnt(const QVariant& unitKey, int& code, QString& name);
    // The name of a unit of the units book; Null when there is no such unit.
    QVariant UnitName(const QVariant& unitKey);
    void DeleteDvcFiles(int repairKey, QString& failures);
    // The files of a repair's folder that this process may not remove (native paths), so that
    // a repair is deleted only when its files can go with it.
    QStringList UnremovableDvcFiles(int repairKey);
    // Whether a file may be removed: the folder that holds it lets this process write into it
    // (a folder with the sticky bit only for the file's owner). Tests replace it: they run as
    // root, whom no permission stops.
    std::function<bool(const QString& path)> FileRemovable;

private:
    // The parameter lists that carry IgnFlgs; a dataset with such a parameter is added here.
    std::vector<std::pair<TParams*, QString>> IgnFlgsParams();
    std::vector<std::pair<TParams*, QString>> m_ignFlgsFollowers;
};

TDMQueryHelpers* QueryHelpersPartOfDM();
inline constexpr TPartHandle<TDMQueryHelpers> DMQueryHelpers{&QueryHelpersPartOfDM};
