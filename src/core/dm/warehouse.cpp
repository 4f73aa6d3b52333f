// The warehouse part: its datasets wired once, the warehouse that stays (one always does, and
// one that documents name), the rules of the goods table (default unit, folders never sold, the
// duplicate-article warning, deleting goods with their photos) and the texts of the
// availability lists.
#include "core/dm/warehouse.h"

#include "core/availability.h"
#include "core/cfgsettings.h"
#include "core/frm_dm.h"
#include "core/frm_dm_works_rs.h"
#include "core/gunit.h"
#include "core/ownedfolder.h"
#include "core/pascalformat.h"
#include "core/valuehelpers.h"
#include "platform/dataset/prompter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// The text a field shows without its own display event.
QString NormalText(TField& field, bool displayText)
{
    auto handler = std::move(field.OnGetText);
    field.OnGetText = nullptr;
    QString text;
    try {
        text = displayText ? field.DisplayText() : field.Text();
    } catch (...) {
        field.OnGetText = std::move(handler);
        throw;
    }
    field.OnGetText = std::move(handler);
    return text;
}

}  // namespace

TDMWarehouse* WarehousePartOfDM() { return DM; }

TDMWarehouse::TDMWarehouse(TDM& dm) : TDataModulePart(dm)
{
    tbTMC.SetIndexFieldNames(QStringLiteral("TMCNm"));
    // The lines of a file of goods, addressed by position: folder, article, name, quantity, price.
    tbLoadTMC.AddField(QStringLiteral("FldrNm"), ftString, 1020);
    tbLoadTMC.AddField(QStringLiteral("Art"), ftString, 1020);
    tbLoadTMC.AddField(QStringLiteral("Nm"), ftString, 1020);
    tbLoadTMC.AddField(QStringLiteral("Qnt"), ftFloat);
    tbLoadTMC.AddField(QStringLiteral("Prc"), ftCurrency);
    tbLoadTMC.CreateDataSet();
}

void TDMWarehouse::WireWarehouseRules()
{
    tbSth.BeforeDelete = [this](TDataSet& ds) { tbSthBeforeDelete(ds); };
    WireGoods();
}

// ---------------------------------------------------------------- warehouses

void TDMWarehouse::tbSthBeforeDelete(TDataSet& ds)
{
    if (ds.RecordCount() <= 1)
        Abort();  // there is always a warehouse: silent
    // The schema keeps no references: a warehouse that documents name stays.
    const QVariant key = ds.FieldByName(QStringLiteral("SthID")).Value();
    const int named = db::scalar(m_db, QStringLiteral("SELECT Count(*) FROM TMCDoc WHERE SthI = :pSthID OR SthO = :pSthID"),
                                 {{QStringLiteral("pSthID"), key}})
                          .toInt();
    if (named > 0) {
        MessageDlg(PascalFormat(frm_dm::rs073, {ds.FieldByName(QStringLiteral("SthNm")).AsString()}), mtWarning, mbOK);
        Abort();
    }
}

// ---------------------------------------------------------------- goods

void TDMWarehouse::WireGoods()
{
    tbTMC.AddField(QStringLiteral("Shop")).OnChange = [this](TField& f) { tbTMCShopChange(f); };
    tbTMC.AddField(QStringLiteral("TMCArt")).OnChange = [this](TField& f) { tbTMCTMCArtChange(f); };
    tbTMC.AddLookupField(QStringLiteral("luUnt"), ftString, m_dm.tbUnt, QStringLiteral("Unt"), QStringLiteral("UntID"),
                         QStringLiteral("Nm"));
    tbTMC.AfterInsert = [this](TDataSet& ds) { tbTMCAfterInsert(ds); };
    tbTMC.BeforeDelete = [this](TDataSet& ds) { tbTMCBeforeDelete(ds); };
    tbTMC.AfterDelete = [this](TDataSet& ds) { tbTMCAfterDelete(ds); };

    qrTMCArtDupWarn.SetSQL(QStringLiteral("SELECT TMC.TMCNm FROM TMC WHERE (((TMC.TMCArt)=:pTMCArt));"));
    qrTMCFotoLst.SetSQL(QStringLiteral("SELECT TMC.TMCID, TMC.TMCNm FROM TMC WHERE (TMC.IsFld)=0 ORDER BY TMC.TMCNm;"));
    qrTMCFotoLst.AddCalcField(QStringLiteral("Nm"), ftString, 255);
    qrTMCFotoLst.OnCalcFields = [this](TDataSet& ds) { qrTMCFotoLstCalcFields(ds); };

    // The availability lists read one statement built for what each asks; the shop's list too.
    for (TQuery* list : std::initializer_list<TQuery*>{&qrAvlTMC, &m_dm.qrShopAvl}) {
        UseAvailabilityStatement(*list);
        list->SetFilter(InStockFilter);
        list->SetFiltered(true);
    }
    udsAvlTMC.RefreshSQL = QStringList{AvailabilityRowStatement()};
    qrAvlTMC.KeyFields = QStringLiteral("AvlID");
    qrAvlTMC.AddField(QStringLiteral("Avl")).OnGetText = [this](TField& f, QString& text, bool display) {
        qrAvlTMCAvlGetText(f, text, display);
    };
}

