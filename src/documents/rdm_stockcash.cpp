// The documents over goods and money: the copy of a warehouse document, the availability of
// goods per warehouse as a cross table, the turnover per warehouse in a period, the cash of a
// period with its opening balance and its totals per payment purpose, and the cash order of
// one money row. The warehouses and payment purposes chosen are bound one placeholder each.
#include "core/dm/money.h"
#include "core/dm/queryhelpers.h"
#include "core/dm/warehouse.h"
#include "core/dm/warehousedocs.h"
#include "core/usrprm.h"
#include "core/valuehelpers.h"
#include "core/waitscope.h"
#include "coreui/kit/pagetexts.h"
#include "documents/frm_fprn.h"
#include "documents/frm_rdm.h"
#include "documents/frm_rdm_rs.h"
#include "documents/prnchoices.h"
#include "documents/rdm_run.h"
#include "documents/rdm_sql.h"
#include "documents/reportrights.h"

#include <QHash>

namespace {
using RdmSql::counted;
using RdmSql::keyList;
using RdmSql::lineAmount;

const QString SthKeys = QStringLiteral("pSth");
const QString PurposeKeys = QStringLiteral("pDst");

// Every goods item that is not a folder in every chosen warehouse, with its balance there (Avl,
// 0 without movements) and the same balance as Ttl only for goods that moved through one of the
// chosen warehouses (Null for the others).
QString rpt5SrcSql(int warehouses)
{
    const QString chosen = keyList(SthKeys, warehouses);
    return QStringLiteral(
               "SELECT t.TMCID AS TMCID, t.TMCArt AS TMCArt, IFNULL(t.TMCNm, '') AS TMCNm, s.SthNm AS SthNm, s.SthID AS SthID, "
               "IFNULL((SELECT Sum(CASE WHEN d.SthI = s.SthID THEN IFNULL(m.Qnt, 0) ELSE 0 END "
               "- CASE WHEN d.SthO = s.SthID THEN IFNULL(m.Qnt, 0) ELSE 0 END) "
               "FROM TMCMv AS m INNER JOIN TMCDoc AS d ON d.TMCDocID = m.TMCDoc "
               "WHERE (m.TMC = t.TMCID) AND ((d.SthI = s.SthID) OR (d.SthO = s.SthID)) AND %1), 0) AS Avl, "
               "CASE WHEN c.TMC IS NULL THEN NULL ELSE "
               "IFNULL((SELECT Sum(CASE WHEN d.SthI = s.SthID THEN IFNULL(m.Qnt, 0) ELSE 0 END "
               "- CASE WHEN d.SthO = s.SthID THEN IFNULL(m.Qnt, 0) ELSE 0 END) "
               "FROM TMCMv AS m INNER JOIN TMCDoc AS d ON d.TMCDocID = m.TMCDoc "
               "WHERE (m.TMC = t.TMCID) AND ((d.SthI = s.SthID) OR (d.SthO = s.SthID)) AND %1), 0) END AS Ttl "
               "FROM (TMC AS t INNER JOIN Sth AS s ON s.SthID IN (%2)) "
               "LEFT JOIN (SELECT DISTINCT cm.TMC AS TMC FROM TMCMv AS cm INNER JOIN TMCDoc AS cd ON cd.TMCDocID = cm.TMCDoc "
               "WHERE ((cd.SthI IN (%2)) OR (cd.SthO IN (%2))) AND %3) AS c ON c.TMC = t.TMCID "
               "WHERE IFNULL(t.IsFld, 0) = 0 "
               "ORDER BY IFNULL(t.TMCNm, ''), t.TMCID, s.SthID;")
        .arg(counted("m"), chosen, counted("cm"));
}

// The client of a warehouse document: its own, else its repair's (0 for none).
const QString DocumentClient =
    QStringLiteral("IFNULL(d.Clnt, IFNULL((SELECT cdv.Clnt FROM Dvc AS cdv WHERE cdv.DvcID = d.Dvc), 0))");

// The money rows chosen by the purposes and the client pattern (:pClntID): a row counts when one
// of its four clients (its own, its repair's, its document's, its document's repair's; Null as
// 0) matches the pattern, and, with the pattern "0", when it has no client at all.
QString cashRows(int purposes)
{
    return QStringLiteral(
               "FROM (((((((Csh AS c LEFT JOIN DestPay AS dp ON dp.DestPayID = c.DestPay) LEFT JOIN Dvc AS dv ON dv.DvcID = "
               "c.Dvc) "
               "LEFT JOIN TMCDoc AS td ON td.TMCDocID = c.TMCDoc) LEFT JOIN Dvc AS tdv ON tdv.DvcID = td.Dvc) "
               "LEFT JOIN Clnt AS cc ON cc.ClntID = c.Clnt) LEFT JOIN Clnt AS dc ON dc.ClntID = dv.Clnt) "
               "LEFT JOIN Clnt AS tc ON tc.ClntID = td.Clnt) LEFT JOIN Clnt AS tdc ON tdc.ClntID = tdv.Clnt "
               "WHERE (IFNULL(c.DestPay, 0) IN (%1)) "
               "AND ((IFNULL(c.Clnt, 0) LIKE :pClntID) OR (IFNULL(dv.Clnt, 0) LIKE :pClntID) "
               "OR (IFNULL(td.Clnt, 0) LIKE :pClntID) OR (IFNULL(tdv.Clnt, 0) LIKE :pClntID)) "
               "AND ((:pClntID <> '0') OR ((IFNULL(c.Clnt, 0) = 0) AND (IFNULL(dv.Clnt, 0) = 0) AND (IFNULL(td.Clnt, 0) = 0) "
               "AND (IFNULL(tdv.Clnt, 0) = 0)))")
        .arg(keyList(PurposeKeys, purposes));
}

QString rpt9Sql(int purposes)
{
    return QStringLiteral(
               "SELECT c.CshID, c.Dt, c.Amt, dp.DestPayNm, c.Nts, IFNULL(c.Amt, 0) AS Am, dv.N AS DvcN, td.N AS TMCDocN, "
               "cc.Nm AS CshClnt, dc.Nm AS DvcClnt, tc.Nm AS TMCClnt, tdc.Nm AS TMCDvcClnt, c.Clnt AS CshClntID, "
               "dv.Clnt AS DvcClntID, td.Clnt AS TMCDocClntID, tdv.Clnt AS TMCDvcClntID "
               "%1 AND (c.Dt >= :pFDt) AND (c.Dt < :pLDt) ORDER BY c.Dt, c.CshID;")
        .arg(cashRows(purposes));
}

QString rpt9OpeningSql(int purposes)
{
    return QStringLiteral("SELECT IFNULL(Sum(c.Amt), 0) AS Am %1 AND (c.Dt < :pFDt);").arg(cashRows(purposes));
}

QString rpt9PurposesSql(int purposes)
{
    return QStringLiteral("SELECT dp.DestPayNm, Sum(c.Amt) AS Am %1 AND (c.Dt >= :pFDt) AND (c.Dt < :pLDt) "
                          "GROUP BY dp.DestPayNm ORDER BY dp.DestPayNm;")
        .arg(cashRows(purposes));
}

QString clientPattern()
{
    return PrnChoices().cbRpt10_Clnt ? QString::number(PrnChoices().edRpt10_Clnt.key) : QStringLiteral("%");
}

// The key values of a row as one text, for finding the row of a cross table again.
QString keyText(const QList<TField*>& keys)
{
    QString text;
    for (const TField* field : keys) {
        const QVariant value = field->Value();
        text += value.isValid() && !value.isNull() ? QLatin1Char('v') + value.toString() : QStringLiteral("n");
        text += QChar(0x1f);
    }
    return text;
}
}  // namespace

