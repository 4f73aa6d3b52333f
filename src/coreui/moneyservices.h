#pragma once
// The services the money windows of two layers offer each other through the command registry:
// the documents' cash posting dialog serves the main window's money pages, and the main
// window's pages record a payment that the documents' receipt window printed and tell the
// documents what they show.
#include "coreui/commands.h"

#include <QString>
#include <QVariant>

class TDataSet;

// The cash posting dialog on a new money row (the dataset's current row, being inserted):
// 1 (OK) posts the row, any other result cancels it.
struct TCshRecRequest {
    TDataSet* dataSet = nullptr;
    QString amountField;
    QString destPayField;
    QString noteField;
    int mode = 0;  // 1 a repair, 4 a shop sale
    QVariant key;
};

namespace Services {
// The cash posting dialog (provided with it).
inline constexpr TService<int(const TCshRecRequest& request)> ShowCshRec{"ShowCshRec"};
// The name of the main window's page shown ("tsDvcLst", "tsDvc", "tsTMC", ...), provided by the
// main window.
inline constexpr TService<QString()> ShownMainPage{"ShownMainPage"};
// The repair list's filter by order: whether it is checked; the order chosen goes to key (Null
// for none). Provided by the repair list.
inline constexpr TService<bool(QVariant& key)> ListOrderFilter{"ListOrderFilter"};
// One money row of the repair the card shows, for its parts and works, the note ending with a
// printed receipt's text (provided by the card's money page).
inline constexpr TService<void(const QString& receiptText)> AddRepairPayment{"AddRepairPayment"};
// The money row of the open warehouse document's add item, the note ending with a printed
// receipt's text (provided by the document's money page).
inline constexpr TService<void(const QString& receiptText)> AddWarehousePayment{"AddWarehousePayment"};
}  // namespace Services
