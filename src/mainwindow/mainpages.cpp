// The pages of the main window in their order: the index is what Ctrl+digit selects, the name
// is what the rights and the keys address. A page not built yet stands as a placeholder with
// its name, caption and right until the page itself is built and takes its line.
#include "core/usrprm.h"
#include "mainwindow/avl/availabilitypage.h"
#include "mainwindow/card/repaircard.h"
#include "mainwindow/cash/cashpage.h"
#include "mainwindow/list/repairlistpage.h"
#include "mainwindow/ntf/ntfpage.h"
#include "mainwindow/orders/orderspage.h"
#include "mainwindow/pageregistry.h"
#include "mainwindow/shop/shoppage.h"
#include "mainwindow/warehouse/warehousepage.h"

void RegisterMainPages(TMainPageRegistry& registry)
{
    registry.Add<TRepairListPage>();  // tsDvcLst
    registry.Add<TRepairCard>();  // tsDvc
    registry.Add<TWarehousePage>();  // tsTMC
    registry.Add<TNotificationsPage>();  // tsNtf
    registry.Add<TCashPage>();  // tsCsh
    registry.Add<TAvailabilityPage>();  // tsAvlTMC
    registry.AddPlaceholder("tsTMCFoto", "Фото товаров");
    registry.Add<TOrdersPage>();  // tsOrd
    registry.Add<TShopPage>();  // tsShop
}
