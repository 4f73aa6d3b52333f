#include "coreui/pictures/thumbworker.h"

#include "coreui/pictures/picturefiles.h"
#include "platform/db/enginefiles.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QImageReader>
#include <QThread>

TThrImgOut::TThrImgOut(QList<TThumbJob> jobs) : m_jobs(std::move(jobs)) {}

void TThrImgOut::Execute()
{
    for (int i = 0; i < m_jobs.size() && !Terminated(); ++i) {
        const TThumbJob& job = m_jobs.at(i);
        QImage picture;
        if (job.readPicture) {
            // A picture's name that leads to a file of the database (a link) is not read.
            if (db::IsDatabaseFile(job.path))
                continue;
            QFile file(job.path);
            if (!file.open(QIODevice::ReadOnly))
                continue;
            QImageReader reader(&file);
            picture = reader.read();
        } else {
            picture = job.icon;
        }
        if (picture.isNull())
            continue;  // unreadable: the placeholder stays
        if (Terminated())
            break;
        emit ThumbReady(i, MakeThumb(picture));
    }
    emit Finished();
}

TThumbRunner::TThumbRunner(QObject* parent) : QObject(parent) {}

TThumbRunner::~TThumbRunner() { Stop(); }

void TThumbRunner::Start(QList<TThumbJob> jobs)
{
    Stop();
    const quint64 run = ++m_run;
    m_thread = new QThread;
    m_worker = new TThrImgOut(std::move(jobs));
    m_worker->moveToThread(m_thread);
    connect(m_thread, &QThread::started, m_worker, &TThrImgOut::Execute);
    connect(m_worker, &TThrImgOut::Finished, m_thread, &QThread::quit);
    connect(m_worker, &TThrImgOut::ThumbReady, this, [this, run](int index, const QImage& thumb) {
        if (run == m_run && m_thread)
            emit ThumbReady(index, thumb);
    });
    // A worker that ended by itself is forgotten (a stopped one is gone before this arrives).
    connect(m_worker, &TThrImgOut::Finished, this, [this, run] {
        if (run == m_run && m_thread)
            release();
    });
    m_thread->start();
}

void TThumbRunner::Stop()
{
    if (!m_thread)
        return;
    ++m_run;
    m_worker->Terminate();
    // The worker's thumbnails keep arriving meanwhile (they are queued, never waited for).
    while (!m_thread->wait(QDeadlineTimer(20)))
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    release();
}

void TThumbRunner::release()
{
    if (!m_thread)
        return;
    m_thread->wait();
    delete m_worker;
    delete m_thread;
    m_worker = nullptr;
    m_thread = nullptr;
    emit Ended();
}
