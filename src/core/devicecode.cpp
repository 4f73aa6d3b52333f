#include "devicecode.h"

#include "core/valuehelpers.h"

namespace {
TDeviceCodeBarcode& installedBarcode()
{
    static TDeviceCodeBarcode barcode;
    return barcode;
}
}  // namespace

void SetDeviceCodeBarcode(TDeviceCodeBarcode barcode) { installedBarcode() = std::move(barcode); }

QString DeviceCodeBarcode(qint64 key)
{
    return installedBarcode() ? installedBarcode()(key) : QString::number(key);
}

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
    const QString code = barcode ? barcode(key) : QString::number(key);
    return (mode == 2 ? QStringLiteral("! (") : QStringLiteral("> (")) + code + QLatin1Char(')');
}
