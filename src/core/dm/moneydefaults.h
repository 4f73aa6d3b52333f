#pragma once
// The data module's default payment purposes: the program-wide five from the settings, a
// user's own five in Usr.DfltDestPay (80 bytes), their check against the stored purposes, and
// the guard that keeps a purpose still named by the defaults from being deleted.
#include "core/dfltdestpay.h"
#include "core/dm/dmpart.h"

#include <QVariant>

class TField;
class TDataSet;

class TDMMoneyDefaults : private TDataModulePart {
public:
    explicit TDMMoneyDefaults(TDM& dm);

    // The defaults a stored value holds (exactly 80 bytes), checked; any other size gives the
    // program-wide defaults.
    void LoadDfltDestPay(const QVariant& blob, TDfltDestPayRec& rec);
    // Checks the record, then stores its 80 bytes into the blob field (a row being edited).
    void SaveDfltDestPay(TDfltDestPayRec& rec, TField& blob);
    // A text value raises "DfltDestPay_Check: Unsupported variant type"; a value that is not
    // the key of a stored payment purpose becomes Null.
    void DfltDestPay_Check(TDfltDestPayRec& rec);
    // The user's own defaults when the user is in tbUsr, else the program-wide ones.
    TDfltDestPayRec GetUsrDfltDestPay(const QVariant& userKey);
    // The purpose is one of the program-wide defaults or of some user's defaults.
    bool DestPayInDefaults(const QVariant& destPayKey);

    void tbDestPayBeforeDelete(TDataSet& ds);

    // Once, when the whole module is built: the guard on the payment purposes.
    void WireMoneyDefaultRules();

private:
    bool DestPayStored(const QVariant& key);
};

TDMMoneyDefaults* MoneyDefaultsPartOfDM();
inline constexpr TPartHandle<TDMMoneyDefaults> DMMoneyDefaults{&MoneyDefaultsPartOfDM};
