/*
 * Reads which main-window page and tab are active to decide where picked goods go. The warehouse
 * page is checked first and wins while its document tab is open. Otherwise only the repair card's
 * materials or works sub-page, matched by object name, gives a target.
 */
#include "mainwindow/goodsplace.h"

#include "controls/wudlodblookupedit.h"
#include "controls/wudlopagecontrol.h"
#include "mainwindow/card/cardsubpage.h"
#include "mainwindow/card/repaircard.h"
#include "mainwindow/frm_main.h"
#include "mainwindow/warehouse/warehousepage.h"

TGoodsPlace GoodsPlaceOf(TfrmMain& main)
{
    // The warehouse page's document tab: the rows of the open document, from the warehouse its
    // editor shows.
    auto* warehouse = main.PageOf<TWarehousePage>();
    if (warehouse && main.ActivePage() == warehouse && warehouse->pcTMCDoc->ActivePage() == warehouse->tsTMCDoc)
        return TGoodsPlace{TGoodsTarget::DocumentRows, warehouse->lcbSth->KeyValue()};
    auto* card = qobject_cast<TRepairCard*>(main.Page(QStringLiteral("tsDvc")));
    // With no card, another page active, or no sub-page, the answer is a default place, which
    // means nowhere.
    if (!card || main.ActivePage() != card || !card->ActiveSubPage())
        return TGoodsPlace{};
    const QString tab = card->ActiveSubPage()->objectName();
    if (tab == QLatin1String("tsDvcTMC"))
        return TGoodsPlace{TGoodsTarget::RepairMaterials, {}};
    if (tab == QLatin1String("tsWrk"))
        return TGoodsPlace{TGoodsTarget::RepairWorks, {}};
    return TGoodsPlace{};
}
