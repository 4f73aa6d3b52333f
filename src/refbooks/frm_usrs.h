#pragma once
// The users and their rights: the users on the left (name, password, enabled, branch), the 47
// rights of the selected user on the right, each tick stored at once in the user's rights field
// as hexadecimal text. "Admin" is shown with its preset and cannot be changed here.
//
// Passwords are set, never shown: the password column shows nothing of the stored value, its
// editor is masked, and what is typed is stored as a salted hash at once.
//
// The per-warehouse operation rights are built but hidden: every warehouse grants every
// operation whatever is kept per user, so nothing there is edited or stored.
#include "platform/dataset/datasource.h"
#include "platform/dataset/memdataset.h"

#include <QDialog>
#include <QList>
#include <QPointer>
#include <QString>
#include <memory>
#include <optional>

class QCheckBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QScrollArea;
class QToolBar;
class QToolButton;
class TDataSet;
class TUsrPrm;
class TwudloDBGrid;
class TwudloRxDBGrid;

class TfrmUsrs : public QDialog {
    Q_OBJECT
public:
    explicit TfrmUsrs(QWidget* parent = nullptr);
    ~TfrmUsrs() override;

    // Shows the users of the dataset modally, with their rights kept in its long-text field
    // rightsField (nothing happens when the field is not one). The dataset's scroll, insert and
    // cancel handlers are the window's while it is open and are put back afterwards, also when
    // an exception leaves the opening.
    void ShowUsrs(TDataSet& users, const QString& rightsField);

    // ---- controls
    QGroupBox* gbUsrs = nullptr;
    QToolBar* tbUsrs = nullptr;
    QToolButton *btAddUsr = nullptr, *btDelUsr = nullptr;
    TwudloDBGrid* dbgUsrs = nullptr;
    TDataSource* dsUsrs = nullptr;
    QGroupBox* gbPrm = nullptr;
    QScrollArea* sbPrm = nullptr;
    QWidget* cgPrm = nullptr;  // the check list: item i is right i
    QWidget* pnlBtm = nullptr;
    QLabel* lbNts = nullptr;
    QPushButton* btOk = nullptr;
    QGroupBox* gbSthPrm = nullptr;
    TwudloRxDBGrid* dbgSthPrm = nullptr;
    TMemDataSet bdsSthPrm{QStringLiteral("bdsSthPrm")};
    TDataSource* dsSthPrm = nullptr;

    int PrmItemCount() const { return int(m_items.size()); }
    QCheckBox* PrmItem(int index) const { return m_items.value(index); }

    // ---- event handlers
    // An item was ticked or unticked by the user: the rights that depend on it follow, the user
    // is told which, and the user's rights are stored.
    void cgPrmItemClick(int index);
    void btAddUsrClick();
    void btDelUsrClick();

protected:
    void done(int result) override;  // every way of closing

private:
    void buildWindow();
    QWidget* buildUsersGroup();
    QWidget* buildRightsGroup();
    QWidget* buildWarehouseGroup();
    QWidget* buildBottomPanel();
    // The selected user's rights into the check list (nothing while the users' controls are
    // disabled).
    void LoadCurrentUser();
    // The check list's ticks stored in the current user's row.
    void StoreRights();
    // One row per warehouse, every operation ticked.
    void FillSthPrm();
    void TickAllSthOps();
    void CloseSthPrm();
    void PasswordTyped(const QString& text);
    // The password typed for the current row, once the row is stored.
    void storePendingPassword();
    void usersAfterInsert(TDataSet& ds);

    QList<QCheckBox*> m_items;
    TDataSet* m_users = nullptr;
    QString m_rightsField;
    std::unique_ptr<TUsrPrm> m_rights;
    std::optional<QString> m_pendingPassword;  // typed for the current row, not stored yet
};

// The users window made at start; null before.
extern QPointer<TfrmUsrs> frmUsrs;
