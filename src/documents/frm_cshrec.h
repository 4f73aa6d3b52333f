#pragma once
// The cash posting dialog: confirms a payment that the caller has just appended as a money row
// (the dataset's current row, being inserted). It shows the amount, takes the money received
// and shows the change, lets the cashier choose the payment purpose, and finishes without a
// fiscal receipt or with one printed through the fiscal receipt window; the receipt's text
// then ends the row's note. The caller posts the row on OK and cancels it otherwise.
#include "platform/currency.h"
#include "platform/dataset/datasource.h"

#include <QDialog>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <functional>

class QDoubleSpinBox;
class QLabel;
class QPushButton;
class QToolButton;
class TDBEdit;
class TwudloDBLookupEdit;

class TfrmCshRec : public QDialog {
    Q_OBJECT
public:
    explicit TfrmCshRec(QWidget* parent = nullptr);  // FormCreate
    ~TfrmCshRec() override;  // FormDestroy

    TDataSource ds;
    TDBEdit* dbeToPay = nullptr;
    QDoubleSpinBox* edRecv = nullptr;
    QDoubleSpinBox* edRmd = nullptr;
    TwudloDBLookupEdit* lcbDestPay = nullptr;
    QToolButton* btDestPay_Clear = nullptr;
    QPushButton* btOK_FR = nullptr;
    QPushButton* btOK_NoFR = nullptr;
    QPushButton* btCancel = nullptr;
    // Shown when the payment's source has its fiscal receipt already: which one, and that no
    // second one is printed ("С чеком ФР" is off then).
    QLabel* lbIssuedReceipt = nullptr;

    // The dialog over the new money row of dataSet: mode 1 a repair, 4 a shop sale, with its key.
    // 1 (OK) when confirmed; 0 when the receipt rows could not be prepared (a warning said why;
    // the dialog was not shown); else the dialog's result.
    int ShowCshRec(TDataSet& dataSet, const QString& amountField, const QString& destPayField, const QString& noteField, int mode,
                   const QVariant& key);

    void edRecvChange();
    void btOK_FRClick();
    void btOK_NoFRClick();
    void btDestPay_ClearClick();

protected:
    void reject() override;

private:
    Currency Amount() const;
    void Unbind();

    bool m_withReceipt = false;
    Currency m_receiptTotal;
    bool m_receiptIssued = false;  // the source has its receipt already
    QString m_amountField;
};

extern QPointer<TfrmCshRec> frmCshRec;

// Fills the start's slot "frmCshRec"; the window, once created, serves the pages that post cash
// (the service ShowCshRec).
void InstallCshRecWindow();
