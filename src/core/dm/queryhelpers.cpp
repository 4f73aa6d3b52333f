// Query parameters, the user's stored list filters and the small lookups of the data module.
#include "core/dm/queryhelpers.h"

#include "core/dm/bridges.h"
#include "core/frm_dm.h"
#include "core/frm_dm_rs.h"
#include "core/frmsrunits.h"
#include "core/gunit.h"
#include "core/ownedfolder.h"
#include "core/sqlconditions.h"
#include "core/storedrows.h"
#include "core/valuehelpers.h"
#include "core/waitscope.h"
#include "platform/dataset/prompter.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <limits>

#include <sys/stat.h>
#include <unistd.h>

namespace {
// The stored filter rows (see storedrows.h).
const QByteArray FltrCfgMarker = QByteArrayLiteral("VLBRKFLT");
// Each saved stream is written with this marker and version, and reading expects the same pair.
constexpr quint16 FltrCfgVersion = 1;

QByteArray WrapFltrCfg(const QByteArray& rows) { return WrapStoredRows(FltrCfgMarker, FltrCfgVersion, rows); }

// Both the constructor and LoadUsrFltrCfg, after an unreadable stream, use these fields, so the
// list always has the same three columns.
void DefineFltrCfgFields(TDataSet& rows)
{
    rows.AddField(QStringLiteral("N"), ftInteger);
    rows.AddField(QStringLiteral("Nm"), ftString, 1020);
    rows.AddField(QStringLiteral("Cfg"), ftString);
}

// Filter rows whose fields are there with the types the list reads: N a whole number, Nm and
// Cfg texts. Anything else (a stream damaged in a way its format check can't see) is refused.
bool FltrCfgRowsReadable(TDataSet& rows)
{
    // FindField gives null for a missing field, which refuses the stream.
    const TField* number = rows.FindField(QStringLiteral("N"));
    const TField* name = rows.FindField(QStringLiteral("Nm"));
    const TField* options = rows.FindField(QStringLiteral("Cfg"));
    if (!number || !name || !options || number->DataType() != ftInteger || name->DataType() != ftString ||
        options->DataType() != ftString)
        return false;
    for (int row = 0; row < rows.RecordCount(); ++row) {
        const QVariant value = rows.RowValue(row, *number);
        bool whole = false;
        // A row with a Null number refuses the whole stream, not only that row.
        if (value.isNull())
            return false;
        // The list reads the number as an int: one beyond that is no number of a filter row.
        const qlonglong n = value.toLongLong(&whole);
        // Example: 2147483648 fits a qlonglong but is one beyond the largest int, so that row
        // refuses the stream.
        if (!whole || n < std::numeric_limits<int>::min() || n > std::numeric_limits<int>::max())
            return false;
        // Nm and Cfg may be Null; any other value must convert to a QString.
        for (const TField* text : {name, options})
            if (const QVariant v = rows.RowValue(row, *text); !v.isNull() && !v.canConvert<QString>())
                return false;
    }
    return true;
}
QByteArray UnwrapFltrCfg(const QByteArray& stream) { return UnwrapStoredRows(FltrCfgMarker, FltrCfgVersion, stream); }

// The panel height applies when the user has no row in tbUsr or a Null FltrPnlHeight.
constexpr int DefaultFltrPnlHeight = 32;
}  // namespace

TDMQueryHelpers* QueryHelpersPartOfDM() { return DM; }

TDMQueryHelpers::TDMQueryHelpers(TDM& dm) : TDataModulePart(dm)
{
    // One row for each value that the repair :pRprID has of the kind named :pDtNm; there may be
    // several rows.
    qrGetAData.SQL = QStringList{
        QStringLiteral("SELECT DvcADt.Vle"),
        QStringLiteral("FROM ADt INNER JOIN DvcADt ON ADt.ADtID = DvcADt.ADt"),
        QStringLiteral("WHERE (((DvcADt.Dvc) = :pRprID) AND ((ADt.ADtNm) = :pDtNm));"),
    };
    // The history dates come in ascending order, so First is the earliest time the repair had that
    // status and Last the latest.
    qrGetStsDate.SQL = QStringList{
        QStringLiteral("SELECT DvcStsHst.Dt"),
        QStringLiteral("FROM DvcSts INNER JOIN DvcStsHst ON DvcSts.StsID = DvcStsHst.Sts"),
        QStringLiteral("WHERE (((DvcStsHst.Dvc) = :pRprID) AND ((DvcStsHst.Sts) = :pStsID))"),
        QStringLiteral("ORDER BY DvcStsHst.Dt;"),
    };

    dm.qrAvlTMC.UpdateObject = &dm.udsAvlTMC;
    // After each close the parameters are prepared again, so the next open finds every Jet-style
    // parameter present and cleared.
    dm.qrAvlTMC.AfterClose = [this](TDataSet&) { PrepAvlTMCParams(); };
    dm.qrShopAvl.AfterClose = [this](TDataSet&) { PrepShopAvlParams(); };

    // The filter rows of the list (N orders them).
    DefineFltrCfgFields(bdsExtFltrCfg);
}

