#pragma once
// The fiscal register's settings (section FR10): the workplace's connection (Enable, Mdl, Port,
// PortSpeed, Cashier) and the program-wide tax settings (TaxSys, TaxTp, RptItemsType). The
// defaults are those of a store without the keys; CfgFRSettings takes them from the program's
// working copy of the settings, which reads both stores.
#include "core/cfgsettings.h"

#include <QString>

struct TFRSettings {
    bool Enable = false;  // use the register at this workplace
    int Mdl = 0;  // model, index in FRModels()
    int Port = 4;  // serial port number, 1 to 256
    int PortSpeed = 0;  // baud rate, index in FRPortSpeeds()
    QString Cashier;  // the cashier's name on receipts
    int TaxSys = 3;  // taxation system, index in FRTaxSystems()
    int TaxTp = 3;  // tax kind of the positions, index in FRTaxTypes()
    int RptItemsType = 0;  // repair positions: 0 services and goods, 1 works and goods, 2 one service
};

inline TFRSettings CfgFRSettings(const TCfgSettings& cfg = Cfg())
{
    TFRSettings s;
    s.Enable = cfg.cbUseFR;
    s.Mdl = cfg.lcbFRMdl;
    s.Port = cfg.seFRPort;
    s.PortSpeed = cfg.lcbFRPSpd;
    s.Cashier = cfg.edCashier;
    s.TaxSys = cfg.lcbTaxSys;
    s.TaxTp = cfg.lcbTaxTp;
    s.RptItemsType = cfg.rgFRRprItemType;
    return s;
}
