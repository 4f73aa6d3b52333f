#include "mainwindow/dialogs/barcodescans.h"

#include "core/dm/warehouse.h"
#include "core/ops/addgoods.h"
#include "core/ops/anystockavailability.h"
#include "coreui/goodsservices.h"
#include "coreui/kit/pagetexts.h"
#include "coreui/startup.h"
#include "mainwindow/dialogs/frm_bcode.h"
#include "platform/dataset/prompter.h"
#include "platform/dataset/query.h"
#include "platform/dataset/table.h"

#include <QEvent>
#include <QPointer>
#include <QScreen>

namespace {

// A scanner user waits longer for the availability (it shows stock and prices to check) than
// for the bare goods table.
constexpr int AvailabilityCountdown = 3;
constexpr int GoodsCountdown = 1;

// The search window beside the anchor: its left edge at the anchor's, its middle at the
// anchor's middle, kept on the anchor's screen.
void placeBeside(QWidget& search, const QWidget& anchor)
{
    if (!search.testAttribute(Qt::WA_Resized))
        search.adjustSize();
    const QPoint topLeft = anchor.mapToGlobal(QPoint(0, 0));
    QPoint at(topLeft.x(), topLeft.y() + anchor.height() / 2 - search.height() / 2);
    if (const QScreen* screen = anchor.screen()) {
        const QRect area = screen->availableGeometry();
        at.setX(qBound(area.left(), at.x(), qMax(area.left(), area.right() - search.width())));
        at.setY(qBound(area.top(), at.y(), qMax(area.top(), area.bottom() - search.height())));
    }
    search.move(at);
}

// The search window's right and bottom edges on those of the anchor's window, kept on its
// screen; placed when it shows, with the size its contents give it then.
class TCornerPlacer : public QObject {
public:
    TCornerPlacer(QWidget& search, const QWidget& window) : QObject(&search), m_window(&window)
    {
        search.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show && m_window) {
            auto* search = static_cast<QWidget*>(watched);
            const QRect frame = m_window->frameGeometry();
            const QSize size = search->frameGeometry().size();
            QPoint at(frame.right() + 1 - size.width(), frame.bottom() + 1 - size.height());
            if (const QScreen* screen = m_window->screen()) {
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
    QPointer<const QWidget> m_window;
};

// The search window over the middle of the anchor's window.
void placeCentred(QWidget& search, const QWidget& window)
{
    if (!search.testAttribute(Qt::WA_Resized))
        search.adjustSize();
    const QRect frame = window.frameGeometry();
    search.move(frame.center() - QPoint(search.width() / 2, search.height() / 2));
}

void place(TfrmBCode& search, const TBarcodeScan& scan)
{
    if (!scan.anchor)
        return;
    if (scan.place == TBarcodeSearchPlace::BesideAnchor)
        placeBeside(search, *scan.anchor);
    else if (scan.place == TBarcodeSearchPlace::AnchorWindowCentre)
        placeCentred(search, *scan.anchor->window());
    else
        new TCornerPlacer(search, *scan.anchor->window());  // lives until the window shows
}

// The availability searched for goods whatever their stock; each code handed over with F10 and
// the goods confirmed on closing go into the target's rows. The list is closed afterwards, also
// when adding fails.
void scanIntoRows(TfrmBCode& search, const TBarcodeScan& scan)
{
    if (!DMWarehouse)
        return;
    place(search, scan);
    TQuery& avl = DMWarehouse->qrAvlTMC;
    const TAvailabilityOfAnyStock anyStock(avl);
    const QStringList fields{"TMCArt", "TMCNm", "Avl", "Prc", "PrcIn"};
    const QStringList captions{frm_main::rs054, frm_main::rs055, frm_main::rs056, frm_main::rs057, frm_main::rs058};
    const TGoodsTarget target = scan.target;
    const int goods = search.ShowBCodeSearch(avl, QStringLiteral("[pTMCID]"), QStringLiteral("[pSthID]"), scan.warehouse,
                                             QStringLiteral("TMCID"), fields, captions, AvailabilityCountdown,
                                             [&avl, target] { RunShowingErrors([&] { AddGoodsByBarcode(target, avl); }); });
    if (goods != 0)
        AddGoodsByBarcode(target, avl);
}

// The goods table searched for the goods a code names.
int scanGoodsKey(TfrmBCode& search, const TBarcodeScan& scan)
{
    if (!DMWarehouse)
        return 0;
    place(search, scan);
    TDataSet& goodsTable = DMWarehouse->tbTMC;
    if (!goodsTable.Active())
        goodsTable.Open();
    return search.ShowBCodeSearch(goodsTable, QStringLiteral("TMCID"), {"TMCArt", "TMCNm"}, {frm_main::rs054, frm_main::rs055},
                                  GoodsCountdown, {});
}

}  // namespace

void ProvideBarcodeScans(TfrmBCode& search)
{
    const QPointer<TfrmBCode> window(&search);
    Commands().Provide(
        Services::ScanGoodsIntoRows,
        [window](const TBarcodeScan& scan) {
            if (window)
                scanIntoRows(*window, scan);
        },
        &search);
    Commands().Provide(
        Services::ScanGoodsKey, [window](const TBarcodeScan& scan) { return window ? scanGoodsKey(*window, scan) : 0; }, &search);
}

void InstallBCodeWindow()
{
    Startup::SetCreationSlot(QStringLiteral("frmBCode"), [] {
        frmBCode = new TfrmBCode(Startup::MainForm());
        ProvideBarcodeScans(*frmBCode);
        return frmBCode.data();
    });
}
