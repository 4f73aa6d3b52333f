// The colour rules of the repair list: their variables read from the row being painted, the
// first rule that holds colours the row, and the rules kept in the program settings
// (ListColors/Setting) as the rows of tbLstClrCfg in the in-memory table's stream, behind a
// marker and a version.
#include "core/dm/listcolours.h"

#include "core/cfgsettings.h"
#include "core/frm_dm.h"
#include "core/frm_dm_rs.h"
#include "core/gunit.h"
#include "core/storedrows.h"
#include "core/valuehelpers.h"
#include "platform/clock.h"
#include "platform/dataset/datasethelpers.h"
#include "platform/dataset/prompter.h"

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

TDMListColours* ListColoursPartOfDM() { return DM; }

TDMListColours::TDMListColours(TDM& dm) : TDataModulePart(dm) {}

void TDMListColours::WireListColourRules()
{
    tbLstClrCfg.AddField(QStringLiteral("Ord"), ftInteger);
    tbLstClrCfg.AddField(QStringLiteral("Cnd"), ftString, 255);
    tbLstClrCfg.AddField(QStringLiteral("Clr"), ftInteger);
    tbLstClrCfg.SetIndexFieldNames(QStringLiteral("Ord"));
    tbLstClrCfg.AfterInsert = [this](TDataSet& ds) { tbLstClrCfgAfterInsert(ds); };
    tbLstClrCfg.BeforeDelete = [this](TDataSet& ds) { tbLstClrCfgBeforeDelete(ds); };

    // The variables of the colour rules come from the row of the repair list being painted.
    LstClrRules = std::make_unique<report::ColourRules>([this](const QString& name, QVariant& value) {
        TDataSet& repairs = m_dm.qrDvc;
        if (!repairs.Active() || repairs.IsEmpty())
            return false;
        if (name == QLatin1String("ActualStatus"))
            value = NvlInt(repairs.FieldByName(QStringLiteral("LSts")).Value());
        else if (name == QLatin1String("Now"))
            value = CurrentDateTime();
        else if (name == QLatin1String("DocDate"))
            value = repairs.FieldByName(QStringLiteral("Dt")).Value();
        else if (name == QLatin1String("ChkDate"))
            value = repairs.FieldByName(QStringLiteral("ChkDt")).Value();
        else if (name == QLatin1String("WarrantyRepair"))
            value = repairs.FieldByName(QStringLiteral("WrntRpr")).Value();
        else
            return false;
        return true;
    });
}

void TDMListColours::LoadListColorRules()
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

void TDMListColours::StoreListColorRules()
{
    if (!tbLstClrCfg.Active())
        return;
    PostIfEditing(tbLstClrCfg);
    SharedSettings().writeBinary(Section, Key, WrapStoredRows(Marker, Version, tbLstClrCfg.SaveToBytes()));
}

// ---------------------------------------------------------------- the rules and a row

void TDMListColours::tbLstClrCfgAfterInsert(TDataSet& ds)
{
    TField& order = ds.FieldByName(QStringLiteral("Ord"));
    if (order.IsNull()) {
        const int stored = ds.RecordCount() - (ds.State() == dsInsert ? 1 : 0);
        order.SetValue(stored + 1);
    }
}

void TDMListColours::tbLstClrCfgBeforeDelete(TDataSet&)
{
    if (MessageDlg(frm_dm::rs049, mtWarning, mbYesNo) != mrYes)
        Abort();
}

QVariant TDMListColours::LstClrOfRow(int row)
{
    TDataSet& repairs = m_dm.qrDvc;
    if (!Cfg().cbEnLstClr || ListColorRulesEditing || !tbLstClrCfg.Active() || !repairs.Active() || row < 0 ||
        row >= repairs.RowsLoaded())
        return QVariant();
    // The rules are tried in ascending Ord (the table's order); the first that holds colours.
    QStringList conditions;
    QVariantList colours;
    TField& condition = tbLstClrCfg.FieldByName(QStringLiteral("Cnd"));
    TField& colour = tbLstClrCfg.FieldByName(QStringLiteral("Clr"));
    for (int r = 0; r < tbLstClrCfg.RecordCount(); ++r) {
        conditions << NvlStr(tbLstClrCfg.RowValue(r, condition));
        colours << tbLstClrCfg.RowValue(r, colour);
    }
    const int match = repairs.WithRow(row, [&] { return LstClrRules->firstMatch(conditions); });
    return match < 0 ? QVariant() : colours.at(match);
}
