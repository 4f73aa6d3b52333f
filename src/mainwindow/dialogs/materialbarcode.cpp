#include "mainwindow/dialogs/materialbarcode.h"

#include "controls/wudlodbgrid.h"
#include "core/cfgsettings.h"
#include "core/dm/warehouse.h"
#include "core/ops/addgoods.h"
#include "core/ops/anystockavailability.h"
#include "core/valuehelpers.h"
#include "mainwindow/card/materialspage.h"
#include "mainwindow/card/repaircard.h"
#include "mainwindow/dialogs/frm_bcode.h"
#include "mainwindow/dialogs/goodsbarcode.h"
#include "mainwindow/frm_main.h"
#include "mainwindow/kit/pagetexts.h"
#include "platform/dataset/prompter.h"
#include "platform/dataset/query.h"

#include <QEvent>
#include <QPointer>
#include <QScreen>
#include <QToolButton>

namespace {

// A scanner user waits longer for the availability (it shows stock and prices to check) than
// for the bare goods book.
constexpr int GoodsBookCountdown = 1;

// The search window's right and bottom edges on the main window's, kept on its screen; placed
// when it shows, with the size its contents give it then.
class TBottomRightPlacer : public QObject {
public:
    TBottomRightPlacer(QWidget& search, const QWidget& mainWindow) : QObject(&search), m_main(&mainWindow)
    {
        search.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show && m_main) {
            auto* search = static_cast<QWidget*>(watched);
            const QRect frame = m_main->frameGeometry();
            const QSize size = search->frameGeometry().size();
            QPoint at(frame.right() + 1 - size.width(), frame.bottom() + 1 - size.height());
            if (const QScreen* screen = m_main->screen()) {
                const QRect area = screen->availableGeometry();
                at.setX(qMax(area.left(), at.x()));
                at.setY(qMax(area.top(), at.y()));
            }
            search->move(at);
            search->removeEventFilter(this);
            deleteLater();
        }
        return false;
    }

private:
    QPointer<const QWidget> m_main;
};

// The availability of the default warehouse searched for goods whatever their stock; each code
// handed over and the one confirmed become materials. The list is closed afterwards, also when
// adding fails.
void addFromDefaultWarehouse(TfrmBCode& search, int warehouse)
{
    TQuery& avl = DMWarehouse->qrAvlTMC;
    const TAvailabilityOfAnyStock anyStock(avl);
    RunShowingErrors([&] { AddGoodsFromAvailabilityByBarcode(search, avl, warehouse); });
}

}  // namespace

void AddRepairMaterialsByBarcode(TCardMaterialsPage& page, TfrmBCode& search, const QWidget& mainWindow)
{
    if (!DMWarehouse || !page.btRprTMCBC->isEnabled())
        return;
    new TBottomRightPlacer(search, mainWindow);  // lives until the window shows
    const int warehouse = NvlInt(Cfg().lcbDfltSth);
    if (Cfg().cbNotUseTMCSelForm && warehouse != 0) {
        addFromDefaultWarehouse(search, warehouse);
    } else {
        TDataSet& goodsBook = DMWarehouse->tbTMC;
        if (!goodsBook.Active())
            goodsBook.Open();
        const int goods = search.ShowBCodeSearch(goodsBook, QStringLiteral("TMCID"), {"TMCArt", "TMCNm"},
                                                 {frm_main::rs054, frm_main::rs055}, GoodsBookCountdown, {});
        if (goods != 0)
            page.AddMaterialOfGoods(goods);
    }
    page.dbgTMC->setFocus();
}

void ConnectMaterialBarcodeSearch(TfrmMain& window)
{
    auto* card = qobject_cast<TRepairCard*>(window.Page(QStringLiteral("tsDvc")));
    if (!card)
        return;
    const QPointer<TCardMaterialsPage> page(card->tsDvcTMC);
    const QPointer<TfrmMain> main(&window);
    page->AddRepairMaterialByBarcode = [page, main] {
        if (page && main && frmBCode)
            RunShowingErrors([&] { AddRepairMaterialsByBarcode(*page, *frmBCode, *main); });
    };
}
