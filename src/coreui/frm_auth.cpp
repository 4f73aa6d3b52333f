/*
 * Builds the login dialog and runs the login. LoginDlg prepares the window according to the
 * password-only setting, binds the user list only for the time of exec and returns the name set by
 * loginSucceeded. btOkClick checks the input through DMUsers' qrAuth, either by name and password
 * or by password alone; when several users share a password, it asks for the name instead.
 * loginSucceeded loads the rights from the matched row, closes qrAuth and accepts. The last name
 * entered is kept in the local settings under Auth/LastLogin and offered on the next show.
 */
#include "coreui/frm_auth.h"

#include "controls/wudlodblookupedit.h"
#include "core/cfgsettings.h"
#include "core/dm/users.h"
#include "core/gunit.h"
#include "core/pascalformat.h"
#include "core/usrprm.h"
#include "coreui/startup.h"
#include "platform/dataset/prompter.h"
#include "platform/i18n/resourcestring.h"

#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QStackedWidget>
#include <QVBoxLayout>

VLBRK_RESOURCESTRING(frm_auth, rs001, "Авторизация - %s")
VLBRK_RESOURCESTRING(frm_auth, rs002, "Неверное имя пользователя или пароль.")
VLBRK_RESOURCESTRING(frm_auth, rs003, "Выберите пользователя.")

QPointer<TfrmAuth> frmAuth;

namespace {
const QString sAuth = QStringLiteral("Auth");
const QString kLastLogin = QStringLiteral("LastLogin");

// Falls back to the built-in user's name, so a first start offers that user.
QString lastLogin() { return LocalSettings().readString(sAuth, kLastLogin, BuiltInUserName); }
}  // namespace

TfrmAuth::TfrmAuth(QWidget* parent)
    : QDialog(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("frmAuth"));
    setWindowTitle(frm_auth::rs001.text());

    nb = new QStackedWidget(this);
    nb->setObjectName(QStringLiteral("nb"));
    nbpAuth = new QWidget(nb);
    nbpAuth->setObjectName(QStringLiteral("nbpAuth"));
    nb->addWidget(nbpAuth);

    lcbNm = new TwudloDBLookupEdit(nbpAuth);
    lcbNm->setObjectName(QStringLiteral("lcbNm"));
    lcbNm->SetLookupField(QStringLiteral("UsrID"));
    lcbNm->SetLookupDisplay(QStringLiteral("UsrNm"));
    lcbNm->setMinimumWidth(200);
    // Only enabled users are offered.
    lcbNm->OnLookupAcceptRecord = [](TDataSet& users, bool& accept) {
        accept = users.FieldByName(QStringLiteral("Enabled")).AsBoolean();
    };
    lbcUser = new QLabel(QStringLiteral("&Пользователь"), nbpAuth);
    lbcUser->setObjectName(QStringLiteral("lbcUser"));
    lbcUser->setBuddy(lcbNm);

    edPwd = new QLineEdit(nbpAuth);
    edPwd->setObjectName(QStringLiteral("edPwd"));
    edPwd->setEchoMode(QLineEdit::Password);
    edPwd->setStyleSheet(QStringLiteral("lineedit-password-character: 42"));  // "*"
    lbcPwd = new QLabel(QStringLiteral("П&ароль"), nbpAuth);
    lbcPwd->setObjectName(QStringLiteral("lbcPwd"));
    lbcPwd->setBuddy(edPwd);

    auto* fields = new QGridLayout(nbpAuth);
    fields->setContentsMargins(0, 0, 0, 0);
    fields->addWidget(lbcUser, 0, 0);
    fields->addWidget(lcbNm, 0, 1);
    fields->addWidget(lbcPwd, 1, 0);
    fields->addWidget(edPwd, 1, 1);

    btOk = new QPushButton(QStringLiteral("OK"), this);
    btOk->setObjectName(QStringLiteral("btOk"));
    btCancel = new QPushButton(QStringLiteral("Выход"), this);
    btCancel->setObjectName(QStringLiteral("btCancel"));
    // Enter is the window's own key (it presses OK wherever the focus is).
    for (QPushButton* button : {btOk, btCancel}) {
        button->setAutoDefault(false);
        button->setDefault(false);
    }
    connect(btOk, &QPushButton::clicked, this, &TfrmAuth::btOkClick);
    connect(btCancel, &QPushButton::clicked, this, &TfrmAuth::btCancelClick);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btOk);
    buttons->addWidget(btCancel);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(nb);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);  // a fixed border

    setTabOrder(lcbNm, edPwd);
    setTabOrder(edPwd, btOk);
    setTabOrder(btOk, btCancel);
}

TfrmAuth::~TfrmAuth() = default;

QString TfrmAuth::LoginDlg()
{
    // btOkClick may enable the name box for one run when a password is shared, so each run sets
    // the enabled state again from the setting.
    const bool nameMode = !Cfg().cbOnlyPwdAuth;
    lbcUser->setEnabled(nameMode);
    lcbNm->setEnabled(nameMode);
    setWindowTitle(PascalFormat(frm_auth::rs001, {QGuiApplication::applicationDisplayName()}));
    nb->setCurrentWidget(nbpAuth);
    btOk->setVisible(true);

    // m_result stays empty unless loginSucceeded sets it, so cancelling or closing the window
    // returns an empty name.
    m_result.clear();
    edPwd->clear();
    // The user list only for the time of the dialog.
    struct Unbind {
        TwudloDBLookupEdit* box;
        // Runs when LoginDlg returns or when an exception leaves exec, so the lookup never keeps
        // the dataset after the dialog.
        ~Unbind() { box->SetLookupSource(nullptr); }
    } unbind{lcbNm};
    lcbNm->SetLookupSource(&DMUsers->dsUsr);
    exec();
    return m_result;
}

