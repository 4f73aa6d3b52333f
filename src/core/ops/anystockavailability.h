#pragma once
// The goods availability list opened for every goods item, whatever its stock: searching by a
// scanned code and reading a goods item's prices both need the rows the stock filter hides.
#include "platform/dataset/query.h"

#include <QString>

// While it lives the list matches every name and shows out-of-stock rows; on leaving (also by an
// exception) the list is closed and filtered as before.
class TAvailabilityOfAnyStock {
public:
    explicit TAvailabilityOfAnyStock(TQuery& avl) : m_avl(avl), m_filtered(avl.Filtered())
    {
        m_avl.ParamByName(QStringLiteral("[pTMCNm]")).Value = QStringLiteral("%");
        m_avl.SetFiltered(false);
    }
    ~TAvailabilityOfAnyStock()
    {
        m_avl.Close();
        m_avl.SetFiltered(m_filtered);
    }
    TAvailabilityOfAnyStock(const TAvailabilityOfAnyStock&) = delete;
    TAvailabilityOfAnyStock& operator=(const TAvailabilityOfAnyStock&) = delete;

private:
    TQuery& m_avl;
    bool m_filtered;
};
