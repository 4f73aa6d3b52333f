// A user-report plug-in for the tests of the loader, built in variants by compile definitions:
//   VKP_WRONG_ID      LibInfo names another build
//   VKP_WRONG_KIND    InitLib names another kind of plug-in
//   VKP_THROW_INFO    LibInfo throws
//   VKP_THROW_INIT    InitLib throws
//   VKP_NO_SHOWFRAME  no ShowFrame export
// ShowRpt asks the program's call-backs about the repair and statuses set with SampleAsk and
// keeps what they answered, one "name=value" line each, for the test to read with
// SampleReport; SampleExitCalls counts the calls of the exit procedure it registers.
#include "coreui/rptplugin_api.h"

#include <QCoreApplication>
#include <QFrame>
#include <QLabel>
#include <QLayout>
#include <QVBoxLayout>
#include <QWidget>
#include <stdexcept>
#include <string>

#define VKP_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

const VlbrkRptPluginHost* g_host = nullptr;
std::string g_report;
int g_exitCalls = 0;
int32_t g_repair = 0;
int32_t g_status = 0;
int32_t g_unsetStatus = 0;

template <typename Proc>
Proc callback(const char* name)
{
    return reinterpret_cast<Proc>(g_host->GetProc(name));
}

std::string dateText(const VlbrkDateTime& d)
{
    if (d.isNull)
        return "Null";
    char text[32];
    snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", int(d.year), int(d.month), int(d.day), int(d.hour),
             int(d.minute), int(d.second));
    return text;
}

}  // namespace

extern "C" {
static void onExit(void) { ++g_exitCalls; }
}

VKP_EXPORT const char* LibInfo(void)
{
#if defined(VKP_THROW_INFO)
    throw std::runtime_error("LibInfo failed");
#elif defined(VKP_WRONG_ID)
    return VLBRK_RPTPLUGIN_KIND ";GCC10101;QT50000";
#else
    return VlbrkRptPluginID();
#endif
}

VKP_EXPORT const char* InitLib(const VlbrkRptPluginHost* host)
{
#if defined(VKP_THROW_INIT)
    (void)host;
    throw std::runtime_error("InitLib failed");
#else
    g_host = host;
#if defined(VKP_WRONG_KIND)
    return "Some other program's plugin";
#else
    return VLBRK_RPTPLUGIN_KIND;
#endif
#endif
}

#ifndef VKP_NO_SHOWFRAME
VKP_EXPORT void ShowFrame(void* container)
{
    auto* parent = static_cast<QWidget*>(container);
    auto* frame = new QFrame(parent);
    frame->setObjectName(QStringLiteral("vkpOptions"));
    auto* layout = new QVBoxLayout(frame);
    layout->addWidget(new QLabel(QStringLiteral("Параметры отчёта"), frame));
    if (parent->layout())
        parent->layout()->addWidget(frame);
}
#endif

VKP_EXPORT void ShowRpt(void)
{
    const char* aData = nullptr;
    callback<VlbrkGetADataProc>("DM_GetAData")(g_repair, "Серийный номер", &aData);
    VlbrkDateTime first{}, last{}, never{};
    callback<VlbrkGetStsDateProc>("DM_GetStsDate")(g_repair, g_status, 0, &first);
    callback<VlbrkGetStsDateProc>("DM_GetStsDate")(g_repair, g_status, 1, &last);
    callback<VlbrkGetStsDateProc>("DM_GetStsDate")(g_repair, g_unsetStatus, 1, &never);
    const std::string part = callback<VlbrkPartStrProc>("DM_PartStr")("a;b;c", 2);
    const std::string user = callback<VlbrkLastUserLoginProc>("DM_LastUserLogin")();
    callback<VlbrkSetExitProcProc>("DM_ExitApp_SetPluginNotifyProc")(&onExit);
    const bool hostOk = g_host->size == sizeof(VlbrkRptPluginHost) && g_host->version == VLBRK_RPTPLUGIN_HOST_VERSION &&
                        g_host->application == QCoreApplication::instance();
    g_report = "AData=" + std::string(aData ? aData : "(null)") + "\nFirst=" + dateText(first) + "\nLast=" + dateText(last) +
               "\nNever=" + dateText(never) + "\nPart=" + part + "\nUser=" + user +
               "\nUnknown=" + (g_host->GetProc("DM_NoSuchCallback") ? "found" : "none") + "\nHost=" + (hostOk ? "ok" : "wrong");
}

VKP_EXPORT void SampleAsk(int32_t repair, int32_t status, int32_t unsetStatus)
{
    g_repair = repair;
    g_status = status;
    g_unsetStatus = unsetStatus;
}

VKP_EXPORT const char* SampleReport(void) { return g_report.c_str(); }

VKP_EXPORT int SampleExitCalls(void) { return g_exitCalls; }
