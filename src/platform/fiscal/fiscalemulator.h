#pragma once
// The emulated fiscal register behind the driver interface. It reports the model code and
// works in the document format version of its configuration, opens a shift with the first
// receipt and closes it with the close-shift report, keeps one receipt open at a time and
// counts its fiscal documents. Every call that acts on the register is written to the journal
// with the parameters set before it (reads of its state — isOpened, errorCode,
// errorDescription, getParamInt — are not). A method named in the configuration's faults
// fails with that code and text. Files: fiscalemulatorfiles.h.
//
// The configuration is read again at every call, so faults can be switched on and off while
// a connection is open.
#include "platform/fiscal/fiscaldriver.h"
#include "platform/fiscal/fiscalemulatorfiles.h"

#include <QHash>
#include <QList>
#include <QPair>
#include <QVariant>
#include <functional>

class FiscalEmulator : public IFiscalDriver {
public:
    // The register's own failure codes.
    enum Error : int {
        ErrNoConnection = 2,
        ErrNotOpened = 3,
        ErrInvalidParam = 4,
        ErrMissingParam = 5,
        ErrReceiptOpen = 6,
        ErrNoReceipt = 7,
        ErrShiftClosed = 8,
        ErrNotPaid = 9,
        ErrEmptyReceipt = 10,
        ErrUnsupported = 11,
    };

    explicit FiscalEmulator(const QString& folder);
    const QString& folder() const { return m_folder; }

    int constant(const QString& name) const override;

    int setSingleSetting(int setting, const QString& value) override;
    int applySingleSettings() override;
    int open() override;
    bool isOpened() const override { return m_opened; }
    int close() override;

    int setParam(int param, int value) override { return storeParam(param, value); }
    int setParam(int param, double value) override { return storeParam(param, value); }
    int setParam(int param, const QString& value) override { return storeParam(param, value); }
    int getParamInt(int param) const override { return m_outputs.value(param, 0); }

    int errorCode() const override { return m_errorCode; }
    QString errorDescription() const override { return m_errorDescription; }

    int queryData() override;
    int fnQueryData() override;
    int operatorLogin() override;
    int openReceipt() override;
    int registration() override;
    int payment() override;
    int closeReceipt() override;
    int cancelReceipt() override;
    int report() override;

private:
    using Params = QList<QPair<int, QVariant>>;
    enum class Needs { Nothing, Connection };

    int storeParam(int param, const QVariant& value);
    // Runs one method: the configuration read again, the parameters set before it taken (or
    // the connection settings given), an injected fault or a missing connection answered, the
    // call journaled and the state saved.
    int run(const char* method, Needs needs, const std::function<int(const Params&)>& body, const Params* settings = nullptr);
    int fail(int code, const QString& description);
    int c(const char* name) const { return constant(QLatin1String(name)); }
    // A constant of one of the named ones; its name when the value is among them.
    bool isOneOf(int value, std::initializer_list<const char*> names) const;

    const QVariant* find(const Params& params, int param) const;
    int requireInteger(const Params& params, const char* name, int* value);
    int requireNumber(const Params& params, int param, const QString& name, double* value);
    int invalid(const QString& name, const QVariant& value);
    int missing(const QString& name);
    static QString paramName(int param);
    void clearReceipt();

    QString m_folder;
    FiscalEmulatorConfig m_config;
    FiscalEmulatorState m_state;
    Params m_pendingSettings;
    QHash<int, QString> m_settings;
    Params m_params;
    QHash<int, int> m_outputs;
    bool m_opened = false;
    int m_errorCode = 0;
    QString m_errorDescription;
};
