#pragma once
// The login window: asks for a user and a password, checks them against the users, loads the
// user's rights and per-warehouse rights and gives back the user's name. With the setting
// "log in by password alone" the password identifies the user.
#include <QDialog>
#include <QPointer>
#include <QString>

class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class TwudloDBLookupEdit;

class TfrmAuth : public QDialog {
    Q_OBJECT
public:
    explicit TfrmAuth(QWidget* parent = nullptr);
    ~TfrmAuth() override;

    // Shows the window modally; the logged-in user's name, empty when cancelled.
    QString LoginDlg();

    QStackedWidget* nb = nullptr;
    QWidget* nbpAuth = nullptr;
    QLabel* lbcUser = nullptr;
    TwudloDBLookupEdit* lcbNm = nullptr;
    QLabel* lbcPwd = nullptr;
    QLineEdit* edPwd = nullptr;
    QPushButton* btOk = nullptr;
    QPushButton* btCancel = nullptr;

    void btOkClick();
    void btCancelClick();

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void loginSucceeded();
    QString m_result;
};

// The login window while it exists (created by the start, or on first use by RunLoginDlg).
extern QPointer<TfrmAuth> frmAuth;

// The login dialog of the start and of the log-out: creates frmAuth when missing and runs it.
QString RunLoginDlg();

// Gives the start its frmAuth window and its login step.
void InstallAuthWindow();
