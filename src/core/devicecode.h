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

// The printed text of a device code key: the barcode numbers install their form (the code
// prefix, the configured symbology); without one, the key itself.
using TDeviceCodeBarcode = std::function<QString(qint64 key)>;
void SetDeviceCodeBarcode(TDeviceCodeBarcode barcode);
QString DeviceCodeBarcode(qint64 key);
