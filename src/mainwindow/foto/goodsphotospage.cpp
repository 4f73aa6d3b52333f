/*
 * Lets the user pick a goods item, from the lookup or from the goods book, and shows the pictures
 * in that item's folder in the image-list frame. Entering the page reopens the goods list and
 * binds it to the lookup, then loads the pictures for whatever key the lookup still holds. Leaving
 * unbinds and closes the list and empties and disables the frame. A watch on the TMC table reads
 * the list again while it is open, and each read discards the notices already pending.
 */
#include "mainwindow/foto/goodsphotospage.h"

#include "controls/wudlodblookupedit.h"
#include "core/dm/warehouse.h"
#include "core/frm_main_rs.h"
#include "core/gunit.h"
#include "core/valuehelpers.h"
#include "core/waitscope.h"
#include "coreui/kit/goodsbook.h"
#include "coreui/pictures/fram_dbimglst.h"
#include "coreui/tablewatch.h"
#include "mainwindow/kit/fieldwidgets.h"
#include "platform/dataset/prompter.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

TGoodsPhotosPage::TGoodsPhotosPage(IMainShell& shell)
    : TMainPage(shell, QStringLiteral("tsTMCFoto"), QStringLiteral("Фото товаров"))
{
    auto* layout = new QVBoxLayout(this);
    auto* choice = new QHBoxLayout;
    lcbTMCFotoTMC = CardLookupEdit(this, "lcbTMCFotoTMC", "Nm", "TMCID");
    lcbTMCFotoTMC->setAccessibleName(QStringLiteral("Товар"));
    lcbTMCFotoTMC->SetSearchOnlyFromBegin(false);
    lcbTMCFotoTMC->OnChangedKeyValue = [this](TwudloCustomDBLookupEdit&) { RunShowingErrors([this] { lcbTMCFotoTMCChange(); }); };
    btTMCFotoHB = CardToolButton(this, "btTMCFotoHB", QStringLiteral("..."), QStringLiteral("Выбрать из справочника..."));
    connect(btTMCFotoHB, &QToolButton::clicked, this, [this] { RunShowingErrors([this] { btTMCFotoHBClick(); }); });
    choice->addWidget(lcbTMCFotoTMC, 1);
    choice->addWidget(btTMCFotoHB);
    layout->addLayout(choice);

    framTMCImgLst = Named(new TframDBImgLst(this), "framTMCImgLst");
    framTMCImgLst->Settings = &LocalSettings();
    // The frame stays unusable until a goods item with a non-zero key is chosen.
    framTMCImgLst->SetEnabledState(false);
    layout->addWidget(framTMCImgLst, 1);

    // Goods added, renamed or made folders elsewhere in this copy change the list.
    m_goodsWatch = new TTableWatch(this, {QStringLiteral("TMC")}, [this](const TChangeNotices&) { refreshGoods(); });
}

void TGoodsPhotosPage::UpdateCommandAvailability() { btTMCFotoHB->setEnabled(BooksAvailable()); }

void TGoodsPhotosPage::Entered(TMainPage*)
{
    RunShowingErrors([this] { tsTMCFotoShow(); });
}

void TGoodsPhotosPage::Left(TMainPage*) { tsTMCFotoHide(); }

QWidget* TGoodsPhotosPage::MainControl() const { return lcbTMCFotoTMC; }

void TGoodsPhotosPage::tsTMCFotoShow()
{
    // Without the warehouse data module there is no list to open, so the page stays empty.
    if (!DMWarehouse)
        return;
    {
        const TWaitScope wait(frm_main::rs015, true);
        TDataSet& list = DMWarehouse->qrTMCFotoLst;
        list.Close();
        list.Open();
        dsTMCFotoLst.SetDataSet(&list);
        lcbTMCFotoTMC->SetLookupSource(&dsTMCFotoLst);
        // Notices that came before this read would only read the same list again.
        m_goodsWatch->Discard();  // read just now
    }
    // Called directly so that a key the lookup kept from an earlier visit shows its pictures
    // again.
    lcbTMCFotoTMCChange();
}

void TGoodsPhotosPage::tsTMCFotoHide()
{
    if (DMWarehouse) {
        lcbTMCFotoTMC->SetLookupSource(nullptr);
        dsTMCFotoLst.SetDataSet(nullptr);
        DMWarehouse->qrTMCFotoLst.Close();
    }
    // Thumbnails are stopped before the list and source they draw from are cleared.
    framTMCImgLst->StopThumbs();
    framTMCImgLst->ClearList();
    framTMCImgLst->ClearSource();
    framTMCImgLst->SetEnabledState(false);
}

void TGoodsPhotosPage::lcbTMCFotoTMCChange()
{
    // Disabled first, so a null key (NvlInt gives 0) returns with the frame unusable.
    framTMCImgLst->SetEnabledState(false);
    const int goods = NvlInt(lcbTMCFotoTMC->KeyValue());
    if (goods == 0)
        return;
    framTMCImgLst->StopThumbs();
    framTMCImgLst->ClearList();
    framTMCImgLst->ClearSource();
    // For example, goods 42 gives the folder PrtDir + "42/".
    framTMCImgLst->SetFolder(PrtDir + QString::number(goods) + QLatin1Char('/'));
    framTMCImgLst->FillList();
    framTMCImgLst->StartThumbs();
    framTMCImgLst->SetEnabledState(true);
}

void TGoodsPhotosPage::btTMCFotoHBClick()
{
    if (!DMWarehouse || !BooksAvailable())
        return;
    // The book opens on the current goods; 0 means the user chose nothing.
    const int chosen = NvlInt(PickFromBook(GoodsBookRequest(NvlInt(lcbTMCFotoTMC->KeyValue()))));
    if (chosen == 0)
        return;
    TDataSet& list = DMWarehouse->qrTMCFotoLst;
    if (list.Active() && !list.Locate(QStringLiteral("TMCID"), chosen)) {
        // Goods created in the book are not in the list read before it opened.
        const TWaitScope wait(frm_main::rs015, true);
        list.Refresh();
        m_goodsWatch->Discard();
    }
    lcbTMCFotoTMC->SetKeyValue(chosen);
}

void TGoodsPhotosPage::refreshGoods()
{
    if (!DMWarehouse || !DMWarehouse->qrTMCFotoLst.Active())
        return;
    // The list follows the goods; the chosen goods and its pictures stay while it is there.
    const QVariant chosen = lcbTMCFotoTMC->KeyValue();
    TDataSet& list = DMWarehouse->qrTMCFotoLst;
    list.Refresh();
    // Goods deleted (their pictures went with them) or made a folder leave nothing to show.
    if (!IsNullValue(chosen) && !list.Locate(QStringLiteral("TMCID"), chosen))
        lcbTMCFotoTMC->SetKeyValue(QVariant());
}
