#pragma once
// The device-code search: finds codes and repairs by a scanned or typed barcode. Chosen from the
// binding dialog it lists the codes to link a repair to (mode 1); from the repair list it finds
// every repair carrying a code, or a repair by its own barcode, and opens it or takes the
// device in again as a new repair linked to the code (mode 2).
//
// Keys of the window, seen before its controls and consumed: F10 (to the search box), F11
// (search).
#include "mainwindow/dialogs/barcodeedit.h"
#include "platform/dataset/datasource.h"
#include "platform/dataset/query.h"

#include <QDialog>
#include <QPointer>

class QGroupBox;
class QPushButton;
class QRadioButton;
class TDBText;
class TwudloDBGrid;

class TfrmDIDs : public QDialog {
    Q_OBJECT
public:
    explicit TfrmDIDs(QWidget* parent = nullptr);
    ~TfrmDIDs() override;

    TBarcodeEdit* edFndC = nullptr;
    QPushButton* btFnd = nullptr;
    QGroupBox* gbMode = nullptr;
    QRadioButton* rbDvc = nullptr;  // code-assigning repairs
    QRadioButton* rbHst = nullptr;  // every repair carrying a code
    QGroupBox* gbRegCodes = nullptr;
    TwudloDBGrid* dbgDIDs = nullptr;
    TDBText* dbtDvcStr = nullptr;
    QPushButton* btGotoRpr = nullptr;
    QPushButton* btRcv = nullptr;
    QPushButton* btOk = nullptr;
    QPushButton* btCancel = nullptr;

    // The results; line 3 is the condition, composed for each search.
    TReadOnlyQuery qrDIDs;
    TDataSource dsDIDs;

    // Runs the search in mode 1 (choose a code to link to) or 2 (find and open repairs); code
    // receives the code of the result row the dialog closed on (0 for none). The modal result.
    int FindDeviceCode(qint32& code, int mode);

    void ApplyCodeFilter();
    void MarkCodeFound(bool found);
    void UpdateCodeButtons();
    void FocusCodeSearch();
    // Puts the repair list on the repair, resetting the list's filters when they hide it.
    bool GotoRepairInList(qint32 key);
    void OpenFoundRepair(qint32 key);
    void TakeDeviceAgain();

    void btFndClick();
    void btGotoRprClick();
    void btRcvClick();
    void dbgDIDsCellClick();
    void edFndCChange();
    void rbFindModeChange();

    // While the dialog runs.
    int DIDsMode = 2;
    bool OpenRepairAfter = false;
    bool TakeAgainAfter = false;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void qrDIDsCalcFields(TDataSet& ds);
    bool resultEmpty() const;
    void openResults();

    bool m_modeHandlerAttached = false;
};

// The search dialog while it exists (created at start).
extern QPointer<TfrmDIDs> frmDIDs;