std::vector<std::pair<TParams*, QString>> TDMQueryHelpers::IgnFlgsParams()
{
    // The module's own lists: the Jet-style queries name the parameter in brackets, the others
    // without them. Followers registered by FollowIgnFlgs are appended after these.
    std::vector<std::pair<TParams*, QString>> params{
        {&m_dm.qrShopAvl.Params(), QStringLiteral("[pIgnFlgs]")},
        {&m_dm.qrAvlTMC.Params(), QStringLiteral("[pIgnFlgs]")},
        {&m_dm.udsAvlTMC.Params, QStringLiteral("[pIgnFlgs]")},
        {&m_dm.qrDvc_Ttl.Params(), QStringLiteral("pIgnFlgs")},
        {&m_dm.qrTMCDoc_Ttl.Params(), QStringLiteral("pIgnFlgs")},
        {&m_dm.qrTMCMvLastPrices.Params(), QStringLiteral("pIgnFlgs")},
        {&m_dm.qrShopTMCLastWrnt.Params(), QStringLiteral("pIgnFlgs")},
    };
    params.insert(params.end(), m_ignFlgsFollowers.begin(), m_ignFlgsFollowers.end());
    return params;
}

void TDMQueryHelpers::FollowIgnFlgs(TParams& params, const QString& name)
{
    // There is no duplicate check: a list followed twice is set twice, and UnfollowIgnFlgs drops
    // every entry of that list whatever its name.
    m_ignFlgsFollowers.emplace_back(&params, name);
    FindOrAddParam(params, name).Value = IgnFlgs;
}

void TDMQueryHelpers::UnfollowIgnFlgs(TParams& params)
{
    std::erase_if(m_ignFlgsFollowers, [&params](const auto& follower) { return follower.first == &params; });
}

void TDMQueryHelpers::SetIgnFlgs(bool value)
{
    IgnFlgs = value;
    // FindOrAdd adds a parameter missing from a list, so after this every list carries the value.
    for (const auto& [params, name] : IgnFlgsParams())
        FindOrAddParam(*params, name).Value = value;
}

TParam& TDMQueryHelpers::FindOrAddParam(TParams& params, const QString& name) { return params.FindOrAdd(name); }

// Example: table X, key XID and columns {A, B} give "INSERT INTO X (A, B) VALUES (:A, :B)",
// "UPDATE X SET A = :A, B = :B WHERE XID = :OLD_XID" and "DELETE FROM X WHERE XID = :OLD_XID". The
// key is assigned only when it is one of the columns.
void TDMQueryHelpers::SetTableWriteStatements(TUpdateSQL& update, const QString& table, const QString& key,
                                              const QStringList& columns, const QString& refresh)
{
    QStringList values;
    QStringList assignments;
    for (const QString& column : columns) {
        values << QLatin1Char(':') + column;
        assignments << column + QStringLiteral(" = :") + column;
    }
    update.InsertSQL = QStringList{QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                       .arg(table, columns.join(QStringLiteral(", ")), values.join(QStringLiteral(", ")))};
    update.ModifySQL = QStringList{
        QStringLiteral("UPDATE %1 SET %2 WHERE %3 = :OLD_%3").arg(table, assignments.join(QStringLiteral(", ")), key)};
    update.DeleteSQL = QStringList{QStringLiteral("DELETE FROM %1 WHERE %2 = :OLD_%2").arg(table, key)};
    update.RefreshSQL = QStringList{refresh};
}

// The condition is the VLBRK_COUNTED_ROWS text with each %1 replaced by the alias.
QString TDMQueryHelpers::CountedRowsSql(const QString& alias) { return QStringLiteral(VLBRK_COUNTED_ROWS("%1")).arg(alias); }

void TDMQueryHelpers::AddJetParams(TParams& params)
{
    // The dates and filters are cleared, but [pIgnFlgs] is only ensured, so a value set by
    // SetIgnFlgs survives the re-preparation.
    FindOrAddParam(params, QStringLiteral("[pFDt]")).Clear();
    FindOrAddParam(params, QStringLiteral("[pLDt]")).Clear();
    FindOrAddParam(params, QStringLiteral("[pIgnFlgs]"));
    for (const char* name : {"[pSthID]", "[pTMCID]", "[pShop]", "[pCmptb]", "[pUpID]", "[pTMCNm]"})
        FindOrAddParam(params, QLatin1String(name)).Clear();
}

