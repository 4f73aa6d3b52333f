#pragma once
// The goods photo page tsTMCFoto ("Фото товаров"): a goods item chosen by name or from the goods
// tree book, and the pictures kept in its folder, which the staff add, rename and delete there.
// The list of goods is read when the page is shown and let go, with the pictures, when it is
// left; goods added or renamed meanwhile by this copy show at once.
#include "mainwindow/kit/pagebase.h"
#include "platform/dataset/datasource.h"

class QToolButton;
class TTableWatch;
class TframDBImgLst;
class TwudloDBLookupEdit;

class TGoodsPhotosPage : public TMainPage {
    Q_OBJECT
public:
    explicit TGoodsPhotosPage(IMainShell& shell);

    TwudloDBLookupEdit* lcbTMCFotoTMC = nullptr;
    QToolButton* btTMCFotoHB = nullptr;
    TframDBImgLst* framTMCImgLst = nullptr;

    void tsTMCFotoShow();
    void tsTMCFotoHide();
    void lcbTMCFotoTMCChange();
    void btTMCFotoHBClick();

    void Entered(TMainPage* previous) override;
    void Left(TMainPage* next) override;
    QWidget* MainControl() const override;
    void UpdateCommandAvailability() override;

private:
    // Reads the goods list anew, the chosen goods kept.
    void refreshGoods();

    TDataSource dsTMCFotoLst;  // the goods list while the page is shown
    TTableWatch* m_goodsWatch = nullptr;
};