void TRDM::WireStockAndCash()
{
    qrRpt4.SetSQL(QStringLiteral("SELECT d.Dt, d.N, d.Nts, m.Qnt, m.PrcIn, m.PrcOut, m.Dsc, %1 AS Amnt, TMC.TMCArt, TMC.TMCNm "
                                 "FROM (TMCMv AS m INNER JOIN TMCDoc AS d ON d.TMCDocID = m.TMCDoc) "
                                 "LEFT JOIN TMC ON TMC.TMCID = m.TMC "
                                 "WHERE (d.TMCDocID = :pTMCDocID) AND %2 ORDER BY TMC.TMCNm, m.TMCMvID;")
                      .arg(lineAmount("m", "PrcOut"), counted("m")));
    for (const char* field : {"PrcIn", "PrcOut", "Amnt"})
        qrRpt4.AddField(QLatin1String(field), ftCurrency);
    qrRpt4.AddField(QStringLiteral("Qnt"), ftFloat);

    qrRpt5_Src.SetSQL(rpt5SrcSql(0));
    qrRpt5_Src.AddField(QStringLiteral("TMCID"), ftInteger);
    qrRpt5_Src.AddField(QStringLiteral("SthID"), ftInteger);
    qrRpt5_Src.AddField(QStringLiteral("Avl"), ftFloat);
    qrRpt5_Src.AddField(QStringLiteral("Ttl"), ftFloat);

    // The four sums of a goods item in a warehouse over the period's conducted rows: received
    // (quantity, at the purchase price) and issued (quantity, at the sale price, a transfer at
    // the purchase price, less the discount); a document that receives into and issues from
    // one warehouse counts nothing.
    qrRpt6.SetSQL(
        QStringLiteral(
            "SELECT s.SthNm, t.TMCID, t.TMCArt, t.TMCNm, a.QntIn, a.QntOut, a.AmIn, a.AmOut "
            "FROM (SELECT mv.TMC AS TMC, mv.Sth AS Sth, Sum(mv.QIn) AS QntIn, Sum(mv.QOut) AS QntOut, Sum(mv.AIn) AS AmIn, "
            "Sum(mv.AOut) AS AmOut FROM ("
            "SELECT m.TMC AS TMC, d.SthI AS Sth, IFNULL(m.Qnt, 0) AS QIn, 0 AS QOut, "
            "IFNULL(m.Qnt, 0) * IFNULL(m.PrcIn, 0) AS AIn, 0 AS AOut "
            "FROM TMCMv AS m INNER JOIN TMCDoc AS d ON d.TMCDocID = m.TMCDoc "
            "WHERE (d.SthI IS NOT NULL) AND (IFNULL(d.SthO, -1) <> d.SthI) AND (d.Dt >= :pFDt) AND (d.Dt < :pLDt) "
            "AND (%1 LIKE :pClnt) AND %2 "
            "UNION ALL "
            "SELECT m.TMC, d.SthO, 0, IFNULL(m.Qnt, 0), 0, "
            "IFNULL(m.Qnt, 0) * IFNULL(CASE WHEN d.SthI IS NOT NULL THEN m.PrcIn ELSE m.PrcOut END, 0) "
            "- IFNULL(m.Qnt, 0) * IFNULL(CASE WHEN d.SthI IS NOT NULL THEN m.PrcIn ELSE m.PrcOut END, 0) * IFNULL(m.Dsc, 0) "
            "/ 100.0 "
            "FROM TMCMv AS m INNER JOIN TMCDoc AS d ON d.TMCDocID = m.TMCDoc "
            "WHERE (d.SthO IS NOT NULL) AND (IFNULL(d.SthI, -1) <> d.SthO) AND (d.Dt >= :pFDt) AND (d.Dt < :pLDt) "
            "AND (%1 LIKE :pClnt) AND %2"
            ") AS mv GROUP BY mv.TMC, mv.Sth) AS a "
            "INNER JOIN TMC AS t ON t.TMCID = a.TMC INNER JOIN Sth AS s ON s.SthID = a.Sth "
            "WHERE IFNULL(t.IsFld, 0) = 0 ORDER BY s.SthNm, t.TMCNm, t.TMCID;")
            .arg(DocumentClient, counted("m")));
    qrRpt6.AddField(QStringLiteral("QntIn"), ftFloat);
    qrRpt6.AddField(QStringLiteral("QntOut"), ftFloat);
    qrRpt6.AddField(QStringLiteral("AmIn"), ftCurrency);
    qrRpt6.AddField(QStringLiteral("AmOut"), ftCurrency);
    qrRpt6.OnFilterRecord = [this](TDataSet& ds, bool& accept) { qrRpt6FilterRecord(ds, accept); };
    qrRpt6.SetFiltered(true);

    qrRpt9.SetSQL(rpt9Sql(0));
    qrRpt9.AddField(QStringLiteral("Amt"), ftCurrency);
    qrRpt9.AddField(QStringLiteral("Am"), ftCurrency);
    qrRpt9.AddCalcField(QStringLiteral("clcOpr"), ftString, 20);
    qrRpt9.AddCalcField(QStringLiteral("clcDocN"), ftString, 50);
    qrRpt9.OnCalcFields = [this](TDataSet& ds) { qrRpt9CalcFields(ds); };
    qrRpt9_1.SetSQL(rpt9OpeningSql(0));
    qrRpt9_1.AddField(QStringLiteral("Am"), ftCurrency);
    qrRpt9_2.SetSQL(rpt9PurposesSql(0));
    qrRpt9_2.AddField(QStringLiteral("Am"), ftCurrency);
}

