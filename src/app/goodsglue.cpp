#include "app/goodsglue.h"

#include "core/dm/warehouse.h"
#include "core/ops/addgoods.h"
#include "core/valuehelpers.h"
#include "coreui/startup.h"
#include "mainwindow/card/cardsubpage.h"
#include "mainwindow/card/materialspage.h"
#include "mainwindow/card/repaircard.h"
#include "mainwindow/dialogs/frm_tmcsel.h"
#include "mainwindow/frm_main.h"
#include "mainwindow/frm_main_rs.h"
#include "refbooks/menu/cardbookpicker.h"

void InstallGoodsSelection()
{
    // The goods selection picks from the goods book (no pick call-back there).
    InstallTMCSelWindow([](TfrmTMCSel& window) {
        window.GoodsBook = [owner = &window](int initialKey, bool& modified) {
            modified = false;
            TCardBookRequest request;
            request.dataSet = &DMWarehouse->tbTMC;
            request.fields = QStringList{"TMCArt", "TMCNm", "luUnt", "Dsc"};
            request.captions = QStringList{frm_main::rs016, frm_main::rs017, frm_main::rs080, frm_main::rs059};
            request.caption = frm_main::rs018;
            request.section = QStringLiteral("TMCHB");
            request.keyField = QStringLiteral("TMCID");
            request.parentField = QStringLiteral("UpID");
            request.folderField = QStringLiteral("IsFld");
            request.textField = QStringLiteral("TMCNm");
            request.kind = TCardBookKind::Tree;
            request.initialKey = initialKey;
            request.editRight = 31;
            return NvlInt(PickFromReferenceBook(owner, request));
        };
        // The card's materials choose a row's goods here; picks while it stays open are added.
        if (auto* main = qobject_cast<TfrmMain*>(Startup::MainForm()))
            if (auto* card = qobject_cast<TRepairCard*>(main->Page(QStringLiteral("tsDvc"))))
                card->tsDvcTMC->SelectGoods = [owner = &window](int& goods, int& warehouse, double& quantity, Currency& price) {
                    return owner->SelectTMC(goods, warehouse, &quantity, price, true, nullptr, AddPickedGoods);
                };
    });
    // Goods picked or scanned go where the user stands: the card's materials or works tab.
    SetGoodsPlaceProvider([] {
        auto* main = qobject_cast<TfrmMain*>(Startup::MainForm());
        auto* card = main ? qobject_cast<TRepairCard*>(main->Page(QStringLiteral("tsDvc"))) : nullptr;
        if (!card || main->ActivePage() != card || !card->ActiveSubPage())
            return TGoodsPlace{};
        const QString tab = card->ActiveSubPage()->objectName();
        if (tab == QLatin1String("tsDvcTMC"))
            return TGoodsPlace{TGoodsTarget::RepairMaterials, {}};
        if (tab == QLatin1String("tsWrk"))
            return TGoodsPlace{TGoodsTarget::RepairWorks, {}};
        return TGoodsPlace{};
    });
}
