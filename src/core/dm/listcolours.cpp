// The colour rules of the repair list kept in the program settings (ListColors/Setting): the
// rows of tbLstClrCfg in the in-memory table's stream, behind a marker and a version.
#include "core/dm/repairs.h"

#include "core/gunit.h"
#include "core/storedrows.h"
#include "platform/dataset/datasethelpers.h"

namespace {
const QString Section = QStringLiteral("ListColors");
const QString Key = QStringLiteral("Setting");
const QByteArray Marker = QByteArrayLiteral("VLBRKCLR");
constexpr quint16 Version = 1;

// The stream holds the rules' own fields: Ord, Cnd and Clr.
bool holdsRules(const QByteArray& rows)
{
    TMemDataSet probe;
    try {
        probe.LoadFromBytes(rows);
    } catch (const EAppError&) {
        return false;
    }
    for (const char* name : {"Ord", "Cnd", "Clr"})
        if (!probe.FindField(QLatin1String(name)))
            return false;
    return true;
}
}  // namespace

void TDMRepairs::LoadListColorRules()
{
    if (ListColorRulesEditing)
        return;  // the settings window holds the rules being edited
    const QByteArray rows = UnwrapStoredRows(Marker, Version, SharedSettings().readBinary(Section, Key));
    if (!rows.isEmpty() && holdsRules(rows)) {
        tbLstClrCfg.LoadFromBytes(rows);
        tbLstClrCfg.SetIndexFieldNames(QStringLiteral("Ord"));
        tbLstClrCfg.First();
        return;
    }
    // None stored, or stored by a program that wrote them otherwise, or damaged: no rules.
    tbLstClrCfg.Close();
    tbLstClrCfg.CreateDataSet();
    tbLstClrCfg.SetIndexFieldNames(QStringLiteral("Ord"));
}

void TDMRepairs::StoreListColorRules()
{
    if (!tbLstClrCfg.Active())
        return;
    PostIfEditing(tbLstClrCfg);
    SharedSettings().writeBinary(Section, Key, WrapStoredRows(Marker, Version, tbLstClrCfg.SaveToBytes()));
}
