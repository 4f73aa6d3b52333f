/*
 * Works out how a repair shows its device code, and reads or clears the repairs of the Dvc table
 * that carry a code, all through the DvcID and DID columns.
 */
#include "devicecode.h"

#include "core/valuehelpers.h"
#include "platform/db/database.h"

// A Null DID decides first. DvcID 15 with DID 15 gives 2; DvcID 20 with DID 15 gives 3; a Null
// DvcID with a set DID also gives 3.
int DeviceCodeMode(const QVariant& dvcID, const QVariant& did)
{
    if (IsNullValue(did))
        return 1;
    if (!IsNullValue(dvcID) && dvcID.toLongLong() == did.toLongLong())
        return 2;
    return 3;
}

QString DeviceCodeText(const QVariant& dvcID, const QVariant& did, const std::function<QString(qint64)>& barcode)
{
    const int mode = DeviceCodeMode(dvcID, did);
    if (mode == 1)
        return QStringLiteral("X");
    const qint64 key = did.toLongLong();
    // Without a barcode function the key is printed as a plain number, e.g. "> (15)".
    const QString code = barcode ? barcode(key) : QString::number(key);
    return (mode == 2 ? QStringLiteral("! (") : QStringLiteral("> (")) + code + QLatin1Char(')');
}

TDeviceCodeSource ReadDeviceCodeSource(db::Database& database, qint32 code)
{
    TDeviceCodeSource source;
    // Code 0 reads nothing, so found stays false.
    if (code == 0)
        return source;
    db::Statement carriers(database, QStringLiteral("SELECT DvcID, DvcTp, Brnd, DvcNm, SN, Clnt, WDsc, TDsc FROM Dvc "
                                                    "WHERE DID = :pCode ORDER BY Dt, DvcID ASC"));
    carriers.bind(QStringLiteral("pCode"), code);
    bool deviceFromAssigning = false;
    while (carriers.step()) {
        // The device comes from the assigning repair, else from the first row; the client from
        // the last row.
        const bool assigning = carriers.int64(0) == code;
        // Rows come earliest first, so the first row sets the device. The assigning row then
        // replaces it once and is never replaced itself, while the client columns below are
        // overwritten by every row, ending with the latest.
        if (!source.found || (assigning && !deviceFromAssigning)) {
            source.DvcTp = carriers.value(1);
            source.Brnd = carriers.value(2);
            source.DvcNm = carriers.value(3);
            source.SN = carriers.value(4);
            deviceFromAssigning = assigning;
        }
        source.Clnt = carriers.value(5);
        source.WDsc = carriers.value(6);
        source.TDsc = carriers.value(7);
        source.found = true;
    }
    return source;
}

void UnlinkDeviceCodeCarriers(db::Database& database, qint32 code)
{
    // The condition DvcID <> DID spares the assigning repair, whose DID equals its own key.
    db::Statement unlink(database, QStringLiteral("UPDATE Dvc SET DID = Null WHERE ((DID = :pCode) AND (DvcID <> DID))"));
    unlink.bind(QStringLiteral("pCode"), code);
    unlink.execute();
}
