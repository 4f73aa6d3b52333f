#pragma once
// TThrImgOut: builds the 64×64 thumbnails of a picture list on a thread of its own. It reads and
// decodes the files and scales them there, and hands each finished thumbnail to the GUI thread
// by a queued signal; it never touches the list or its images. A file it cannot read keeps its
// placeholder and the worker goes on with the next one.
#include <QImage>
#include <QList>
#include <QObject>
#include <QString>
#include <atomic>

class QThread;

// One item of the list: the file to read, or (for files that are not pictures) the image to
// scale instead, looked up by the GUI thread. An item with neither is skipped.
struct TThumbJob {
    QString path;
    bool readPicture = true;
    QImage icon;
};

class TThrImgOut : public QObject {
    Q_OBJECT
public:
    explicit TThrImgOut(QList<TThumbJob> jobs);

    // Asks the worker to stop after the item at hand (any thread).
    void Terminate() { m_stop.store(true); }
    bool Terminated() const { return m_stop.load(); }

    // Runs the jobs; called on the worker's thread.
    void Execute();

signals:
    // The thumbnail of the item at that index.
    void ThumbReady(int index, const QImage& thumb);
    void Finished();

private:
    QList<TThumbJob> m_jobs;
    std::atomic<bool> m_stop{false};
};

// The one running worker of a frame: starts it on a new thread, stops it and waits for its end
// while the GUI thread's events go on, and forgets it when it ends by itself.
class TThumbRunner : public QObject {
    Q_OBJECT
public:
    explicit TThumbRunner(QObject* parent = nullptr);
    ~TThumbRunner() override;

    // Stops a running worker first; each thumbnail ready is passed to `ready` on the GUI thread
    // while this run is the current one.
    void Start(QList<TThumbJob> jobs);
    // Asks the running worker to stop and waits for its end; nothing without one.
    void Stop();
    bool Running() const { return m_thread != nullptr; }

signals:
    void ThumbReady(int index, const QImage& thumb);
    // The worker ended (by itself or stopped).
    void Ended();

private:
    void release();
    QThread* m_thread = nullptr;
    TThrImgOut* m_worker = nullptr;
    quint64 m_run = 0;  // thumbnails of an earlier run that arrive late are dropped
};
