#pragma once
// The data module's money: the money rows of the current repair (qrDvcCsh), of the current
// warehouse document (qrTMCDoc_Csh) and the journal of all money (qrCshAll), the payment
// purposes, and the measure units of the fiscal register. The default purposes (program-wide
// and a user's own) are in moneydefaults.h.
//
// A money row: a positive amount is income, a negative one an expense. New rows take the date
// and the user's "other" purpose; deleting asks with the amount; the totals of the repair or
// document are read again after a change; a payment that settles a repair may open its act.
#include "core/dm/dmpart.h"
#include "platform/currency.h"
#include "platform/dataset/datasource.h"
#include "platform/dataset/hzdataset.h"
#include "platform/dataset/memdataset.h"
#include "platform/dataset/query.h"
#include "platform/dataset/updatesql.h"

#include <QString>
#include <QStringList>
#include <QVariant>

class TDMMoney : private TDataModulePart {
public:
    explicit TDMMoney(TDM& dm);

    // ---- payment purposes (sorted by name)
    THZTable tbDestPay{&m_db, QStringLiteral("DestPay"), QStringLiteral("tbDestPay")};
    TDataSource dsDestPay{&tbDestPay};

    // ---- money rows
    THZQuery qrDvcCsh{&m_db, QStringLiteral("qrDvcCsh")};
    TDataSource dsDvcCsh{&qrDvcCsh};
    THZQuery qrTMCDoc_Csh{&m_db, QStringLiteral("qrTMCDoc_Csh")};
    TDataSource dsTMCDoc_Csh{&qrTMCDoc_Csh};
    THZQuery qrCshAll{&m_db, QStringLiteral("qrCshAll")};
    TUpdateSQL usCshAll;
    TDataSource dsCshAll{&qrCshAll};

    // The measure units the fiscal register knows (ID, Nm).
    TMemDataSet bdsFRUnt{QStringLiteral("bdsFRUnt")};
    void FillFRUnits();

    // ---- texts
    // An amount in the general number form (no group separators, no trailing zeros).
    static QString GeneralAmountText(Currency amount);
    // The operation of an amount: income, expense, or '' for 0 and Null.
    static QString OperationText(const QVariant& amount);

    // ---- events
    void qrDvcCshBeforeInsert(TDataSet& ds);
    void qrDvcCshAfterInsert(TDataSet& ds);
    void qrDvcCshBeforePost(TDataSet& ds);
    void qrDvcCshAfterPost(TDataSet& ds);
    void qrDvcCshBeforeDelete(TDataSet& ds);
    void qrDvcCshAfterDelete(TDataSet& ds);
    void qrDvcCshCalcFields(TDataSet& ds);
    void qrTMCDoc_CshBeforeInsert(TDataSet& ds);
    void qrTMCDoc_CshAfterInsert(TDataSet& ds);
    void qrTMCDoc_CshBeforePost(TDataSet& ds);
    void qrTMCDoc_CshAfterPost(TDataSet& ds);  // also after a delete
    void qrTMCDoc_CshBeforeDelete(TDataSet& ds);
    void qrTMCDoc_CshCalcFields(TDataSet& ds);
    void qrCshAllAfterInsert(TDataSet& ds);
    void qrCshAllBeforePost(TDataSet& ds);
    void qrCshAllBeforeDelete(TDataSet& ds);
    void qrCshAllCalcFields(TDataSet& ds);

    // Once, when the whole module is built: statements, fields and events.
    void WireMoneyRules();

private:
    // A new row: dated now, the references the view does not fix cleared, the user's "other"
    // purpose.
    void NewMoneyRow(TDataSet& ds, const QStringList& clearedReferences);
    void ConfirmMoneyDelete(TDataSet& ds);
    void MoneyRowTexts(TDataSet& ds);
    void AddMoneyRowFields(TDataSet& ds);
};

TDMMoney* MoneyPartOfDM();
inline constexpr TPartHandle<TDMMoney> DMMoney{&MoneyPartOfDM};
