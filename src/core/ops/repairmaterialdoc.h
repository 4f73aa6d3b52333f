#pragma once
// The goods chosen for the current material row of the open repair (a row being edited or
// inserted) and the repair's write-off document it belongs to.
#include "platform/currency.h"

// Writes goods, price and quantity into the current material row and puts it into the repair's
// document of the warehouse: the row stays in its document when that is the repair's document
// of the warehouse, goes into the repair's existing document of it otherwise; the row is left
// for the user to post. When the repair has no document of the warehouse yet, the document is
// created and the row written and posted in one transaction, so that neither stands alone.
void PutMaterialIntoRepairDoc(int sthID, int tmcID, Currency price, double quantity);

// The sale price of goods in a warehouse as the availability list (qrAvlTMC) gives it, whatever
// the stock; 0 when the list has no row for them. The list is left closed and filtered again.
Currency AvailablePrice(int sthID, int tmcID);
