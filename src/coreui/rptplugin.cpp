/*
 * Loads one report plug-in and gives it the program's call-backs. Load picks the first "*.vkp"
 * file of the folder by name and opens it once. It checks that descriptor with RefusalOf and loads
 * the very same open file through openDescriptor. The library is kept only when LibInfo returns
 * this build's ID and InitLib, given RptPluginHost(), returns the kind. The call-backs are C
 * functions that InitLib's host finds by name through GetProc; the text ones return pointers into
 * their own static buffers. LoadRptPlugin works on the single RptPlugin() instance, and
 * InstallRptPluginLoader runs it as the start-up slot "LoadRptPlugin".
 */
#include "coreui/rptplugin.h"

#include "core/dm/queryhelpers.h"
#include "core/frm_dm.h"
#include "core/gunit.h"
#include "coreui/frm_splh.h"
#include "coreui/frm_wait.h"
#include "coreui/startup.h"
#include "platform/db/enginefiles.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QScopeGuard>
#include <QThread>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// A null pointer becomes an empty QString, so a plug-in passing null gets the same answer as for
// "".
QString textOf(const char* text) { return QString::fromUtf8(text ? text : ""); }

// A failing call-back shows its error in the program; the plug-in gets "" or Null.
void reportCallbackError(const std::exception& e)
{
    // While no data module exists, the error is dropped and only the empty result reaches the
    // plug-in.
    if (DM)
        DM->OnAppException(e);
}

// Calls an identifying export; a missing one, a null text or an exception count as "".
template <typename Call>
QByteArray identification(Call&& call)
{
    try {
        const char* text = call();
        return QByteArray(text ? text : "");
    } catch (...) {
        return QByteArray();
    }
}

}  // namespace

// ---- the call-backs (C linkage, plain C types) ---------------------------------------------

extern "C" {

static void DM_GetAData(int32_t repairKey, const char* kindName, const char** value)
{
    // The static buffer keeps the returned pointer valid until the next call; clearing it first
    // makes a missing helper or a failed lookup give "".
    static QByteArray result;
    result.clear();
    try {
        if (DMQueryHelpers)
            result = DMQueryHelpers->GetAData(repairKey, textOf(kindName)).toUtf8();
    } catch (const std::exception& e) {
        reportCallbackError(e);
    }
    if (value)
        *value = result.constData();
}

static void DM_GetStsDate(int32_t repairKey, int32_t statusKey, int32_t last, VlbrkDateTime* value)
{
    if (!value)
        return;
    *value = VlbrkDateTime{1, 0, 0, 0, 0, 0, 0};
    try {
        QVariant date;
        if (DMQueryHelpers)
            DMQueryHelpers->GetStsDate(repairKey, statusKey, date, last != 0);
        const QDateTime dt = date.toDateTime();
        // Only a set, valid date replaces Null: for a status never set, GetStsDate leaves the
        // QVariant invalid and Null stays.
        if (date.isValid() && !date.isNull() && dt.isValid())
            *value = VlbrkDateTime{0,
                                   dt.date().year(),
                                   dt.date().month(),
                                   dt.date().day(),
                                   dt.time().hour(),
                                   dt.time().minute(),
                                   dt.time().second()};
    } catch (const std::exception& e) {
        reportCallbackError(e);
    }
}

static const char* DM_PartStr(const char* text, int32_t part)
{
    static QByteArray result;
    result = TDMQueryHelpers::PartStr(textOf(text), part).toUtf8();
    return result.constData();
}

static const char* DM_LastUserLogin(void)
{
    static QByteArray result;
    result = CurrentUserName.toUtf8();
    return result.constData();
}

static void DM_ExitApp_SetPluginNotifyProc(VlbrkProc proc)
{
    // The C pointer is wrapped for ExitApp; a null pointer clears the notification, so exiting
    // calls nothing of the plug-in.
    Startup::ExitNotification = proc ? std::function<void()>([proc] { proc(); }) : std::function<void()>();
}

static void WaitShow(const char* text) { TfrmWait::WaitShow(text); }

static void WaitText(const char* text) { TfrmWait::WaitText(text); }

static void WaitHide(void) { TfrmWait::WaitHide(); }

static VlbrkProc GetProc(const char* name)
{
    struct Entry {
        const char* name;
        VlbrkProc proc;
    };
    // The casts erase each signature; a plug-in must cast the address back to the matching typedef
    // of rptplugin_api.h.
    static const Entry entries[] = {
        {"DM_GetAData", reinterpret_cast<VlbrkProc>(&DM_GetAData)},
        {"DM_GetStsDate", reinterpret_cast<VlbrkProc>(&DM_GetStsDate)},
        {"DM_PartStr", reinterpret_cast<VlbrkProc>(&DM_PartStr)},
        {"DM_LastUserLogin", reinterpret_cast<VlbrkProc>(&DM_LastUserLogin)},
        {"DM_ExitApp_SetPluginNotifyProc", reinterpret_cast<VlbrkProc>(&DM_ExitApp_SetPluginNotifyProc)},
        {"WaitShow", reinterpret_cast<VlbrkProc>(&WaitShow)},
        {"WaitText", reinterpret_cast<VlbrkProc>(&WaitText)},
        {"WaitHide", reinterpret_cast<VlbrkProc>(&WaitHide)},
    };
    if (!name)
        return nullptr;
    // The name must match exactly, case included; an unknown name gives null.
    for (const Entry& e : entries)
        if (std::strcmp(e.name, name) == 0)
            return e.proc;
    return nullptr;
}

}  // extern "C"