void TfrmAuth::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (event->spontaneous())
        return;  // restored from the task bar: the window keeps what it shows
    // Centred on the primary screen's available area; with no screen the window stays where it is.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - QPoint(width() / 2, height() / 2));
    // In password-only mode the disabled name box shows AUTO instead of a name.
    lcbNm->SetText(lcbNm->isEnabled() ? lastLogin() : QStringLiteral("AUTO"));
    if (nb->currentWidget() == nbpAuth)
        edPwd->setFocus(Qt::OtherFocusReason);
}

void TfrmAuth::keyPressEvent(QKeyEvent* event)
{
    // Both Enter keys are handled here because no button is default, and they are always accepted
    // so QDialog does not act on them too.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->accept();
        if (!lcbNm->IsPopupVisible())  // Enter in the open user list picks a user
            btOkClick();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TfrmAuth::btOkClick()
{
    // This same check guards the Enter path, so Enter does nothing while OK is hidden or disabled.
    if (!btOk->isEnabled() || !btOk->isVisible())
        return;
    TDMUsers& dm = *DMUsers;
    // qrAuth is closed first so that rows from an earlier attempt can't be read as this attempt's
    // match.
    dm.qrAuth.Close();
    const QString password = edPwd->text();
    QList<int> matches;
    if (lcbNm->isEnabled()) {
        const QString name = lcbNm->GetText();
        matches = dm.OpenAuth(name, password);
        // As the settings file reads it back: it cannot keep blanks around a value. The file is
        // written only when the name changed: a write waits for the disk, at every login.
        if (LocalSettings().readString(sAuth, kLastLogin, QStringLiteral("\u0001")) != name.trimmed()) {
            LocalSettings().writeString(sAuth, kLastLogin, name.trimmed());
            LocalSettings().updateFile();
        }
    } else {
        matches = dm.OpenAuthByPassword(password);
        // With several matches no row can be chosen, so the name box is enabled for this run and
        // the next OK goes through the name branch.
        if (matches.size() > 1) {
            // Several users share this password: the name decides.
            dm.qrAuth.Close();
            MessageDlg(frm_auth::rs003, mtWarning, mbOK);
            lcbNm->SetText(lastLogin());
            lbcUser->setEnabled(true);
            lcbNm->setEnabled(true);
            lcbNm->setFocus(Qt::OtherFocusReason);
            return;
        }
    }
    // No match in either mode gives the same message, which does not tell whether the name or the
    // password was wrong.
    if (matches.isEmpty()) {
        dm.qrAuth.Close();
        MessageDlg(frm_auth::rs002, mtWarning, mbOK);
        edPwd->setFocus(Qt::OtherFocusReason);
        return;
    }
    // matches holds record numbers of qrAuth; when it holds more than one, the first is used.
    dm.qrAuth.SetRecNo(matches.first());
    loginSucceeded();
}

void TfrmAuth::loginSucceeded()
{
    TDMUsers& dm = *DMUsers;
    const QString userName = dm.qrAuth.FieldByName(QStringLiteral("UsrNm")).AsString();
    // Only the stored name "Admin" itself holds the preset; its row's rights text is never read,
    // so that a damaged one can't keep the built-in user out.
    if (userName == BuiltInUserName) {
        SetAdminRights(*CurrentUserRights);
    } else {
        // On a failure the exception goes on to the caller after qrAuth is closed; accept is not
        // reached and m_result stays empty.
        try {
            CurrentUserRights->FromHex(dm.qrAuth.FieldByName(QStringLiteral("UsrPrm")).AsString());
        } catch (...) {
            dm.qrAuth.Close();  // a rights text that is not hexadecimal: the login has not completed
            throw;
        }
    }
    // The per-warehouse rights are loaded by the row's UsrID before qrAuth is closed, while the
    // row can still be read.
    dm.LoadCurrUsrSthPrm(dm.qrAuth.FieldByName(QStringLiteral("UsrID")).AsInteger());
    dm.qrAuth.Close();
    m_result = userName;
    Startup::HoldIdleReadingUntilMainFormPainted();
    accept();
}

void TfrmAuth::btCancelClick()
{
    m_result.clear();
    reject();
}

QString RunLoginDlg()
{
    // frmAuth is a QPointer, so a window deleted elsewhere reads as null and a new one is made.
    if (!frmAuth)
        frmAuth = new TfrmAuth;
    return frmAuth->LoginDlg();
}

void InstallAuthWindow()
{
    // The start-up code creates the window through this slot; both paths store it in frmAuth, so
    // RunLoginDlg reuses the same window.
    Startup::SetCreationSlot(QStringLiteral("frmAuth"), [] {
        frmAuth = new TfrmAuth;
        return frmAuth.data();
    });
    Startup::LoginDlg = RunLoginDlg;
}
