#pragma once
// The writes of the device-code dialogs on a repair row: linking it to a code and taking the
// code from the repairs that carry it.
#include <QtGlobal>

class TField;

// Links the repair of the DID field to the code: the device (type, maker, model, serial number)
// of the repair that assigns it, the client (through the card when it shows the repair) and
// discounts of the latest repair carrying it. False, and nothing changed, when no repair carries
// the code.
bool LinkDeviceCode(qint32 code, TField& did);
// Every other repair carrying the code loses it.
void UnlinkDeviceCode(qint32 code);
