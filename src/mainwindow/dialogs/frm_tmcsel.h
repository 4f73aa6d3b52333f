#pragma once
// The goods selection window "Поиск материалов": finds goods in stock (by name, by a goods item
// or, later, by analogue group) and hands one back with its warehouse, price and quantity. The
// warehouse page and the repair card pick rows with it, and may add goods one by one without
// closing it; the tool bar's goods search opens it in a search-only mode.
#include "platform/currency.h"
#include "platform/dataset/datasource.h"
#include "platform/dataset/query.h"

#include <QDialog>
#include <QDoubleSpinBox>
#include <QPointer>
#include <functional>

class QCheckBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QToolButton;
class TwudloDBLookupEdit;
class TwudloRxDBGrid;
class TDataSet;

// A price box: up to four decimals, shown with at least two.
class TCalcEdit : public QDoubleSpinBox {
    Q_OBJECT
public:
    explicit TCalcEdit(QWidget* parent = nullptr);
    QString textFromValue(double value) const override;
};

class TfrmTMCSel : public QDialog {
    Q_OBJECT
public:
    // Adds a goods line to the caller's rows while the window stays open (AddPickedGoods).
    using TAddCallback =
        std::function<void(int sthID, int tmcID, Currency price, double quantity, const Currency* purchasePrice)>;
    // Opens the goods tree book positioned on a key; returns the key chosen (0 none) and tells
    // whether the book changed anything. Installed with the reference books.
    using TGoodsBook = std::function<int(int initialKey, bool& modified)>;

    explicit TfrmTMCSel(QWidget* parent = nullptr);
    ~TfrmTMCSel() override;

    // The modal result (QDialog::Accepted, 1, when confirmed with OK). goods, warehouse and
    // price are in and out; quantity and purchasePrice are optional (null: not given, not asked).
    int SelectTMC(int& goods, int& warehouse, double* quantity, Currency& price, bool warehouseChangeable,
                  Currency* purchasePrice, TAddCallback addCallback);
    // The search-only opening of the tool bar.
    void ShowTMCSearch();
    // Runs the search with the filter controls as they stand.
    void SearchTMC();
    // Puts the goods into the goods editor, searches and stands on it (out-of-stock goods too).
    void ShowGoodsKey(int key);

    TGoodsBook GoodsBook;
    quint8 Mode = 2;  // 1 search only, 2 picking for new rows, 3 picking for an existing goods item

    // ---- controls
    QGroupBox* gbFltr = nullptr;
    TwudloDBLookupEdit* lcbTMC = nullptr;
    QToolButton *btTMCSel = nullptr, *btFndNow = nullptr;
    QCheckBox* cbOnlyAvl = nullptr;
    QLabel* lbSth = nullptr;
    TwudloDBLookupEdit* lcbSth = nullptr;
    QCheckBox* cbShowAllIfEmptyFltr = nullptr;
    QGroupBox* gbTMCLst = nullptr;
    TwudloRxDBGrid* dbgTMCLst = nullptr;
    QLabel* lbTMCNm = nullptr;
    QLabel *lbQty = nullptr, *lbPrc = nullptr;
    QDoubleSpinBox* edQnt = nullptr;
    TCalcEdit* edPrc = nullptr;
    QPushButton *btAddToCurrDoc = nullptr, *btOk = nullptr, *btCancel = nullptr;

    // ---- the window's own list of goods items for the goods editor
    TReadOnlyQuery qrTMC;
    TDataSource dsTMC{&qrTMC};

    void btAddToCurrDocClick();
    void btTMCSelClick();
    void dbgTMCLstDblClick();
    void lcbSthChangeKeyValue();

    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void buildControls();
    void ShowGoodsName();
    void CheckWarehouse();
    void edPrcChange();
    bool ConfirmZeroPrice();
    // The list's AfterScroll and AfterOpen show the row's goods name while the window is open.
    void SwapListHandlers();
    void RestoreListHandlers();

    TAddCallback m_addCallback;
    std::function<void(TDataSet&)> m_savedAfterScroll, m_savedAfterOpen;
    bool m_handlersSwapped = false;
    bool m_firstActivation = true;
    bool m_waitHeld = false;  // SelectTMC holds the busy window until the window opens
};

// The goods selection while it exists (created at start).
extern QPointer<TfrmTMCSel> frmTMCSel;

// Gives the start its frmTMCSel window; configure completes it once created (its goods book).
void InstallTMCSelWindow(std::function<void(TfrmTMCSel& window)> configure = {});