// ---------------------------------------------------------------- the cross table

void TRDM::PivotToBufDataset(TDataSet& source, int keyColumns, int nameColumn, std::unique_ptr<TMemDataSet>& target,
                             int valueColumn, int captionColumn)
{
    const QString name0 = target ? target->Name : QString();
    target = std::make_unique<TMemDataSet>(name0);
    TMemDataSet& destination = *target;
    const QList<TField*> columns = source.Fields();
    QList<TField*> sourceKeys;
    QStringList keyNames;
    for (int i = 0; i < keyColumns; ++i) {
        TField* column = columns.at(i);
        const bool text = column->DataType() == ftString || column->DataType() == ftUnknown;
        destination.AddField(column->FieldName(), text ? ftString : column->DataType(), text ? 255 : 0);
        sourceKeys << column;
        keyNames << column->FieldName();
    }
    TField& name = *columns.at(nameColumn);
    TField& value = *columns.at(valueColumn);
    const TField* caption = captionColumn >= 0 ? columns.at(captionColumn) : nullptr;
    // The columns in the order their names first occur. Told apart by a key, a column gets a
    // field name of its own, so that two equal captions, or a caption equal to a key field's
    // name, never share a field; the caption heads it.
    QHash<QString, QString> fieldOf;
    QStringList captions;
    int numbered = 0;
    for (source.First(); !source.Eof(); source.Next()) {
        const QString column = NvlStr(name.Value());
        if (fieldOf.contains(column))
            continue;
        QString field = column;
        if (caption) {
            do
                field = QStringLiteral("Col%1").arg(++numbered);
            while (keyNames.contains(field, Qt::CaseInsensitive));
        } else if (destination.FindField(column)) {
            fieldOf.insert(column, column);
            continue;
        }
        fieldOf.insert(column, field);
        destination.AddField(field, value.DataType());
        captions << (caption ? NvlStr(caption->Value()) : QString());
    }
    destination.CreateDataSet();
    for (int i = 0; i < captions.size(); ++i)
        destination.Fields().at(keyColumns + i)->DisplayLabel = captions.at(i);
    QList<TField*> destinationKeys;
    for (const QString& key : keyNames)
        destinationKeys << &destination.FieldByName(key);

    // Each key's row is found again by its values (an exact locate on every key field); the
    // rows come grouped by their key, so the row just written is tried first.
    QHash<QString, TBookmark> rows;
    QString current;
    destination.DisableControls();
    struct Enable {
        TMemDataSet& ds;
        ~Enable() { ds.EnableControls(); }
    } enable{destination};
    for (source.First(); !source.Eof(); source.Next()) {
        const QString key = keyText(sourceKeys);
        if (key == current) {
            destination.Edit();
        } else if (const auto found = rows.constFind(key); found != rows.constEnd()) {
            destination.GotoBookmark(*found);
            destination.Edit();
        } else {
            destination.Append();
            for (int i = 0; i < keyColumns; ++i)
                destinationKeys.at(i)->SetValue(sourceKeys.at(i)->Value());
        }
        destination.FieldByName(fieldOf.value(NvlStr(name.Value()))).SetValue(value.Value());
        destination.Post();
        if (key != current && !rows.contains(key))
            rows.insert(key, destination.GetBookmark());
        current = key;
    }
    destination.First();
}

