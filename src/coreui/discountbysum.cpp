/*
 * Turns a sum the user types into a discount percent: the proposed text comes from the current
 * amount, and the percent comes from DiscountPercentFromAmounts against price times quantity.
 */
#include "coreui/discountbysum.h"

#include "core/valuehelpers.h"
#include "coreui/discountbysum_rs.h"
#include "platform/dataset/field.h"
#include "platform/dataset/inputquery.h"

#include <cmath>

void AskDiscountBySum(TField& discount, const TField& amount, const TField& price, const TField& quantity)
{
    QString typed = NvlCurr(amount.Value()).roundedHalfEven(0).toString();
    if (!InputQuery(frm_main::rs088, frm_main::rs089, typed))
        return;
    Currency sum;
    if (!Currency::tryParse(typed.trimmed(), &sum))
        return;
    sum = sum.roundedHalfEven(2);
    const Currency gross = NvlCurr(price.Value()) * NvlFloat(quantity.Value());
    // Scaling by 1e9, rounding and dividing keeps nine decimals, e.g. 12.3456789012 becomes
    // 12.345678901.
    discount.SetValue(std::round(DiscountPercentFromAmounts(sum, gross) * 1e9) / 1e9);
}
