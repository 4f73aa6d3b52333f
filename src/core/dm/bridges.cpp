/*
 * Keeps one installed pointer per window interface in file-local globals: each setter replaces it,
 * each getter returns it, null until set. Nothing here owns or deletes the objects, so a window
 * that goes away leaves its pointer in place until it sets null.
 */
#include "core/dm/bridges.h"

namespace {
IRepairCardBridge* g_card = nullptr;
IRepairListBridge* g_list = nullptr;
IWarehouseDocPageBridge* g_docPage = nullptr;
IReportBridge* g_report = nullptr;
INotificationPreview* g_preview = nullptr;
}  // namespace

IRepairCardBridge* RepairCardBridge() { return g_card; }
void SetRepairCardBridge(IRepairCardBridge* bridge) { g_card = bridge; }
IRepairListBridge* RepairListBridge() { return g_list; }
void SetRepairListBridge(IRepairListBridge* bridge) { g_list = bridge; }
IWarehouseDocPageBridge* WarehouseDocPageBridge() { return g_docPage; }
void SetWarehouseDocPageBridge(IWarehouseDocPageBridge* bridge) { g_docPage = bridge; }
IReportBridge* ReportBridge() { return g_report; }
void SetReportBridge(IReportBridge* bridge) { g_report = bridge; }
INotificationPreview* NotificationPreview() { return g_preview; }
void SetNotificationPreview(INotificationPreview* preview) { g_preview = preview; }
