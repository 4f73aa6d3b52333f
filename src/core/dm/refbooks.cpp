#include "core/dm/refbooks.h"

#include "core/frm_dm.h"

TDMRefBooks* RefBooksPartOfDM() { return DM; }

TDMRefBooks::TDMRefBooks(TDM& dm) : TDataModulePart(dm)
{
    qrMdlDoc.SetSQL(QStringLiteral("SELECT * FROM MdlDoc ORDER BY Brnd, MdlNm;"));
    // The notes printed on the intake receipt that the card offers, in name order.
    qrNts.SetSQL(QStringLiteral("SELECT * FROM Nts ORDER BY NtsNm;"));
}

void TDMRefBooks::WireRefBookRules()
{
    WireLabelRules();
    WireOtherDataRules();
    qrMdlDoc.AddLookupField(QStringLiteral("luBrnd"), ftString, m_dm.tbBrnd, QStringLiteral("Brnd"), QStringLiteral("BrndID"),
                            QStringLiteral("BrndNm"));
    qrMdlDoc.AfterPost = [this](TDataSet& ds) { qrMdlDocAfterPost(ds); };
    qrMdlDoc.BeforeDelete = [this](TDataSet& ds) { qrMdlDocBeforeDelete(ds); };
}
