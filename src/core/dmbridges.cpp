/*
 * Holds one pointer per bridge in file-scope variables. Each setter replaces the previous pointer,
 * and each getter returns null until its setter has run.
 */
#include "dmbridges.h"

namespace {
IMainWindowBridge* g_main = nullptr;
IReportBridge* g_report = nullptr;
INotificationBridge* g_notification = nullptr;
}

IMainWindowBridge* MainWindowBridge() { return g_main; }
void SetMainWindowBridge(IMainWindowBridge* bridge) { g_main = bridge; }
IReportBridge* ReportBridge() { return g_report; }
void SetReportBridge(IReportBridge* bridge) { g_report = bridge; }
INotificationBridge* NotificationBridge() { return g_notification; }
void SetNotificationBridge(INotificationBridge* bridge) { g_notification = bridge; }
