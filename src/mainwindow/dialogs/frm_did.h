#pragma once
// The device-code binding of a repair. A device that comes back again and again carries a
// printed code: one repair assigns it (its DID is its own key), later repairs of the device are
// linked to it (their DID holds that key), a repair without a code has DID Null. The dialog
// switches the current repair between these three modes; the card posts the row afterwards
// with its other edits.
#include <QDialog>
#include <QPointer>
#include <QString>

class QLabel;
class QPushButton;
class QRadioButton;
class TField;

class TfrmDID : public QDialog {
    Q_OBJECT
public:
    explicit TfrmDID(QWidget* parent = nullptr);

    QRadioButton* rbNoDID = nullptr;
    QRadioButton* rbDID = nullptr;
    QRadioButton* rbLnkDID = nullptr;
    QLabel* lbCode = nullptr;
    QPushButton* btOk = nullptr;
    QPushButton* btCancel = nullptr;

    // Runs the dialog for the repair of the two fields (its DvcID and DID) and applies the mode
    // chosen with OK. The row is left in edit state; only a new repair that is to assign a code
    // is posted, so that it has its key.
    void EditDeviceCode(TField& dvcID, TField& did);

    // 1 no code, 2 this repair assigns the code, 3 this repair is linked to a code.
    int ChosenDeviceCodeMode() const;
    void SelectDeviceCodeMode(int mode);
    // The code of the chosen mode (hidden with no code).
    void ShowDeviceCode(const QString& text);

    void rbNoDIDChange();
    void rbDIDChange();
    void rbLnkDIDChange();

    // While the dialog runs: the mode the repair had and the code chosen for linking.
    int OldMode = 1;
    qint32 LinkTarget = 0;

private:
    void attachHandlers(bool attach);
    QString codeOfMode(int mode) const;
    bool linkTargetUsable() const;

    TField* m_dvcID = nullptr;
    TField* m_did = nullptr;
    bool m_handlersAttached = false;
    bool m_reverting = false;  // the mode on entry is being put back
};

// The binding dialog while it exists (created at start).
extern QPointer<TfrmDID> frmDID;
