#pragma once
// The notification preview "Уведомление": one notification row shown for review, before it is
// sent (when the settings ask for confirmation) or when a row of a notification list is
// double-clicked. The mode says what may change: 0 everything, 1 the note, 2 the recipient, the
// message and the note, 3 (and any other value) nothing. OK posts the row's edit, anything else
// cancels it. The data module reaches the one instance through its preview seam.
#include "core/dm/bridges.h"

#include <QDialog>
#include <QPointer>

class QGroupBox;
class QLabel;
class QPushButton;
class TDataSet;
class TDataSource;
class TDBEdit;
class TDBMemo;

class TfrmNtf : public QDialog, public INotificationPreview {
    Q_OBJECT
public:
    explicit TfrmNtf(QWidget* parent = nullptr);
    ~TfrmNtf() override;

    TDataSource* ds = nullptr;
    QLabel *lbSndrNm = nullptr, *lbRcv = nullptr, *lbSbj = nullptr, *lbNts = nullptr;
    TDBEdit *edSndrNm = nullptr, *edRcv = nullptr, *edSbj = nullptr, *edNts = nullptr;
    QGroupBox* gbMsg = nullptr;
    TDBMemo* dbmMsg = nullptr;
    QPushButton *btOk = nullptr, *btCancel = nullptr;

    // The modal result; nothing is shown (and the result is not OK) for a closed or empty dataset.
    int ShowNotification(TDataSet& dataSet, int mode) override;
    bool PreviewShown() const override { return isVisible(); }

private:
    void applyMode(int mode);
};

extern QPointer<TfrmNtf> frmNtf;

// Fills the start's creation slot "frmNtf".
void InstallNtfWindow();