void TDMQueryHelpers::PrepAvlTMCParams()
{
    AddJetParams(m_dm.qrAvlTMC.Params());
    AddJetParams(m_dm.udsAvlTMC.Params);
    FindOrAddParam(m_dm.udsAvlTMC.Params, QStringLiteral("NEW_AvlID")).Value = QStringLiteral("-");
}

void TDMQueryHelpers::PrepShopAvlParams()
{
    TParams& params = m_dm.qrShopAvl.Params();
    AddJetParams(params);
    FindOrAddParam(params, QStringLiteral("[pShop]")).Value = 255;  // shop goods only
}

void TDMQueryHelpers::LoadUsrFltrCfg(const QString& userName, bool& fltrOn, int& fltrPnlHeight)
{
    // The defaults come first, so a user who is not found, or a stream that cannot be read, leaves
    // the filters off and the panel at 32.
    fltrPnlHeight = DefaultFltrPnlHeight;
    fltrOn = false;
    bdsExtFltrCfg.Close();
    QByteArray stream;
    TDataSet& users = m_dm.tbUsr;
    const int userKey = m_dm.GetUsrID(userName);
    // A key of 0, or a key missing from tbUsr, leaves the stream empty, so no warning is shown
    // later.
    if (userKey != 0 && users.Locate(QStringLiteral("UsrID"), userKey)) {
        stream = users.FieldByName(QStringLiteral("FltrCfg")).AsBytes();
        // Loading undoes saving in reverse order: the padding is removed first, then the rows are
        // unwrapped.
        UnpadBlobStream(stream);
        fltrPnlHeight = NvlVariant(users.FieldByName(QStringLiteral("FltrPnlHeight")).Value(), DefaultFltrPnlHeight).toInt();
        fltrOn = NvlBool(users.FieldByName(QStringLiteral("FltrOn")).Value());
    }
    // A stream written in a format this program does not know leaves the user without filters
    // rather than without a start.
    const QByteArray rows = UnwrapFltrCfg(stream);
    if (!rows.isEmpty()) {
        try {
            // A load failure raised as EAppError is caught here, like rows that fail the type
            // check; the set is closed and rebuilt empty below.
            bdsExtFltrCfg.LoadFromBytes(rows);
            if (FltrCfgRowsReadable(bdsExtFltrCfg)) {
                bdsExtFltrCfg.SetIndexFieldNames(QStringLiteral("N"));
                bdsExtFltrCfg.First();
                return;
            }
        } catch (const EAppError&) {}
        bdsExtFltrCfg.Close();
    }
    // The list's own fields again, whatever the stream brought.
    DefineFltrCfgFields(bdsExtFltrCfg);
    bdsExtFltrCfg.CreateDataSet();
    bdsExtFltrCfg.SetIndexFieldNames(QStringLiteral("N"));
    // The warning appears only when the user had a stored stream that could not be read; the wait
    // indicator is hidden first.
    if (!stream.isEmpty()) {
        TWaitScope::Hide();
        MessageDlg(frm_dm::rs903, mtWarning, mbOK);
    }
}

void TDMQueryHelpers::SaveUsrFltrCfg(const QString& userName, bool fltrOn, int fltrPnlHeight)
{
    TDataSet& users = m_dm.tbUsr;
    const int userKey = m_dm.GetUsrID(userName);
    // An unknown user is skipped silently, and nothing is written.
    if (userKey == 0 || !users.Locate(QStringLiteral("UsrID"), userKey))
        return;
    // The rows are wrapped first and then padded, the mirror of LoadUsrFltrCfg.
    QByteArray stream = WrapFltrCfg(bdsExtFltrCfg.SaveToBytes());
    PadBlobStream(stream);
    users.Edit();
    users.FieldByName(QStringLiteral("FltrCfg")).AsBytes() = stream;
    users.FieldByName(QStringLiteral("FltrPnlHeight")).AsInteger() = fltrPnlHeight;
    users.FieldByName(QStringLiteral("FltrOn")).AsBoolean() = fltrOn;
    users.Post();
}

void TDMQueryHelpers::StoreUserListFilterState()
{
    // Nothing is stored while the connection is closed, the database is read-only, or the users
    // table is not open.
    if (!m_db.isOpen() || m_dm.DBReadOnly || !m_dm.tbUsr.Active())
        return;
    bool fltrOn = false;
    int fltrPnlHeight = 0;
    // Nothing is saved when there is no repair list bridge or the bridge reports no state.
    if (IRepairListBridge* list = RepairListBridge(); list && list->GetListFilterState(fltrOn, fltrPnlHeight))
        SaveUsrFltrCfg(CurrentUserName, fltrOn, fltrPnlHeight);
}

