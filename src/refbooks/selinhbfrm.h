#pragma once
// The check-box picker: the user ticks rows of a dataset in a list and gets back their keys and
// texts (complect parts added to a repair; the warehouses, users and statuses a report keeps
// to). In single-choice mode ticking a row clears the others. One instance lives from the
// start (frmHBChkBxs); every call builds the list from the dataset again.
#include <QDialog>
#include <QList>
#include <QPointer>
#include <QStringList>

class QCheckBox;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class TDataSet;

class TfrmHBChkBxs : public QDialog {
    Q_OBJECT
public:
    explicit TfrmHBChkBxs(QWidget* parent = nullptr);

    // KeyField "!RecNo!" takes the row's record number as its key; a Null key is 0, a Null text
    // empty. IDs and Text (texts joined with ", ") hold the ticked rows in list order; Names,
    // when given, one text a line. Returns the modal result (mrOk or mrCancel); the caller uses
    // the lists only on OK. The dataset is left on its last row.
    int SelectChecked(TDataSet& DataSet, const QString& KeyField, const QString& DisplayField, const QString& Caption,
                      QList<int>& IDs, QString& Text, QStringList* Names, bool SingleChoice);

    QListWidget* clb = nullptr;
    QWidget* pnlcb = nullptr;
    QCheckBox* cbAll = nullptr;
    QWidget* pnlBtn = nullptr;
    QPushButton *btOk = nullptr, *btCancel = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void cbAllClick();
    void clbClickCheck(QListWidgetItem* item);

    QList<int> m_keys;  // one a list item
    bool m_allHandler = false;
};

extern QPointer<TfrmHBChkBxs> frmHBChkBxs;