void TRDM::udsRpt5CheckEOF(bool& eof) const { eof = !qrRpt5->Active() || UdsRowIndex >= qrRpt5->FieldCount(); }

void TRDM::qrRpt9CalcFields(TDataSet& ds)
{
    ds.FieldByName(QStringLiteral("clcOpr")).SetValue(TDMMoney::OperationText(ds.FieldByName(QStringLiteral("Am")).Value()));
    const QVariant repair = ds.FieldByName(QStringLiteral("DvcN")).Value();
    const QVariant document = ds.FieldByName(QStringLiteral("TMCDocN")).Value();
    ds.FieldByName(QStringLiteral("clcDocN")).SetValue(!IsNullValue(repair) ? NvlStr(repair) : NvlStr(document));
}

void TRDM::qrRpt6FilterRecord(TDataSet& ds, bool& accept)
{
    accept = false;
    for (const char* field : {"QntIn", "QntOut", "AmIn", "AmOut"})
        accept = accept || NvlFloat(ds.FieldByName(QLatin1String(field)).Value()) != 0;
}

// ---------------------------------------------------------------- the documents

void TRDM::PrintRpt4()
{
    TRptRun run(*this);
    SetTitle();
    TDataSet& documents = DMWarehouseDocs->qrTMCDocLst;
    if (!documents.Active()) {
        Refuse(frm_rdm::rs003);
        return;
    }
    OpenBranch(run, UserBranch());
    qrRpt4.Close();
    qrRpt4.ParamByName(QStringLiteral("pTMCDocID")).Value =
        documents.IsEmpty() ? QVariant() : documents.FieldByName(QStringLiteral("TMCDocID")).Value();
    BindIgnFlgs(qrRpt4);
    run.Open(qrRpt4);
    PrintWith(qrRpt4, QStringLiteral("mrp4.lrf"));
}

