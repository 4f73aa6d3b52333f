#include "core/dm/money.h"

#include "core/frm_dm.h"
#include "core/frmsrunits.h"

TDMMoney* MoneyPartOfDM() { return DM; }

TDMMoney::TDMMoney(TDM& dm) : TDataModulePart(dm) {}

void TDMMoney::FillFRUnits()
{
    bdsFRUnt.Close();
    if (!bdsFRUnt.FindField(QStringLiteral("ID"))) {
        bdsFRUnt.AddField(QStringLiteral("ID"), ftInteger);
        bdsFRUnt.AddField(QStringLiteral("Nm"), ftString, 100);
    }
    bdsFRUnt.CreateDataSet();
    for (const TFRMsrUnit& unit : FRMsrUnits())
        bdsFRUnt.AppendRecord({unit.code, QString::fromUtf8(unit.name)});
    bdsFRUnt.First();
}