QString RptPluginID() { return QString::fromUtf8(VlbrkRptPluginID()); }

const VlbrkRptPluginHost& RptPluginHost()
{
    // The host is static, so the pointer InitLib receives stays valid; application is read again
    // on each call.
    static VlbrkRptPluginHost host{sizeof(VlbrkRptPluginHost), VLBRK_RPTPLUGIN_HOST_VERSION, nullptr, &GetProc};
    host.application = QCoreApplication::instance();
    return host;
}

std::function<void(const QString&)> TRptPlugin::Checked;

TRptPlugin::TRptPlugin() = default;

TRptPlugin::~TRptPlugin() = default;  // the library stays loaded

// Empty until Load has accepted a library.
QString TRptPlugin::FileName() const { return m_handle ? m_path : QString(); }

QString TRptPlugin::FirstLibrary(const QString& appDir)
{
    const QDir dir(appDir);
    const QStringList names = dir.entryList({QStringLiteral("*.vkp")}, QDir::Files | QDir::System, QDir::Name);
    return names.isEmpty() ? QString() : dir.absoluteFilePath(names.first());
}

QString TRptPlugin::RefusalOf(int fd)
{
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        return QStringLiteral("not found");
    if (!S_ISREG(st.st_mode))
        return QStringLiteral("not a regular file");
    // For example, mode 0664 is refused for its group write bit, while 0755 owned by root or by
    // this user passes.
    if (st.st_mode & (S_IWGRP | S_IWOTH))
        return QStringLiteral("writable by others than its owner");
    if (st.st_uid != 0 && st.st_uid != ::geteuid())
        return QStringLiteral("owned by another user");
    return QString();
}

namespace {

// Loads the very file open on the descriptor, through its name under /proc. The loader knows a
// library it has loaded by that name, which may be another file open on the same number earlier:
// then the descriptor moves to another number. (A library known as the same file is that one.)
void* openDescriptor(int fd)
{
    std::vector<int> spares;
    void* handle = nullptr;
    // A hit under RTLD_NOLOAD whose recorded name is this very /proc path is an earlier library
    // loaded from another file that had this number. The descriptor is then duplicated to a higher
    // number and asked again, at most 64 times; the spares are closed afterwards and fd itself
    // stays open.
    for (int current = fd, tries = 0; tries < 64; ++tries) {
        const QByteArray name = "/proc/self/fd/" + QByteArray::number(current);
        if (void* known = ::dlopen(name.constData(), RTLD_NOW | RTLD_NOLOAD)) {
            struct link_map* map = nullptr;
            if (::dlinfo(known, RTLD_DI_LINKMAP, &map) != 0 || !map || name != map->l_name) {
                handle = known;
                break;
            }
            ::dlclose(known);
            // For example, with fd 7 the next try uses the lowest free number from 8 upward.
            current = ::fcntl(fd, F_DUPFD_CLOEXEC, current + 1);
            if (current < 0)
                break;
            spares.push_back(current);
            continue;
        }
        handle = ::dlopen(name.constData(), RTLD_NOW | RTLD_LOCAL);
        break;
    }
    for (int spare : spares)
        ::close(spare);
    return handle;
}

}  // namespace

