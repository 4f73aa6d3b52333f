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
    problem = ownUnit ? frm_rdm::rs036.text() : frm_rdm::rs035.text();
    return false;
}
