/*
 * Builds the About dialog and keeps its update panel in step with a TUpdChecker, whose
 * stateChanged signal drives ShowUpdState to rewrite the update and check-date labels. Labels act
 * as links through the dialog's own event filter, which maps a left-button release on lbChkUpd,
 * lbUpd or lbURL to that label's click handler. When the dialog is shown, the periodic timer it
 * was given is stopped and a check is started with StartUpdChk(false). done and closeEvent restart
 * the timer only if showEvent stopped it. OpenLinkReporting and OpenUpdLink are shared helpers
 * that open only http or https links and show a warning when opening fails.
 */
#include "coreui/frm_about.h"

#include "core/frm_dm_rs.h"
#include "core/shellopen.h"
#include "core/updatereply.h"
#include "core/updinfo.h"
#include "core/valuehelpers.h"
#include "coreui/frm_about_rs.h"
#include "platform/dataset/prompter.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QMouseEvent>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace {

// Sends the label's events through filter, which is the dialog's eventFilter, and returns the same
// label so creating and wiring fit in one expression.
QLabel* clickable(QLabel* label, QObject* filter)
{
    label->installEventFilter(filter);
    label->setCursor(Qt::PointingHandCursor);
    return label;
}

// Switches a label between the link look (underlined, the application's link colour, hand cursor)
// and plain text; lbUpd switches back and forth as an update becomes known or not.
void setLinkLook(QLabel* label, bool link)
{
    QFont font = label->font();
    font.setUnderline(link);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText,
                     link ? QApplication::palette().color(QPalette::Link) : QApplication::palette().color(QPalette::WindowText));
    label->setPalette(palette);
    label->setCursor(link ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

}  // namespace

TfrmAbout::TfrmAbout(TUpdChecker* checker, QTimer* periodicTimer, const QString& siteAddress, QWidget* parent)
    : QDialog(parent), m_checker(checker), m_timer(periodicTimer)
{
    setObjectName(QStringLiteral("frmAbout"));
    setWindowTitle(frm_about::rs001.text());
    auto* layout = new QVBoxLayout(this);

    auto* head = new QHBoxLayout;
    auto* icon = new QLabel(this);
    icon->setPixmap(QApplication::windowIcon().pixmap(32, 32));
    head->addWidget(icon, 0, Qt::AlignTop);
    auto* titles = new QVBoxLayout;
    lbTitle = new QLabel(QGuiApplication::applicationDisplayName(), this);
    lbTitle->setObjectName(QStringLiteral("lbTitle"));
    QFont titleFont = lbTitle->font();
    titleFont.setBold(true);
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.4);
    lbTitle->setFont(titleFont);
    titles->addWidget(lbTitle);
    lbDesc = new QLabel(frm_about::rs003.text(), this);
    lbDesc->setObjectName(QStringLiteral("lbDesc"));
    titles->addWidget(lbDesc);
    lbVer = new QLabel(frm_about::rs005.text() + QLatin1Char(' ') + ProgramVersionText(), this);
    lbVer->setObjectName(QStringLiteral("lbVer"));
    titles->addWidget(lbVer);
    head->addLayout(titles, 1);
    layout->addLayout(head);

    pnlURL = new QWidget(this);
    pnlURL->setObjectName(QStringLiteral("pnlURL"));
    auto* urlLayout = new QHBoxLayout(pnlURL);
    urlLayout->setContentsMargins(0, 0, 0, 0);
    lbURL = clickable(new QLabel(siteAddress, pnlURL), this);
    lbURL->setObjectName(QStringLiteral("lbURL"));
    setLinkLook(lbURL, true);
    urlLayout->addWidget(lbURL);
    pnlURL->setVisible(!siteAddress.isEmpty());
    layout->addWidget(pnlURL);

    pnlUpd = new QWidget(this);
    pnlUpd->setObjectName(QStringLiteral("pnlUpd"));
    auto* updLayout = new QHBoxLayout(pnlUpd);
    updLayout->setContentsMargins(0, 0, 0, 0);
    lbUpd = clickable(new QLabel(frm_dm::rs051.text(), pnlUpd), this);
    lbUpd->setObjectName(QStringLiteral("lbUpd"));
    setLinkLook(lbUpd, false);
    lbChkDt = new QLabel(pnlUpd);
    lbChkDt->setObjectName(QStringLiteral("lbChkDt"));
    lbChkUpd = clickable(new QLabel(frm_about::rs002.text(), pnlUpd), this);
    lbChkUpd->setObjectName(QStringLiteral("lbChkUpd"));
    setLinkLook(lbChkUpd, true);
    updLayout->addWidget(lbUpd);
    updLayout->addWidget(lbChkDt, 1);
    updLayout->addWidget(lbChkUpd);
    // The update panel needs a checker with an update address; showEvent tests this visibility
    // before it starts a check.
    pnlUpd->setVisible(checker && !checker->updAddress().isEmpty());
    layout->addWidget(pnlUpd);

    btOk = new QPushButton(QStringLiteral("OK"), this);
    btOk->setObjectName(QStringLiteral("btOk"));
    btOk->setDefault(true);
    connect(btOk, &QPushButton::clicked, this, &QDialog::accept);
    layout->addWidget(btOk, 0, Qt::AlignRight);

    // From here on every state change of the checker rewrites the update panel while the dialog
    // exists.
    if (checker)
        connect(checker, &TUpdChecker::stateChanged, this, &TfrmAbout::ShowUpdState);
}