QString TDMQueryHelpers::GetAData(const QVariant& repairKey, const QString& kindName)
{
    // The query is closed first so that the new parameter values take effect on Open.
    qrGetAData.Close();
    qrGetAData.ParamByName(QStringLiteral("pRprID")).Value = repairKey;
    qrGetAData.ParamByName(QStringLiteral("pDtNm")).Value = kindName;
    qrGetAData.Open();
    QString result;
    // Each value is followed by ';' and chop removes the last one: values "red" and "blue" give
    // "red;blue", and no rows give an empty string.
    for (qrGetAData.First(); !qrGetAData.Eof(); qrGetAData.Next())
        result += qrGetAData.FieldByName(QStringLiteral("Vle")).DisplayText() + QLatin1Char(';');
    qrGetAData.Close();
    result.chop(1);
    return result;
}

void TDMQueryHelpers::GetStsDate(const QVariant& repairKey, const QVariant& statusKey, QVariant& value, bool last)
{
    // The value stays Null when the repair has no history row with that status.
    value = QVariant();
    qrGetStsDate.Close();
    qrGetStsDate.ParamByName(QStringLiteral("pRprID")).Value = repairKey;
    qrGetStsDate.ParamByName(QStringLiteral("pStsID")).Value = statusKey;
    qrGetStsDate.Open();
    if (!qrGetStsDate.IsEmpty()) {
        last ? qrGetStsDate.Last() : qrGetStsDate.First();
        value = qrGetStsDate.FieldByName(QStringLiteral("Dt")).Value();
    }
    qrGetStsDate.Close();
}

// Example: PartStr("a;b;c", 2) is "b"; n of 4, or below 1, gives an empty string.
QString TDMQueryHelpers::PartStr(const QString& text, int n)
{
    if (n < 1)
        return {};
    const QStringList parts = text.split(QLatin1Char(';'));
    return n <= parts.size() ? parts.at(n - 1) : QString();
}

// On every false return, code and name are left as the caller passed them.
bool TDMQueryHelpers::GetFRUnt(const QVariant& unitKey, int& code, QString& name)
{
    // Looked up, not located: a units window open meanwhile keeps its row and what is typed in it.
    TDataSet& units = m_dm.tbUnt;
    if (!units.Active())
        return false;
    const QVariant frUnit = units.Lookup(QStringLiteral("UntID"), unitKey, QStringLiteral("FRUntID"));
    if (IsNullValue(frUnit))
        return false;
    // A FRUntID with no known fiscal unit also gives false.
    const TFRMsrUnit* unit = FindFRMsrUnit(frUnit.toInt());
    if (!unit)
        return false;
    code = unit->code;
    name = FRMsrUnitName(*unit);
    return true;
}

QVariant TDMQueryHelpers::UnitName(const QVariant& unitKey)
{
    TDataSet& units = m_dm.tbUnt;
    return units.Active() ? units.Lookup(QStringLiteral("UntID"), unitKey, QStringLiteral("Nm")) : QVariant();
}

namespace {
// Removing a file needs write and search rights on its folder. In a folder with the sticky bit
// set, the process must also be root or own the file, or its effective uid must equal the folder's
// owner. Example: a sticky folder, a file of another user and no root rights give false.
bool mayRemove(const QString& path)
{
    const QFileInfo file(path);
    const QByteArray folder = QFile::encodeName(file.absolutePath());
    if (::access(folder.constData(), W_OK | X_OK) != 0)
        return false;
    struct stat info {};
    if (::stat(folder.constData(), &info) != 0)
        return false;
    const uid_t me = ::geteuid();
    return !(info.st_mode & S_ISVTX) || me == 0 || me == info.st_uid || me == file.ownerId();
}
}  // namespace

QStringList TDMQueryHelpers::UnremovableDvcFiles(int repairKey)
{
    // The repair's folder is RprDir, then the key, then '/'. Without the folder the list is empty,
    // so nothing stands in the way of the delete.
    const QDir folder(RprDir + QString::number(repairKey) + QLatin1Char('/'));
    QStringList unremovable;
    if (!folder.exists())
        return unremovable;
    // Hidden and system files are checked too; subfolders are not listed.
    for (const QString& file : folder.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        const QString path = folder.filePath(file);
        if (!(FileRemovable ? FileRemovable(path) : mayRemove(path)))
            unremovable << QDir::toNativeSeparators(path);
    }
    return unremovable;
}

void TDMQueryHelpers::DeleteDvcFiles(int repairKey, QString& failures)
{
    // The files of the repair's own folder only, never through a link (subfolders stay).
    QStringList failed;
    // Failed paths are joined by CRLF into one text; failures is empty when the failed list stays
    // empty.
    RemoveOwnedFolder(RprDir, QString::number(repairKey), TOwnedFolderRemoval(), &failed);
    failures = failed.join(QStringLiteral("\r\n"));
}