void TRDM::PrintRpt5()
{
    TRptRun run(*this);
    if (!Allowed(ReportRights::Availability))
        return;
    SetTitle();
    QList<int> warehouses;
    if (!PickChecked(DMWarehouse->tbSth, QStringLiteral("SthID"), QStringLiteral("SthNm"), frm_rdm::rs028, true, warehouses,
                     RptSelText))
        return;
    RptSelText2 = warehouses.size() < 2 ? QStringLiteral("N") : QStringLiteral("Y");
    {
        TWaitScope wait(frm_main::rs015);
        BuildRpt5(warehouses);
        run.Opened(*qrRpt5);
    }
    PrintWith(*qrRpt5, QStringLiteral("mrp5.lrf"), &TRDM::Rpt5_GetValue);
}

void TRDM::BuildRpt5(const QList<int>& warehouses)
{
    qrRpt5_Src.Close();
    qrRpt5_Src.SetSQL(rpt5SrcSql(int(warehouses.size())));
    RdmSql::bindKeys(qrRpt5_Src, SthKeys, warehouses);
    QString filter;
    if (PrnChoices().rgRpt04 == Rpt04::Available)
        filter = QStringLiteral("Ttl>0");
    else if (PrnChoices().rgRpt04 == Rpt04::NotAvailable)
        filter = QStringLiteral("Ttl<=0");
    // The source is closed and unfiltered again, also when the table cannot be built.
    struct FilterOff {
        TDataSet& ds;
        ~FilterOff()
        {
            ds.Close();
            ds.SetFiltered(false);
        }
    } filterOff{qrRpt5_Src};
    qrRpt5_Src.SetFilter(filter);
    qrRpt5_Src.SetFiltered(!filter.isEmpty());
    BindIgnFlgs(qrRpt5_Src);
    qrRpt5_Src.Open();
    if (frDBDS.DataSet == qrRpt5.get())
        frDBDS.DataSet = nullptr;  // the table is made anew
    // A column per warehouse key, headed by the warehouse's name.
    PivotToBufDataset(qrRpt5_Src, 3, 4, qrRpt5, 5, 3);
    lrp.RegisterDataSet(qrRpt5->Name, qrRpt5.get());
}

void TRDM::PrintRpt6()
{
    TRptRun run(*this);
    if (!Allowed(ReportRights::Turnover))
        return;
    SetTitle();
    {
        TWaitScope wait(frm_main::rs015);
        qrRpt6.Close();
        qrRpt6.ParamByName(QStringLiteral("pClnt")).Value = clientPattern();
        BindPeriod(qrRpt6);
        BindIgnFlgs(qrRpt6);
        run.Open(qrRpt6);
    }
    PrintWith(qrRpt6, QStringLiteral("mrp6.lrf"), &TRDM::Rpt6_GetValue);
}

