/*
 * Writes a device code onto a repair row and strips it from other repairs, both through
 * DMConnection, doing nothing when there is no connection. Linking first reads the repair that
 * gives the code, and only when one is found puts the row into edit and fills it.
 */
#include "mainwindow/dialogs/devicecodelink.h"

#include "core/devicecode.h"
#include "core/dm/connection.h"
#include "mainwindow/kit/devicecodeservices.h"
#include "platform/dataset/dataset.h"

namespace {
void editRow(TDataSet& ds)
{
    if (ds.State() != dsEdit && ds.State() != dsInsert)
        ds.Edit();
}
}  // namespace

bool LinkDeviceCode(qint32 code, TField& did)
{
    if (!DMConnection)
        return false;
    const TDeviceCodeSource source = ReadDeviceCodeSource(DMConnection->DB, code);
    if (!source.found)
        return false;
    TDataSet& repair = did.DataSet();
    editRow(repair);
    did.SetValue(code);
    repair.FieldByName(QStringLiteral("DvcTp")).SetValue(source.DvcTp);
    repair.FieldByName(QStringLiteral("Brnd")).SetValue(source.Brnd);
    repair.FieldByName(QStringLiteral("DvcNm")).SetValue(source.DvcNm);
    repair.FieldByName(QStringLiteral("SN")).SetValue(source.SN);
    // The client of the latest repair of the device, shown by the card.
    if (const auto load = Commands().Find(Services::LoadClientLookups))
        load(source.Clnt);
    else
        repair.FieldByName(QStringLiteral("Clnt")).SetValue(source.Clnt);
    // Called again after the client hook. editRow does nothing while the row is still in edit or
    // insert, and otherwise reopens the edit before the discounts are written.
    editRow(repair);
    repair.FieldByName(QStringLiteral("WDsc")).SetValue(source.WDsc);
    repair.FieldByName(QStringLiteral("TDsc")).SetValue(source.TDsc);
    return true;
}

void UnlinkDeviceCode(qint32 code)
{
    if (DMConnection)
        UnlinkDeviceCodeCarriers(DMConnection->DB, code);
}
