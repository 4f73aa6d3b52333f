#pragma once
// The user-report plug-in: the first "*.vkp" library of the program folder, accepted when it
// names itself as this build expects and initialises; the print dialog then offers it as one
// more report ("Специальные отчеты"), lets it show its options frame and run its report. The
// call-backs it finds by name are listed in rptplugin_api.h.
#include "coreui/rptplugin_api.h"

#include <QString>
#include <functional>
#include <memory>

class QWidget;

// The text a plug-in's LibInfo must return: the kind, the compiler and Qt of this build.
QString RptPluginID();

class TRptPlugin {
public:
    TRptPlugin();
    // An accepted library stays loaded until the process ends (its frame may still be shown).
    ~TRptPlugin();
    TRptPlugin(const TRptPlugin&) = delete;
    TRptPlugin& operator=(const TRptPlugin&) = delete;

    // Tries the first "*.vkp" of the folder by name; the progress call-back gets "Completing
    // the launch... " and the file's name. Every failure leaves no plug-in, silently.
    bool Load(const QString& appDir, const std::function<void(const QString&)>& progress = {});
    bool Loaded() const { return m_handle != nullptr; }
    QString FileName() const;  // of the accepted library

    bool HasFrame() const { return m_showFrame != nullptr; }
    // Nothing happens when the plug-in has no such export.
    void ShowFrame(QWidget* container) const;
    void ShowRpt() const;

    // The print dialog's entry of the plug-in (-1 while it has none).
    int EntryIndex = -1;

    // The file Load tries in a folder: the first "*.vkp" by name, empty when there is none.
    static QString FirstLibrary(const QString& appDir);
    // Why the library file open on the descriptor may not be loaded: not a regular file,
    // writable by others than its owner, owned by neither root nor the running user; empty when
    // it may. (A link is refused when the file is opened.)
    static QString RefusalOf(int fd);
    // Called with the file's path after its checks, before it is loaded (tests).
    static std::function<void(const QString&)> Checked;
    // How long the start pauses after naming the file, so that the splash shows it.
    static constexpr int PauseMs = 300;

private:
    void* m_handle = nullptr;  // of dlopen
    QString m_path;
    VlbrkShowFrameProc m_showFrame = nullptr;
    VlbrkShowRptProc m_showRpt = nullptr;
};

// The program's plug-in.
TRptPlugin& RptPlugin();

// What InitLib receives: the application and the call-backs by name.
const VlbrkRptPluginHost& RptPluginHost();

// Loads the program's plug-in from the folder and hands it, when accepted, to `accepted` (the
// print dialog offers its entry there); a refused or missing plug-in is handed to nobody.
bool LoadRptPlugin(const QString& appDir, const std::function<void(const QString&)>& progress,
                   const std::function<void(TRptPlugin&)>& accepted);

// Fills the start-up slot "LoadRptPlugin": the plug-in is loaded from the program folder with the
// splash's text as its progress call-back.
void InstallRptPluginLoader(std::function<void(TRptPlugin&)> accepted);
