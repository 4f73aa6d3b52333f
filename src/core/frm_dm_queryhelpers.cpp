// Query parameters, the user's stored list filters and the small lookups of the data module.
#include "frm_dm.h"

#include "core/frmsrunits.h"
#include "core/gunit.h"
#include "core/valuehelpers.h"

#include <QBuffer>
#include <QDataStream>
#include <QDir>
#include <QFile>

namespace {
// The stored filter rows: a marker and a format version ahead of the rows, so that a later
// layout of the rows can still read what an earlier program stored.
const QByteArray FltrCfgMarker = QByteArrayLiteral("VLBRKFLT");
// UnwrapFltrCfg accepts only a stream that carries exactly this value. Raising it makes every
// stream stored under the old value load as an empty filter set.
constexpr quint16 FltrCfgVersion = 1;

// The stored form is the eight marker bytes, then the version as a two-byte QDataStream integer
// (big-endian, QDataStream's default), then the row bytes unchanged, so the rows start at byte 10.
QByteArray WrapFltrCfg(const QByteArray& rows)
{
    QByteArray stream;
    QDataStream out(&stream, QIODevice::WriteOnly);
    // writeRawData writes no length prefix, so the stored stream begins with the bare marker that
    // startsWith checks on reading.
    out.writeRawData(FltrCfgMarker.constData(), int(FltrCfgMarker.size()));
    out << FltrCfgVersion;
    // The rows are appended to the array itself after the stream's ten bytes, with no length
    // prefix.
    stream.append(rows);
    return stream;
}

// The rows of a stored stream; empty when the stream is not one this program writes.
QByteArray UnwrapFltrCfg(const QByteArray& stream)
{
    // A stream without the marker yields no rows. That includes an empty stream from a user who
    // has no stored filters.
    if (!stream.startsWith(FltrCfgMarker))
        return {};
    QDataStream in(stream.mid(FltrCfgMarker.size()));
    quint16 version = 0;
    in >> version;
    // A stream too short to hold the version fails the status check. A stream with any other
    // version is treated as unknown.
    if (in.status() != QDataStream::Ok || version != FltrCfgVersion)
        return {};
    // Skips the marker and the two version bytes. A 10-byte stream with no rows returns an empty
    // array, which LoadUsrFltrCfg treats like an unknown stream.
    return stream.mid(FltrCfgMarker.size() + int(sizeof(quint16)));
}

// Used when the user has no row or the stored height is null.
constexpr int DefaultFltrPnlHeight = 32;
}  // namespace

// Each parameter set that carries [pIgnFlgs] is listed here, so SetIgnFlgs reaches all three in
// one loop. A further query that needs the flag has to be added to this list.
std::vector<std::pair<TParams*, QString>> TDM::IgnFlgsParams()
{
    return {
        {&qrShopAvl.Params(), QStringLiteral("[pIgnFlgs]")},
        {&qrAvlTMC.Params(), QStringLiteral("[pIgnFlgs]")},
        {&udsAvlTMC.Params, QStringLiteral("[pIgnFlgs]")},
    };
}

void TDM::SetIgnFlgs(bool value)
{
    IgnFlgs = value;
    // FindOrAdd creates the parameter in a set that lacks it, so the value lands even before that
    // set has been prepared.
    for (const auto& [params, name] : IgnFlgsParams())
        FindOrAddParam(*params, name).Value = value;
}

TParam& TDM::FindOrAddParam(TParams& params, const QString& name)
{
    return params.FindOrAdd(name);
}

// Gives a parameter set the date range, flag and filter parameters. All of them except [pIgnFlgs]
// are cleared, so the flag keeps the value SetIgnFlgs last stored.
void TDM::AddJetParams(TParams& params)
{
    FindOrAddParam(params, QStringLiteral("[pFDt]")).Clear();
    FindOrAddParam(params, QStringLiteral("[pLDt]")).Clear();
    FindOrAddParam(params, QStringLiteral("[pIgnFlgs]"));
    for (const char* name : {"[pSthID]", "[pTMCID]", "[pShop]", "[pCmptb]", "[pUpID]", "[pTMCNm]"})
        FindOrAddParam(params, QLatin1String(name)).Clear();
}

// PrepareQueryHelpers hooks this to qrAvlTMC's AfterClose, so each reopen starts with cleared
// filters in both the query and its update object.
void TDM::PrepAvlTMCParams()
{
    AddJetParams(qrAvlTMC.Params());
    AddJetParams(udsAvlTMC.Params);
    FindOrAddParam(udsAvlTMC.Params, QStringLiteral("NEW_AvlID")).Value = QStringLiteral("-");
}

