#pragma once
// The fiscal receipt window: shows the prepared receipt rows of the report module (qrRpt20_0)
// and prints them on the fiscal register as a cash or a card payment. After a printed receipt
// it keeps the payment kind and the receipt's number, which callers append to a money row's
// note, and, when asked (cbToManyTab), records the payment as a money row of the repair or the
// warehouse document that the main window shows.
//
// Modal results: 1 (OK) a receipt was printed, 3 (Abort) printing failed, 2 (Cancel) the window
// was closed without printing.
#include "core/fiscalreceipts.h"
#include "platform/dataset/datasource.h"

#include <QDialog>
#include <QPointer>
#include <QString>
#include <QVariant>

class QCheckBox;
class QGroupBox;
class QPushButton;
class TwudloDBGrid;

// The payment of the last printed receipt; both empty until one was printed.
struct TFRDocInfo {
    QString PayKind;  // "Наличными" or "Безналичными"
    QString DocN;  // the register's last document number, "-" when it could not be read
};

// What the documents ask of the main window, so that they know no window of it: the page it
// shows and its repair list's order filter (the documents of the print dialog follow them), and
// a printed payment recorded as a money row. By default the main window's pages answer through
// the command registry; tests install their own.
class IFPrnMoneyBridge {
public:
    enum class TPage { Other, RepairList, RepairCard, Warehouse, Money, Orders, Shop };
    // The repair list's filter by order: checked or not, and the order chosen (Null: none).
    struct TOrderFilter {
        bool on = false;
        QVariant key;
    };
    virtual ~IFPrnMoneyBridge() = default;
    virtual TPage ShownPage() const = 0;
    virtual TOrderFilter ListOrderFilter() const = 0;
    // One money row of the repair for its parts and works, the note ending with the receipt's text.
    virtual void AddRepairPayment(const QString& receiptText) = 0;
    // The money row of the warehouse document's add item, the note ending with the receipt's text.
    virtual void AddWarehousePayment(const QString& receiptText) = 0;

    // The repair list or the repair card: the documents of one repair print its current repair.
    static bool ShowsRepair(TPage page) { return page == TPage::RepairList || page == TPage::RepairCard; }
};
IFPrnMoneyBridge* FPrnMoneyBridge();
// Null: the main window's pages through the command registry again.
void SetFPrnMoneyBridge(IFPrnMoneyBridge* bridge);

class TfrmFPrn : public QDialog {
    Q_OBJECT
public:
    static constexpr int mrAbort = 3;

    explicit TfrmFPrn(QWidget* parent = nullptr);  // FormCreate
    ~TfrmFPrn() override;  // FormDestroy

    TDataSource ds;
    TwudloDBGrid* dbg = nullptr;
    QCheckBox* cbToManyTab = nullptr;
    QGroupBox* gbPrn = nullptr;
    QPushButton* btCash = nullptr;
    QPushButton* btCard = nullptr;

    TFRDocInfo FRDocInfo;
    // "<payment kind>; Чек ФР № <number>".
    QString FRDocInfo_ToStr() const;

    // Shows the receipt rows of the report module and waits: the modal result. The rows' source
    // (the mode of the receipt rows and its key; 0: not told) is checked for a receipt issued
    // already: a payment gets one receipt on the register (core/fiscalreceipts.h).
    int ShowModal(int sourceMode = 0, const QVariant& sourceKey = QVariant());
    // The buttons show the total of the rows, or why there is nothing to print: no amount above
    // zero, or the receipt the source has already.
    void UpdateButtons();
    void btPrnClick(QPushButton* sender);

protected:
    void showEvent(QShowEvent* event) override;  // FormShow
    void reject() override;  // closing without printing

private:
    // Records the printed payment on the page the main window shows.
    void AddMoneyRow();
    // The receipt the source of the rows has already (none when the source is not told).
    TIssuedReceipt IssuedForSource() const;

    int m_sourceMode = 0;
    QVariant m_sourceKey;
};

extern QPointer<TfrmFPrn> frmFPrn;

// The start's step: the register is connected when the workplace uses it; a register that
// cannot be connected now is connected again by the receipt window, so the error is dropped.
void ConnectFRAtStart();

// Fills the start's slots "frmFPrn" (the window) and "ConnectFR" (ConnectFRAtStart, the
// register freed at exit).
void InstallFPrnWindow();
