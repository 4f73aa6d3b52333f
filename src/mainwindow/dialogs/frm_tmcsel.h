#pragma once
// The goods selection window "Поиск материалов": finds goods in stock (by name, by a goods item
// or by the analogue group of the analogues window) and hands one back with its warehouse, price and quantity. The
// warehouse page and the repair card pick rows with it (the service SelectGoods), and may add
// goods one by one without closing it into the rows they name; the tool bar's goods search
// opens it in a search-only mode. The window reads the availability through a query of its own,
// opened while it runs, so that no other list of the program is touched.
#include "controls/numberspinbox.h"
#include "platform/currency.h"
#include "platform/dataset/datasource.h"
#include "platform/dataset/hzdataset.h"
#include "platform/dataset/query.h"
#include "platform/dataset/updatesql.h"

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

// A price box: money as it is entered, to the currency's cents (platform/moneyentry.h).
class TCalcEdit : public TNumberSpinBox {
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
    TNumberSpinBox* edQnt = nullptr;
    TCalcEdit* edPrc = nullptr;
    QPushButton *btAddToCurrDoc = nullptr, *btOk = nullptr, *btCancel = nullptr;

    // ---- the window's own list of goods items for the goods editor
    TReadOnlyQuery qrTMC;
    TDataSource dsTMC{&qrTMC};
    // ---- the window's own availability of goods per warehouse: the data module's statement,
    // parameters and stock filter (qrAvlTMC), open while the window runs
    THZQuery qrAvlTMC;
    TUpdateSQL udsAvlTMC;
    TDataSource dsAvlTMC{&qrAvlTMC};

    void btAddToCurrDocClick();
    void btTMCSelClick();
    void dbgTMCLstDblClick();
    void lcbSthChangeKeyValue();
    // What the analogues window opened from the list's analogue column tells.
    void CmptbPrt_CallBack(int kind, const void* argument);

    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void buildControls();
    void ShowGoodsName();
    void CheckWarehouse();
    void edPrcChange();
    bool ConfirmZeroPrice();
    // The availability as the data module defines it; the row's goods name shown as the list
    // moves.
    void prepareAvailability();
    // The Jet parameters of the statement, set again whenever the list closes.
    void resetAvailabilityParams();

    TAddCallback m_addCallback;
    bool m_firstActivation = true;
    bool m_waitHeld = false;  // SelectTMC holds the busy window until the window opens
    bool m_analogueMode = false;  // the list shows the analogue group of the analogues window
};

// The goods selection while it exists (created at start).
extern QPointer<TfrmTMCSel> frmTMCSel;

// The window serves the pages: the service SelectGoods, its additions going into the rows the
// caller names.
void ProvideGoodsSelection(TfrmTMCSel& window);

// Gives the start its frmTMCSel window, serving the pages once created.
void InstallTMCSelWindow();
