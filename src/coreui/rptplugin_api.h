#pragma once
// The interface of a user-report plug-in, for the program and for plug-in authors alike.
//
// A plug-in is a shared library with the suffix ".vkp" in the program folder. At start the
// program takes the first such file by name (only that one), and loads it only when it is a
// regular file that no one but its owner may write, owned by root or by the user running the
// program. It must export, with C linkage and plain C types:
//
//   const char* LibInfo(void);                             must return VlbrkRptPluginID()
//   const char* InitLib(const VlbrkRptPluginHost* host);   must return VLBRK_RPTPLUGIN_KIND
//   void ShowFrame(void* container);   optional: puts the plug-in's options into the container,
//                                      a QWidget* of the print dialog
//   void ShowRpt(void);                optional: prepares and shows the plug-in's report
//
// A plug-in that returns anything else, or lets an exception out of LibInfo or InitLib, is
// unloaded without a message. The call-backs below are found by name through host->GetProc.
//
// Conventions across the boundary:
//   - texts are UTF-8 and end with a zero byte; a null pointer passed for a text counts as "";
//   - a text the program returns stays valid until the next call of the same call-back, so a
//     plug-in copies what it keeps (DM_PartStr's text, for one, changes at its next call);
//   - a date that is not set (Null) has isNull = 1 and every other field 0;
//   - the program's exceptions never cross into the plug-in: a call-back that fails shows the
//     error in the program and gives "" or Null.
// LibInfo's text names the compiler and the Qt the library was built with: the plug-in must
// be built with the same ones as the program, as C++ against this header.
#include <QtGlobal>
#include <stdint.h>
#include <stdio.h>

#define VLBRK_RPTPLUGIN_KIND "Velbrosket user reports library plugin"

#if defined(__clang__)
#define VLBRK_RPTPLUGIN_COMPILER_TAG "CLANG"
#define VLBRK_RPTPLUGIN_COMPILER_VERSION (__clang_major__ * 10000L + __clang_minor__ * 100L + __clang_patchlevel__)
#elif defined(__GNUC__)
#define VLBRK_RPTPLUGIN_COMPILER_TAG "GCC"
#define VLBRK_RPTPLUGIN_COMPILER_VERSION (__GNUC__ * 10000L + __GNUC_MINOR__ * 100L + __GNUC_PATCHLEVEL__)
#else
#define VLBRK_RPTPLUGIN_COMPILER_TAG "CC"
#define VLBRK_RPTPLUGIN_COMPILER_VERSION 0L
#endif
#define VLBRK_RPTPLUGIN_QT_VERSION (QT_VERSION_MAJOR * 10000L + QT_VERSION_MINOR * 100L + QT_VERSION_PATCH)

// "Velbrosket user reports library plugin;GCC120200;QT60402": the kind, the compiler's tag and
// version, Qt's tag and version, each version as one decimal number.
static inline const char* VlbrkRptPluginID(void)
{
    static char id[128];
    if (!id[0])
        snprintf(id, sizeof id, "%s;%s%ld;QT%ld", VLBRK_RPTPLUGIN_KIND, VLBRK_RPTPLUGIN_COMPILER_TAG,
                 VLBRK_RPTPLUGIN_COMPILER_VERSION, VLBRK_RPTPLUGIN_QT_VERSION);
    return id;
}

#ifdef __cplusplus
extern "C" {
#endif

typedef void (*VlbrkProc)(void);

#define VLBRK_RPTPLUGIN_HOST_VERSION 1

// What InitLib receives; it stays valid while the program runs.
typedef struct VlbrkRptPluginHost {
    uint32_t size;  // sizeof(VlbrkRptPluginHost) as the program was built
    uint32_t version;  // VLBRK_RPTPLUGIN_HOST_VERSION
    void* application;  // the program's QApplication
    // The address of a call-back by its name, null for a name the program doesn't know; cast
    // it to the call-back's type below.
    VlbrkProc (*GetProc)(const char* name);
} VlbrkRptPluginHost;

typedef struct VlbrkDateTime {
    int32_t isNull;
    int32_t year, month, day, hour, minute, second;
} VlbrkDateTime;

// The exports.
typedef const char* (*VlbrkLibInfoProc)(void);
typedef const char* (*VlbrkInitLibProc)(const VlbrkRptPluginHost* host);
typedef void (*VlbrkShowFrameProc)(void* container);
typedef void (*VlbrkShowRptProc)(void);

// The call-backs, by name.
// "DM_GetAData": the values of the repair's other data of the kind with that name, joined by
// ";" ("" when none); *value is set.
typedef void (*VlbrkGetADataProc)(int32_t repairKey, const char* kindName, const char** value);
// "DM_GetStsDate": the date of the repair's first (last = 0) or last (last = 1) history row of
// the status; Null when the status was never set.
typedef void (*VlbrkGetStsDateProc)(int32_t repairKey, int32_t statusKey, int32_t last, VlbrkDateTime* value);
// "DM_PartStr": part number `part` (from 1) of a ";"-separated text, "" beyond the last.
typedef const char* (*VlbrkPartStrProc)(const char* text, int32_t part);
// "DM_LastUserLogin": the name of the user logged in.
typedef const char* (*VlbrkLastUserLoginProc)(void);
// "DM_ExitApp_SetPluginNotifyProc": the procedure the program calls first when it exits
// (null: none); a later call replaces it.
typedef void (*VlbrkSetExitProcProc)(VlbrkProc proc);
// "WaitShow", "WaitText", "WaitHide": the busy window (texts cut to 255 bytes).
typedef void (*VlbrkWaitShowProc)(const char* text);
typedef void (*VlbrkWaitTextProc)(const char* text);
typedef void (*VlbrkWaitHideProc)(void);

#ifdef __cplusplus
}
#endif
