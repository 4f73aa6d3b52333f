#pragma once
// Device codes of repairs: one repair assigns the code (its DID is its own DvcID), later repairs
// of the same device are linked to it (their DID holds that key); DID Null means no code.
#include <QString>
#include <QVariant>
#include <functional>

// 1 no code, 2 the repair assigns the code, 3 the repair is linked to a code.
int DeviceCodeMode(const QVariant& dvcID, const QVariant& did);
// "X", "! (<code>)" or "> (<code>)"; barcode gives the printed text of a code key.
QString DeviceCodeText(const QVariant& dvcID, const QVariant& did, const std::function<QString(qint64)>& barcode);

namespace db {
class Database;
}

// What a repair linked to a code takes over from the repairs that carry it: the device (type,
// maker, model, serial number) of the repair that assigns the code, or of the earliest carrier
// when that one is gone, and the client with the discounts of the latest carrier.
struct TDeviceCodeSource {
    bool found = false;  // some repair carries the code
    QVariant DvcTp, Brnd, DvcNm, SN;
    QVariant Clnt, WDsc, TDsc;
};
TDeviceCodeSource ReadDeviceCodeSource(db::Database& database, qint32 code);

// Every repair linked to the code loses it (DID Null); the repair that assigns it is left to
// the caller.
void UnlinkDeviceCodeCarriers(db::Database& database, qint32 code);
