/*
 * Writes amounts as the money menus show them and stores a money row, asking again after each
 * failed write until it succeeds, the row is no longer in edit, or the user declines.
 */
#include "coreui/kit/moneyrow.h"

#include "core/dm/money.h"
#include "core/gunit.h"
#include "core/valuehelpers.h"
#include "platform/dataset/datasethelpers.h"
#include "platform/dataset/editguards.h"
#include "platform/dataset/prompter.h"
#include "platform/i18n/resourcestring.h"

QString MenuAmountText(Currency amount) { return TDMMoney::GeneralAmountText(amount) + QLatin1Char(' ') + CurrencySymbol; }

// %1 takes the menu amount text and %2 the row's note.
VLBRK_RESOURCESTRING(frm_main, rs970, "Запись о деньгах не сохранена:\n%1 %2\nПовторить сохранение?")

bool StoreMoneyRow(TDataSet& money)
{
    for (;;) {
        if (!IsEditing(money))
            return true;
        bool failed = false;
        {
            // The guard spans just the post, keeping the failed row's values for the question;
            // exceptions other than EAbort pass out of the function.
            const TKeepRowOnFailedPost keep(money);
            try {
                money.Post();
                failed = money.PostFailed();
            } catch (const EAbort&) {
                failed = true;  // a rule refused it and said why
            }
        }
        if (!failed)
            return true;
        const QString amount = MenuAmountText(NvlCurr(money.FieldByName(QStringLiteral("Amt")).Value()));
        const QString note = NvlStr(money.FieldByName(QStringLiteral("Nts")).Value());
        if (MessageDlg(frm_main::rs970.text().arg(amount, note), mtWarning, mbYesNo) != mrYes)
            return false;
    }
}
