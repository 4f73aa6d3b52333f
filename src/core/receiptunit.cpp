#include "core/receiptunit.h"

#include "core/cfgsettings.h"
#include "core/dm/queryhelpers.h"
#include "core/valuehelpers.h"

bool ReceiptLineUnit(const QVariant& unitKey, int& code, QString& name, QString& problem)
{
    problem.clear();
    const bool ownUnit = !IsNullValue(unitKey) && !NvlStr(unitKey).isEmpty();
    const QVariant key = ownUnit ? unitKey : Cfg().lcbDfltUnt;
    if (DMQueryHelpers && !IsNullValue(key) && DMQueryHelpers->GetFRUnt(key, code, name))
        return true;
    if (ownUnit) {
        problem = frm_rdm::rs036.text();
        return false;
    }
    // A default unit that is set but has no unit of the register's is set elsewhere.
    const QVariant unitName = DMQueryHelpers && !IsNullValue(key) ? DMQueryHelpers->UnitName(key) : QVariant();
    problem = IsNullValue(unitName) ? frm_rdm::rs035.text() : frm_rdm::rs937.text().arg(NvlStr(unitName));
    return false;
}
