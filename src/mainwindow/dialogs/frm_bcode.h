#pragma once
// The barcode search: turns a scanned or typed goods barcode into a goods key. It looks the
// goods up in a dataset the caller chooses (a query opened for the key, or a plain dataset),
// shows a few of its fields and confirms by itself a few seconds after a code was found, so
// that a scanner user never touches the mouse. With a call-back, F10 hands the found goods to
// the caller while the window stays open for the next scan.
//
// Keys of the window, seen before its controls and consumed: Enter (OK), Esc (Cancel), F10
// (the call-back), F11 (search).
#include "mainwindow/dialogs/barcodeedit.h"
#include <QDialog>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>

class QLabel;
class QPushButton;
class QTableWidget;
class QTimer;
class TDataSet;
class TQuery;

class TfrmBCode : public QDialog {
    Q_OBJECT
public:
    // Runs while the window stays open: the caller adds the goods its dataset stands on.
    using TBCodeCallback = std::function<void()>;

    explicit TfrmBCode(QWidget* parent = nullptr);
    ~TfrmBCode() override;

    // Searches a query opened with the code's key in keyParam and secondValue in secondParam.
    // The goods key (resultField of the row found) or 0; 0 at once, without showing, when
    // fieldNames and captions differ in count.
    int ShowBCodeSearch(TQuery& query, const QString& keyParam, const QString& secondParam, int secondValue,
                        const QString& resultField, const QStringList& fieldNames, const QStringList& captions,
                        int countdownSeconds, const TBCodeCallback& callback);
    // The same over a dataset that is open already.
    int ShowBCodeSearch(TDataSet& dataSet, const QString& resultField, const QStringList& fieldNames, const QStringList& captions,
                        int countdownSeconds, const TBCodeCallback& callback);

    TBarcodeEdit* edFndC = nullptr;
    QPushButton* btFnd = nullptr;
    QTableWidget* sgInfo = nullptr;
    QPushButton* btOk = nullptr;
    QPushButton* btCancel = nullptr;
    QLabel* lbOKTmr = nullptr;
    QTimer* tmrOK = nullptr;

    void btFndClick();
    void btOkClick();
    void btCancelClick();
    void edFndCChange();
    void tmrOKTimer();
    void lbOKTmrClick();
    // F10: the call-back for the goods found, the window stays open.
    void HandOverFound();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void done(int result) override;  // every way of closing

private:
    int showSearch(const QStringList& fieldNames, const QStringList& captions, int countdownSeconds,
                   const TBCodeCallback& callback);
    void resetSearch();
    // The code box red with the reason nothing was found, or as normal (an empty reason).
    void showReason(const QString& reason);
    void startCountdown();
    void stopCountdown();
    void showCounter();
    void selectCode();
    bool reopenNeeded(int key) const;

    TQuery* m_query = nullptr;
    TDataSet* m_dataSet = nullptr;
    QString m_keyParam;
    QString m_secondParam;
    int m_secondValue = 0;
    QString m_resultField;
    QStringList m_fieldNames;
    int m_resultKey = 0;
    int m_countdownSeconds = 3;
    int m_counter = 0;
    bool m_valuesShown = false;
    bool m_searched = false;  // the code in the box was searched since it was last changed
    TBCodeCallback m_callback;
};

// The barcode search while it exists (created at start, barcodescans.h).
extern QPointer<TfrmBCode> frmBCode;