// Hooked to qrShopAvl's AfterClose. [pShop] is set only after AddJetParams has cleared it, so the
// clearing does not wipe it.
void TDM::PrepShopAvlParams()
{
    TParams& params = qrShopAvl.Params();
    AddJetParams(params);
    FindOrAddParam(params, QStringLiteral("[pShop]")).Value = 255;  // shop goods only
}

// The SQL can only change while the table is closed. It is reopened only if it was open before, so
// the caller's open state is kept. The index on OrdN, not the statement's ORDER BY StsID, sets the
// order users of the table see.
void TDM::SetDvcStsStatement()
{
    const bool wasOpen = tbDvcSts.Active();
    tbDvcSts.Close();
    tbDvcSts.SetSQL(QStringLiteral(
        "SELECT StsID, StsNm, NtfTmpl, NtfEnbl, NtfSbjTmpl, NtfToEmlTmpl, Img, OrdN FROM DvcSts ORDER BY StsID;"));
    tbDvcSts.SetIndexFieldNames(QStringLiteral("OrdN"));
    if (wasOpen)
        tbDvcSts.Open();
}

// The outputs get their defaults first. An unknown user therefore gets the filter switched off, a
// panel height of 32 and a fresh, empty filter set.
void TDM::LoadUsrFltrCfg(const QString& userName, bool& fltrOn, int& fltrPnlHeight)
{
    fltrPnlHeight = DefaultFltrPnlHeight;
    fltrOn = false;
    bdsExtFltrCfg.Close();
    QByteArray stream;
    // A key of 0 is taken to mean that no such user exists.
    const int userKey = GetUsrID(userName);
    if (userKey != 0 && tbUsr.Locate(QStringLiteral("UsrID"), userKey)) {
        stream = tbUsr.FieldByName(QStringLiteral("FltrCfg")).AsBytes();
        // Removes the padding that SaveUsrFltrCfg adds with PadBlobStream, so the marker check
        // sees the bytes WrapFltrCfg wrote.
        UnpadBlobStream(stream);
        // A null height falls back to 32.
        fltrPnlHeight = NvlVariant(tbUsr.FieldByName(QStringLiteral("FltrPnlHeight")).Value(), DefaultFltrPnlHeight).toInt();
        fltrOn = NvlBool(tbUsr.FieldByName(QStringLiteral("FltrOn")).Value());
    }
    // A stream written in a format this program does not know leaves the user without filters
    // rather than without a start.
    const QByteArray rows = UnwrapFltrCfg(stream);
    if (!rows.isEmpty()) {
        // Rows that pass the marker check but fail to load (EAppError) close the set. The code
        // then falls through to the empty set below.
        try {
            bdsExtFltrCfg.LoadFromBytes(rows);
            bdsExtFltrCfg.SetIndexFieldNames(QStringLiteral("N"));
            bdsExtFltrCfg.First();
            return;
        } catch (const EAppError&) {
            bdsExtFltrCfg.Close();
        }
    }
    // Both fall-through paths end here. CreateDataSet uses the fields that PrepareQueryHelpers
    // declared.
    bdsExtFltrCfg.CreateDataSet();
    bdsExtFltrCfg.SetIndexFieldNames(QStringLiteral("N"));
}

// Does nothing for an unknown user. The steps mirror LoadUsrFltrCfg in reverse: wrap, then pad, so
// loading unpads and then unwraps.
void TDM::SaveUsrFltrCfg(const QString& userName, bool fltrOn, int fltrPnlHeight)
{
    const int userKey = GetUsrID(userName);
    if (userKey == 0 || !tbUsr.Locate(QStringLiteral("UsrID"), userKey))
        return;
    QByteArray stream = WrapFltrCfg(bdsExtFltrCfg.SaveToBytes());
    PadBlobStream(stream);
    tbUsr.Edit();
    tbUsr.FieldByName(QStringLiteral("FltrCfg")).AsBytes() = stream;
    tbUsr.FieldByName(QStringLiteral("FltrPnlHeight")).AsInteger() = fltrPnlHeight;
    tbUsr.FieldByName(QStringLiteral("FltrOn")).AsBoolean() = fltrOn;
    tbUsr.Post();
}

// Joins every value of the given kind for the repair with ';'. For example, the values "A" and "B"
// give "A;B". With no rows the result stays empty, because chop does nothing on an empty string.
QString TDM::GetAData(const QVariant& repairKey, const QString& kindName)
{
    qrGetAData.Close();
    qrGetAData.ParamByName(QStringLiteral("pRprID")).Value = repairKey;
    qrGetAData.ParamByName(QStringLiteral("pDtNm")).Value = kindName;
    qrGetAData.Open();
    QString result;
    for (qrGetAData.First(); !qrGetAData.Eof(); qrGetAData.Next())
        result += qrGetAData.FieldByName(QStringLiteral("Vle")).DisplayText() + QLatin1Char(';');
    qrGetAData.Close();
    result.chop(1);
    return result;
}

