#include "core/dm/refbooks.h"

#include "core/frm_dm.h"

TDMRefBooks* RefBooksPartOfDM() { return DM; }

TDMRefBooks::TDMRefBooks(TDM& dm) : TDataModulePart(dm)
{
    qrMdlDoc.SetSQL(QStringLiteral("SELECT * FROM MdlDoc ORDER BY Brnd, MdlNm;"));
}
