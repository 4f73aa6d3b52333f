#include "app/goodsglue.h"

#include "core/dm/warehouse.h"
#include "core/ops/addgoods.h"
#include "core/valuehelpers.h"
#include "coreui/startup.h"
#include "mainwindow/card/materialspage.h"
#include "mainwindow/card/repaircard.h"
#include "mainwindow/dialogs/frm_tmcsel.h"
#include "mainwindow/frm_main.h"
#include "mainwindow/goodsplace.h"
#include "mainwindow/kit/goodsbook.h"
#include "mainwindow/kit/pagetexts.h"
#include "mainwindow/warehouse/warehousepage.h"
#include "refbooks/menu/cardbookpicker.h"

void InstallGoodsSelection()
{
    // The goods selection picks from the goods book (no pick call-back there).
    InstallTMCSelWindow([](TfrmTMCSel& window) {
        window.GoodsBook = [owner = &window](int initialKey, bool& modified) {
            modified = false;
            const TCardBookRequest request = GoodsBookRequest(initialKey);
            return NvlInt(PickFromReferenceBook(owner, request));
        };
        // The warehouse page picks the goods of its write-offs and transfers with it.
        auto* main = qobject_cast<TfrmMain*>(Startup::MainForm());
        if (auto* page = main ? main->PageOf<TWarehousePage>() : nullptr)
            page->SelectGoods = [](int& goods, int& warehouse, double& quantity, Currency& price, Currency* purchase,
                                   TWarehousePage::TAddGoods add) {
                if (!frmTMCSel)
                    return 0;
                return frmTMCSel->SelectTMC(goods, warehouse, &quantity, price, false, purchase, std::move(add));
            };
        // The card's materials choose a row's goods here; picks while it stays open are added.
        if (auto* card = main ? qobject_cast<TRepairCard*>(main->Page(QStringLiteral("tsDvc"))) : nullptr)
            card->tsDvcTMC->SelectGoods = [owner = &window](int& goods, int& warehouse, double& quantity, Currency& price) {
                return owner->SelectTMC(goods, warehouse, &quantity, price, true, nullptr, AddPickedGoods);
            };
    });
    // Goods picked or scanned go where the user stands: the warehouse document's rows, the card's
    // materials or works tab.
    SetGoodsPlaceProvider([] {
        auto* main = qobject_cast<TfrmMain*>(Startup::MainForm());
        return main ? GoodsPlaceOf(*main) : TGoodsPlace{};
    });
}
