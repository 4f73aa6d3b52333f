// vlbrk: the workshop program.
#include "app/fiscalglue.h"
#include "app/goodsglue.h"
#include "core/frm_dm.h"
#include "core/gunit.h"
#include "core/proxydriver.h"
#include "coreui/frm_auth.h"
#include "coreui/rptplugin.h"
#include "coreui/startup.h"
#include "documents/frm_cshrec.h"
#include "documents/frm_fprn.h"
#include "documents/frm_rdm.h"
#include "mainwindow/card/materialspage.h"
#include "mainwindow/card/repaircard.h"
#include "mainwindow/dialogs/devicecodewindows.h"
#include "mainwindow/dialogs/frm_accprty.h"
#include "mainwindow/dialogs/frm_bcode.h"
#include "mainwindow/dialogs/frm_lnkwrkmat.h"
#include "mainwindow/dialogs/frm_ntf.h"
#include "mainwindow/dialogs/frm_reccollision.h"
#include "mainwindow/frm_main.h"
#include "mainwindow/list/frm_extfltrcfg.h"
#include "platform/dataset/prompter.h"
#include "refbooks/install.h"
#include "refbooks/menu/hbmenu.h"

#include <QByteArray>
#include <QEvent>
#include <QWidget>
#include <cstdio>

namespace {
// Tells which windows open, so that a headless run can be followed from outside.
class WindowShowReporter : public QObject {
protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show && watched->isWidgetType()) {
            auto* widget = static_cast<QWidget*>(watched);
            if (widget->isWindow()) {
                std::printf("[window] %s: %s\n", qPrintable(widget->objectName()), qPrintable(widget->windowTitle()));
                std::fflush(stdout);
            }
        }
        return false;
    }
};

// VLBRK_AUTO_ANSWER=1 (headless runs and tests): every message is printed to standard output
// and answered with OK instead of waiting for a click, and every window shown is named there.
void installAutoAnswerWhenAsked()
{
    if (qEnvironmentVariable("VLBRK_AUTO_ANSWER") != QLatin1String("1"))
        return;
    qApp->installEventFilter(new WindowShowReporter);
    Prompter::setAnswerer([](const TPrompt& prompt) {
        std::printf("[%s] %s\n", qPrintable(prompt.caption), qPrintable(prompt.text));
        std::fflush(stdout);
        return mrOk;
    });
}
}  // namespace

int main(int argc, char* argv[])
{
    TApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Velbrosket"));
    installAutoAnswerWhenAsked();
    InitGunit(QCoreApplication::applicationDirPath());
    RegisterProxySqlDriver(AppDir);
    // The warehouse operation fields and the movement kinds, once the language is known.
    Startup::SetCreationSlot(QStringLiteral("PrepareSthDatasets"), []() -> QWidget* {
        if (DM)
            DM->PrepareSthDatasets();
        return nullptr;
    });
    InstallAuthWindow();
    InstallMainWindow();
    InstallExtFltrCfgWindow();
    InstallDeviceCodeWindows();
    InstallBCodeWindow();
    InstallReferenceBookWindows([](QWidget* mainForm) {
        if (auto* window = qobject_cast<TfrmMain*>(mainForm))
            InstallReferenceBookMenu(*window);
    });
    InstallGoodsSelection();
    InstallNtfWindow();
    InstallReportDataModule();
    InstallFPrnWindow();
    InstallCshRecWindow(InstallCashPostingIntoPages);
    InstallFiscalMoneyBridge();
    InstallRptPluginLoader();
    // The conflict dialog does the repair card's conflict checks.
    InstallRecCollisionWindow([](TRepairCollisionHooks hooks) {
        if (auto* main = qobject_cast<TfrmMain*>(Startup::MainForm()))
            if (auto* card = qobject_cast<TRepairCard*>(main->Page(QStringLiteral("tsDvc"))))
                card->Collision = std::move(hooks);
    });
    // The flag popup edits the flags cells; the link dialog serves the card's materials.
    InstallAccPrtyWindow();
    InstallLnkWrkMatWindow([](std::function<int(const QVariant&, const QVariant&)> link) {
        if (auto* main = qobject_cast<TfrmMain*>(Startup::MainForm()))
            if (auto* card = qobject_cast<TRepairCard*>(main->Page(QStringLiteral("tsDvc"))))
                card->tsDvcTMC->LinkWorkMaterial = std::move(link);
    });
    return RunStartup(app);
}
