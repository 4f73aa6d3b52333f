#pragma once
// The work-to-material link dialog: when a material has just been linked to a work, it asks for
// the full price of the service (the work and its linked materials together) and sets the work's
// unit price so that the work costs that price less the materials. One instance, frmLnkWrkMat,
// created after the login and kept; it remembers the total last confirmed and for which work.
#include "platform/currency.h"

#include <QDialog>
#include <QPointer>
#include <QVariant>
#include <functional>

class QDoubleSpinBox;
class QPushButton;
class TwudloDBLookupEdit;

// The unit price that makes a work row of that quantity and discount (percent) cost the amount:
// amount ÷ ((1 − discount ÷ 100) × quantity), to four decimals; the amount itself for a
// quantity of 0 or a discount of 100.
Currency WorkUnitPriceFor(Currency amount, double quantity, double discount);

class TfrmLnkWrkMat : public QDialog {
    Q_OBJECT
public:
    explicit TfrmLnkWrkMat(QWidget* parent = nullptr);

    TwudloDBLookupEdit* lcbWrk = nullptr;
    TwudloDBLookupEdit* lcbTMC = nullptr;
    QDoubleSpinBox* edPrcTMC = nullptr;
    QDoubleSpinBox* edPrcWrk = nullptr;
    QDoubleSpinBox* edPrcTtl = nullptr;
    QPushButton* btOk = nullptr;
    QPushButton* btCancel = nullptr;

    // Runs the dialog for a work row (DvcWrkID) and a material row (TMCMvID) of the current
    // repair. Both datasets keep their current rows. Their pending edits are stored first; when
    // that fails the dialog does not open and the failure goes to the caller (a silent abort
    // after a write the dataset reported itself).
    int LinkWorkMaterial(const QVariant& workKey, const QVariant& materialKey);

    // The work price the total leaves (total − materials), to four decimals.
    Currency NewWorkPrice() const;
    void edPrcTtlChange();
    void UpdateOkButton();
    void btOkClick();

private:
    Currency m_initialWorkPrice;
    QVariant m_lastWork;  // the work the dialog was last confirmed for, and the total then
    Currency m_lastTotal;
};

extern QPointer<TfrmLnkWrkMat> frmLnkWrkMat;

// The dialog serves the card's materials: the service LinkWorkMaterial.
void ProvideWorkMaterialLink(TfrmLnkWrkMat& dialog);

// Fills the start's slot "frmLnkWrkMat", the dialog serving the card once created.
void InstallLnkWrkMatWindow();
