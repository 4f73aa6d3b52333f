/*
 * Runs the updater window, a three-page wizard: the release's versions and news, then the program
 * folder, then the update log. btNext moves from the first page to the second; from the second it
 * starts ProcessUpdate, which shows the log page and hands the release, the folder and this window
 * to RunUpdate. Log_Msg and Log_OK write the steps into the log as they run. On success, or when a
 * stop asks to quit, the finished signal is emitted with 0; other failures return to the folder
 * page.
 */
#include "frm_main.h"

#include "platform/dataset/prompter.h"
#include "platform/filedialog.h"
#include "updater/vlbrkupd_rs.h"

#include <QAction>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QStyle>
#include <QTextCursor>
#include <QVBoxLayout>

namespace updater {

namespace {
// Pages are added in creation order, so ts1, ts2 and ts3 take stack indexes 0, 1 and 2.
QWidget* page(QStackedWidget* pages, const char* name)
{
    auto* widget = new QWidget(pages);
    widget->setObjectName(QString::fromLatin1(name));
    pages->addWidget(widget);
    return widget;
}

// Read-only, used both for the news and for the log.
QPlainTextEdit* memo(QWidget* parent, const char* name)
{
    auto* edit = new QPlainTextEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setReadOnly(true);
    edit->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    return edit;
}
}  // namespace

TfrmMain::TfrmMain(TUpdRelease release, QWidget* parent) : QWidget(parent), m_release(std::move(release))
{
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(vlbrkupd::rs001.text());

    pcMain = new QStackedWidget(this);
    pcMain->setObjectName(QStringLiteral("pcMain"));

    ts1 = page(pcMain, "ts1");
    lbHdr = new QLabel(ts1);
    lbHdr->setObjectName(QStringLiteral("lbHdr"));
    lbHdr->setWordWrap(true);
    mNews = memo(ts1, "mNews");
    mNews->setAccessibleName(vlbrkupd::rs009.text());
    auto* releasePage = new QVBoxLayout(ts1);
    releasePage->addWidget(lbHdr);
    releasePage->addWidget(mNews, 1);

    ts2 = page(pcMain, "ts2");
    auto* folderLabel = new QLabel(vlbrkupd::rs004.text(), ts2);
    folderLabel->setObjectName(QStringLiteral("lbDir"));
    deDir = new QLineEdit(ts2);
    deDir->setObjectName(QStringLiteral("deDir"));
    folderLabel->setBuddy(deDir);
    // A folder button inside the edit's right end opens chooseFolder.
    QAction* browse = deDir->addAction(style()->standardIcon(QStyle::SP_DirOpenIcon), QLineEdit::TrailingPosition);
    browse->setObjectName(QStringLiteral("actDir"));
    browse->setToolTip(vlbrkupd::rs008.text());
    connect(browse, &QAction::triggered, this, &TfrmMain::chooseFolder);
    // Enter in the folder edit acts as Next, which on this page starts the update.
    connect(deDir, &QLineEdit::returnPressed, this, [this] { btNext->click(); });
    auto* closeLabel = new QLabel(vlbrkupd::rs006.text(), ts2);
    closeLabel->setObjectName(QStringLiteral("lbClose"));
    closeLabel->setWordWrap(true);
    auto* folderPage = new QVBoxLayout(ts2);
    folderPage->addWidget(folderLabel);
    folderPage->addWidget(deDir);
    folderPage->addSpacing(12);
    folderPage->addWidget(closeLabel);
    folderPage->addStretch(1);

    ts3 = page(pcMain, "ts3");
    mUpdLog = memo(ts3, "mUpdLog");
    // Unwrapped so each step stays on one line and the " - OK" appended by Log_OK follows it.
    mUpdLog->setLineWrapMode(QPlainTextEdit::NoWrap);
    mUpdLog->setAccessibleName(vlbrkupd::rs047.text());
    auto* logPage = new QVBoxLayout(ts3);
    logPage->addWidget(mUpdLog);

    btNext = new QPushButton(vlbrkupd::rs007.text(), this);
    btNext->setObjectName(QStringLiteral("btNext"));
    connect(btNext, &QPushButton::clicked, this, &TfrmMain::btNextClick);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch(1);
    bottom->addWidget(btNext);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(pcMain, 1);
    layout->addLayout(bottom);
    resize(600, 400);

    // Runs after every widget exists, because it fills them.
    FormCreate();
}

void TfrmMain::FormCreate()
{
    pcMain->setCurrentWidget(ts1);
    // The versions the release applies to are joined with ", ", so {a, b} is shown as "a, b",
    // followed by the target version.
    lbHdr->setText(vlbrkupd::rs002.arg(m_release.AppVersions.join(QStringLiteral(", "))) + QLatin1Char('\n') +
                   vlbrkupd::rs003.arg(m_release.TargetVersion));
    mNews->setPlainText(m_release.News.join(QLatin1Char('\n')));
    deDir->setText(QString::fromLatin1(DefaultProgramFolder));
}

void TfrmMain::btNextClick()
{
    // On the log page the button is disabled, so a click here does nothing.
    if (pcMain->currentWidget() == ts1) {
        pcMain->setCurrentWidget(ts2);
        deDir->setFocus();
    } else if (pcMain->currentWidget() == ts2) {
        ProcessUpdate();
    }
}

void TfrmMain::Log_Msg(const QString& text)
{
    mUpdLog->appendPlainText(text);
    mUpdLog->repaint();  // the update runs on this thread: show each step as it starts
}

void TfrmMain::Log_OK()
{
    QTextCursor end(mUpdLog->document());
    end.movePosition(QTextCursor::End);
    end.insertText(QStringLiteral(" - OK"));
    mUpdLog->repaint();
}

void TfrmMain::ProcessUpdate()
{
    pcMain->setCurrentWidget(ts3);
    // Disabled so a second click cannot start another run; back re-enables it.
    btNext->setEnabled(false);
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    Log_Msg(vlbrkupd::rs011.text());
    TUpdResult result;
    try {
        // The folder text goes through ProgramFolder before the run; RunUpdate reports its steps
        // through this window.
        result = RunUpdate(m_release, ProgramFolder(deDir->text()), *this);
    } catch (const EUpdStop& stopped) {
        QGuiApplication::restoreOverrideCursor();
        MessageDlg(stopped.message(), mtWarning, mbOK, vlbrkupd::rs010.text());
        if (stopped.then == EUpdStop::Then::Quit)
            emit finished(0);
        else
            back();
        return;
    } catch (const std::exception& e) {
        // Raised before anything changed: the steps that change catch their own failures.
        QGuiApplication::restoreOverrideCursor();
        MessageDlg(QString::fromUtf8(e.what()), mtWarning, mbOK, vlbrkupd::rs010.text());
        back();
        return;
    }
    QGuiApplication::restoreOverrideCursor();
    QString text = vlbrkupd::rs021.text();
    // The backup note names the suffix given to the template copies.
    if (result.templatesBackedUp)
        text += QLatin1Char('\n') + vlbrkupd::rs022.arg(m_release.BackupSuffix);
    MessageDlg(text, mtInformation, mbOK, vlbrkupd::rs020.text());
    emit finished(0);
}

// Returns to the folder page so the user can change the folder and try again.
void TfrmMain::back()
{
    pcMain->setCurrentWidget(ts2);
    btNext->setEnabled(true);
    deDir->setFocus();
}

void TfrmMain::chooseFolder()
{
    const QString chosen = FileDialogs::ExistingFolder(this, QStringLiteral("dlgFolder"), vlbrkupd::rs005.text(), deDir->text());
    // An empty result means the dialog was cancelled, so the current text stays.
    if (!chosen.isEmpty())
        deDir->setText(ProgramFolder(chosen));
}

}  // namespace updater