// value stays null when the repair never had the status. Otherwise it is the earliest date, or the
// latest when last is set, because the statement orders by Dt.
void TDM::GetStsDate(const QVariant& repairKey, const QVariant& statusKey, QVariant& value, bool last)
{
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

// Picks a 1-based part of text split on ';'. PartStr("A;;B", 3) gives "B", and PartStr("A;B", 3)
// gives an empty string. Empty parts keep their place in the count.
QString TDM::PartStr(const QString& text, int n)
{
    if (n < 1)
        return {};
    const QStringList parts = text.split(QLatin1Char(';'));
    return n <= parts.size() ? parts.at(n - 1) : QString();
}

// Returns false when the table is closed, the unit is not found, it has no FRUntID, or that code
// is missing from the list. In each of these cases code and name are left untouched.
bool TDM::GetFRUnt(const QVariant& unitKey, int& code, QString& name)
{
    if (!tbUnt.Active() || !tbUnt.Locate(QStringLiteral("UntID"), unitKey))
        return false;
    const TField& frUnit = tbUnt.FieldByName(QStringLiteral("FRUntID"));
    if (frUnit.IsNull())
        return false;
    const TFRMsrUnit* unit = FindFRMsrUnit(frUnit.AsInteger());
    if (!unit)
        return false;
    code = unit->code;
    name = QString::fromUtf8(unit->name);
    return true;
}

// Removes only the files directly inside RprDir plus the key, hidden and system ones included;
// subfolders are not entered. failures lists the paths that stayed, joined by CRLF. It is empty
// when the folder is missing or every removal succeeded.
void TDM::DeleteDvcFiles(int repairKey, QString& failures)
{
    failures.clear();
    const QDir folder(RprDir + QString::number(repairKey) + QLatin1Char('/'));
    if (!folder.exists())
        return;
    QStringList failed;
    const QStringList files = folder.entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& file : files) {
        const QString path = folder.filePath(file);
        if (!QFile::remove(path))
            failed << QDir::toNativeSeparators(path);
    }
    failures = failed.join(QStringLiteral("\r\n"));
    // rmdir fails without a report while anything remains, such as a subfolder or a file that
    // could not be removed.
    QDir().rmdir(folder.absolutePath());  // only an empty folder goes
}

// bdsExtFltrCfg's fields must be declared here before LoadUsrFltrCfg calls CreateDataSet on it.
void TDM::PrepareQueryHelpers()
{
    qrGetAData.SQL = QStringList{
        QStringLiteral("SELECT DvcADt.Vle"),
        QStringLiteral("FROM ADt INNER JOIN DvcADt ON ADt.ADtID = DvcADt.ADt"),
        QStringLiteral("WHERE (((DvcADt.Dvc) = :pRprID) AND ((ADt.ADtNm) = :pDtNm));"),
    };
    // ORDER BY Dt is what gives GetStsDate's first and last rows their meaning.
    qrGetStsDate.SQL = QStringList{
        QStringLiteral("SELECT DvcStsHst.Dt"),
        QStringLiteral("FROM DvcSts INNER JOIN DvcStsHst ON DvcSts.StsID = DvcStsHst.Sts"),
        QStringLiteral("WHERE (((DvcStsHst.Dvc) = :pRprID) AND ((DvcStsHst.Sts) = :pStsID))"),
        QStringLiteral("ORDER BY DvcStsHst.Dt;"),
    };

    qrAvlTMC.UpdateObject = &udsAvlTMC;
    qrAvlTMC.AfterClose = [this](TDataSet&) { PrepAvlTMCParams(); };
    qrShopAvl.AfterClose = [this](TDataSet&) { PrepShopAvlParams(); };

    // The filter rows of the list (N orders them).
    bdsExtFltrCfg.AddField(QStringLiteral("N"), ftInteger);
    bdsExtFltrCfg.AddField(QStringLiteral("Nm"), ftString, 1020);
    bdsExtFltrCfg.AddField(QStringLiteral("Cfg"), ftString);
}

// Each call rebuilds the rows from FRMsrUnits. The FindField check adds the fields only on the
// first call. Each row stores a unit's code as ID and its name as Nm.
void TDM::FillFRUnits()
{
    bdsFRUnt.Close();
    if (!bdsFRUnt.FindField(QStringLiteral("ID"))) {
        bdsFRUnt.AddField(QStringLiteral("ID"), ftInteger);
        bdsFRUnt.AddField(QStringLiteral("Nm"), ftString, 100);
    }
    bdsFRUnt.CreateDataSet();
    for (const TFRMsrUnit& unit : FRMsrUnits())
        bdsFRUnt.AppendRecord({unit.code, QString::fromUtf8(unit.name)});
    bdsFRUnt.First();
}