void TfrmAbout::ShowUpdState(TUpdCheckState state)
{
    const TUpdInfo& info = UpdInfo();
    // While a check runs, the check link is hidden and, when an earlier check time exists, the
    // date label shows the in-progress text; lbUpd keeps what it showed.
    if (state == TUpdCheckState::Checking) {
        lbChkUpd->hide();
        if (info.lastCheckUtc.isValid())
            lbChkDt->setText(frm_dm::rs053.text());
        return;
    }
    lbChkUpd->show();
    // An update counts as known only after a finished check whose newest version is newer than
    // this program's; any other end state shows the default text and clears the date.
    m_updateKnown = state == TUpdCheckState::Finished && IsNewerVersion(info.newestVerText, ProgramVersionText());
    lbUpd->setText(m_updateKnown ? frm_dm::rs055.text() : frm_dm::rs051.text());
    setLinkLook(lbUpd, m_updateKnown);
    if (state == TUpdCheckState::Finished && info.lastCheckUtc.isValid())
        lbChkDt->setText(frm_dm::rs054.text() + QLatin1Char(' ') +
                         QLocale().toString(info.lastCheckUtc.toLocalTime(), QLocale::ShortFormat));
    else
        lbChkDt->clear();
}

void TfrmAbout::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // The timer is stopped only when it was running, and the flag remembers that, so closing never
    // starts a timer that was off before.
    if (m_timer && m_timer->isActive()) {
        m_timer->stop();
        m_timerStopped = true;
    }
    // isVisibleTo reads the panel's own visibility against the dialog, so a panel hidden in the
    // constructor starts no check.
    if (m_checker && pnlUpd->isVisibleTo(this))
        m_checker->StartUpdChk(false);
}

void TfrmAbout::restartTimer()
{
    if (m_timerStopped && m_timer)
        m_timer->start();
    // The flag is cleared either way, because done and closeEvent may both call this for one
    // closing and the timer must start at most once.
    m_timerStopped = false;
}

void TfrmAbout::closeEvent(QCloseEvent* event)
{
    restartTimer();
    QDialog::closeEvent(event);
}

void TfrmAbout::done(int result)
{
    restartTimer();
    QDialog::done(result);
}

bool TfrmAbout::eventFilter(QObject* watched, QEvent* event)
{
    // Only a release of the left button counts as a click; the event still goes on to
    // QDialog::eventFilter, so the filter never swallows it.
    if (event->type() == QEvent::MouseButtonRelease && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        if (watched == lbChkUpd)
            lbChkUpdClick();
        else if (watched == lbUpd)
            lbUpdClick();
        else if (watched == lbURL)
            lbURLClick();
    }
    return QDialog::eventFilter(watched, event);
}

void TfrmAbout::lbChkUpdClick()
{
    if (m_checker)
        m_checker->StartUpdChk(true);
}

void TfrmAbout::lbUpdClick()
{
    // lbUpd looks like a link only while an update is known; clicking it at other times does
    // nothing.
    if (m_updateKnown)
        OpenUpdLink();
}

void TfrmAbout::lbURLClick() { OpenLinkReporting(lbURL->text()); }

void OpenLinkReporting(const QString& link)
{
    // StrictMode makes a malformed address invalid instead of repairing it, and the scheme test
    // lets only web links reach ShellOpen; an empty, bad or refused link gives the warning box.
    const QUrl url(link, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    const bool web = url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
    if (!web || !ShellOpen(url))
        MessageDlg(frm_about::rs004.text(), mtWarning, mbOK);
}

void OpenUpdLink()
{
    if (!UpdInfo().link.isEmpty())
        OpenLinkReporting(UpdInfo().link);
}

void ShowAbout(TUpdChecker* checker, QTimer* periodicTimer, const QString& siteAddress, QWidget* parent)
{
    // The dialog lives on the stack for exec's modal loop and is destroyed on return, which also
    // drops its connection to the checker.
    TfrmAbout about(checker, periodicTimer, siteAddress, parent);
    about.exec();
}