bool TRptPlugin::Load(const QString& appDir, const std::function<void(const QString&)>& progress)
{
    // A second call returns true without looking at the folder again.
    if (m_handle)
        return true;  // one plug-in a run
    const QString path = FirstLibrary(appDir);
    if (path.isEmpty())
        return false;
    if (progress)
        progress(QStringLiteral("Completing the launch... ") + QFileInfo(path).fileName());
    QThread::msleep(PauseMs);

    // The file is opened once, checked on that descriptor and loaded from it: a file put in its
    // place after the check is never the one loaded. A name that leads to a file of the open
    // database (a hard link) is not opened at all.
    if (db::IsDatabaseFile(path))
        return false;
    // O_NOFOLLOW refuses a symbolic link as the last name component, and O_NONBLOCK keeps a FIFO
    // from blocking the open.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0)
        return false;
    // The descriptor closes on every return; a library already loaded keeps its own mapping.
    const auto closeFile = qScopeGuard([fd] { ::close(fd); });
    if (!RefusalOf(fd).isEmpty())
        return false;
    if (Checked)
        Checked(path);

    void* handle = openDescriptor(fd);
    if (!handle)
        return false;
    // Returning false lets each failed check end with a single "return unload();".
    const auto unload = [handle] {
        ::dlclose(handle);
        return false;
    };
    const auto resolve = [handle](const char* name) { return ::dlsym(handle, name); };

    const auto libInfo = reinterpret_cast<VlbrkLibInfoProc>(resolve("LibInfo"));
    // The ID carries the compiler and Qt versions, so a plug-in built with other ones is refused
    // here.
    if (!libInfo || identification(libInfo) != QByteArray(VlbrkRptPluginID()))
        return unload();
    const auto initLib = reinterpret_cast<VlbrkInitLibProc>(resolve("InitLib"));
    if (!initLib || identification([&] { return initLib(&RptPluginHost()); }) != QByteArray(VLBRK_RPTPLUGIN_KIND))
        return unload();

    // These exports are optional and may stay null; ShowFrame and ShowRpt then do nothing.
    m_showFrame = reinterpret_cast<VlbrkShowFrameProc>(resolve("ShowFrame"));
    m_showRpt = reinterpret_cast<VlbrkShowRptProc>(resolve("ShowRpt"));
    m_handle = handle;
    m_path = path;
    return true;
}

void TRptPlugin::ShowFrame(QWidget* container) const
{
    if (m_showFrame)
        m_showFrame(container);
}

void TRptPlugin::ShowRpt() const
{
    if (m_showRpt)
        m_showRpt();
}

TRptPlugin& RptPlugin()
{
    // One instance for the whole process, created on first use.
    static TRptPlugin plugin;
    return plugin;
}

bool LoadRptPlugin(const QString& appDir, const std::function<void(const QString&)>& progress,
                   const std::function<void(TRptPlugin&)>& accepted)
{
    if (!RptPlugin().Load(appDir, progress))
        return false;
    if (accepted)
        accepted(RptPlugin());
    return true;
}

void InstallRptPluginLoader(std::function<void(TRptPlugin&)> accepted)
{
    // The slot returns nullptr, so runSlot records no window for it, and a refused plug-in does
    // not stop the start.
    Startup::SetCreationSlot(QStringLiteral("LoadRptPlugin"), [accepted = std::move(accepted)]() -> QWidget* {
        LoadRptPlugin(AppDir, SetSplashText, accepted);
        return nullptr;
    });
}
