#pragma once
// The camera window as the file list frame uses it. The window lives in its own library (it
// needs Qt Multimedia) and installs itself here when the program creates it; without one the
// frame's camera button does nothing.
#include <QString>
#include <functional>

class IWebCamWindow {
public:
    // Option bits: 1 audio source used, 2 record button shown, 4 settings button shown, 8 connect
    // when the window is activated.
    enum Option { OptAudio = 1, OptRecord = 2, OptSettings = 4, OptAutoConnect = 8 };
    // Gets the name the window proposes and returns the one to use.
    using FileNameCallBack = std::function<QString(const QString& proposed)>;
    using PhotoTakenCallBack = std::function<void(const QString& fileName)>;

    virtual ~IWebCamWindow() = default;
    virtual void SetOptions(int options) = 0;
    virtual void SetVideoFileNameCallBack(FileNameCallBack callBack) = 0;
    virtual void SetPhotoFileNameCallBack(FileNameCallBack callBack) = 0;
    virtual void SetPhotoTakenCallBack(PhotoTakenCallBack callBack) = 0;
    // Shows the window modally; its modal result.
    virtual int ShowModal() = 0;
};

IWebCamWindow* WebCamWindow();
void SetWebCamWindow(IWebCamWindow* window);
