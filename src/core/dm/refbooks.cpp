#include "core/dm/refbooks.h"

#include "core/frm_dm.h"

TDMRefBooks* RefBooksPartOfDM() { return DM; }

TDMRefBooks::TDMRefBooks(TDM& dm) : TDataModulePart(dm)
{
    // The notes printed on the intake receipt that the card offers, in name order.
    qrNts.SetSQL(QStringLiteral("SELECT * FROM Nts ORDER BY NtsNm;"));
    // A work's price is money: the works book shows it as money is shown, with its cents.
    tbWrk.AddField(QStringLiteral("WrkPrc"), ftCurrency);
}
