#pragma once
// The data module's money: the payment purposes and the measure units of the fiscal register.
// The rules of money rows and receipts come with the cash pages.
#include "core/dm/dmpart.h"
#include "platform/dataset/hzdataset.h"
#include "platform/dataset/memdataset.h"

class TDMMoney : private TDataModulePart {
public:
    explicit TDMMoney(TDM& dm);

    THZTable tbDestPay{&m_db, QStringLiteral("DestPay"), QStringLiteral("tbDestPay")};
    // The measure units the fiscal register knows (ID, Nm).
    TMemDataSet bdsFRUnt{QStringLiteral("bdsFRUnt")};
    void FillFRUnits();
};

TDMMoney* MoneyPartOfDM();
inline constexpr TPartHandle<TDMMoney> DMMoney{&MoneyPartOfDM};
