#pragma once
// The wrapper of the fiscal register's driver: one global instance, connected by ConnectFR
// from the settings, used for receipts and shift closing, freed by FreeFRDrv.
//
// Every driver constant is read from the driver by its name. Failures come back as error
// texts: "(" + code + "): " + the driver's description for the driver's failures, and the
// wrapper's own texts with the code left out ("(): FR not connected.") or -1.
#include "documents/frsettings.h"
#include "platform/fiscal/fiscaldriver.h"

#include <QString>
#include <memory>
#include <span>

class TDataSet;

// A list item of the settings and the driver constant it selects.
struct TFRListItem {
    const char* text;  // UTF-8; empty for a value without a list item
    const char* constant;
};

struct TFRModel {
    const char* name;  // UTF-8
    int code;  // the model code the register reports
};

// The models of the settings list, in its order.
std::span<const TFRModel> FRModels();
// The model code of a list index: 61 ("Атол 30Ф") for none or another index.
int FRModelCode(int index);
// The port speeds of the settings list ("1200" ... "921600").
std::span<const TFRListItem> FRPortSpeeds();
// The taxation systems (tag 1055) and tax kinds; the last tax kind has no list item.
std::span<const TFRListItem> FRTaxSystems();
std::span<const TFRListItem> FRTaxTypes();

class TAtolFRDrv {
public:
    TAtolFRDrv();
    ~TAtolFRDrv();
    TAtolFRDrv(const TAtolFRDrv&) = delete;
    TAtolFRDrv& operator=(const TAtolFRDrv&) = delete;

    std::unique_ptr<IFiscalDriver> Driver;  // empty until OpenFR creates it
    QString LastErrText;  // of the last operation that failed
    int LastErrCode = 0;  // 0, the driver's code, or -1 for the wrapper's own

    // Connects with the settings and checks the reported model code when asked.
    bool Open(int model, int port, int speedIndex, bool checkModel);
    bool IsOpened() const;
    bool Close();  // true also when it was not open
    // Logs the cashier in (nothing without a name): the last driver result, 0 on success.
    int CashierLogin(const QString& name);
    // 0 unknown, 1 FFD 1.0, 2 FFD 1.05, 3 FFD 1.1, 4 FFD 1.2.
    int GetFFDVersion();

    // A driver constant by name.
    int C(const char* name) const;
    // The driver's failure of the last call becomes the wrapper's.
    void TakeDriverError();
    // "(" + code + "): " + text of the last failure.
    QString CodedError() const;
};

// The global wrapper; null before the first ConnectFR and after FreeFRDrv.
TAtolFRDrv* FRDrv();

// Frees the global wrapper, creates a new one and opens it with the settings' model, port and
// speed, the model check on. The error text is empty on success.
void ConnectFR(const TFRSettings& settings, QString& errorText);
// Closes and frees the global wrapper.
void FreeFRDrv();

void OpenFR(TAtolFRDrv* wrapper, int model, int port, int speedIndex, bool checkModel, QString& errorText);

// Prints the rows as one receipt. The rows dataset has the fields Nm, Qnt, Prc, Amt, DscSum,
// Tp and MsrUnt; its controls are disabled meanwhile. Whatever ends the call, a receipt it
// opened is cancelled unless it was closed.
void PrintReceipt(TAtolFRDrv* wrapper, int taxSystem, int taxType, int paymentType, TDataSet& rows, int direction,
                  const QString& cashier, int tag1214, QString& errorText);
void CloseShift(TAtolFRDrv* wrapper, const QString& cashier, QString& errorText);
void GetLastDocNumber(TAtolFRDrv* wrapper, int& number, QString& errorText);
