#pragma once
// The fiscal register's driver as the program calls it: named settings, parameters set before
// each method, methods that answer 0 on success (a failure leaves its code and description in
// errorCode and errorDescription), and the driver's constants looked up by their names.
//
// CreateFiscalDriver gives the driver installed at this workplace: the emulated register
// (fiscalemulator.h), which keeps its configuration, its state and a journal of every call in
// one folder.
#include "platform/errors.h"

#include <QString>
#include <memory>

// A call the driver cannot take at all: a constant it does not know.
class EFiscalDriverError : public EAppError {
public:
    using EAppError::EAppError;
};

// Receipt tags are set as parameters by their numbers.
namespace FiscalTag {
enum : int {
    CashierName = 1021,
    TaxSystem = 1055,
    CashierInn = 1203,
    ItemKind = 1212,
    PaymentMethod = 1214,
    MeasureUnit = 2108,
};
}

class IFiscalDriver {
public:
    virtual ~IFiscalDriver() = default;

    // The value of a constant ("LIBFPTR_PORT_BR_9600"); raises EFiscalDriverError for a name
    // the driver does not publish.
    virtual int constant(const QString& name) const = 0;

    // Connection settings, taken together by applySingleSettings.
    virtual int setSingleSetting(int setting, const QString& value) = 0;
    virtual int applySingleSettings() = 0;
    virtual int open() = 0;
    virtual bool isOpened() const = 0;
    virtual int close() = 0;

    // Input parameters (a driver constant or a receipt tag number) for the next method.
    virtual int setParam(int param, int value) = 0;
    virtual int setParam(int param, double value) = 0;
    virtual int setParam(int param, const QString& value) = 0;
    // An output of the last query; 0 when it gave none.
    virtual int getParamInt(int param) const = 0;

    // The failure of the last method (0 and an empty text after a success).
    virtual int errorCode() const = 0;
    virtual QString errorDescription() const = 0;

    virtual int queryData() = 0;
    virtual int fnQueryData() = 0;
    virtual int operatorLogin() = 0;
    virtual int openReceipt() = 0;
    virtual int registration() = 0;
    virtual int payment() = 0;
    virtual int closeReceipt() = 0;
    virtual int cancelReceipt() = 0;
    virtual int report() = 0;
};

// The folder where the workplace's register keeps its files (the workplace configuration
// folder in the program, a temporary folder in tests). Until it is set: the application's
// configuration folder.
void SetFiscalDriverFolder(const QString& folder);
QString FiscalDriverFolder();

// A new driver object for the workplace's register.
std::unique_ptr<IFiscalDriver> CreateFiscalDriver();