void TRDM::PrintRpt11()
{
    TRptRun run(*this);
    if (!Allowed(Rights::ViewMoney))
        return;
    SetTitle();
    // The payment purposes to choose from, and the rows without one.
    TMemDataSet purposes(QStringLiteral("bdsDestPay"));
    purposes.AddField(QStringLiteral("id"), ftInteger);
    purposes.AddField(QStringLiteral("nm"), ftString, 255);
    purposes.CreateDataSet();
    TDataSet& book = DMMoney->tbDestPay;
    if (book.Active()) {
        const TField& key = book.FieldByName(QStringLiteral("DestPayID"));
        const TField& text = book.FieldByName(QStringLiteral("DestPayNm"));
        for (int row = 0; row < book.RecordCount(); ++row)
            purposes.AppendRecord({book.RowValue(row, key), NvlStr(book.RowValue(row, text))});
    }
    purposes.AppendRecord({0, frm_rdm::rs010.text()});
    QList<int> chosen;
    if (!PickChecked(purposes, QStringLiteral("id"), QStringLiteral("nm"), frm_rdm::rs009, true, chosen, RptSelText))
        return;

    qrRpt9.Close();
    qrRpt9_1.Close();
    qrRpt9_2.Close();
    qrRpt9.SetSQL(rpt9Sql(int(chosen.size())));
    qrRpt9_1.SetSQL(rpt9OpeningSql(int(chosen.size())));
    qrRpt9_2.SetSQL(rpt9PurposesSql(int(chosen.size())));
    const QString pattern = clientPattern();
    for (TReadOnlyQuery* query : {&qrRpt9, &qrRpt9_1, &qrRpt9_2}) {
        RdmSql::bindKeys(*query, PurposeKeys, chosen);
        BindPeriod(*query);
        query->ParamByName(QStringLiteral("pClntID")).Value = pattern;
        run.Open(*query);
    }
    frDBDS1.DataSet = &qrRpt9_2;
    PrintWith(qrRpt9, QStringLiteral("mrp11.lrf"), &TRDM::Rpt11_GetValue);
}

void TRDM::PrintRpt21()
{
    TRptRun run(*this);
    SetTitle();
    IFPrnMoneyBridge* bridge = FPrnMoneyBridge();
    if (!bridge || bridge->ShownPage() != IFPrnMoneyBridge::TPage::Money) {
        Refuse(frm_rdm::rs016);
        return;
    }
    TDataSet& money = DMMoney->qrCshAll;
    qrRpt20.Close();
    qrRpt20.ParamByName(QStringLiteral("pCshID")).Value =
        money.Active() && !money.IsEmpty() ? money.FieldByName(QStringLiteral("CshID")).Value() : QVariant();
    run.Open(qrRpt20);
    const Currency amount = qrRpt20.IsEmpty() ? Currency() : NvlCurr(qrRpt20.FieldByName(QStringLiteral("Amt")).Value());
    if (amount == Currency())
        return;
    OpenBranch(run, UserBranch());
    // The general provider, not the last document's: the order reads the currency and the user.
    PrintWith(qrRpt20, amount > Currency() ? QStringLiteral("mrp22.lrf") : QStringLiteral("mrp23.lrf"));
}

// ---------------------------------------------------------------- the providers

bool TRDM::Rpt5_GetValue(const QString& name, QVariant& value)
{
    const bool column = qrRpt5->Active() && UdsRowIndex >= 0 && UdsRowIndex < qrRpt5->FieldCount();
    if (name == QLatin1String("vCnd"))
        value = Rpt04Caption(PrnChoices().rgRpt04);
    else if (name == QLatin1String("vSthLst"))
        value = RptSelText;
    else if (name == QLatin1String("vShowTtl"))
        value = RptSelText2 == QLatin1String("Y");
    else if (name == QLatin1String("vHdr") && column)
        value = qrRpt5->Fields().at(UdsRowIndex)->DisplayName();
    else if (name == QLatin1String("vVal") && column)
        value = qrRpt5->Fields().at(UdsRowIndex)->Value();
    else
        return false;
    return true;
}

bool TRDM::Rpt6_GetValue(const QString& name, QVariant& value)
{
    if (name != QLatin1String("vSelClnt"))
        return PeriodValue(name, value);
    // With "Клиент" and no client chosen the report lists the rows without one, and says so.
    const TPrnChoices& choices = PrnChoices();
    if (!choices.cbRpt10_Clnt)
        value = frm_rdm::rs020.text();
    else if (choices.edRpt10_Clnt.key == 0 || choices.edRpt10_Clnt.text.isEmpty())
        value = frm_rdm::rs017.text();
    else
        value = choices.edRpt10_Clnt.text;
    return true;
}

bool TRDM::Rpt11_GetValue(const QString& name, QVariant& value)
{
    const TPrnChoices& choices = PrnChoices();
    if (name == QLatin1String("vSelDstPay")) {
        value = RptSelText;
    } else if (name == QLatin1String("vSelClnt")) {
        if (!choices.cbRpt10_Clnt)
            value = QStringLiteral("-");
        else if (choices.edRpt10_Clnt.key == 0 || choices.edRpt10_Clnt.text.isEmpty())
            value = frm_rdm::rs017.text();
        else
            value = choices.edRpt10_Clnt.text;
    } else {
        return PeriodValue(name, value);
    }
    return true;
}