void TDMWarehouse::tbTMCAfterInsert(TDataSet& ds) { ds.FieldByName(QStringLiteral("Unt")).SetValue(Cfg().lcbDfltUnt); }

void TDMWarehouse::tbTMCShopChange(TField& field)
{
    TDataSet& ds = field.DataSet();
    if (NvlInt(ds.FieldByName(QStringLiteral("IsFld")).Value()) != 1)
        return;
    // A folder is never offered in the shop.
    auto handler = std::move(field.OnChange);
    field.OnChange = nullptr;
    try {
        field.SetValue(false);
    } catch (...) {
        field.OnChange = std::move(handler);
        throw;
    }
    field.OnChange = std::move(handler);
}

void TDMWarehouse::tbTMCTMCArtChange(TField& field)
{
    if (!Cfg().cbTMCArtDupWarn)
        return;
    const QString article = NvlStr(field.Value());
    if (article.isEmpty())
        return;
    qrTMCArtDupWarn.Close();
    qrTMCArtDupWarn.ParamByName(QStringLiteral("pTMCArt")).Value = article;
    qrTMCArtDupWarn.Open();
    QString names;
    const TField& name = qrTMCArtDupWarn.FieldByName(QStringLiteral("TMCNm"));
    for (int row = 0; row < qrTMCArtDupWarn.RecordCount(); ++row)
        names += NvlStr(qrTMCArtDupWarn.RowValue(row, name)) + QLatin1Char('\n');
    const bool found = !qrTMCArtDupWarn.IsEmpty();
    qrTMCArtDupWarn.Close();
    if (found)
        MessageDlg(PascalFormat(frm_dm::rs062, {article}) + QStringLiteral("\n---------------\n") + names, mtInformation, mbOK);
}

void TDMWarehouse::tbTMCBeforeDelete(TDataSet& ds)
{
    m_deletedTMCKey = QVariant();
    // The schema keeps no references: goods that document rows name stay.
    const QVariant key = ds.FieldByName(QStringLiteral("TMCID")).Value();
    const int named =
        db::scalar(m_db, QStringLiteral("SELECT Count(*) FROM TMCMv WHERE TMC = :pTMCID"), {{QStringLiteral("pTMCID"), key}})
            .toInt();
    if (named > 0) {
        MessageDlg(PascalFormat(frm_dm::rs074, {ds.FieldByName(QStringLiteral("TMCNm")).AsString()}), mtWarning, mbOK);
        Abort();
    }
    m_deletedTMCKey = key;
}

void TDMWarehouse::tbTMCAfterDelete(TDataSet&)
{
    // The row is gone: now its photos go too. Files that can't be removed stay, unreported.
    const QVariant key = m_deletedTMCKey;
    m_deletedTMCKey = QVariant();
    if (IsNullValue(key))
        return;
    // Only the goods' own folder inside the photo folder, never through a link.
    RemoveOwnedFolder(PrtDir, QString::number(key.toLongLong()), {{QStringLiteral("*.jpg")}, false});
}

void TDMWarehouse::qrTMCFotoLstCalcFields(TDataSet& ds)
{
    ds.FieldByName(QStringLiteral("Nm"))
        .SetValue(NvlStr(ds.FieldByName(QStringLiteral("TMCNm")).Value()) + QStringLiteral(" [ID:") +
                  QString::number(ds.FieldByName(QStringLiteral("TMCID")).AsLargeInt()) + QLatin1Char(']'));
}

void TDMWarehouse::qrAvlTMCAvlGetText(TField& field, QString& text, bool displayText)
{
    // Nothing left in stock shows as a dash.
    const QVariant value = field.Value();
    if (!IsNullValue(value) && NvlFloat(value) <= 0)
        text = QStringLiteral("-");
    else
        text = NormalText(field, displayText);
}
