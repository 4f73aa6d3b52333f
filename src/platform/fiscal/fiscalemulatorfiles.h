#pragma once
// The files of the emulated fiscal register, all in one folder:
//   FiscalRegister.ini      its configuration, written by whoever sets the register up:
//                             [Register] Model=<model code>, FFD=<1.0 | 1.05 | 1.1 | 1.2>
//                             [Fault:<method>] Code=<code>, Description=<text>: that method
//                             fails with this code and text while the section is there
//   FiscalRegister.state    what the register remembers between connections (shift,
//                           document counter, the open receipt)
//   FiscalRegister.journal  one line per call, JSON: the method, the parameters set before
//                           it in their order, its result and its failure
#include "platform/currency.h"

#include <QList>
#include <QMap>
#include <QPair>
#include <QString>
#include <QVariant>

struct FiscalEmulatorFault {
    int code = 0;
    QString description;
};

struct FiscalEmulatorConfig {
    static constexpr const char* FileName = "FiscalRegister.ini";

    int model = 61;  // the model code the register reports
    QString ffd = QStringLiteral("1.05");  // the document format version it works in
    QMap<QString, FiscalEmulatorFault> faults;  // by method name ("payment", "open" ...)

    // The configuration of a folder; the defaults above where the file or a key is missing.
    static FiscalEmulatorConfig load(const QString& folder);
    bool save(const QString& folder) const;
};

struct FiscalEmulatorState {
    static constexpr const char* FileName = "FiscalRegister.state";

    bool shiftOpen = false;
    int shiftNumber = 0;  // of the open shift, or of the last one
    int documentNumber = 0;  // of the last fiscal document (shift reports and receipts)
    int lastReceiptNumber = 0;  // document number of the last closed receipt
    QString cashier;  // of the last operator login

    bool receiptOpen = false;
    int receiptType = 0;
    int positions = 0;
    Currency receiptTotal;
    Currency receiptPaid;

    static FiscalEmulatorState load(const QString& folder);
    bool save(const QString& folder) const;
    bool operator==(const FiscalEmulatorState&) const = default;
};

struct FiscalJournalEntry {
    QString call;
    // Named by the driver's constant ("LIBFPTR_PARAM_PRICE") or by the tag number ("1214").
    QList<QPair<QString, QVariant>> params;
    int result = 0;
    int errorCode = 0;
    QString errorDescription;

    bool hasParam(const QString& name) const;
    QVariant param(const QString& name) const;  // invalid when not set
};

namespace FiscalJournal {
inline constexpr const char* FileName = "FiscalRegister.journal";
bool append(const QString& folder, const FiscalJournalEntry& entry);
// Every entry of the folder's journal, oldest first.
QList<FiscalJournalEntry> read(const QString& folder);
}  // namespace FiscalJournal
